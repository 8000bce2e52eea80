// Encoders of the codec registry: "No compress" passes the DIB rows
// through; the others convert the rows to the codec's pixel format with
// libswscale and compress them with libavcodec, one sample per picture.
#include <algorithm>
#include <array>
#include <cstring>

#include "recording_container/avi_codec.h"
#include "recording_container/avi_codec_av.h"
#include "recording_container/avi_codec_registry.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace zvc::avi {
namespace {

using namespace detail;

// Turns bottom-up DIB pictures into the samples of an AVI stream. Create checks the header and
// picks the encoder by registry index: 0 copies the rows, the others go through LibavEncoder,
// which is handed out once its Open has succeeded. Open settles the codec context, the reused
// frame, the palette and the stream format from one header; Encode then converts a picture into
// that frame, sends it and takes one packet back. Context, scaler and picture counter carry over
// between calls, so an encoder serves one stream of equally sized pictures in order.
constexpr int kMaxSide = 16384;

// Replaces whatever `out` held, so it has to run before a colour table or extradata is appended.
void PutHeader(std::vector<uint8_t>& out, const BITMAPINFOHEADER& header) {
    out.resize(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
}

// Colour table entries a picture format carries, as far as `formatSize`
// holds them: biClrUsed (at most 256) or, when 0, 2^biBitCount for
// pictures below 16 bits.
size_t ColourEntries(const BITMAPINFOHEADER& header, size_t formatSize) {
    size_t wanted = header.biClrUsed != 0 ? header.biClrUsed
                    : header.biBitCount < 16 ? (size_t{1} << header.biBitCount)
                                             : 0;
    wanted = std::min<size_t>(wanted, 256);
    // Both sizes are unsigned, hence the comparison before the subtraction. A 40-byte header in a
    // block of 100 bytes leaves room for (100 - 40) / 4 = 15 entries, however many the header
    // states.
    const size_t room = formatSize > header.biSize ? (formatSize - header.biSize) / sizeof(RGBQUAD) : 0;
    return std::min(wanted, room);
}

class PassThroughEncoder : public AviEncoder {
public:
    PassThroughEncoder(const BITMAPINFO* format, size_t formatSize) {
        BITMAPINFOHEADER header = format->bmiHeader;
        // A longer source header is cut to the plain one, so that the colour table can follow it
        // directly in `format_`.
        header.biSize = sizeof header;
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(
            DibImageSize(header.biWidth, header.biHeight, header.biBitCount));
        imageSize_ = header.biSizeImage;
        const size_t entries = ColourEntries(format->bmiHeader, formatSize);
        PutHeader(format_, header);
        // The source table starts after the source header's own biSize, which may be larger than
        // the one written above.
        const auto* table = reinterpret_cast<const uint8_t*>(format) + format->bmiHeader.biSize;
        format_.insert(format_.end(), table, table + entries * sizeof(RGBQUAD));
    }
    const std::vector<uint8_t>& StreamFormat() const override { return format_; }
    DWORD Handler() const override { return kAviHandlerDib; }
    size_t SuggestedBufferSize() const override { return imageSize_; }
    bool Encode(const uint8_t* bits, size_t size, std::vector<uint8_t>& out,
                bool& keyFrame) override {
        // A larger buffer is accepted and its tail left out; a shorter one would be read past its
        // end.
        if (bits == nullptr || size < imageSize_) return false;
        out.assign(bits, bits + imageSize_);
        keyFrame = true;
        return true;
    }

private:
    std::vector<uint8_t> format_;
    size_t imageSize_ = 0;
};

class LibavEncoder : public AviEncoder {
public:
    // Relies on the checks in Create: the index exists, the picture is upright with sides in
    // range, and biSize lies within the block.
    bool Open(int codecIndex, double quality, uint32_t state, const BITMAPINFO* format,
              size_t formatSize) {
        const AviCodecInfo* info = AviCodecAt(codecIndex);
        const BITMAPINFOHEADER& in = format->bmiHeader;
        width_ = in.biWidth;
        height_ = in.biHeight;
        dibFormat_ = DibPixelFormat(in.biBitCount);
        imageSize_ = DibImageSize(width_, height_, in.biBitCount);
        if (dibFormat_ == AV_PIX_FMT_NONE) return false;

        // An 8-bit picture needs its colour table; a grey one can stay
        // 8-bit for the codecs that keep grey levels.
        bool grey = false;
        if (in.biBitCount == 8) {
            const size_t entries = ColourEntries(in, formatSize);
            if (entries == 0) return false;
            const auto* table = reinterpret_cast<const uint8_t*>(format) + in.biSize;
            grey = true;
            for (size_t i = 0; i < 256; ++i) {
                RGBQUAD q{};
                if (i < entries) std::memcpy(&q, table + i * sizeof q, sizeof q);
                // Packed as 0xAARRGGBB, the form libswscale reads for PAL8: red 0x12, green 0x34,
                // blue 0x56 give 0xFF123456. Indices past the stored table become opaque black.
                palette_[i] = 0xFF000000u | (uint32_t{q.rgbRed} << 16) |
                              (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
                // Grey means that entry i is exactly (i, i, i), so the index itself is the level.
                // An inverted ramp, with 255 at entry 0, does not count.
                if (i < entries && (q.rgbRed != i || q.rgbGreen != i || q.rgbBlue != i)) grey = false;
            }
        }

        AVCodecID id = AV_CODEC_ID_NONE;
        AVPixelFormat target = AV_PIX_FMT_NONE;
        switch (info->fourCC) {
            // Full-range YUV, as JPEG stores it, given as the plain format
            // and its range.
            case MakeFourCC('M', 'J', 'P', 'G'): id = AV_CODEC_ID_MJPEG; target = AV_PIX_FMT_YUV420P; break;
            case MakeFourCC('H', 'F', 'Y', 'U'): id = AV_CODEC_ID_HUFFYUV; target = AV_PIX_FMT_RGB24; break;
            case MakeFourCC('F', 'F', 'V', '1'):
                id = AV_CODEC_ID_FFV1;
                // With GRAY8, DibToFrame copies the indices unconverted; coloured 8-bit pictures
                // go through the palette to 32-bit RGB.
                target = grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_0RGB32;
                break;
            case MakeFourCC('F', 'M', 'P', '4'): id = AV_CODEC_ID_MPEG4; target = AV_PIX_FMT_YUV420P; break;
            // A codec added to the registry needs its own case here, otherwise no encoder can be
            // made for it.
            default: return false;
        }
        const AVCodec* codec = avcodec_find_encoder(id);
        if (codec == nullptr) return false;
        context_.reset(avcodec_alloc_context3(codec));
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!context_ || !frame_ || !packet_) return false;

        AVCodecContext& c = *context_;
        c.width = width_;
        c.height = height_;
        c.pix_fmt = target;
        if (id == AV_CODEC_ID_MJPEG) c.color_range = AVCOL_RANGE_JPEG;
        // A nominal tick: Encode stamps pictures 0, 1, 2 and so on, and no frame rate reaches this
        // class.
        c.time_base = AVRational{1, 25};
        c.thread_count = 1;  // one sample out for each picture in
        c.codec_tag = info->fourCC;
        if ((info->caps & kAviCodecQuality) != 0) {
            c.flags |= AV_CODEC_FLAG_QSCALE;
            // The quantiser is fixed and given in lambda units. Quality 0.85 gives quantiser 6,
            // hence 6 * 118 = 708.
            c.global_quality = FF_QP2LAMBDA * AviQualityToQuantiser(quality);
        }
        if ((info->caps & kAviCodecKeyFrame) != 0) {
            c.gop_size = AviCodecKeyFrameRate(codecIndex, state);
            c.max_b_frames = 0;  // P-frames only: samples leave in picture order
        }
        // Has to come before the stream format is built: opening the encoder is what fills in
        // extradata and bits_per_coded_sample.
        if (avcodec_open2(&c, codec, nullptr) < 0) return false;

        frame_->format = target;
        // DibToFrame reads the range from the frame, not from the context; without this, Motion
        // JPEG pictures would be scaled to limited range.
        frame_->color_range = c.color_range;
        frame_->width = width_;
        frame_->height = height_;
        // Format and size must be set by now, as the buffer is laid out from them.
        if (av_frame_get_buffer(frame_.get(), 0) < 0) return false;

        BITMAPINFOHEADER header{};
        // Extradata counts as part of the header: 34 bytes of it give a biSize of 74. The colour
        // table of the pass-through encoder, by contrast, lies beyond biSize.
        header.biSize = static_cast<DWORD>(sizeof header + static_cast<size_t>(std::max(c.extradata_size, 0)));
        header.biWidth = width_;
        header.biHeight = height_;
        header.biPlanes = 1;
        // The encoder's own figure wins; without one, grey pictures state 8 bits and the others
        // 24.
        header.biBitCount = static_cast<WORD>(c.bits_per_coded_sample > 0 ? c.bits_per_coded_sample
                                              : target == AV_PIX_FMT_GRAY8 ? 8
                                                                           : 24);
        header.biCompression = info->fourCC;
        header.biSizeImage = static_cast<DWORD>(DibImageSize(width_, height_, 24));
        handler_ = info->fourCC;
        PutHeader(format_, header);
        if (c.extradata_size > 0 && c.extradata != nullptr) {
            format_.insert(format_.end(), c.extradata, c.extradata + c.extradata_size);
        }
        return true;
    }

    const std::vector<uint8_t>& StreamFormat() const override { return format_; }
    DWORD Handler() const override { return handler_; }
    size_t SuggestedBufferSize() const override { return DibImageSize(width_, height_, 24); }

    bool Encode(const uint8_t* bits, size_t size, std::vector<uint8_t>& out,
                bool& keyFrame) override {
        if (bits == nullptr || size < imageSize_) return false;
        // The encoder may still hold a reference to the last picture, for instance to predict from
        // it. This gives the frame a new buffer in that case instead of overwriting the shared
        // one.
        if (av_frame_make_writable(frame_.get()) < 0) return false;
        if (!DibToFrame(sws_, bits, width_, height_, dibFormat_, palette_.data(), *frame_)) {
            return false;
        }
        frame_->pts = pts_++;
        frame_->quality = context_->global_quality;
        if (avcodec_send_frame(context_.get(), frame_.get()) < 0) return false;
        // "Needs more input" counts as failure too. The call pattern depends on the single thread
        // and the absence of B-frames set in Open.
        if (avcodec_receive_packet(context_.get(), packet_.get()) < 0) return false;
        // The bytes are copied out first, since the unref below releases the packet's data.
        out.assign(packet_->data, packet_->data + packet_->size);
        keyFrame = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(packet_.get());
        return true;
    }

private:
    CodecContextPtr context_;
    FramePtr frame_;
    PacketPtr packet_;
    // Made by DibToFrame at the first conversion that needs it, then reused while sizes and
    // formats stay the same.
    SwsPtr sws_;
    std::array<uint32_t, 256> palette_{};
    std::vector<uint8_t> format_;
    AVPixelFormat dibFormat_ = AV_PIX_FMT_NONE;
    int width_ = 0;
    int height_ = 0;
    size_t imageSize_ = 0;
    DWORD handler_ = 0;
    int64_t pts_ = 0;
};

}  // namespace

std::unique_ptr<AviEncoder> AviEncoder::Create(int codecIndex, double quality, uint32_t state,
                                               const BITMAPINFO* format, size_t formatSize) {
    if (format == nullptr || formatSize < sizeof(BITMAPINFOHEADER) || AviCodecAt(codecIndex) == nullptr) {
        return nullptr;
    }
    const BITMAPINFOHEADER& in = format->bmiHeader;
    // Top-down pictures (negative height) are refused because the conversion starts from the last
    // stored row. The side limit keeps the sizes within 32 bits: 16384 * 16384 * 3 is 805306368
    // bytes.
    if (in.biSize < sizeof in || in.biSize > formatSize || in.biCompression != BI_RGB ||
        in.biWidth <= 0 || in.biWidth > kMaxSide || in.biHeight <= 0 || in.biHeight > kMaxSide ||
        (in.biBitCount != 8 && in.biBitCount != 16 && in.biBitCount != 24)) {
        return nullptr;
    }
    if (codecIndex == 0) return std::make_unique<PassThroughEncoder>(format, formatSize);
    auto encoder = std::make_unique<LibavEncoder>();
    if (!encoder->Open(codecIndex, quality, state, format, formatSize)) return nullptr;
    return encoder;
}

}  // namespace zvc::avi
