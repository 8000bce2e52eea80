// Pieces shared by the image-file readers and writers: the reader's buffer
// growth through ImageBufferRequest, row steps computed in 64 bits,
// little-endian field access, the grey-ramp palette and whole-file output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "camera_control/image/image_data.h"
#include "platform/win_types.h"

namespace kdx::imagefile {

// The description block a reader fills: a 40-byte header and 256 palette
// entries (BitmapInfo256). Every BITMAPINFO handed to a reader must be a
// block of this size.
inline constexpr size_t kInfoBlockBytes = sizeof(BitmapInfo256);

// Largest width or height any reader accepts; the image buffers bound the
// product long before this.
inline constexpr int64_t kMaxSide = 1 << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

inline File OpenForReading(const char* path) { return File(path ? std::fopen(path, "rb") : nullptr); }

// Row step of a Windows DIB of any bit count: rows padded to 4 bytes.
inline uint64_t DibRowBytes(uint64_t width, uint64_t bitCount) {
    return ((width * bitCount + 31) / 32) * 4;
}

// Makes sure *buffer holds `needed` bytes for a reader. When the size the
// request reports is too small, its callback is asked for a larger buffer
// (bits 8: the image buffer, else the 16-bit buffer) and *buffer takes the
// new address. False when there is no request to tell the buffer's size,
// when the need cannot be expressed or the growth is refused: the reader
// then writes nothing.
bool EnsureReaderBuffer(ImageBufferRequest* request, uint64_t needed, void** buffer, int bits);

// Bytes of the open file; 0 when they cannot be told.
uint64_t FileBytes(std::FILE* file);

// The 256-entry grey ramp: entry i is (i, i, i, 0).
void FillGreyRamp(BITMAPINFO* bmi);

// Fills the fixed fields of a top-down picture description: size 40,
// planes 1, uncompressed, width, height, bit count, image size (row step x
// height), colours used.
void DescribePicture(BITMAPINFOHEADER& h, int32_t width, int32_t height, int bitCount,
                     uint32_t colorsUsed);

// The description of a picture loaded from a raw file: DescribePicture
// with 2048 pixels per metre, no important colours, and for grey 256
// colours with the grey-ramp palette.
void DescribeRawPicture(BitmapInfo256& info, int32_t width, int32_t height, int bitCount);

inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void PutLE16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Replaces the file with `size` bytes (written under a temporary name and
// renamed, so a failed write leaves any old file as it was).
bool WriteWholeFile(const char* path, const void* data, size_t size);

}  // namespace kdx::imagefile
