// libtiff handles for the TIFF and QTIF layers: files opened with the
// private tag 34071 known to the library, output written under a temporary
// name and renamed on success, and the tag's bytes read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tiffio.h>

#include "platform/replace_file.h"

struct TiffCloser {
    void operator()(TIFF* tif) const {
        if (tif) TIFFClose(tif);
    }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Registers tag 34071 "VideoBorderData" (BYTE, variable count) with
// libtiff once per process; every open below calls it first.
void RegisterVideoBorderTag();

TiffHandle OpenTiffForRead(const char* path);

// A TIFF file being written: libtiff writes the temporary file of a
// ReplaceFileWriter beside the target, Commit closes it and moves it into
// place. Destroyed without a
// successful Commit, it removes the temporary file, so a failed write
// leaves the target as it was.
class TiffOutputFile {
public:
    explicit TiffOutputFile(const char* path);
    ~TiffOutputFile();
    TiffOutputFile(const TiffOutputFile&) = delete;
    TiffOutputFile& operator=(const TiffOutputFile&) = delete;

    TIFF* get() const { return tif_.get(); }
    explicit operator bool() const { return tif_ != nullptr; }
    // Finishes the file; false when libtiff or the rename fails.
    bool Commit();

private:
    kdx::ReplaceFileWriter file_;
    TiffHandle tif_;
};

// The bytes of tag 34071, empty when the directory has none.
std::vector<uint8_t> ReadVideoBorderData(TIFF* tif);
int WriteVideoBorderData(TIFF* tif, const uint8_t* bytes, uint32_t count);

struct DibBlock;
struct DibRows;

// Reads every strip of the open file into the DIB (made for its size and
// depth), bottom row first, three-sample pixels turned to blue first.
bool ReadStripsIntoDib(TIFF* tif, DibBlock& dib);
// Sets RowsPerStrip to libtiff's default and writes the DIB's rows top
// row first, three-sample pixels turned to red first; deep: the DIB holds
// 16-bit samples.
bool WriteDibStrips(TIFF* tif, const DibBlock& dib, bool deep);
bool WriteDibStrips(TIFF* tif, const DibRows& dib, bool deep);

// The fields of a TIFF file's first directory that tell its layout.
struct TiffLayout {
    uint32_t width = 0, length = 0;
    uint16_t bitsPerSample = 1, samplesPerPixel = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;  // when the file does not say
};
TiffLayout ReadTiffLayout(TIFF* tif);

// The colour map of a palette picture as bytes, 2^bps entries into each
// table: a 16-bit map (IsColorMap16Bit) scaled by 255 / 65535, an 8-bit
// one by its low byte. False when the file has no colour map or bps is
// above 8.
bool ReadColorMapBytes(TIFF* tif, uint16_t bps, uint8_t* red, uint8_t* green, uint8_t* blue);

// Rows per strip as libtiff would choose them.
uint32_t DefaultRowsPerStrip(TIFF* tif);
