// The codec registry behind the AVI frame coders: compressed AVI saves get
// their encoder from it, and AVI reading its decoder for compressed
// streams, ours and other programs'. Installed when the library loads.
#include <cstring>
#include <memory>
#include <vector>

#include "recording_container/avi_codec.h"
#include "recording_container/avi_codec_options.h"
#include "recording_container/avi_frame_coder.h"

namespace zvc::avi {
namespace {

// Adapts the codec registry to the frame coder interfaces used for AVI saving and reading. Two
// factories are installed at load time and wrap an encoder or decoder of the registry when asked
// for one. For saving, Begin must succeed before Encode: it joins the first picture's header and
// colours into one block, makes the encoder from it and reports the resulting stream format. The
// decoder is already complete when it is wrapped, so its calls are just passed on.
class RegistryEncoder : public AviFrameEncoder {
public:
    explicit RegistryEncoder(const AVICOMPRESSOPTIONS& options) : options_(options) {}

    bool Begin(const AviPicture& first, AviStreamFormat& format) override {
        if (first.header == nullptr) return false;
        // The picture's format as one block: header, then its colour table.
        std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header = *first.header;
        // The colours are appended right after this plain header, so biSize must state its length
        // and not that of a longer source header.
        header.biSize = sizeof header;
        std::memcpy(block.data(), &header, sizeof header);
        if (first.colours != nullptr) {
            const size_t count = std::min<size_t>(first.colourCount, 256);
            const auto* table = reinterpret_cast<const uint8_t*>(first.colours);
            block.insert(block.end(), table, table + count * sizeof(RGBQUAD));
        }
        // The block lives only until Begin returns; the encoders copy what they need of it while
        // they are made.
        encoder_ = CreateAviEncoder(options_, reinterpret_cast<const BITMAPINFO*>(block.data()), block.size());
        if (!encoder_) return false;
        // Encode passes this size for later pictures as well, so their bits must hold as many
        // bytes as the first picture's format calls for.
        size_ = DibImageSize(header.biWidth, header.biHeight, header.biBitCount);
        format.width = static_cast<uint32_t>(header.biWidth);
        format.height = static_cast<uint32_t>(header.biHeight);
        format.handler = encoder_->Handler();
        format.format = encoder_->StreamFormat();
        format.chunkId = kChunkCompressed;
        format.suggestedBufferSize = static_cast<uint32_t>(encoder_->SuggestedBufferSize());
        return true;
    }

    bool Encode(const AviPicture& picture, std::vector<uint8_t>& frame, bool& keyFrame) override {
        if (!encoder_ || picture.bits == nullptr) return false;
        return encoder_->Encode(picture.bits, size_, frame, keyFrame);
    }

private:
    AVICOMPRESSOPTIONS options_;
    std::unique_ptr<AviEncoder> encoder_;
    size_t size_ = 0;
};

class RegistryDecoder : public AviFrameDecoder {
public:
    explicit RegistryDecoder(std::unique_ptr<AviDecoder> decoder) : decoder_(std::move(decoder)) {}
    const BITMAPINFOHEADER& Output() const override { return decoder_->OutputHeader(); }
    const std::vector<RGBQUAD>& OutputColours() const override { return decoder_->Palette(); }
    bool Decode(const uint8_t* frame, size_t size, std::vector<uint8_t>& picture) override {
        return decoder_->Decode(frame, size, picture);
    }

private:
    std::unique_ptr<AviDecoder> decoder_;
};

std::unique_ptr<AviFrameEncoder> MakeRegistryEncoder(const AVICOMPRESSOPTIONS& options) {
    // Refuses both -1, an unknown handler, and 0, the uncompressed entry, which is not served from
    // here.
    if (AviCodecIndexOfOptions(options) <= 0) return nullptr;
    return std::make_unique<RegistryEncoder>(options);
}

// The handler is ignored: the format block alone decides which decoder is made.
std::unique_ptr<AviFrameDecoder> MakeRegistryDecoder(uint32_t, const std::vector<uint8_t>& format) {
    auto decoder = AviDecoder::Create(format.data(), format.size());
    if (!decoder) return nullptr;
    return std::make_unique<RegistryDecoder>(std::move(decoder));
}

// Installs the registry's coders when the library loads.
const bool kInstalled = [] {
    // Runs during static initialisation. That works in whatever order the files are initialised,
    // because the factories' storage is a function-local static built on first use.
    InstallAviEncoderFactory(MakeRegistryEncoder);
    InstallAviDecoderFactory(MakeRegistryDecoder);
    return true;
}();

}  // namespace
}  // namespace zvc::avi
