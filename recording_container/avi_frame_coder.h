// Turning pictures into the frames of an AVI video stream and back. The
// uncompressed form ("DIB " pictures, bottom-up rows padded to four bytes)
// is built in; compressed forms come from the installed codec registry,
// which the library asks through the two factories below (none installed:
// only uncompressed pictures are written and read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "recording_container/avi_riff_writer.h"
#include "recording_container/zvc_records.h"

namespace zvc::avi {

// A picture as the recording hands it over: its bitmap header, the colour
// table (`colourCount` entries, for pictures below 16 bits) and the rows.
struct AviPicture {
    const BITMAPINFOHEADER* header = nullptr;
    const RGBQUAD* colours = nullptr;
    size_t colourCount = 0;
    const uint8_t* bits = nullptr;
};

// Encodes the pictures of one stream.
class AviFrameEncoder {
public:
    virtual ~AviFrameEncoder() = default;
    // Sets up the stream for pictures like `first` and fills the stream
    // format (handler, strf bytes, chunk id, buffer size); the caller sets
    // the rate. False when the codec cannot take such pictures.
    virtual bool Begin(const AviPicture& first, AviStreamFormat& format) = 0;
    // One picture of the same size and depth as the first as the bytes of
    // a frame chunk; `keyFrame` tells whether it stands on its own.
    virtual bool Encode(const AviPicture& picture, std::vector<uint8_t>& frame, bool& keyFrame) = 0;
};

// Decodes the frames of one stream into bottom-up pictures of 8 bits
// (with a 256-entry colour table) or 24 bits.
class AviFrameDecoder {
public:
    virtual ~AviFrameDecoder() = default;
    // The header of the pictures Decode gives (biSizeImage set) and the
    // colour table of 8-bit ones.
    virtual const BITMAPINFOHEADER& Output() const = 0;
    virtual const std::vector<RGBQUAD>& OutputColours() const = 0;
    // One frame's chunk bytes into `picture` (Output().biSizeImage bytes).
    virtual bool Decode(const uint8_t* frame, size_t size, std::vector<uint8_t>& picture) = 0;
};

// What the codec registry provides. The encoder factory gets the chosen
// compression options; the decoder factory the stream's handler code and
// its "strf" bytes (a bitmap header, then whatever the codec keeps there).
using AviEncoderFactory = std::function<std::unique_ptr<AviFrameEncoder>(const AVICOMPRESSOPTIONS& options)>;
using AviDecoderFactory =
    std::function<std::unique_ptr<AviFrameDecoder>(uint32_t handler, const std::vector<uint8_t>& format)>;

// Installs the registry's factories for the process (an empty function
// removes one).
void InstallAviEncoderFactory(AviEncoderFactory factory);
void InstallAviDecoderFactory(AviDecoderFactory factory);

// True for options that ask for no compression: handler "DIB " (any case)
// or none.
bool IsUncompressedHandler(uint32_t handler);

// The encoder for `options`: the built-in one for uncompressed pictures,
// else the installed factory's (null when there is none or it refuses).
std::unique_ptr<AviFrameEncoder> MakeAviEncoder(const AVICOMPRESSOPTIONS& options);
// The decoder of a stream: built in for uncompressed 8-bit (palette) and
// 24-bit pictures, else the installed factory's; null when none fits.
std::unique_ptr<AviFrameDecoder> MakeAviDecoder(uint32_t handler, const std::vector<uint8_t>& format);

}  // namespace zvc::avi
