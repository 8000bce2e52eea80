// Windows bitmap reader and writer.
#include "camera_control/files/bmp_file.h"

#include <cstring>
#include <new>
#include <vector>

#include "camera_control/files/image_file_support.h"
#include "platform/replace_file.h"

using namespace kdx::imagefile;

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kLargestInfoHeaderBytes = 124;  // the fifth version's header
constexpr uint32_t kPaletteBytes = 256 * 4;
static_assert(kInfoHeaderBytes + kPaletteBytes == kInfoBlockBytes);

struct InfoFields {
    uint32_t size;
    int32_t width, height;
    uint16_t planes, bitCount;
    uint32_t compression, sizeImage;
    int32_t xPels, yPels;
    uint32_t clrUsed, clrImportant;
};

InfoFields ParseInfoHeader(const uint8_t* p) {
    InfoFields f{};
    f.size = GetLE32(p);
    f.width = static_cast<int32_t>(GetLE32(p + 4));
    f.height = static_cast<int32_t>(GetLE32(p + 8));
    f.planes = GetLE16(p + 12);
    f.bitCount = GetLE16(p + 14);
    f.compression = GetLE32(p + 16);
    f.sizeImage = GetLE32(p + 20);
    f.xPels = static_cast<int32_t>(GetLE32(p + 24));
    f.yPels = static_cast<int32_t>(GetLE32(p + 28));
    f.clrUsed = GetLE32(p + 32);
    f.clrImportant = GetLE32(p + 36);
    return f;
}

void PutInfoHeader(std::vector<uint8_t>& out, const BITMAPINFOHEADER& h) {
    PutLE32(out, h.biSize);
    PutLE32(out, static_cast<uint32_t>(h.biWidth));
    PutLE32(out, static_cast<uint32_t>(h.biHeight));
    PutLE16(out, h.biPlanes);
    PutLE16(out, h.biBitCount);
    PutLE32(out, h.biCompression);
    PutLE32(out, h.biSizeImage);
    PutLE32(out, static_cast<uint32_t>(h.biXPelsPerMeter));
    PutLE32(out, static_cast<uint32_t>(h.biYPelsPerMeter));
    PutLE32(out, h.biClrUsed);
    PutLE32(out, h.biClrImportant);
}

void PutPalette(std::vector<uint8_t>& out, const RGBQUAD* colors, int count) {
    for (int i = 0; i < count; ++i) {
        out.push_back(colors[i].rgbBlue);
        out.push_back(colors[i].rgbGreen);
        out.push_back(colors[i].rgbRed);
        out.push_back(colors[i].rgbReserved);
    }
}

bool IsReadableBitCount(uint16_t bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

int ReadBmpToDib(const char* path, BYTE* buffer, BITMAPINFO* bmi, ImageBufferRequest* request) {
    if (!bmi) return 0;
    File file = OpenForReading(path);
    if (!file) return 0;

    uint8_t fileHeader[kFileHeaderBytes];
    if (std::fread(fileHeader, 1, sizeof fileHeader, file.get()) != sizeof fileHeader) return 0;
    if (GetLE16(fileHeader) != BITMAP_FILE_TYPE) return 0;
    // Everything between the file header and the pixels is the information
    // header and the palette: a whole information header (40 bytes, or one
    // of the longer later forms) and at most 256 palette entries, so that
    // the description block takes its first 40 bytes and the palette.
    const uint32_t pixelOffset = GetLE32(fileHeader + 10);
    if (pixelOffset < kFileHeaderBytes + kInfoHeaderBytes ||
        pixelOffset - kFileHeaderBytes > kLargestInfoHeaderBytes + kPaletteBytes)
        return 0;
    const uint32_t infoBytes = pixelOffset - kFileHeaderBytes;
    uint8_t info[kLargestInfoHeaderBytes + kPaletteBytes];
    if (std::fread(info, 1, infoBytes, file.get()) != infoBytes) return 0;

    const InfoFields f = ParseInfoHeader(info);
    if (f.size < kInfoHeaderBytes || f.size > kLargestInfoHeaderBytes || f.size > infoBytes ||
        infoBytes - f.size > kPaletteBytes)
        return 0;
    if (f.compression != BI_RGB || !IsReadableBitCount(f.bitCount)) return 0;
    // Bottom-up rows only, of a size the image buffers can take.
    if (f.width <= 0 || f.height <= 0 || f.width > kMaxSide || f.height > kMaxSide) return 0;

    const uint64_t stride = DibRowBytes(static_cast<uint64_t>(f.width), f.bitCount);
    const uint64_t imageBytes = stride * static_cast<uint64_t>(f.height);
    if (imageBytes > static_cast<uint64_t>(CImageData::kMaxImageBytes)) return 0;

    void* target = buffer;
    if (!EnsureReaderBuffer(request, imageBytes, &target, 8)) return 0;
    auto* rows = static_cast<BYTE*>(target);
    // Rows are stored bottom row first: the first one read is the last row.
    for (int32_t y = f.height - 1; y >= 0; --y)
        if (std::fread(rows + static_cast<uint64_t>(y) * stride, 1, stride, file.get()) != stride)
            return 0;

    BITMAPINFOHEADER& h = bmi->bmiHeader;
    h.biSize = kInfoHeaderBytes;
    h.biWidth = f.width;
    h.biHeight = f.height;
    h.biPlanes = f.planes;
    h.biBitCount = f.bitCount;
    h.biCompression = f.compression;
    h.biSizeImage = static_cast<DWORD>(imageBytes);
    h.biXPelsPerMeter = f.xPels == 0 ? CImageData::kPixelsPerMetre : f.xPels;
    h.biYPelsPerMeter = f.yPels == 0 ? CImageData::kPixelsPerMetre : f.yPels;
    h.biClrUsed = f.clrUsed;
    h.biClrImportant = f.clrImportant;
    // The palette follows the file's information header, whatever its size.
    const uint32_t paletteEntries = (infoBytes - f.size) / 4;
    std::memcpy(bmi->bmiColors, info + f.size, size_t{paletteEntries} * 4);
    return 1;
}

namespace {

// The file header, information header and palette of a bitmap of the
// described picture, and the bytes of its rows; false for a description
// the writer does not take.
bool BmpHead(const BITMAPINFO* bmi, std::vector<uint8_t>& out, uint64_t& imageBytes) {
    const BITMAPINFOHEADER& in = bmi->bmiHeader;
    if (in.biWidth <= 0 || in.biHeight <= 0) return false;
    const uint64_t w = static_cast<uint64_t>(in.biWidth);
    const uint64_t h = static_cast<uint64_t>(in.biHeight);
    const int bitCount = in.biBitCount;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24) return false;

    const uint64_t stride = DibRowBytes(w, static_cast<uint64_t>(bitCount));
    imageBytes = stride * h;
    const uint32_t paletteBytes = bitCount == 8 ? 1024 : bitCount == 1 ? 8 : 0;
    if (imageBytes + paletteBytes + 54 > UINT32_MAX) return false;

    BITMAPINFOHEADER header = in;
    header.biSize = kInfoHeaderBytes;
    header.biPlanes = 1;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(imageBytes);
    if (bitCount == 1) header.biClrUsed = 2;

    PutLE16(out, BITMAP_FILE_TYPE);
    PutLE32(out, static_cast<uint32_t>(imageBytes) + paletteBytes + 54);
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE32(out, paletteBytes + 54);
    PutInfoHeader(out, header);
    if (bitCount == 8) {
        PutPalette(out, bmi->bmiColors, 256);
    } else if (bitCount == 1) {
        const RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        PutPalette(out, blackWhite, 2);
    }
    return true;
}

}  // namespace

