// The TIFF bitmap layer: converts between a TIFF file and a device-
// independent bitmap (DIB) through libtiff, and puts the camera metadata
// record into the private tag 34071 when a file is written.
//
// A DIB is a BITMAPINFOHEADER, its palette and its pixel area; rows run
// bottom row first and are padded to 4 bytes. The 16-bit forms keep the
// header's bit count 8 or 24 and hold one 16-bit sample for each byte of
// the 8-bit layout (pixel area twice the image size, rows twice as long).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win_types.h"

class CCameraTiffHeader;

struct DibBlock {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> palette;  // the palette area, zero-filled
    std::vector<uint8_t> pixels;   // the pixel area, zero-filled
    bool wide = false;             // 16-bit samples (the 16- and 48-bit forms)

    // Bytes of one row of the 8-bit layout, padded to 4 bytes.
    uint64_t RowBytes() const;
    // Bytes of one row as stored: twice RowBytes for the 16-bit forms.
    uint64_t StoredRowBytes() const { return wide ? 2 * RowBytes() : RowBytes(); }
};

// A DIB's description, palette and rows as a writer reads them, the memory
// held elsewhere: a DibBlock's own, or a caller's picture written without a
// copy. Bytes at or past `pixelBytes` from `pixels` are never read: the
// rows there are written as zero.
struct DibRows {
    BITMAPINFOHEADER header{};
    const RGBQUAD* palette = nullptr;
    size_t paletteEntries = 0;  // entries past these are black
    const uint8_t* pixels = nullptr;
    uint64_t pixelBytes = 0;
    bool wide = false;

    uint64_t RowBytes() const;
    uint64_t StoredRowBytes() const { return wide ? 2 * RowBytes() : RowBytes(); }
};
DibRows RowsOf(const DibBlock& dib);

// Largest pixel area the layer allocates.
constexpr uint64_t kMaxDibPixelBytes = uint64_t{1} << 30;

// A zero-filled DIB for the bits per pixel asked for (bit count 1, 4, 8,
// 24; 9-16 give the 16-bit grey form, 25-48 the 48-bit colour form, more
// than 48 bit count 4). None for an empty or oversized picture.
std::optional<DibBlock> CreateDib(uint32_t width, uint32_t height, int bits);
uint8_t* FindDibBits(DibBlock& dib);
const uint8_t* FindDibBits(const DibBlock& dib);
// Bytes of the palette area.
uint32_t DibPaletteSize(const DibBlock& dib);
// 16 when any of the first `count` entries of the three maps is 256 or
// more (a 16-bit colour map), else 8.
int IsColorMap16Bit(int count, const uint16_t* red, const uint16_t* green, const uint16_t* blue);
// Chooses the colour byte of the maker record for the next write.
void SetTiffRecordColour(int flag);

// A DIB made from a caller's description and pixels (bottom row first):
// bit counts 1, 4, 8 and 24, the palette the description names (at most
// 2^bit count entries), and the pixels of the picture, 16-bit samples when
// wide. Pixels beyond a non-zero biSizeImage (doubled when wide) are not
// read and stay zero. None for another bit count, a picture that is empty,
// bottom-up-negative or too large, or null arguments.
std::optional<DibBlock> CopyDibFromCaller(const BITMAPINFO* bmi, const uint8_t* pixels, bool wide);
// The same picture as rows read in place: the same checks, nothing copied.
std::optional<DibRows> DibRowsFromCaller(const BITMAPINFO* bmi, const uint8_t* pixels, bool wide);
// Writes the DIB's 40-byte header, and its palette when withPalette is
// set, into a caller's BITMAPINFO (which has room for 256 entries).
void CopyDibHeaderToCaller(const DibBlock& dib, BITMAPINFO* bmi, bool withPalette);

// Reads a TIFF file into a new DIB; sampleDepth receives 16 for 16-bit
// files, else the file's bits per sample. None when the file cannot be
// read or holds a layout the layer does not map (more than three samples a
// pixel, separate planes, tiles, depths other than 1, 4, 8 and 16).
std::optional<DibBlock> LoadTiffDib(const char* path, int* sampleDepth);
// Writes a DIB as a TIFF file: compression 1 (none) or 32773 (PackBits),
// sample depth 8 or 16, record type 0 (maker), 1 (type 4) or 2 (type 5),
// hdr null for no record. 1 on success, 0 on failure (nothing left at the
// path then).
int SaveDibAsTiff(const char* path, const DibBlock& dib, int compression, int sampleDepth,
                  int recordType, const CCameraTiffHeader* hdr);
// The same with the colour byte of the maker record given by the caller.
int SaveDibAsTiffWithColour(const char* path, const DibBlock& dib, int compression,
                            int sampleDepth, int recordType, const CCameraTiffHeader* hdr,
                            int isColor24);
int SaveDibRowsAsTiff(const char* path, const DibRows& dib, int compression, int sampleDepth, int recordType,
                      const CCameraTiffHeader* hdr, int isColor24);
