// The camera head behind the first PCI board: it takes one-byte command
// codes with a four-byte parameter (most significant byte first) in a
// 32-byte command record and answers with a 32-byte reply record; frame
// commands (190 live, 184 a ring position) make it ready to send a frame on
// the board's image transfer. Its description (colour sensor, memory size)
// comes from the shared camera-head identity of the hardware file, with the
// identity bytes this camera reports on top.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "simulated/camera_head/camera_head.h"
#include "simulated/camera_head/recording_run.h"

namespace kdx::sim {

struct FirstCameraIdentity {
    HeadIdentity head;              // colorSensor, memoryFrames (at 512 x 480)
    uint32_t hardwareType = 1;      // 5 colour sensor, 100 packed three-pixel transfer
    uint32_t generation = 2;        // external outputs from 2
    uint32_t rateClass = 64;        // 5, 16, 32 or other
    uint32_t deviceVersion = 40;    // below 31: sync capable without asking
    bool syncCapable = true;        // command 137
    uint32_t memoryInfo = 0x00080000;
};

using FirstRecord = std::array<uint8_t, 32>;

class FirstPciCamera {
public:
    explicit FirstPciCamera(const FirstCameraIdentity& identity = {});

    // Executes a command record; the reply record, or none when a fault
    // makes the camera keep silent.
    std::optional<FirstRecord> Execute(const FirstRecord& command);
    // The frame the last frame command made ready (Height rows of the
    // transfer's row bytes); empty when none.
    std::vector<uint8_t> TakeFrame();

    // The sample at (x, y) of the frame at ring position `position` (live:
    // -1), as the camera makes it unless a flat level is set. The scene is
    // grey; a colour sensor (`colour`) reads it through its mosaic, blue at
    // even lines and columns, red at odd lines and columns, green between,
    // each site as strongly as the module's first colour-temperature gains
    // (red 20, green 18, blue 19 sixteenths) make up for, so the balanced
    // picture is grey again.
    static uint8_t Sample(int32_t position, uint32_t x, uint32_t y, bool colour = false);

    // --- test controls and observation ---
    void SetFlatLevel(std::optional<uint8_t> level);
    // The next `count` commands get no reply.
    void DropReplies(int count);
    // An external trigger: an armed camera starts recording, one that
    // records a ring until the trigger records the frames after it.
    void Trigger();
    // The recorded area command 179 reports.
    void SetCaptureArea(uint32_t triggerPosition, uint32_t start, uint32_t end);
    std::vector<FirstRecord> Log() const;
    void ClearLog();
    uint32_t Width() const;
    uint32_t Height() const;
    uint32_t FrameRate() const;
    uint32_t ShutterCode() const;
    uint32_t Gain() const;

private:
    enum class Capture { Idle, Armed, Recording, Done };
    FirstRecord Answer(const FirstRecord& command);
    void PrepareFrame(int32_t position);
    uint32_t FramesAtSize() const;
    // A capture runs on the process clock: from the trigger to the end of
    // memory, or (centre, end, manual) as a ring from the start of the
    // capture until the trigger, then the frames after it (mutex held).
    RecordingPlan PlanLocked() const;
    void StartCaptureLocked();
    void TriggerLocked();
    void UpdateCaptureLocked();

    const FirstCameraIdentity identity_;
    mutable std::mutex mutex_;
    std::vector<FirstRecord> log_;
    std::vector<uint8_t> frame_;
    std::optional<uint8_t> flat_;
    uint32_t liveFrames_ = 0;  // live frames sent (a moving live picture)
    int dropReplies_ = 0;
    uint32_t width_ = 512, height_ = 480;
    uint32_t rate_ = 250, shutter_ = 0, gain_ = 1, gainMode_ = 0, trigger_ = 0, afterFrames_ = 0;
    uint32_t gamma_ = 10, sync_ = 0, displaySize_ = 0;
    Capture capture_ = Capture::Idle;
    RecordingRun recording_;
    uint32_t triggerPosition_ = 0, areaStart_ = 0, areaEnd_ = 0;
    uint8_t triggerTest_ = 0;
};

}  // namespace kdx::sim