int WriteDibToBmp(const char* path, const BYTE* bits, const BITMAPINFO* bmi) {
    if (!path || !bits || !bmi) return 0;
    std::vector<uint8_t> out;
    uint64_t imageBytes = 0;
    try {
        out.reserve(54 + 1024);
        if (!BmpHead(bmi, out, imageBytes)) return 0;
        // 8 and 24 bits: the rows are the file's as they are, written after
        // the header in the same system call, without a copy.
        if (bmi->bmiHeader.biBitCount != 1) {
            kdx::ReplaceFileWriter writer;
            const bool ok = writer.Open(path) &&
                            writer.WriteHeadAndRows(out.data(), out.size(), bits, 0,
                                                    static_cast<size_t>(imageBytes), 1) &&
                            writer.Commit();
            return ok ? 1 : 0;
        }
        // One bit a pixel, most significant first, built from the matching
        // row of 24-bit blue, green, red source pixels.
        const uint64_t w = static_cast<uint64_t>(bmi->bmiHeader.biWidth);
        const uint64_t h = static_cast<uint64_t>(bmi->bmiHeader.biHeight);
        const uint64_t stride = imageBytes / h;
        const uint64_t sourceStride = DibRowBytes(w, 24);
        const size_t rowStart = out.size();
        out.resize(rowStart + static_cast<size_t>(imageBytes), 0);
        for (uint64_t y = 0; y < h; ++y) {
            const BYTE* src = bits + y * sourceStride;
            uint8_t* dst = out.data() + rowStart + y * stride;
            for (uint64_t x = 0; x < w; ++x, src += 3) {
                const int luminance = (11 * src[0] + 59 * src[1] + 30 * src[2]) / 100;
                if (luminance > 128) dst[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return WriteWholeFile(path, out.data(), out.size()) ? 1 : 0;
}

int WriteTopDownToBmp(const char* path, const BYTE* topRow, const BITMAPINFO* bmi) {
    if (!path || !topRow || !bmi) return 0;
    const int bitCount = bmi->bmiHeader.biBitCount;
    if (bitCount != 8 && bitCount != 24) return 0;
    std::vector<uint8_t> head;
    uint64_t imageBytes = 0;
    try {
        head.reserve(54 + 1024);
        if (!BmpHead(bmi, head, imageBytes)) return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const uint64_t h = static_cast<uint64_t>(bmi->bmiHeader.biHeight);
    const uint64_t stride = imageBytes / h;
    // The file holds the bottom row first. That row is copied behind the
    // header, so that a picture of up to 1024 rows (as many as one gathered
    // system call takes) is written in a single call; the other rows follow
    // last first.
    const BYTE* bottom = topRow + (h - 1) * stride;
    try {
        head.insert(head.end(), bottom, bottom + stride);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const BYTE* next = h > 1 ? bottom - stride : topRow;
    kdx::ReplaceFileWriter writer;
    const bool ok = writer.Open(path) &&
                    writer.WriteHeadAndRows(head.data(), head.size(), next, -static_cast<ptrdiff_t>(stride),
                                            static_cast<size_t>(stride), static_cast<size_t>(h - 1)) &&
                    writer.Commit();
    return ok ? 1 : 0;
}
