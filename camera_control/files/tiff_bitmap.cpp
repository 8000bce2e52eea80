// DIB blocks and the TIFF reader and writer of the bitmap layer.
#include "camera_control/files/tiff_bitmap.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/tiff_bitmap_io.h"
#include "camera_control/image/pixel_swizzle.h"

// 16-bit samples are kept in the machine's order, which libtiff delivers
// and expects; the DIB form stores them little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

// Process-wide colour flag for the maker record: SetTiffRecordColour stores it and SaveDibAsTiff
// reads it. It is atomic so that one thread may set it while another saves.
std::atomic<int> g_recordColour{0};

// Rounds up to the next multiple of 4, the row alignment of a DIB: 5 becomes 8, while 8 stays 8.
uint64_t PaddedRow(uint64_t bytes) { return (bytes + 3) & ~uint64_t{3}; }

// Entries of the palette area for a header.
uint32_t PaletteEntries(const BITMAPINFOHEADER& h) {
    // An explicit count wins over the bit count. CreateDib relies on both ways: it calls this
    // first with the field at 0 to fill it in, then again to size the palette.
    if (h.biClrUsed != 0) return h.biClrUsed;
    switch (h.biBitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

// The step spreads the entries over the grey range: 255 gives 0 and 255 for 1 bit, 16 gives 0, 16
// up to 240 for 4 bits, and 1 gives 0 to 255 for 8 bits. The loop also stops at the palette's end.
void GreyRamp(DibBlock& dib, uint32_t entries, int step) {
    for (uint32_t i = 0; i < entries && i < dib.palette.size(); ++i) {
        const auto v = static_cast<BYTE>(std::min<int>(static_cast<int>(i) * step, 255));
        dib.palette[i] = RGBQUAD{v, v, v, 0};
    }
}

// Copies one row between file order (red first) and DIB order (blue
// first): three-sample pixels get their first and third sample exchanged,
// as bytes or as 16-bit samples (moved through memcpy, so alignment never
// matters); other rows, and any bytes after the last whole pixel, are
// copied as they are.
void CopyRowExchangingRedBlue(const uint8_t* src, uint8_t* dst, size_t bytes, bool threeSamples,
                              bool wide, uint32_t width) {
    const size_t pixelBytes = wide ? 6 : 3;
    // Limited both by the width and by the whole pixels that fit in the row's bytes, so the
    // exchange never runs past the row. For other layouts the count is 0 and the copy at the end
    // moves the entire row.
    const size_t pixels = threeSamples ? std::min<size_t>(width, bytes / pixelBytes) : 0;
    if (!wide) {
        SwapRedBlue(src, dst, pixels);
    } else {
        for (size_t x = 0; x < pixels; ++x) {
            const uint8_t* p = src + x * 6;
            uint8_t* q = dst + x * 6;
            std::memcpy(q, p + 4, 2);
            std::memcpy(q + 2, p + 2, 2);
            std::memcpy(q + 4, p, 2);
        }
    }
    const size_t done = pixels * pixelBytes;
    std::memcpy(dst + done, src + done, bytes - done);
}

// A TIFF layout the DIB can hold: samples per pixel, bits per sample and
// photometric interpretation agree, one plane, strips.
bool SupportedLayout(TIFF* tif, uint16_t bps, uint16_t spp, uint16_t photometric) {
    // Reading goes strip by strip, which tiled files do not offer.
    if (TIFFIsTiled(tif)) return false;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // Planar configuration is not checked for one sample a pixel, because both arrangements then
    // give the same bytes.
    if (spp == 1) {
        if (bps != 1 && bps != 4 && bps != 8 && bps != 16) return false;
        return photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
               (photometric == PHOTOMETRIC_PALETTE && bps <= 8);
    }
    // Separate colour planes are refused: the row copy expects the three samples of a pixel side
    // by side.
    if (spp == 3)
        return planar == PLANARCONFIG_CONTIG && (bps == 8 || bps == 16) &&
               photometric == PHOTOMETRIC_RGB;
    return false;
}

// Row size with one byte a sample, which a wide DIB needs doubled. Bits are rounded up to bytes
// and then to 4: 10 pixels of 1 bit take 2 bytes, padded to 4; 5 pixels of 24 bits take 15, padded
// to 16. A width of 0 or below gives 0.
uint64_t HeaderRowBytes(const BITMAPINFOHEADER& header) {
    const uint64_t w = header.biWidth > 0 ? static_cast<uint64_t>(header.biWidth) : 0;
    return PaddedRow((w * header.biBitCount + 7) / 8);
}

}  // namespace

uint64_t DibBlock::RowBytes() const { return HeaderRowBytes(header); }
uint64_t DibRows::RowBytes() const { return HeaderRowBytes(header); }

// The result only points into the block, so the block must outlive it and its palette and pixel
// vectors must not be resized meanwhile.
DibRows RowsOf(const DibBlock& dib) {
    DibRows rows;
    rows.header = dib.header;
    rows.palette = dib.palette.data();
    rows.paletteEntries = dib.palette.size();
    rows.pixels = dib.pixels.data();
    rows.pixelBytes = dib.pixels.size();
    rows.wide = dib.wide;
    return rows;
}

// Takes the total bits of a pixel and rounds them up to the next form a DIB can hold. Samples of
// 16 bits have no bit count of their own: they are kept as 8 or 24 in the header with the wide
// flag set and twice the pixel bytes.
std::optional<DibBlock> CreateDib(uint32_t width, uint32_t height, int bits) {
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
    int bitCount;
    bool wide = false;
    // The order of the tests matters, as each branch takes what the ones before it left over; 0
    // and negative values end up as 1 bit.
    if (bits <= 1) {
        bitCount = 1;
    } else if (bits <= 4) {
        bitCount = 4;
    } else if (bits <= 8) {
        bitCount = 8;
    } else if (bits <= 16) {
        // 9 to 16 bits become wide grey: the header says 8, but each sample takes two bytes.
        bitCount = 8;
        wide = true;
    } else if (bits <= 24) {
        bitCount = 24;
    } else if (bits <= 48) {
        // 25 to 48 bits, so 32 as well, become wide colour with six bytes a pixel.
        bitCount = 24;
        wide = true;
    } else {
        bitCount = 4;
    }
    DibBlock dib;
    BITMAPINFOHEADER& h = dib.header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = static_cast<LONG>(width);
    h.biHeight = static_cast<LONG>(height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    // Colours used counts before the 16- and 48-bit forms are folded.
    h.biClrUsed = wide ? 0 : PaletteEntries(h);
    dib.wide = wide;
    // RowBytes reads the width and bit count set above. For a 640 x 480 grey picture of 16 bits,
    // image is 307200 and area 614400; biSizeImage gets the smaller figure, so code that needs the
    // true size must use the pixel vector.
    const uint64_t image = dib.RowBytes() * height;
    const uint64_t area = wide ? 2 * image : image;
    // Tested in 64 bits before the size is narrowed for the header and the allocation.
    if (area > kMaxDibPixelBytes) return std::nullopt;
    h.biSizeImage = static_cast<DWORD>(image);
    try {
        dib.palette.assign(PaletteEntries(h), RGBQUAD{});
        dib.pixels.assign(static_cast<size_t>(area), 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return dib;
}

uint8_t* FindDibBits(DibBlock& dib) { return dib.pixels.data(); }
const uint8_t* FindDibBits(const DibBlock& dib) { return dib.pixels.data(); }

// Size in bytes, not entries: 256 entries give 1024.
uint32_t DibPaletteSize(const DibBlock& dib) {
    return static_cast<uint32_t>(dib.palette.size() * sizeof(RGBQUAD));
}

// A single entry of 256 or more shows that the map uses the full 16-bit range; if all are smaller,
// the values are taken as 8-bit ones. An empty map gives 8.
int IsColorMap16Bit(int count, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    for (int i = 0; i < count; ++i)
        if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) return 16;
    return 8;
}

// Affects later calls of SaveDibAsTiff only; the other save functions take the flag as an
// argument.
void SetTiffRecordColour(int flag) { g_recordColour.store(flag); }

// Checks the layout, creates a DIB to match, fills the palette from the colour map or a grey ramp,
// and reads the strips last. sampleDepth is written only on success.
std::optional<DibBlock> LoadTiffDib(const char* path, int* sampleDepth) {
    TiffHandle tif = OpenTiffForRead(path);
    if (!tif) return std::nullopt;
    const TiffLayout layout = ReadTiffLayout(tif.get());
    const uint32_t width = layout.width, length = layout.length;
    const uint16_t bps = layout.bitsPerSample, spp = layout.samplesPerPixel;
    const uint16_t photometric = layout.photometric;
    if (width == 0 || length == 0 || !SupportedLayout(tif.get(), bps, spp, photometric))
        return std::nullopt;
    const tmsize_t scanline = TIFFScanlineSize(tif.get());
    if (scanline <= 0) return std::nullopt;

    int bits;
    if (bps == 16) {
        bits = 16 * spp;
    } else {
        // Whole bytes a pixel times the sample bits: 8-bit colour 640 wide has 1920 bytes a row,
        // so q is 3 and bits 24. For 4-bit pixels 320 / 640 gives 0, and the sample size itself is
        // used.
        const uint64_t q = static_cast<uint64_t>(scanline) / width;
        bits = q ? static_cast<int>(bps * q) : bps;
    }
    std::optional<DibBlock> dib = CreateDib(width, length, bits);
    if (!dib) return std::nullopt;
    // The file's rows must fit the DIB's rows.
    const uint64_t stored = dib->StoredRowBytes();
    if (static_cast<uint64_t>(scanline) > stored) return std::nullopt;

    if (photometric == PHOTOMETRIC_PALETTE) {
        uint8_t r[256], g[256], b[256];
        // SupportedLayout allows palettes up to 8 bits only, so the 1 << bps entries fit these
        // arrays of 256.
        if (!ReadColorMapBytes(tif.get(), bps, r, g, b)) return std::nullopt;
        const int n = 1 << bps;
        for (int i = 0; i < n && i < static_cast<int>(dib->palette.size()); ++i)
            dib->palette[i] = RGBQUAD{b[i], g[i], r[i], 0};
    } else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
        // A 16-bit grey picture gets the 256-step ramp of an 8-bit one, since its DIB header says
        // 8 bits.
        const int depth = bps == 16 ? 8 : bps;
        const uint32_t entries = std::min<uint32_t>(1u << depth, static_cast<uint32_t>(dib->palette.size()));
        GreyRamp(*dib, entries, bps == 1 ? 255 : bps == 4 ? 16 : 1);
        // White-is-zero: the same ramp the other way round.
        if (photometric == PHOTOMETRIC_MINISWHITE) std::reverse(dib->palette.begin(), dib->palette.begin() + entries);
    }

    if (!ReadStripsIntoDib(tif.get(), *dib)) return std::nullopt;
    if (sampleDepth) *sampleDepth = bps == 16 ? 16 : bps;
    return dib;
}

int SaveDibAsTiff(const char* path, const DibBlock& dib, int compression, int sampleDepth,
                  int recordType, const CCameraTiffHeader* hdr) {
    return SaveDibAsTiffWithColour(path, dib, compression, sampleDepth, recordType, hdr,
                                   g_recordColour.load());
}

// Refuses a block whose pixel area is too small for its header and depth. The check belongs here
// because the row writer below would fill the missing bytes with zeros instead.
int SaveDibAsTiffWithColour(const char* path, const DibBlock& dib, int compression,
                            int sampleDepth, int recordType, const CCameraTiffHeader* hdr,
                            int isColor24) {
    // The rows the pixel area must hold.
    const uint64_t stored = sampleDepth == 16 ? 2 * dib.RowBytes() : dib.RowBytes();
    if (dib.header.biHeight > 0 && dib.pixels.size() < stored * static_cast<uint64_t>(dib.header.biHeight))
        return 0;
    return SaveDibRowsAsTiff(path, RowsOf(dib), compression, sampleDepth, recordType, hdr, isColor24);
}

// Validates the picture, sets the tags, adds the optional camera record and colour map, then
// writes the strips. Each failure returns before Commit, so 1 means that every strip was written
// and the file committed.
int SaveDibRowsAsTiff(const char* path, const DibRows& dib, int compression, int sampleDepth, int recordType,
                      const CCameraTiffHeader* hdr, int isColor24) {
    const BITMAPINFOHEADER& h = dib.header;
    const int bitCount = h.biBitCount;
    if (bitCount == 32) return 0;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return 0;
    // Top-down DIBs with a negative height are refused; the strip writer counts on the last row in
    // memory being the top one.
    if (h.biWidth <= 0 || h.biHeight <= 0) return 0;
    const bool deep = sampleDepth == 16;
    // 16-bit samples exist for grey and colour pictures only.
    if (deep && bitCount != 8 && bitCount != 24) return 0;
    const uint32_t width = static_cast<uint32_t>(h.biWidth);
    const uint32_t height = static_cast<uint32_t>(h.biHeight);

    // Opened only after the picture has passed the checks above, so an unsupported one does not
    // touch the output path.
    TiffOutputFile out(path);
    if (!out) return 0;
    TIFF* tif = out.get();
    const uint16_t spp = bitCount == 24 ? 3 : 1;
    const uint16_t bps = deep ? 16 : static_cast<uint16_t>(std::min(bitCount, 8));
    uint16_t photometric;
    // Only 4-bit pictures are stored with their palette. 1-bit and 8-bit ones are written as plain
    // grey, so their palette entries do not reach the file and loading gives them a grey ramp.
    if (bitCount > 8)
        photometric = PHOTOMETRIC_RGB;
    else if (bitCount == 8 || bitCount == 1)
        photometric = PHOTOMETRIC_MINISBLACK;
    else
        photometric = PHOTOMETRIC_PALETTE;
    // The layout tags come before any strip: libtiff derives the row and strip sizes from them and
    // refuses to change them once writing has begun.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A scheme libtiff cannot encode would give strips of nothing.
    if (compression < 1 || compression > 0xFFFF ||
        !TIFFIsCODECConfigured(static_cast<uint16_t>(compression)) ||
        TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<uint16_t>(compression)) != 1)
        return 0;
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);

    if (hdr) {
        uint8_t record[kCameraMakerRecordBytes];
        uint32_t length;
        // Types 1 and 2 select the shorter records; any other value gives the maker record, the
        // only one that uses isColor24.
        if (recordType == 1) {
            hdr->BuildType4Record(record);
            length = kCameraTimeRecord4Bytes;
        } else if (recordType == 2) {
            hdr->BuildType5Record(record);
            length = kCameraTimeRecord5Bytes;
        } else {
            hdr->BuildMakerRecord(record, isColor24);
            length = kCameraMakerRecordBytes;
        }
        WriteVideoBorderData(tif, record, length);
    }

    if (photometric == PHOTOMETRIC_PALETTE) {
        const size_t n = size_t{1} << bps;
        std::vector<uint16_t> r(n, 0), g(n, 0), b(n, 0);
        for (size_t i = 0; i < n && i < dib.paletteEntries; ++i) {
            // 257 stretches 8 bits over the full 16-bit range of a TIFF colour map: 255 becomes
            // 65535 and 128 becomes 32896. Entries the palette lacks stay black.
            r[i] = static_cast<uint16_t>(dib.palette[i].rgbRed * 257);
            g[i] = static_cast<uint16_t>(dib.palette[i].rgbGreen * 257);
            b[i] = static_cast<uint16_t>(dib.palette[i].rgbBlue * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }

    if (!WriteDibStrips(tif, dib, deep)) return 0;
    return out.Commit() ? 1 : 0;
}

// Compares the file with the DIB itself, so it does not depend on LoadTiffDib having matched them.
// The pixel area must hold a full stored row for each file row, or nothing is read.
bool ReadStripsIntoDib(TIFF* tif, DibBlock& dib) {
    uint32_t width = 0, length = 0;
    uint16_t spp = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    // A file without this tag gets libtiff's very large default. The clamp below turns that into
    // one strip for the whole picture, and also replaces a 0 that would keep the row loop from
    // advancing.
    uint32_t rowsPerStrip = length;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    const uint64_t stored = dib.StoredRowBytes();
    if (width != static_cast<uint64_t>(dib.header.biWidth) ||
        length != static_cast<uint64_t>(dib.header.biHeight) || scanline <= 0 ||
        static_cast<uint64_t>(scanline) > stored || dib.pixels.size() < stored * length)
        return false;

    // Strips in order; their rows fill the DIB from its last row upwards.
    if (rowsPerStrip == 0 || rowsPerStrip > length) rowsPerStrip = length;
    const uint64_t stripBytes = uint64_t{rowsPerStrip} * static_cast<uint64_t>(scanline);
    const uint64_t libtiffBytes = static_cast<uint64_t>(std::max<tmsize_t>(TIFFStripSize(tif), 0));
    std::vector<uint8_t> strip;
    try {
        // Sized for the larger of our own figure and libtiff's, so the byte count requested for a
        // strip always fits.
        strip.assign(static_cast<size_t>(std::max(stripBytes, libtiffBytes)), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint8_t* bitsArea = FindDibBits(dib);
    for (uint32_t row = 0; row < length; row += rowsPerStrip) {
        // The last strip may be shorter: with 100 rows in strips of 16, the one starting at row 96
        // has 4.
        const uint32_t rows = std::min(rowsPerStrip, length - row);
        const tstrip_t index = TIFFComputeStrip(tif, row, 0);
        if (TIFFReadEncodedStrip(tif, index, strip.data(),
                                 static_cast<tmsize_t>(uint64_t{rows} * scanline)) < 0)
            return false;
        for (uint32_t k = 0; k < rows; ++k) {
            // DIB rows run bottom-up: for 480 rows, file row 0 goes to DIB row 479 and file row
            // 479 to offset 0.
            uint8_t* dst = bitsArea + (uint64_t{length} - 1 - (row + k)) * stored;
            CopyRowExchangingRedBlue(strip.data() + uint64_t{k} * scanline, dst,
                                     static_cast<size_t>(scanline), spp == 3, dib.wide, width);
        }
    }
    return true;
}

// Refuses a block that is too short, then hands a view of it to the overload below, which would
// accept it.
bool WriteDibStrips(TIFF* tif, const DibBlock& dib, bool deep) {
    const uint64_t stored = deep ? 2 * dib.RowBytes() : dib.RowBytes();
    if (dib.header.biHeight > 0 && dib.pixels.size() < stored * static_cast<uint64_t>(dib.header.biHeight))
        return false;
    return WriteDibStrips(tif, RowsOf(dib), deep);
}

// The size and sample tags must already be set on tif, as the scanline and strip sizes come from
// them.
bool WriteDibStrips(TIFF* tif, const DibRows& dib, bool deep) {
    const uint32_t width = static_cast<uint32_t>(dib.header.biWidth);
    const uint32_t height = static_cast<uint32_t>(dib.header.biHeight);
    uint16_t spp = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    const uint64_t stored = deep ? 2 * dib.RowBytes() : dib.RowBytes();
    // A null pointer is accepted only with a byte count of 0; the picture is then written as
    // zeros.
    if (dib.header.biWidth <= 0 || dib.header.biHeight <= 0 || (!dib.pixels && dib.pixelBytes > 0)) return false;
    const uint32_t rowsPerStrip = std::max<uint32_t>(1, DefaultRowsPerStrip(tif));
    // Must be set before the strips are numbered, because TIFFComputeStrip divides the row by it.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0 || static_cast<uint64_t>(scanline) > stored) return false;

    // Rows leave the DIB from its last row up, so the file starts with the
    // top row. The strip buffer is our own copy: libtiff may change what
    // it is given while it encodes. A row only partly within the readable
    // bytes is completed with zeros in a row of its own first.
    std::vector<uint8_t> strip, partRow;
    try {
        // The smaller of strip and picture height keeps a large strip setting from asking for more
        // memory than the rows need.
        strip.resize(static_cast<size_t>(uint64_t{std::min(rowsPerStrip, height)} * scanline));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const auto line = static_cast<size_t>(scanline);
    for (uint32_t row = 0; row < height; row += rowsPerStrip) {
        const uint32_t rows = std::min(rowsPerStrip, height - row);
        for (uint32_t k = 0; k < rows; ++k) {
            uint8_t* to = strip.data() + uint64_t{k} * scanline;
            const uint64_t at = (uint64_t{height} - 1 - (row + k)) * stored;
            // Bytes that can be read from this row's start, with the comparison guarding the
            // subtraction against wrapping. With 3 rows of 8 stored bytes and 20 bytes in all, the
            // top row starts at 16 and has 4 readable; a 6-byte scanline then gets 4 bytes and 2
            // zeros.
            const uint64_t readable = dib.pixelBytes > at ? dib.pixelBytes - at : 0;
            // A row wholly outside the readable bytes keeps the pointer at the start of the block,
            // not beyond its end.
            const uint8_t* src = dib.pixels + (readable > 0 ? at : 0);
            // Compared with the scanline rather than the stored row, so missing padding after the
            // last row does no harm.
            if (readable < line) {
                try {
                    partRow.assign(line, 0);
                } catch (const std::bad_alloc&) {
                    return false;
                }
                if (readable > 0) std::memcpy(partRow.data(), src, static_cast<size_t>(readable));
                src = partRow.data();
            }
            CopyRowExchangingRedBlue(src, to, line, spp == 3, deep, width);
        }
        // libtiff answers the bytes taken, -1 on a write error and 0 when
        // the codec cannot encode.
        const auto bytes = static_cast<tmsize_t>(uint64_t{rows} * scanline);
        // Comparing with the full count catches both failure values, and a strip taken only in
        // part as well.
        if (TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, row, 0), strip.data(), bytes) != bytes)
            return false;
    }
    return true;
}
