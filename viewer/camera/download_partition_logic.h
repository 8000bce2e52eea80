// Which memory partitions of a camera, or of every camera the window shows,
// are to be downloaded: the caller's per-camera flag arrays, the partitions'
// frame ranges in display numbering, and the highest chosen partition. No
// widgets.
#pragma once

#include <string>
#include <vector>

class CZvcDataFromCamera;

namespace kdx::viewer {

// The end frame of a partition whose range was never read.
constexpr int kPartitionRangeUnknown = 0x7FFFFFFF;

// Frames from display start to display end (display numbers have no 0).
int PartitionTotalFrames(int start, int end);

// The camera window as the dialog sees it.
class DownloadPartitionSource {
public:
    virtual ~DownloadPartitionSource() = default;
    virtual bool ShowsAllCameras() const = 0;
    virtual int CameraCount() const = 0;
    virtual CZvcDataFromCamera* GetCamera(int number) = 0;  // 1-based
};

struct DownloadPartitionCamera {
    int number = 0;  // 1-based
    CZvcDataFromCamera* recording = nullptr;
    int partitions = 0;
    std::vector<int> starts;
    std::vector<int> ends;
    int* flags = nullptr;  // the caller's, one per partition
};

class DownloadPartitionLogic {
public:
    static constexpr int kMaxCameras = 64;
    static constexpr int kMaxPartitions = 256;

    // Takes every camera of an all-camera window (flags[i] for camera
    // i + 1) or the one camera `cameraNo` (flags[0]); *result is the size
    // of each flag array. Reads each camera's partitions and their ranges.
    void Setup(DownloadPartitionSource& source, int cameraNo, int* result, int** flags);

    bool AllCameras() const { return allCameras_; }
    std::vector<DownloadPartitionCamera>& Cameras() { return cameras_; }

    // "Cam%03d" and "%3d", the texts of a row's first two columns.
    static std::string CameraText(int number);
    static std::string PartitionText(int partition);
    // The camera a row's camera text names: in all-camera mode the number
    // in its last three characters, which must be one of the cameras; else
    // the single camera. Null when none.
    DownloadPartitionCamera* CameraOfText(const std::string& text);
    // Sets a partition's flag; false for a partition outside the camera's.
    bool SetFlag(DownloadPartitionCamera& camera, int partition, int value);
    void SetAllFlags(int value);

    // Reads one partition's range from the camera, then every range of that
    // camera again; true when the partition's range is now known.
    bool UpdateRange(DownloadPartitionCamera& camera, int partition);

    // OK: the highest chosen partition over all cameras, at least 1, into
    // the caller's result.
    int Ok();

private:
    void ReadRanges(DownloadPartitionCamera& camera);

    bool allCameras_ = false;
    int* result_ = nullptr;
    std::vector<DownloadPartitionCamera> cameras_;
};

}  // namespace kdx::viewer
