// DIB copies between the bitmap layer and the caller's description and
// pixel memory.
#include <algorithm>
#include <cstring>

#include "camera_control/files/tiff_bitmap.h"

std::optional<DibBlock> CopyDibFromCaller(const BITMAPINFO* bmi, const uint8_t* pixels,
                                          bool wide) {
    if (!bmi || !pixels) return std::nullopt;
    const BITMAPINFOHEADER& in = bmi->bmiHeader;
    const int bitCount = in.biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return std::nullopt;
    if (in.biWidth <= 0 || in.biHeight <= 0) return std::nullopt;
    // 16-bit samples exist for grey and colour pictures only.
    if (wide && bitCount != 8 && bitCount != 24) return std::nullopt;
    // The 16-bit forms are asked for by their widened bits per pixel.
    const int bits = wide ? bitCount * 2 : bitCount;
    std::optional<DibBlock> dib =
        CreateDib(static_cast<uint32_t>(in.biWidth), static_cast<uint32_t>(in.biHeight), bits);
    if (!dib) return std::nullopt;

    // Palette: the entries the description names, never more than the bit
    // count can index.
    if (bitCount <= 8) {
        const uint32_t most = 1u << bitCount;
        const uint32_t entries = in.biClrUsed ? std::min<uint32_t>(in.biClrUsed, most) : most;
        dib->palette.assign(most, RGBQUAD{});
        const auto* source = reinterpret_cast<const uint8_t*>(bmi) + sizeof(BITMAPINFOHEADER);
        std::memcpy(dib->palette.data(), source, entries * sizeof(RGBQUAD));
        dib->header.biClrUsed = most;
    }
    dib->header.biXPelsPerMeter = in.biXPelsPerMeter;
    dib->header.biYPelsPerMeter = in.biYPelsPerMeter;

    uint64_t bytes = dib->header.biSizeImage;
    if (in.biSizeImage != 0) bytes = std::min<uint64_t>(bytes, in.biSizeImage);
    if (wide) bytes *= 2;
    std::memcpy(FindDibBits(*dib), pixels, static_cast<size_t>(bytes));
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
