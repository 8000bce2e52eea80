// Conversion between DIB rows and codec frames through libswscale. DIB
// rows run bottom-up, codec frames top-down: the DIB side is handed over
// from its last row with a negative stride.
#include <algorithm>

#include "recording_container/avi_codec.h"
#include "recording_container/avi_codec_av.h"

namespace zvc::avi {

size_t DibImageSize(int width, int height, int bitCount) {
    if (width <= 0 || height <= 0 || bitCount <= 0) return 0;
    return size_t{DibStride(static_cast<uint32_t>(width), static_cast<uint32_t>(bitCount))} *
           static_cast<size_t>(height);
}

namespace detail {

AVPixelFormat DibPixelFormat(int bitCount) {
    switch (bitCount) {
        case 8: return AV_PIX_FMT_PAL8;
        case 16: return AV_PIX_FMT_RGB555LE;
        case 24: return AV_PIX_FMT_BGR24;
        default: return AV_PIX_FMT_NONE;
    }
}

namespace {
int BitsOf(AVPixelFormat format) {
    switch (format) {
        case AV_PIX_FMT_PAL8:
        case AV_PIX_FMT_GRAY8: return 8;
        case AV_PIX_FMT_RGB555LE: return 16;
        case AV_PIX_FMT_BGR24: return 24;
        default: return 0;
    }
}
}  // namespace

bool DibToFrame(SwsPtr& sws, const uint8_t* dib, int width, int height, AVPixelFormat dibFormat,
                const uint32_t* palette, AVFrame& frame) {
    const auto stride = static_cast<int>(DibStride(static_cast<uint32_t>(width), static_cast<uint32_t>(BitsOf(dibFormat))));
    if (stride == 0 || frame.width != width || frame.height != height) return false;
    const uint8_t* rows = dib + static_cast<size_t>(stride) * static_cast<size_t>(height - 1);
    const auto target = static_cast<AVPixelFormat>(frame.format);
    if (dibFormat == target || (dibFormat == AV_PIX_FMT_PAL8 && target == AV_PIX_FMT_GRAY8)) {
        // Same layout (or a grey colour table, whose indices are the
        // levels): copy the rows, turning the picture upright.
        const int rowBytes = width * BitsOf(dibFormat) / 8;
        for (int y = 0; y < height; ++y) {
            std::copy_n(rows - static_cast<ptrdiff_t>(y) * stride, rowBytes,
                        frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0]);
        }
        return true;
    }
    sws.reset(sws_getCachedContext(sws.release(), width, height, dibFormat, width, height,
                                   target, SWS_POINT, nullptr,
                                   nullptr, nullptr));
    if (!sws) return false;
    const uint8_t* src[4] = {rows, reinterpret_cast<const uint8_t*>(palette), nullptr, nullptr};
    const int srcStride[4] = {-stride, 0, 0, 0};
    return sws_scale(sws.get(), src, srcStride, 0, height, frame.data, frame.linesize) == height;
}

bool FrameToDib(SwsPtr& sws, const AVFrame& frame, uint8_t* dib, AVPixelFormat dibFormat) {
    const int width = frame.width;
    const int height = frame.height;
    const auto stride = static_cast<int>(DibStride(static_cast<uint32_t>(width), static_cast<uint32_t>(BitsOf(dibFormat))));
    if (stride == 0 || height <= 0) return false;
    uint8_t* rows = dib + static_cast<size_t>(stride) * static_cast<size_t>(height - 1);
    const auto source = static_cast<AVPixelFormat>(frame.format);
    if (source == dibFormat || (dibFormat == AV_PIX_FMT_PAL8 && source == AV_PIX_FMT_GRAY8)) {
        const int rowBytes = width * BitsOf(dibFormat) / 8;
        for (int y = 0; y < height; ++y) {
            std::copy_n(frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0], rowBytes,
                        rows - static_cast<ptrdiff_t>(y) * stride);
        }
        return true;
    }
    // 8-bit pictures of other sources become grey levels.
    const AVPixelFormat target = dibFormat == AV_PIX_FMT_PAL8 ? AV_PIX_FMT_GRAY8 : dibFormat;
    sws.reset(sws_getCachedContext(sws.release(), width, height, source, width, height, target,
                                   SWS_POINT, nullptr, nullptr, nullptr));
    if (!sws) return false;
    uint8_t* dst[4] = {rows, nullptr, nullptr, nullptr};
    const int dstStride[4] = {-stride, 0, 0, 0};
    return sws_scale(sws.get(), frame.data, frame.linesize, 0, height, dst, dstStride) == height;
}

}  // namespace detail
}  // namespace zvc::avi
