// Owners of the libavcodec and libswscale objects the AVI codecs use, and
// the conversion between bottom-up DIB rows and codec frames.
#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace zvc::avi::detail {

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

// The pixel format of DIB rows of this bit count: PAL8, RGB555 or BGR24;
// AV_PIX_FMT_NONE for others.
AVPixelFormat DibPixelFormat(int bitCount);

// Converts between a bottom-up DIB (first stored row = bottom picture row)
// and a top-down frame of the same size. `palette` holds 256 entries in
// the byte order of RGBQUAD for PAL8 sources; it may be null otherwise. A
// PAL8 source goes to a GRAY8 frame by its indices: its table is grey.
bool DibToFrame(SwsPtr& sws, const uint8_t* dib, int width, int height, AVPixelFormat dibFormat,
                const uint32_t* palette, AVFrame& frame);
bool FrameToDib(SwsPtr& sws, const AVFrame& frame, uint8_t* dib, AVPixelFormat dibFormat);

}  // namespace zvc::avi::detail
