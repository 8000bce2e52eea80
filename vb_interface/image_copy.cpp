// The copy-out helpers: the image header and the pixels of the current
// image (its own buffer, or its display copy) moved between the library's
// buffers and the caller's arrays.
//
// The caller's array holds the picture of the 44-byte header with no row
// padding: width x height pixels of 3 bytes (16-bit values in the 16-bit
// helper) when the header's bit count is 24, of 1 when it is 8. The
// library's buffers pad each row to a multiple of 4 bytes, so the pixels go
// row by row. Every copy is checked against the library buffer it reads or
// writes; a header the buffer cannot hold, or a bit count other than 8 or
// 24, copies nothing and answers 0.
#include <cstring>

#include "vb_interface/forwarding.h"
#include "vb_interface/zvc4vb.h"

namespace {

// The picture a header speaks of, as the helpers copy it.
struct CopyShape {
    size_t width = 0;
    size_t height = 0;
    size_t perPixel = 0;   // values a pixel in the caller's array: 1 or 3
    size_t rowStep = 0;    // values a row in the library's buffer
    bool empty = true;     // width or height 0 or less: nothing to copy
};

// False when the bit count is one the helpers do not copy.
bool ShapeOf(int32_t width, int32_t height, int bitCount, CopyShape& shape) {
    if (bitCount != 8 && bitCount != 24) return false;
    shape.empty = width <= 0 || height <= 0;
    if (shape.empty) return true;
    shape.width = static_cast<size_t>(width);
    shape.height = static_cast<size_t>(height);
    shape.perPixel = bitCount == 24 ? 3 : 1;
    shape.rowStep = static_cast<size_t>(CImageData::RowBytes(shape.width, bitCount));
    return true;
}

// Values of a library buffer the copy touches: every row step but the last
// row's padding.
size_t ValuesTouched(const CopyShape& s) {
    return s.rowStep * (s.height - 1) + s.width * s.perPixel;
}

// Library rows (padded) to the caller's packed rows.
template <class T>
void CopyOut(const T* library, T* caller, const CopyShape& s) {
    const size_t row = s.width * s.perPixel;
    for (size_t y = 0; y < s.height; ++y)
        std::memcpy(caller + y * row, library + y * s.rowStep, row * sizeof(T));
}

// The caller's packed rows into library rows, leaving their padding alone.
template <class T>
void CopyIn(const T* caller, T* library, const CopyShape& s) {
    const size_t row = s.width * s.perPixel;
    for (size_t y = 0; y < s.height; ++y)
        std::memcpy(library + y * s.rowStep, caller + y * row, row * sizeof(T));
}

// The shape of the current image's own buffer: the header's bit count with
// the width and height the image reports; false when it cannot be copied.
bool OwnPictureShape(CImageData& image, CopyShape& shape) {
    BITMAPINFO header{};
    if (GetBmpInfo(&header) != 1) return false;
    int width = 0;
    int height = 0;
    image.GetImageSize(width, height);
    if (!ShapeOf(width, height, header.bmiHeader.biBitCount, shape)) return false;
    if (image.GetImageBuff() == nullptr) return false;
    if (shape.empty) return true;
    return ValuesTouched(shape) <= static_cast<size_t>(image.GetImageBufferSize());
}

// The header a display helper works with: the caller's when given, else
// the image's own.
bool DisplayHeader(const BITMAPINFO* info, BITMAPINFO& header) {
    if (info != nullptr) {
        std::memcpy(&header, info, sizeof(BITMAPINFO));
        return true;
    }
    return GetBmpInfo(&header) == 1;
}

// The display helpers: the header (the caller's, else the image's own),
// then the display copy that `make` asks the library for, made from the
// same header with padded rows, so it holds every row the copy reads.
template <class T, class Make>
int CopyDisplay(T* dst, const BITMAPINFO* info, Make make) {
    CImageData* image = kdx::vb::CurrentImage();
    BITMAPINFO header{};
    if (image == nullptr || !DisplayHeader(info, header)) return 0;
    CopyShape shape;
    const BITMAPINFOHEADER& h = header.bmiHeader;
    if (!ShapeOf(h.biWidth, h.biHeight, h.biBitCount, shape)) return 0;
    // A header without a picture has nothing to show or copy.
    if (shape.empty) return 1;
    const T* display = make(*image);
    if (display == nullptr || dst == nullptr) return 0;
    CopyOut(display, dst, shape);
    return 1;
}

}  // namespace

int KDX_VB_CALL GetBmpInfo(BITMAPINFO* dst) {
    CImageData* image = kdx::vb::CurrentImage();
    if (image == nullptr || dst == nullptr) return 0;
    const BITMAPINFO* info = image->GetBmpInfo();
    if (info == nullptr) return 0;
    std::memcpy(dst, info, sizeof(BITMAPINFO));
    return 1;
}

int KDX_VB_CALL GetImageData(unsigned char* dst) {
    CImageData* image = kdx::vb::CurrentImage();
    CopyShape shape;
    if (image == nullptr || !OwnPictureShape(*image, shape)) return 0;
    if (shape.empty) return 1;
    if (dst == nullptr) return 0;
    CopyOut(image->GetImageBuff(), dst, shape);
    return 1;
}

int KDX_VB_CALL SetImageData(const unsigned char* src) {
    CImageData* image = kdx::vb::CurrentImage();
    CopyShape shape;
    if (image == nullptr || !OwnPictureShape(*image, shape)) return 0;
    if (shape.empty) return 1;
    if (src == nullptr) return 0;
    CopyIn(src, image->GetImageBuff(), shape);
    return 1;
}

int KDX_VB_CALL GetWindowsImage(unsigned char* dst, unsigned char* src, BITMAPINFO* info) {
    return CopyDisplay(dst, info, [&](CImageData& image) { return image.GetWindowsImage(src, info); });
}

int KDX_VB_CALL GetWindows16BitImage(unsigned short* dst, unsigned short* src, BITMAPINFO* info) {
    CImageData* image = kdx::vb::CurrentImage();
    if (image == nullptr || image->Is16BitImage() == 0) return 0;
    // 16-bit rows are the 8-bit rows widened: the same number of values.
    return CopyDisplay(dst, info,
                       [&](CImageData& own) { return own.GetWindows16BitImage(src, info); });
}
