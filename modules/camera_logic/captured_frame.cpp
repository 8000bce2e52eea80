/*
 * Publishes a captured frame under a mutex for the lifetime of a hold, so that Pixel can look up
 * single values from other threads.
 */
#include "modules/camera_logic/captured_frame.h"

#include <utility>

int CapturedFrame::Pixel(int slot, int32_t x, int32_t y) const {
    std::lock_guard lock(mutex_);
    if (pixels_.empty() || slot != slot_) return 0;
    if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= width_ || static_cast<uint32_t>(y) >= height_) return 0;
    // The index is formed in 64 bits, so a large row times the width cannot wrap before the size
    // test.
    const uint64_t index = uint64_t{static_cast<uint32_t>(y)} * width_ + static_cast<uint32_t>(x);
    return index < pixels_.size() ? pixels_[index] : 0;
}

CapturedFrameHold::CapturedFrameHold(CapturedFrame& buffer, int slot, uint32_t width, uint32_t height,
                                     std::vector<uint16_t> pixels)
    : buffer_(buffer), data_(pixels.data()) {
    std::lock_guard lock(buffer_.mutex_);
    // A buffer moved in keeps its storage, so data_ stays the held frame.
    buffer_.pixels_ = std::move(pixels);
    buffer_.slot_ = slot;
    buffer_.width_ = width;
    buffer_.height_ = height;
}

CapturedFrameHold::~CapturedFrameHold() {
    // Declared outside the locked scope, so the storage is released after the mutex and readers do
    // not wait for it.
    std::vector<uint16_t> freed;
    {
        std::lock_guard lock(buffer_.mutex_);
        freed.swap(buffer_.pixels_);
        buffer_.slot_ = 0;
        buffer_.width_ = buffer_.height_ = 0;
    }
}
