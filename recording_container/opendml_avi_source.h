// The frame source of an AVI 2.0 save: the filter "KDX Video Source" with
// its one output pin "KDX Video Source Stream". The pin loads the frames
// start, start + step, ... <= end of a recording one by one into samples
// stamped with their time, on the writer's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/win_types.h"

class CZvcData;
class CVideoSourceFilter;

// One delivered sample: the picture bytes, its start and stop times (100-ns
// units; also its media times) and the sync-point mark.
struct VideoSample {
    std::vector<uint8_t> data;
    int64_t start = 0;
    int64_t stop = 0;
    bool syncPoint = false;
};

class CVideoSourceStream {
public:
    static constexpr const char* kPinName = "KDX Video Source Stream";

    explicit CVideoSourceStream(CVideoSourceFilter& filter) : filter_(filter) {}

    // The one media type the pin offers: the bitmap header (size 40, one
    // plane, biSizeImage = the bitmap size, no important colours) and, for
    // 8 bits, a grey colour table of 256 entries with 256 colours used.
    // Empty when the picture is not RGB24, RGB565/555 (16 bits) or RGB8.
    std::vector<uint8_t> GetMediaType() const;
    // Accepts only a bitmap of the offered kind with the filter's size.
    HRESULT CheckMediaType(const BITMAPINFOHEADER& header) const;
    // Size of the pin's one buffer: the bitmap size.
    size_t BufferSize() const;

    // Loads the filter's current frame into the recording and fills
    // `sample` with its picture (the caption picture when the caption is on
    // and Bayer save off), stamped n x duration .. (n + 1) x duration and
    // marked a sync point. S_FALSE after the last frame of the range (end
    // of stream); E_FAIL when the frame cannot be loaded or its caption
    // cannot be burnt in.
    HRESULT FillBuffer(VideoSample& sample);

    int64_t Delivered() const { return delivered_; }

private:
    CVideoSourceFilter& filter_;
    int64_t delivered_ = 0;
};

class CVideoSourceFilter {
public:
    static constexpr const char* kFilterName = "KDX Video Source";

    // Frames `first`, first + step, ... of a range of `rangeFrames` frames,
    // each lasting `duration` (100-ns units), as `width` x `height` pictures
    // of `bitCount` bits.
    CVideoSourceFilter(CZvcData& data, int width, int height, int bitCount, int rangeFrames,
                       int64_t duration, int first, int step);

    CVideoSourceStream& Pin() { return pin_; }
    int CurrentFrame() const { return currentFrame_.load(); }
    void SetCurrentFrame(int frame) { currentFrame_.store(frame); }

private:
    friend class CVideoSourceStream;

    CZvcData& data_;
    int width_;
    int height_;
    int bitCount_;
    int framesToDeliver_;  // the range's frame count / step, rounded up
    int64_t duration_;
    int step_;
    std::atomic<int> currentFrame_;
    CVideoSourceStream pin_;
};
