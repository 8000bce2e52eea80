// QTIF writer and reader.
#include "camera_control/files/qtif_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/qtif_file_decode.h"
#include "camera_control/files/tiff_bitmap_io.h"

namespace {

// Fills a 256-entry table so that each value maps to itself. A null table is skipped, which lets
// LoadQtifDib pass on optional outputs without checking them first.
void IdentityTable(uint8_t* table) {
    if (!table) return;
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
}

// A QTIF holds 1-, 4- and 8-bit single-sample or 8-bit RGB pictures in
// strips.
bool SupportedQtifLayout(TIFF* tif, uint16_t bps, uint16_t spp, uint16_t photometric) {
    // Tiles are refused because LoadQtifDib fetches the pixels strip by strip.
    if (TIFFIsTiled(tif)) return false;
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // With one sample a pixel the planar setting makes no difference to the layout, so it is
    // checked only for RGB, where separate planes would not match a DIB's interleaved pixels.
    if (spp == 1)
        return (bps == 1 || bps == 4 || bps == 8) &&
               (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                photometric == PHOTOMETRIC_PALETTE);
    return spp == 3 && bps == 8 && planar == PLANARCONFIG_CONTIG &&
           photometric == PHOTOMETRIC_RGB;
}

}  // namespace

// LoadQtifDib asks for 1, 4, 8 or 24 bits, so the replacement of depths above 24 does not come
// into play from there.
std::optional<DibBlock> CreateQtifDib(uint32_t width, uint32_t height, int bits) {
    // As the bitmap layer's DIBs, without the 16-bit forms.
    return CreateDib(width, height, bits > 24 ? 4 : bits);
}

