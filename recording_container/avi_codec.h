// Frame compression and decompression of AVI streams. An encoder turns the
// pictures of a save (bottom-up DIB rows of 8, 16 or 24 bits) into the
// samples of one codec of the registry and gives the stream format to
// store; a decoder turns the samples of a stored compressed stream, ours
// or another program's, back into bottom-up DIB rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win_types.h"

namespace zvc::avi {

// Size in bytes of one bottom-up DIB picture: rows padded to 4 bytes
// (0 for a size that is not positive).
size_t DibImageSize(int width, int height, int bitCount);

class AviEncoder {
public:
    virtual ~AviEncoder() = default;

    // An encoder for registry entry `codecIndex` with quality 0.0-1.0 and
    // the entry's 4-byte state, for pictures described by `format` (the
    // BITMAPINFOHEADER with its colour table, `formatSize` bytes in all;
    // 8-bit pictures need their colour table). Null when the codec or the
    // picture is not supported or the codec cannot be opened.
    static std::unique_ptr<AviEncoder> Create(int codecIndex, double quality, uint32_t state,
                                              const BITMAPINFO* format, size_t formatSize);

    // The stream format to store (strf): the header of the stored frames,
    // followed by the colour table of uncompressed 8-bit pictures or the
    // codec's own setup data.
    virtual const std::vector<uint8_t>& StreamFormat() const = 0;
    // The stream handler (FourCC) and the largest sample to expect.
    virtual DWORD Handler() const = 0;
    virtual size_t SuggestedBufferSize() const = 0;

    // Compresses one picture of DibImageSize bytes into `out`; `keyFrame`
    // tells whether the sample can be decoded on its own. False on a
    // short picture or a codec error.
    virtual bool Encode(const uint8_t* bits, size_t size, std::vector<uint8_t>& out,
                        bool& keyFrame) = 0;
};

class AviDecoder {
public:
    virtual ~AviDecoder() = default;

    // A decoder for a compressed stream with the stored format `format`
    // (`size` bytes: BITMAPINFOHEADER, then the codec's setup data or a
    // colour table). Null for uncompressed formats, codecs libavcodec does
    // not know, and formats that do not hold together.
    static std::unique_ptr<AviDecoder> Create(const uint8_t* format, size_t size);

    // The pictures it gives: 8-bit with a 256-entry colour table when the
    // stream is 8-bit palettised or grey, else 24-bit; bottom-up rows.
    virtual const BITMAPINFOHEADER& OutputHeader() const = 0;
    virtual const std::vector<RGBQUAD>& Palette() const = 0;

    // Decodes one sample into `bits` (resized to the picture size). False
    // when the sample does not decode to a picture of the stream's size.
    virtual bool Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& bits) = 0;
};

}  // namespace zvc::avi
