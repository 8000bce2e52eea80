// TIFF files of the image object.
#include "camera_control/files/tiff_file.h"

#include <climits>
#include <cstring>

#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/tiff_bitmap.h"

namespace {
constexpr int kCompressionNone = 1;
constexpr int kCompressionPackBits = 32773;
}  // namespace

int WriteDibToTiff(const char* path, const unsigned char* pixels8, const unsigned short* pixels16,
                   const BITMAPINFO* bmi, int packBits, int sampleBits, int recordType,
                   const CCameraTiffHeader* hdr) {
    if (!path || !bmi) return 0;
    const bool deep = sampleBits == 16;
    const auto* pixels =
        deep ? reinterpret_cast<const uint8_t*>(pixels16) : static_cast<const uint8_t*>(pixels8);
    if (!pixels) return 0;
    // The caller's rows are written in place, without a copy of the frame.
    const std::optional<DibRows> dib = DibRowsFromCaller(bmi, pixels, deep);
    if (!dib) return 0;
    const int colour = dib->header.biBitCount == 24;
    SetTiffRecordColour(colour);
    return SaveDibRowsAsTiff(path, *dib, packBits ? kCompressionPackBits : kCompressionNone, deep ? 16 : 8,
                             recordType, hdr, colour);
}

int ReadTiffToDib(const char* path, unsigned char* pixels8, unsigned short* pixels16,
                  BITMAPINFO* bmi, int* sampleBits, ImageBufferRequest* request,
                  CCameraTiffHeader* /*hdr: the record is not read back*/) {
    if (!path || !bmi || !sampleBits) return 0;
    int depth = 0;
    std::optional<DibBlock> dib = LoadTiffDib(path, &depth);
    if (!dib) return 0;
    *sampleBits = depth;
    const int bitCount = dib->header.biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return 1;

    // The picture's rows as the DIB holds them; 16-bit rows are twice as
    // long, so the image object's widened 16-bit layout follows.
    const bool deep = depth == 16;
    const uint64_t stride = dib->StoredRowBytes();
    const uint64_t height = static_cast<uint64_t>(dib->header.biHeight);
    const uint64_t need = stride * height;
    if (need > static_cast<uint64_t>(INT_MAX)) return 0;
    void* target = deep ? static_cast<void*>(pixels16) : static_cast<void*>(pixels8);
    // Without a request the caller's buffer size is unknown: refuse.
    if (!request) return 0;
    const int have = deep ? request->image16BufferSize : request->imageBufferSize;
    if (static_cast<uint64_t>(have < 0 ? 0 : have) < need) {
        if (!request->callback ||
            request->callback(request->context, static_cast<int>(need), &target, deep ? 16 : 8) !=
                1)
            return 0;
    }
    if (!target) return 0;

    auto* out = static_cast<uint8_t*>(target);
    const uint8_t* bits = FindDibBits(*dib);
    for (uint64_t y = 0; y < height; ++y)
        std::memcpy(out + y * stride, bits + (height - 1 - y) * stride,
                    static_cast<size_t>(stride));
    CopyDibHeaderToCaller(*dib, bmi, true);
    return 1;
}
