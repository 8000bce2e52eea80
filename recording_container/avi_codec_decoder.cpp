// Decoder of compressed AVI streams, ours and other programs': the stored
// FourCC names the libavcodec decoder (through libavformat's table of AVI
// codec tags), the bytes after the header are the codec's setup data.
#include <algorithm>
#include <cstring>

#include "recording_container/avi_codec.h"
#include "recording_container/avi_codec_av.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace zvc::avi {
namespace {

using namespace detail;

// Turns the samples of one compressed AVI stream into bottom-up DIB rows through libavcodec.
// Create checks that a whole header is present, then Open finds and opens the codec and fixes the
// output header, so a decoder is handed out only once it is ready. Each Decode feeds one sample
// and fetches at most one picture, reusing the same packet and frame. The codec context carries
// state between calls, so samples that build on earlier ones must come in stream order.
constexpr int kMaxSide = 16384;

class LibavDecoder : public AviDecoder {
public:
    bool Open(const uint8_t* format, size_t size) {
        BITMAPINFOHEADER stored{};
        std::memcpy(&stored, format, sizeof stored);
        // The lower bound on the height also keeps std::abs below within int range. With both
        // sides at most 16384, a 24-bit picture takes at most 16384 * 3 * 16384 = 805306368 bytes,
        // which fits the DWORD biSizeImage.
        if (stored.biSize < sizeof stored || stored.biSize > size || stored.biCompression == BI_RGB ||
            stored.biWidth <= 0 || stored.biWidth > kMaxSide || stored.biHeight == 0 ||
            stored.biHeight < -kMaxSide || stored.biHeight > kMaxSide) {
            return false;
        }
        const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
        const AVCodecID id = av_codec_get_id(tags, stored.biCompression);
        const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
        if (codec == nullptr) return false;
        context_.reset(avcodec_alloc_context3(codec));
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!context_ || !frame_ || !packet_) return false;

        const int width = stored.biWidth;
        // A negative height marks top-down storage; the output is bottom-up either way, so -480 is
        // reported as 480.
        const int height = std::abs(stored.biHeight);
        AVCodecContext& c = *context_;
        c.width = width;
        c.height = height;
        c.codec_tag = stored.biCompression;
        c.bits_per_coded_sample = stored.biBitCount;
        // Frame threading would hold pictures back for some samples, while Decode expects the
        // picture right after sending its sample.
        c.thread_count = 1;
        // Setup data: whatever the format holds after the header, within
        // the size the stream gave.
        const size_t extra = size - sizeof stored;
        if (extra > 0) {
            // The context owns this buffer and frees it, so it must come from libavutil's
            // allocator. The zeroed padding is for readers that run past the end, and the data
            // must be in place before avcodec_open2.
            c.extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
            if (c.extradata == nullptr) return false;
            std::memcpy(c.extradata, format + sizeof stored, extra);
            c.extradata_size = static_cast<int>(extra);
        }
        if (avcodec_open2(&c, codec, nullptr) < 0) return false;

        const bool eightBit = stored.biBitCount <= 8;
        dibFormat_ = eightBit ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR24;
        header_ = BITMAPINFOHEADER{};
        header_.biSize = sizeof header_;
        header_.biWidth = width;
        header_.biHeight = height;
        header_.biPlanes = 1;
        header_.biBitCount = eightBit ? 8 : 24;
        header_.biCompression = BI_RGB;
        header_.biSizeImage = static_cast<DWORD>(DibImageSize(width, height, header_.biBitCount));
        if (eightBit) {
            header_.biClrUsed = 256;
            palette_.resize(256);
            // A grey ramp, which stays in force unless a decoded frame brings its own colour
            // table.
            for (int i = 0; i < 256; ++i) {
                const auto v = static_cast<BYTE>(i);
                palette_[static_cast<size_t>(i)] = RGBQUAD{v, v, v, 0};
            }
        }
        return true;
    }

    const BITMAPINFOHEADER& OutputHeader() const override { return header_; }
    const std::vector<RGBQUAD>& Palette() const override { return palette_; }

    bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& bits) override {
        if (data == nullptr || size == 0 || size > static_cast<size_t>(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
            return false;
        }
        // libavcodec reads a little past the end of a packet: give it padding.
        if (av_new_packet(packet_.get(), static_cast<int>(size)) < 0) return false;
        std::memcpy(packet_->data, data, size);
        const int sent = avcodec_send_packet(context_.get(), packet_.get());
        // The decoder holds its own reference to the data after a successful send, so the packet
        // is released here on success and failure alike.
        av_packet_unref(packet_.get());
        if (sent < 0) return false;
        if (avcodec_receive_frame(context_.get(), frame_.get()) < 0) return false;
        // The picture size can change within a stream. bits is sized from header_, while
        // FrameToDib is given no size but the frame's own.
        bool ok = frame_->width == header_.biWidth && frame_->height == header_.biHeight;
        if (ok) {
            bits.resize(header_.biSizeImage);
            if (frame_->format == AV_PIX_FMT_PAL8 && dibFormat_ == AV_PIX_FMT_PAL8 && frame_->data[1] != nullptr) {
                const auto* table = reinterpret_cast<const uint32_t*>(frame_->data[1]);
                for (size_t i = 0; i < 256; ++i) {
                    const uint32_t v = table[i];
                    // Entries are 32-bit values with blue in the lowest byte: 0xFF112233 gives
                    // blue 0x33, green 0x22, red 0x11, and the alpha is dropped. The table can
                    // change with each sample, so Palette() belongs to the picture decoded last.
                    palette_[i] = RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8),
                                          static_cast<BYTE>(v >> 16), 0};
                }
            }
            ok = FrameToDib(sws_, *frame_, bits.data(), dibFormat_);
        }
        av_frame_unref(frame_.get());
        return ok;
    }

private:
    CodecContextPtr context_;
    FramePtr frame_;
    PacketPtr packet_;
    SwsPtr sws_;
    BITMAPINFOHEADER header_{};
    std::vector<RGBQUAD> palette_;
    AVPixelFormat dibFormat_ = AV_PIX_FMT_NONE;
};

}  // namespace

std::unique_ptr<AviDecoder> AviDecoder::Create(const uint8_t* format, size_t size) {
    // Open copies the header out before it checks anything, so the length has to be tested first.
    if (format == nullptr || size < sizeof(BITMAPINFOHEADER)) return nullptr;
    auto decoder = std::make_unique<LibavDecoder>();
    if (!decoder->Open(format, size)) return nullptr;
    return decoder;
}

}  // namespace zvc::avi
