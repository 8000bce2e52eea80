// Shared pieces of the image-file readers and writers.
#include "camera_control/files/image_file_support.h"

#include <sys/stat.h>

#include <climits>

#include "platform/replace_file.h"

namespace kdx::imagefile {

// Gives the readers and writers their common steps. A reader first secures room for its pixels,
// growing the buffer through the request's callback if need be, and fills in the bitmap
// description and grey palette once the size is known. Writers build the whole file in memory and
// hand it over in one piece at the end.
bool EnsureReaderBuffer(ImageBufferRequest* request, uint64_t needed, void** buffer, int bits) {
    if (!request || !buffer) return false;
    const int current = bits == 8 ? request->imageBufferSize : request->image16BufferSize;
    // A negative reported size counts as too small, so it leads to the callback instead of turning
    // into a huge unsigned number.
    if (*buffer && current >= 0 && needed <= static_cast<uint64_t>(current)) return true;
    if (!request->callback || needed > static_cast<uint64_t>(INT_MAX)) return false;
    // The callback works on a copy, so a refused growth leaves the caller's pointer and the
    // recorded size as they were.
    void* grown = *buffer;
    if (request->callback(request->context, static_cast<int>(needed), &grown, bits) != 1 || !grown)
        return false;
    *buffer = grown;
    if (bits == 8)
        request->imageBufferSize = static_cast<int>(needed);
    else
        request->image16BufferSize = static_cast<int>(needed);
    return true;
}

uint64_t FileBytes(std::FILE* file) {
    struct stat st {};
    if (!file || ::fstat(fileno(file), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

void FillGreyRamp(BITMAPINFO* bmi) {
    for (int i = 0; i < 256; ++i) {
        RGBQUAD& q = bmi->bmiColors[i];
        q.rgbBlue = q.rgbGreen = q.rgbRed = static_cast<BYTE>(i);
        q.rgbReserved = 0;
    }
}

void DescribePicture(BITMAPINFOHEADER& h, int32_t width, int32_t height, int bitCount,
                     uint32_t colorsUsed) {
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    // The row step includes padding: 5 pixels of 24 bits are 120 bits, which round up to 16 bytes,
    // so 10 rows give 160.
    h.biSizeImage = static_cast<DWORD>(DibRowBytes(static_cast<uint64_t>(width),
                                                   static_cast<uint64_t>(bitCount)) *
                                       static_cast<uint64_t>(height));
    h.biClrUsed = colorsUsed;
}

void DescribeRawPicture(BitmapInfo256& info, int32_t width, int32_t height, int bitCount) {
    BITMAPINFOHEADER& h = info.bmiHeader;
    // This leaves the resolution and important-colour fields alone, which is why they are set
    // separately below.
    DescribePicture(h, width, height, bitCount, bitCount == 8 ? 256 : 0);
    h.biXPelsPerMeter = CImageData::kPixelsPerMetre;
    h.biYPelsPerMeter = CImageData::kPixelsPerMetre;
    h.biClrImportant = 0;
    if (bitCount == 8) FillGreyRamp(reinterpret_cast<BITMAPINFO*>(&info));
}

bool WriteWholeFile(const char* path, const void* data, size_t size) {
    if (!path) return false;
    return kdx::ReplaceFileContents(path, data, size);
}

}  // namespace kdx::imagefile
