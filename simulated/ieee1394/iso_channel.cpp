#include "simulated/ieee1394/iso_channel.h"

#include <algorithm>
#include <cstring>

#include "simulated/camera_head/frame_memory.h"
#include "simulated/ieee1394/ieee1394_camera.h"

namespace kdx::sim {

std::vector<uint8_t> PackPixels10(std::span<const uint16_t> pixels) {
    const size_t groups = (pixels.size() + 3) / 4;
    std::vector<uint8_t> bytes(groups * 5, 0);
    for (size_t g = 0; g < groups; ++g) {
        uint16_t p[4] = {};
        for (size_t k = 0; k < 4 && 4 * g + k < pixels.size(); ++k) p[k] = pixels[4 * g + k] & 0x3FF;
        uint8_t* b = bytes.data() + 5 * g;
        b[0] = static_cast<uint8_t>(p[0]);
        b[1] = static_cast<uint8_t>(p[0] >> 8 | p[1] << 2);
        b[2] = static_cast<uint8_t>(p[1] >> 6 | p[2] << 4);
        b[3] = static_cast<uint8_t>(p[2] >> 4 | p[3] << 6);
        b[4] = static_cast<uint8_t>(p[3] >> 2);
    }
    return bytes;
}

void Ieee1394Camera::OnCameraCommandLocked(const HeadCommand& c) {
    namespace ic = iso_command;
    if (c.code == ic::kSetup) {
        isoSetupBytes_ = c.b;
        return;
    }
    if (c.code == ic::kRecordedFrame && (c.b & ic::kSelectRecords)) {
        recordFrame_ = c.a;
        recordWord_ = c.b;
    }
    if (c.code == 185) {
        // The calibration map of a (0 dark levels, 1 reference gains),
        // packed as frame data, with one spare packet of zeros after it.
        dataArea_ = PackPixels10(head_.CalibrationMap(c.a));
        dataArea_.resize(dataArea_.size() + 1024, 0);
        return;
    }
    if (c.code == ic::kFrameRecords) {
        const uint32_t count = std::min(c.a, ic::kMaxRecords);
        dataArea_.assign(size_t{count} * kFrameRecordBytes, 0);
        for (uint32_t k = 0; k < count; ++k) {
            auto record = FrameRecord(RecordedFrameSeed(recordFrame_ + k, recordWord_));
            std::copy(record.begin(), record.end(), dataArea_.begin() + size_t{k} * kFrameRecordBytes);
        }
        return;
    }
    const bool live = c.code == ic::kLiveFrame && (c.b & ic::kSendFrame);
    const bool recorded = c.code == ic::kRecordedFrame && (c.b & ic::kSendFrame);
    if (!live && !recorded) return;
    if (dropSkip_ > 0) {
        --dropSkip_;
    } else if (dropIso_ > 0) {
        --dropIso_;
        return;
    }
    // The frame at the camera's current resolution (command 19: width in
    // the high half, height in the low half).
    const uint32_t resolution = head_.Value(19).first;
    const uint32_t width = std::clamp<uint32_t>(resolution >> 16, 1, 1024);
    const uint32_t height = std::clamp<uint32_t>(resolution & 0xFFFF, 1, 1024);
    const uint32_t rowStep = live ? (c.b >> 8) & 0xFF : 1;
    const uint32_t seed = live ? 0 : RecordedFrameSeed(c.a, c.b);
    auto stream = PackPixels10(FramePixels(width, height, seed, rowStep));
    ++framesSent_;
    if (listen_ && !listen_->Done()) listen_->Complete(device_status::kSuccess, stream);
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
