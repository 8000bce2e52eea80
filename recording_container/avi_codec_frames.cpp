// Conversion between DIB rows and codec frames through libswscale. DIB
// rows run bottom-up, codec frames top-down: the DIB side is handed over
// from its last row with a negative stride.
#include <algorithm>
#include <utility>

extern "C" {
#include <libavutil/opt.h>
}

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

// libswscale takes full-range ("JPEG") YUV as the plain YUV format with
// the range given apart; the J formats are deprecated and draw a warning
// on every conversion. `full` tells the range of the format handed back.
AVPixelFormat PlainRangeFormat(AVPixelFormat format, AVColorRange range, bool& full) {
    full = range == AVCOL_RANGE_JPEG;
    switch (format) {
        case AV_PIX_FMT_YUVJ420P: full = true; return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: full = true; return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: full = true; return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P: full = true; return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P: full = true; return AV_PIX_FMT_YUV411P;
        default: return format;
    }
}

// A conversion context from `from` to `to` with the full-range sides
// marked, so that levels 0-255 map to 0-255; the one in `sws` is kept when
// it already does that conversion.
bool PrepareScaler(SwsPtr& sws, int width, int height, AVPixelFormat from, bool fromFull, AVPixelFormat to,
                   bool toFull) {
    const std::pair<const char*, int64_t> wanted[] = {
        {"srcw", width}, {"srch", height}, {"src_format", from}, {"src_range", fromFull ? 1 : 0},
        {"dstw", width}, {"dsth", height}, {"dst_format", to},   {"dst_range", toFull ? 1 : 0},
    };
    if (sws) {
        bool same = true;
        for (const auto& [name, value] : wanted) {
            int64_t now = 0;
            same = same && av_opt_get_int(sws.get(), name, 0, &now) >= 0 && now == value;
        }
        if (same) return true;
    }
    sws.reset(sws_alloc_context());
    if (!sws) return false;
    for (const auto& [name, value] : wanted)
        if (av_opt_set_int(sws.get(), name, value, 0) < 0) return false;
    if (av_opt_set_int(sws.get(), "sws_flags", SWS_POINT, 0) < 0 || sws_init_context(sws.get(), nullptr, nullptr) < 0) {
        sws.reset();
        return false;
    }
    return true;
}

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
    bool full = false;
    const AVPixelFormat plain = PlainRangeFormat(target, frame.color_range, full);
    if (!PrepareScaler(sws, width, height, dibFormat, false, plain, full)) return false;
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
    bool full = false;
    const AVPixelFormat plain = PlainRangeFormat(source, frame.color_range, full);
    if (!PrepareScaler(sws, width, height, plain, full, target, false)) return false;
    uint8_t* dst[4] = {rows, nullptr, nullptr, nullptr};
    const int dstStride[4] = {-stride, 0, 0, 0};
    return sws_scale(sws.get(), frame.data, frame.linesize, 0, height, dst, dstStride) == height;
}

}  // namespace detail
}  // namespace zvc::avi
