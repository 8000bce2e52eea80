// The camera's side of the isochronous channel: what the camera head sends
// for a frame command goes out on the channel to a pending listen; the data
// records and calibration maps land in the data area at 0xF0001000.
#include <algorithm>
#include <cstring>

#include "simulated/camera_head/camera_output.h"
#include "simulated/ieee1394/ieee1394_camera.h"

namespace kdx::sim {

void Ieee1394Camera::OnCameraCommandLocked(const HeadCommand& c) {
    if (c.code == iso_command::kSetup) {
        isoSetupBytes_ = c.b;
        return;
    }
    CameraOutput& out = output_;
    CameraHeadOutput(head_, records_, c, FrameSendRule::kSendBit, out);
    switch (out.kind) {
    case CameraOutputKind::kNone:
        return;
    case CameraOutputKind::kCalibrationMap:
        // The map packed as frame data, with one spare packet of zeros after it.
        dataArea_ = std::move(out.bytes);
        dataArea_.resize(dataArea_.size() + 1024, 0);
        return;
    case CameraOutputKind::kFrameRecords:
        dataArea_ = std::move(out.bytes);
        return;
    case CameraOutputKind::kFrame:
        break;
    }
    if (dropSkip_ > 0) {
        --dropSkip_;
    } else if (dropIso_ > 0) {
        --dropIso_;
        return;
    }
    ++framesSent_;
    if (listen_ && !listen_->Done()) listen_->Complete(device_status::kSuccess, out.bytes);
    listen_.reset();
}

bool Ieee1394Camera::ReadDataAreaLocked(uint32_t address, uint8_t* out, uint32_t length) const {
    if (address != ieee1394_register::kDataArea) return false;
    const size_t have = std::min<size_t>(length, dataArea_.size());
    if (have) std::memcpy(out, dataArea_.data(), have);
    std::fill(out + have, out + length, uint8_t{0});
    return true;
}

void Ieee1394Camera::DropIsochronous(int count, int skip) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropIso_ = count;
    dropSkip_ = skip;
}

uint32_t Ieee1394Camera::FramesSent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framesSent_;
}

uint32_t Ieee1394Camera::IsoSetupBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return isoSetupBytes_;
}

}  // namespace kdx::sim
