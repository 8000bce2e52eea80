// A simulated Gigabit-Ethernet camera with a camera head behind its DintNet
// link: each message from the host is a 12-byte command frame (or the
// payload frame of a table upload) that the head executes; its reply goes
// back as one message, followed by the data block the command makes the
// camera send (live and recorded frames, none for a recorded-frame request
// that selects data records; calibration maps; data records). On request
// the next replies come with the wrong size or the wrong code, and the
// next data blocks with the wrong size.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulated/camera_head/camera_head.h"
#include "simulated/camera_head/camera_output.h"
#include "simulated/gige_camera/gige_camera.h"

namespace kdx::sim {

class GigeHeadCamera {
public:
    explicit GigeHeadCamera(const GigeCameraConfig& config);
    ~GigeHeadCamera();
    GigeHeadCamera(const GigeHeadCamera&) = delete;
    GigeHeadCamera& operator=(const GigeHeadCamera&) = delete;

    bool Start(std::string& error);
    void Stop();

    GigeCamera& Link() { return link_; }
    CameraHead& Head() { return head_; }

    // The next `count` replies go as 20-byte messages (the reply and eight
    // zero bytes), or with a reply code the host does not expect.
    void ReplyWrongSize(int count);
    void ReplyWrongCode(int count);
    // The next `count` data blocks go `change` bytes longer (zeros added)
    // or, for a negative change, shorter than the command asked for.
    void BlockWrongSize(int count, int32_t change);
    // The payload of the last table upload (code 187).
    std::vector<uint8_t> LastUpload() const;

private:
    void Run();
    void Serve(const std::vector<uint8_t>& message);

    GigeCamera link_;
    CameraHead head_;
    RecordSelection selection_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    int wrongSize_ = 0;
    int wrongCode_ = 0;
    int wrongBlocks_ = 0;
    int32_t blockChange_ = 0;
    std::vector<uint8_t> lastUpload_;
};

// Starts one camera per entry; on a failure none stays running.
std::vector<std::unique_ptr<GigeHeadCamera>> StartGigeHeadCameras(const std::vector<GigeEntry>& entries,
                                                                  std::string& error);

}  // namespace kdx::sim