// A zero biClrUsed is the DIB convention for a full palette, so the count then follows from the
// depth: 8 bits give 256. Depths without a palette give 0.
uint32_t DibColorsUsed(const DibBlock& dib) {
    if (dib.header.biClrUsed != 0) return dib.header.biClrUsed;
    switch (dib.header.biBitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

// Saves a DIB block that owns its pixels. The block is first checked to hold all its rows, because
// SaveDibRowsAsQtif sees only a view of them and cannot test their size.
int SaveDibAsQtif(const char* path, const DibBlock& dib, const uint8_t* lutR,
                  const uint8_t* lutG, const uint8_t* lutB, const CCameraTiffHeader* hdr) {
    if (dib.header.biWidth <= 0 || dib.header.biHeight <= 0 ||
        dib.pixels.size() < dib.StoredRowBytes() * static_cast<uint64_t>(dib.header.biHeight))
        return 0;
    return SaveDibRowsAsQtif(path, RowsOf(dib), lutR, lutG, lutB, hdr);
}

// Sets the picture's tags, then the record and any colour map, and writes the strips last. Returns
// 1 only if the strips are written and the commit succeeds; 16-bit rows (`wide`) are refused.
int SaveDibRowsAsQtif(const char* path, const DibRows& dib, const uint8_t* lutR, const uint8_t* lutG,
                      const uint8_t* lutB, const CCameraTiffHeader* hdr) {
    const BITMAPINFOHEADER& h = dib.header;
    const int bitCount = h.biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return 0;
    if (h.biWidth <= 0 || h.biHeight <= 0 || dib.wide) return 0;
    TiffOutputFile out(path);
    if (!out) return 0;
    TIFF* tif = out.get();
    // TIFF counts bits per sample, not per pixel: 24 bits become 8 bits with 3 samples, while 1, 4
    // and 8 stay as they are with one sample.
    const uint16_t bps = static_cast<uint16_t>(std::min(bitCount, 8));
    const uint16_t spp = bitCount > 8 ? 3 : 1;
    uint16_t photometric = PHOTOMETRIC_PALETTE;
    if (bitCount > 8)
        photometric = PHOTOMETRIC_RGB;
    else if (bitCount == 1)
        photometric = PHOTOMETRIC_MINISBLACK;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(h.biWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h.biHeight));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    // A QTIF without its record is not written.
    if (!hdr) return 0;
    uint8_t record[kQtfRecordBytes];
    hdr->BuildQtfRecord(record);
    // LoadQtifDib gets these bytes back through ReadVideoBorderData.
    WriteVideoBorderData(tif, record, kQtfRecordBytes);

    // The colour map carries the tables. A palette picture needs one to be
    // readable at all, so without tables it gets the grey (identity) map.
    const bool tables = lutR || lutG || lutB;
    if (tables || photometric == PHOTOMETRIC_PALETTE) {
        uint8_t identity[256];
        IdentityTable(identity);
        // A missing red table becomes the identity, and missing green or blue tables follow red.
        // Passing `lutR` alone therefore gives the same curve in all three channels.
        const uint8_t* r = lutR ? lutR : identity;
        const uint8_t* g = lutG ? lutG : r;
        const uint8_t* b = lutB ? lutB : r;
        // One entry for each sample value: 2, 16 or 256. libtiff takes this length from the
        // bits-per-sample tag, so that tag has to be set before the colour map.
        const size_t n = size_t{1} << bps;
        std::vector<uint16_t> mr(n), mg(n), mb(n);
        for (size_t i = 0; i < n; ++i) {
            // Colour map entries are 16 bits wide. Multiplying by 257 repeats the byte in both
            // halves, so 255 becomes 65535 and 128 becomes 32896.
            mr[i] = static_cast<uint16_t>(r[i] * 257);
            mg[i] = static_cast<uint16_t>(g[i] * 257);
            mb[i] = static_cast<uint16_t>(b[i] * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, mr.data(), mg.data(), mb.data());
    }

    if (!WriteDibStrips(tif, dib, false)) return 0;
    return out.Commit() ? 1 : 0;
}

// Loads the pixels, tables and record of a QTIF, or returns nullopt. The tables and `record` may
// be null; when given, they need 256 and kQtfRecordBytes bytes and may already have been changed
// when a later step fails.
std::optional<DibBlock> LoadQtifDib(const char* path, uint8_t* lutR, uint8_t* lutG,
                                    uint8_t* lutB, uint8_t* record) {
    TiffHandle tif = OpenTiffForRead(path);
    if (!tif) return std::nullopt;
    const TiffLayout layout = ReadTiffLayout(tif.get());
    const uint32_t width = layout.width, length = layout.length;
    const uint16_t bps = layout.bitsPerSample, spp = layout.samplesPerPixel;
    const uint16_t photometric = layout.photometric;
    // The zero-width test also protects the division by `width` further down.
    if (width == 0 || length == 0 || !SupportedQtifLayout(tif.get(), bps, spp, photometric))
        return std::nullopt;

    // The record, zero-padded when the tag is missing or short.
    if (record) {
        std::memset(record, 0, kQtfRecordBytes);
        const std::vector<uint8_t> tag = ReadVideoBorderData(tif.get());
        // A tag longer than the record is cut to kQtfRecordBytes; a shorter one leaves the zeros
        // behind it.
        if (!tag.empty()) std::memcpy(record, tag.data(), std::min(tag.size(), kQtfRecordBytes));
    }

    const tmsize_t scanline = TIFFScanlineSize(tif.get());
    if (scanline <= 0) return std::nullopt;
    // Whole bytes per pixel, or 0 when several pixels share a byte. At width 100, RGB has 300-byte
    // scanlines, so q is 3 and the depth 24; a 1-bit picture has 13, so q is 0 and `bps` itself is
    // used.
    const uint64_t q = static_cast<uint64_t>(scanline) / width;
    std::optional<DibBlock> dib = CreateQtifDib(width, length, q ? static_cast<int>(bps * q) : bps);
    if (!dib) return std::nullopt;

    // Tables default to the identity; a palette picture's colour map
    // replaces them and its DIB palette becomes a grey ramp.
    IdentityTable(lutR);
    IdentityTable(lutG);
    IdentityTable(lutB);
    const int entries = 1 << bps;
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint8_t r[256], g[256], b[256];
        if (!ReadColorMapBytes(tif.get(), bps, r, g, b)) return std::nullopt;
        // Only the values the depth can hold are replaced: for 4 bits, entries 16 to 255 keep the
        // identity.
        for (int i = 0; i < entries; ++i) {
            if (lutR) lutR[i] = r[i];
            if (lutG) lutG[i] = g[i];
            if (lutB) lutB[i] = b[i];
        }
        for (int i = 0; i < entries && i < static_cast<int>(dib->palette.size()); ++i) {
            const auto v = static_cast<BYTE>(i);
            dib->palette[i] = RGBQUAD{v, v, v, 0};
        }
    } else if (photometric == PHOTOMETRIC_MINISWHITE) {
        dib->palette[0] = RGBQUAD{255, 255, 255, 0};
        if (dib->palette.size() > 1) dib->palette[1] = RGBQUAD{0, 0, 0, 0};
    } else if (spp == 1) {
        // Spreads the sample values over the grey range: 1-bit samples give 0 and 255, 8-bit
        // samples stand for themselves.
        const int step = bps == 1 ? 255 : bps == 4 ? 16 : 1;
        for (int i = 0; i < entries && i < static_cast<int>(dib->palette.size()); ++i) {
            const auto v = static_cast<BYTE>(i * step);
            dib->palette[i] = RGBQUAD{v, v, v, 0};
        }
    }

    if (!ReadStripsIntoDib(tif.get(), *dib)) return std::nullopt;
    return dib;
}

int WriteDibToQtif(const char* path, const unsigned char* pixels, const BITMAPINFO* bmi,
                   const unsigned char* lutR, const unsigned char* lutG, const unsigned char* lutB,
                   const CCameraTiffHeader* hdr) {
    if (!path || !pixels || !bmi) return 0;
    // The caller's rows are written in place, without a copy of the frame.
    const std::optional<DibRows> dib = DibRowsFromCaller(bmi, pixels, false);
    if (!dib) return 0;
    return SaveDibRowsAsQtif(path, *dib, lutR, lutG, lutB, hdr);
}

// Loads the whole picture first, then secures an output buffer, and only then writes pixels, top
// row first. Sensor mosaics come out as 24-bit colour, other 8- and 24-bit pictures through the
// tables.
int ReadQtifToDib(const char* path, unsigned char* pixels, BITMAPINFO* bmi,
                  ImageBufferRequest* request, CCameraTiffHeader* hdr) {
    if (!path || !bmi) return 0;
    uint8_t lutR[256], lutG[256], lutB[256];
    uint8_t record[kQtfRecordBytes];
    std::optional<DibBlock> dib = LoadQtifDib(path, lutR, lutG, lutB, record);
    if (!dib) return 0;
    // Without a request the caller's buffer size is unknown: refuse.
    if (!request) return 0;

    const BITMAPINFOHEADER& h = dib->header;
    const uint32_t width = static_cast<uint32_t>(h.biWidth);
    const uint32_t height = static_cast<uint32_t>(h.biHeight);
    const int bitCount = h.biBitCount;
    const uint64_t stride = dib->RowBytes();
    const uint64_t imageBytes = stride * height;
    // Raw sensor data is decoded from 8-bit pictures only; a colour picture
    // is delivered as it is.
    const bool raw = QtfHasSensorCode(record) && bitCount == 8;
    const uint64_t colourStride = CImageData::RowBytes(width, 24);
    // A mosaic needs room for its decoded colour rows. At width 5 an 8-bit row takes 8 bytes and a
    // colour row 16, so three times the grey image, 24 bytes a row, is the larger figure.
    const uint64_t need = raw ? std::max(3 * imageBytes, colourStride * height) : imageBytes;
    // The callback takes the size as an int, so a larger need cannot be passed on.
    if (need > static_cast<uint64_t>(INT_MAX)) return 0;
    void* target = pixels;
    // The callback runs only when the stated size is too small, and may put another buffer in
    // `target`. A negative size counts as 0; cast directly to unsigned it would look enormous.
    if (static_cast<uint64_t>(std::max(request->imageBufferSize, 0)) < need) {
        if (!request->callback ||
            request->callback(request->context, static_cast<int>(need), &target, 8) != 1)
            return 0;
    }
    auto* out = static_cast<uint8_t*>(target);

    if (bitCount == 1 || bitCount == 4) {
        CopyDibHeaderToCaller(*dib, bmi, true);
        return 1;
    }
    if (bitCount != 8 && bitCount != 24) return 1;
    // A large enough stated size skips the callback, so a null `pixels` can still arrive here.
    if (!out) return 0;

    // Top-down work copy with the DIB's padded rows.
    std::vector<uint8_t> work;
    try {
        work.resize(static_cast<size_t>(imageBytes));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const uint8_t* bits = FindDibBits(*dib);
    // DIB rows are stored bottom-up, so the order is reversed: with height 3, output row 0 comes
    // from stored row 2.
    for (uint64_t y = 0; y < height; ++y)
        std::memcpy(work.data() + y * stride, bits + (height - 1 - y) * stride,
                    static_cast<size_t>(stride));

    if (!raw) {
        // The tables are applied here for finished pictures; for a mosaic they go to DecodeQtifRaw
        // instead.
        ApplyLutToRaw(work.data(), out, h, stride, lutR, lutG, lutB);
        CopyDibHeaderToCaller(*dib, bmi, true);
        return 1;
    }

    // The caller's header for a decoded mosaic: same width and height, but 24 bits, the colour
    // image size and no palette entries.
    BITMAPINFOHEADER colour = h;
    colour.biBitCount = 24;
    colour.biSizeImage = static_cast<DWORD>(colourStride * height);
    colour.biClrUsed = 0;
    InstallDecodeColorMatrix(hdr);
    // The demosaic works on packed rows: pack the mosaic, decode, and lay
    // the colour rows out with the caller's padded stride.
    std::vector<uint8_t> mosaic, decoded;
    try {
        mosaic.resize(size_t{width} * height);
        decoded.resize(size_t{width} * height * 3);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Drops the row padding: at width 5, five bytes are taken from every 8-byte row.
    for (uint64_t y = 0; y < height; ++y)
        std::memcpy(mosaic.data() + y * width, work.data() + y * stride, width);
    BITMAPINFOHEADER turned = h;
    if (DecodeQtifRaw(mosaic.data(), decoded.data(), turned, QtfSensorCode(record),
                      QtfChromaMode(record), QtfEdgeLevel(record), QtfGeometricCode(record), lutR,
                      lutG, lutB)) {
        // Puts the padding back: at width 5, rows of 15 bytes start 16 bytes apart. The padding
        // byte itself is not written.
        for (uint64_t y = 0; y < height; ++y)
            std::memcpy(out + y * colourStride, decoded.data() + y * width * 3,
                        size_t{width} * 3);
    }
    bmi->bmiHeader = colour;
    return 1;
}
