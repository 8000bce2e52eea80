// DIB copies between the bitmap layer and the caller's description and
// pixel memory.
#include <algorithm>
#include <cstring>

#include "camera_control/files/tiff_bitmap.h"

std::optional<DibRows> DibRowsFromCaller(const BITMAPINFO* bmi, const uint8_t* pixels, bool wide) {
    if (!bmi || !pixels) return std::nullopt;
    const BITMAPINFOHEADER& in = bmi->bmiHeader;
    const int bitCount = in.biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return std::nullopt;
    if (in.biWidth <= 0 || in.biHeight <= 0) return std::nullopt;
    // 16-bit samples exist for grey and colour pictures only.
    if (wide && bitCount != 8 && bitCount != 24) return std::nullopt;

    DibRows rows;
    BITMAPINFOHEADER& h = rows.header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = in.biWidth;
    h.biHeight = in.biHeight;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    h.biXPelsPerMeter = in.biXPelsPerMeter;
    h.biYPelsPerMeter = in.biYPelsPerMeter;
    rows.wide = wide;
    const uint64_t image = rows.RowBytes() * static_cast<uint64_t>(in.biHeight);
    // The same largest picture as a copy may hold.
    if ((wide ? 2 * image : image) > kMaxDibPixelBytes) return std::nullopt;
    h.biSizeImage = static_cast<DWORD>(image);

    // Palette: the entries the description names, never more than the bit
    // count can index.
    if (bitCount <= 8) {
        const uint32_t most = 1u << bitCount;
        h.biClrUsed = most;
        rows.palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(bmi) +
                                                        sizeof(BITMAPINFOHEADER));
        rows.paletteEntries = in.biClrUsed ? std::min<uint32_t>(in.biClrUsed, most) : most;
    }
    // Rows past a non-zero biSizeImage are not read.
    uint64_t bytes = image;
    if (in.biSizeImage != 0) bytes = std::min<uint64_t>(bytes, in.biSizeImage);
    rows.pixels = pixels;
    rows.pixelBytes = wide ? 2 * bytes : bytes;
    return rows;
}

std::optional<DibBlock> CopyDibFromCaller(const BITMAPINFO* bmi, const uint8_t* pixels,
                                          bool wide) {
    const std::optional<DibRows> rows = DibRowsFromCaller(bmi, pixels, wide);
    if (!rows) return std::nullopt;
    const BITMAPINFOHEADER& in = rows->header;
    // The 16-bit forms are asked for by their widened bits per pixel.
    const int bits = wide ? in.biBitCount * 2 : in.biBitCount;
    std::optional<DibBlock> dib =
        CreateDib(static_cast<uint32_t>(in.biWidth), static_cast<uint32_t>(in.biHeight), bits);
    if (!dib) return std::nullopt;
    if (in.biBitCount <= 8) {
        dib->palette.assign(size_t{1} << in.biBitCount, RGBQUAD{});
        std::memcpy(dib->palette.data(), rows->palette, rows->paletteEntries * sizeof(RGBQUAD));
        dib->header.biClrUsed = in.biClrUsed;
    }
    dib->header.biXPelsPerMeter = in.biXPelsPerMeter;
    dib->header.biYPelsPerMeter = in.biYPelsPerMeter;
    std::memcpy(FindDibBits(*dib), pixels, static_cast<size_t>(rows->pixelBytes));
    return dib;
}

void CopyDibHeaderToCaller(const DibBlock& dib, BITMAPINFO* bmi, bool withPalette) {
    if (!bmi) return;
    bmi->bmiHeader = dib.header;
    if (!withPalette || dib.palette.empty()) return;
    auto* target = reinterpret_cast<uint8_t*>(bmi) + sizeof(BITMAPINFOHEADER);
    const size_t entries = std::min<size_t>(dib.palette.size(), 256);
    std::memcpy(target, dib.palette.data(), entries * sizeof(RGBQUAD));
}
