// libtiff's own view of a file, for the peer checks.
#include "tiff_test_support.h"

namespace tifftest {

// Gives the TIFF tests a second opinion by letting libtiff read files back and write small source
// files. ReadWithLibtiff collects the tags first and then the scanlines, and sets ok only once the
// last row has been read, so a caller must check ok before using the rows. WriteRawTiff goes the
// other way: it sets the tags from the layout before the first scanline, because libtiff fixes the
// strip arrangement when writing starts.
LibtiffPicture ReadWithLibtiff(const std::string& path) {
    LibtiffPicture p;
    // Our tag is registered process-wide by the library under test once it
    // opened a file; an unknown tag is still read as anonymous bytes.
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samplesPerPixel);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    // The three pointers refer to libtiff's own memory, which TIFFClose frees, so the entries are
    // copied here. A map has 2 to the power of bitsPerSample entries: 4 bits give 16.
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) == 1 && p.bitsPerSample <= 8) {
        const size_t n = size_t{1} << p.bitsPerSample;
        p.mapR.assign(r, r + n);
        p.mapG.assign(g, g + n);
        p.mapB.assign(b, b + n);
    }
    uint32_t count = 0;
    const uint8_t* data = nullptr;
    if (TIFFGetField(tif, 34071, &count, &data) == 1 && data) {
        p.hasVideoBorder = true;
        p.videoBorder.assign(data, data + count);
    }
    const tmsize_t scanline = TIFFScanlineSize(tif);
    // For separate planes a scanline holds one plane only, and the loop below asks for sample 0,
    // so such a file yields its first plane.
    p.rows.assign(p.height, std::vector<uint8_t>(static_cast<size_t>(scanline)));
    for (uint32_t y = 0; y < p.height; ++y) {
        // On a failed row the tags and the earlier rows stay filled in, but ok remains false.
        if (TIFFReadScanline(tif, p.rows[y].data(), y, 0) < 0) {
            TIFFClose(tif);
            return p;
        }
    }
    TIFFClose(tif);
    p.ok = true;
    return p;
}

// The caller supplies at least layout.height rows, each with a full scanline of bytes; the lengths
// are not checked here.
bool WriteRawTiff(const std::string& path, const RawTiffLayout& layout,
                  const std::vector<std::vector<uint8_t>>& rows) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, layout.planar);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1u);
    if (layout.samplesPerPixel == 4 && layout.photometric == PHOTOMETRIC_RGB) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // libtiff copies 2 to the power of BitsPerSample entries from each array, so that tag has to
    // be set earlier and all three maps must be that long.
    if (!layout.mapR.empty())
        TIFFSetField(tif, TIFFTAG_COLORMAP, layout.mapR.data(), layout.mapG.data(), layout.mapB.data());
    bool ok = true;
    if (layout.planar == PLANARCONFIG_SEPARATE) {
        // Every plane receives the same rows, so here a row holds the bytes of one plane, not of
        // all samples.
        for (uint16_t s = 0; s < layout.samplesPerPixel && ok; ++s)
            for (uint32_t y = 0; y < layout.height && ok; ++y) {
                std::vector<uint8_t> row = rows[y];
                ok = TIFFWriteScanline(tif, row.data(), y, s) >= 0;
            }
    } else {
        for (uint32_t y = 0; y < layout.height && ok; ++y) {
            std::vector<uint8_t> row = rows[y];  // libtiff may change the row it is given
            ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
        }
    }
    TIFFClose(tif);
    return ok;
}

}  // namespace tifftest
