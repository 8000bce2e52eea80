// The built-in uncompressed frame coder and the hooks of the codec
// registry.
#include "recording_container/avi_frame_coder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

namespace zvc::avi {

namespace {

// The registry's factories: process-wide, as the codecs of the system are.
struct Factories {
    // Guards both factories; it is held just long enough to replace or copy one.
    std::mutex mutex;
    AviEncoderFactory encoder;
    AviDecoderFactory decoder;
};
// Built on first use, so installers may call it while other files are still being initialised.
Factories& InstalledFactories() {
    static Factories factories;
    return factories;
}

// Widest and highest picture the uncompressed coder takes.
constexpr int64_t kMaxSide = 0x10000;

// Stores pictures unchanged. Begin takes the size from the first picture, and Encode copies that
// many bytes from each later one.
class DibEncoder : public AviFrameEncoder {
public:
    bool Begin(const AviPicture& first, AviStreamFormat& format) override {
        if (!first.header || !first.bits) return false;
        header_ = *first.header;
        const uint32_t bits = header_.biBitCount;
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
        if (header_.biWidth <= 0 || header_.biWidth > kMaxSide || header_.biHeight == 0) return false;
        // Widened to 64 bits before abs, since the lowest 32-bit height has no positive
        // counterpart.
        const uint64_t height = static_cast<uint64_t>(std::abs(static_cast<int64_t>(header_.biHeight)));
        const uint64_t size = uint64_t{DibStride(static_cast<uint32_t>(header_.biWidth), bits)} * height;
        // Keeps the size within a signed 32-bit value, so the casts to DWORD below lose nothing.
        if (size == 0 || size > 0x7FFFFFFF) return false;
        size_ = static_cast<size_t>(size);
        header_.biSize = kBitmapHeaderSize;
        header_.biPlanes = 1;
        header_.biCompression = BI_RGB;
        header_.biSizeImage = static_cast<DWORD>(size_);
        const size_t colours = bits < 16 ? std::min<size_t>(first.colourCount, 256) : 0;
        // Pictures of 16 bits and more are written without a colour table, so the header must not
        // announce one.
        if (bits >= 16) header_.biClrUsed = 0;
        format.width = static_cast<uint32_t>(header_.biWidth);
        // The magnitude only; `header_` keeps the sign, and with it the mark of top-down rows.
        format.height = static_cast<uint32_t>(height);
        format.handler = kDib;
        format.chunkId = kChunkUncompressed;
        format.suggestedBufferSize = header_.biSizeImage;
        format.format = BitmapFormatBytes(header_, first.colours, first.colours ? colours : 0);
        return true;
    }
    bool Encode(const AviPicture& picture, std::vector<uint8_t>& frame, bool& keyFrame) override {
        if (!picture.bits) return false;
        // The caller must supply at least `size_` bytes, as no length comes with the picture here.
        frame.assign(picture.bits, picture.bits + size_);
        keyFrame = true;
        return true;
    }

private:
    BITMAPINFOHEADER header_{};
    size_t size_ = 0;
};

class DibDecoder : public AviFrameDecoder {
public:
    // Returns false for any format it does not take, which lets MakeAviDecoder use it as a test
    // before turning to the registry.
    bool Begin(const std::vector<uint8_t>& format) {
        if (format.size() < kBitmapHeaderSize) return false;
        BITMAPINFOHEADER in;
        // The qualifier is needed: inside this class, plain Decode would find the member function.
        avi::Decode(format.data(), in);
        // The colour table follows the header as far as biSize says.
        if (in.biSize < kBitmapHeaderSize || in.biSize > format.size()) return false;
        if (in.biCompression != BI_RGB && in.biCompression != kDib) return false;
        if (in.biBitCount != 8 && in.biBitCount != 24) return false;
        if (in.biWidth <= 0 || in.biHeight == 0 || in.biWidth > kMaxSide) return false;
        const int64_t height = std::abs(static_cast<int64_t>(in.biHeight));
        if (height > kMaxSide) return false;
        stride_ = DibStride(static_cast<uint32_t>(in.biWidth), in.biBitCount);
        rows_ = static_cast<size_t>(height);
        topDown_ = in.biHeight < 0;
        out_ = BITMAPINFOHEADER{};
        out_.biSize = kBitmapHeaderSize;
        out_.biWidth = in.biWidth;
        // Positive whatever the source's sign, as Decode delivers bottom-up rows.
        out_.biHeight = static_cast<LONG>(height);
        out_.biPlanes = 1;
        out_.biBitCount = in.biBitCount;
        out_.biSizeImage = static_cast<DWORD>(stride_ * rows_);
        colours_.clear();
        if (in.biBitCount == 8) {
            // At most 256 entries, and only those the block holds.
            const size_t stated = in.biClrUsed ? in.biClrUsed : 256;
            // Divided by 4 because an entry takes four bytes. A block that ends with its header
            // holds none.
            const size_t held = (format.size() - in.biSize) / 4;
            const size_t count = std::min<size_t>({stated, 256, held});
            colours_.resize(256);
            // Starts from a grey ramp, so an index without a stored entry shows as its own level.
            for (size_t i = 0; i < 256; ++i) colours_[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* c = format.data() + in.biSize + 4 * i;
                // Stored as blue, green, red, the member order of RGBQUAD; the fourth byte is
                // cleared.
                colours_[i] = {c[0], c[1], c[2], 0};
            }
            out_.biClrUsed = 256;
        }
        return true;
    }
    const BITMAPINFOHEADER& Output() const override { return out_; }
    const std::vector<RGBQUAD>& OutputColours() const override { return colours_; }
    bool Decode(const uint8_t* frame, size_t size, std::vector<uint8_t>& picture) override {
        const size_t total = stride_ * rows_;
        // Bytes beyond the picture, such as padding, are ignored.
        if (!frame || size < total) return false;
        picture.resize(total);
        if (!topDown_) {
            std::memcpy(picture.data(), frame, total);
        } else {
            // Turns top-down rows over: of three rows, frame row 0 lands in picture row 2 and row
            // 1 stays in place.
            for (size_t y = 0; y < rows_; ++y)
                std::memcpy(picture.data() + (rows_ - 1 - y) * stride_, frame + y * stride_, stride_);
        }
        return true;
    }

private:
    BITMAPINFOHEADER out_{};
    std::vector<RGBQUAD> colours_;
    size_t stride_ = 0;
    size_t rows_ = 0;
    bool topDown_ = false;
};

}  // namespace

// Replaces an earlier factory; encoders already made are not affected.
void InstallAviEncoderFactory(AviEncoderFactory factory) {
    Factories& f = InstalledFactories();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.encoder = std::move(factory);
}

void InstallAviDecoderFactory(AviDecoderFactory factory) {
    Factories& f = InstalledFactories();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.decoder = std::move(factory);
}

// True for 0 and for "DIB " in any mix of cases, the handlers that need no registry.
bool IsUncompressedHandler(uint32_t handler) {
    if (handler == 0) return true;
    uint32_t lower = 0;
    for (int i = 0; i < 4; ++i)
        lower |= static_cast<uint32_t>(std::tolower(static_cast<int>((handler >> (8 * i)) & 0xFF))) << (8 * i);
    return lower == FourCC("dib ");
}

std::unique_ptr<AviFrameEncoder> MakeAviEncoder(const AVICOMPRESSOPTIONS& options) {
    if (IsUncompressedHandler(options.fccHandler)) return std::make_unique<DibEncoder>();
    AviEncoderFactory factory;
    {
        Factories& f = InstalledFactories();
        std::lock_guard<std::mutex> lock(f.mutex);
        // Copied under the lock but called after its release, so a factory may itself use the
        // functions here without a deadlock.
        factory = f.encoder;
    }
    return factory ? factory(options) : nullptr;
}

// The format block decides, not the handler: a plain 8- or 24-bit DIB format gets the built-in
// decoder whatever the handler says.
std::unique_ptr<AviFrameDecoder> MakeAviDecoder(uint32_t handler, const std::vector<uint8_t>& format) {
    auto dib = std::make_unique<DibDecoder>();
    if (dib->Begin(format)) return dib;
    AviDecoderFactory factory;
    {
        Factories& f = InstalledFactories();
        std::lock_guard<std::mutex> lock(f.mutex);
        factory = f.decoder;
    }
    // Null when no factory is installed or when the factory finds no decoder for the format.
    return factory ? factory(handler, format) : nullptr;
}

}  // namespace zvc::avi
