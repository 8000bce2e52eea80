// The module's capture buffer: the frame a channel-level measurement
// (DP_PIXEL_ACCESS sub-command 3) or a pixel-gain computation works on. It
// exists only while that work runs and is freed after it; GetCapturedPixel
// reads single values of it, from any thread, meanwhile.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class CapturedFrame {
public:
    // The value at column x, row y (row stride = the frame's width) of the
    // frame held for camera `slot`; 0 when no frame is held, when it belongs
    // to another camera, or when (x, y) lies outside it.
    int Pixel(int slot, int32_t x, int32_t y) const;

private:
    friend class CapturedFrameHold;
    mutable std::mutex mutex_;
    std::vector<uint16_t> pixels_;
    int slot_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

// Holds a captured width x height frame of camera `slot` (16-bit values,
// row after row, at the start of `pixels`) in the module's capture buffer
// for the lifetime of this object, and frees it on every way out. The
// frame is handed over complete, so a reader sees either nothing or the
// whole frame. One hold at a time: the holders run under the module mutex.
class CapturedFrameHold {
public:
    CapturedFrameHold(CapturedFrame& buffer, int slot, uint32_t width, uint32_t height,
                      std::vector<uint16_t> pixels);
    ~CapturedFrameHold();
    CapturedFrameHold(const CapturedFrameHold&) = delete;
    CapturedFrameHold& operator=(const CapturedFrameHold&) = delete;

    // The held frame, for the holder's own reading while it is held.
    const uint16_t* data() const { return data_; }

private:
    CapturedFrame& buffer_;
    const uint16_t* data_;
};
