// Shared checks of the image-file fuzz targets: an image object whose
// description and buffers the checks can see, what every picture it holds
// must look like, what a failed load may change, and the save-and-load-
// again comparison of the lossless formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "camera_control/image/image_data.h"
#include "camera_control/files/image_file_support.h"
#include "fuzz_support.h"

namespace kdx::fuzz {

// Buffers this small make nearly every load grow them through the reader's
// buffer request.
inline constexpr int kStartBufferBytes = 48;
// Largest width and height a load by extension keeps.
inline constexpr int32_t kMaxLoadedSide = 4096;

// The image object with its own buffers and description in view.
class ImageUnderTest : public CImageData {
public:
    ImageUnderTest() {
        KDX_FUZZ_CHECK(Init(kStartBufferBytes) == 1);
        // A picture of its own to begin with (3 x 2 colour), so that a
        // failed load can be seen to leave it described as it was.
        BitmapInfo256 start{};
        start.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        start.bmiHeader.biWidth = 3;
        start.bmiHeader.biHeight = 2;
        start.bmiHeader.biPlanes = 1;
        start.bmiHeader.biBitCount = 24;
        KDX_FUZZ_CHECK(SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&start)) == 1);
        for (size_t i = 0; i < imageBuffer_.size(); ++i) imageBuffer_[i] = static_cast<BYTE>(i * 7);
    }

    const BitmapInfo256& Info() const { return bmpInfo_; }
    const BITMAPINFOHEADER& Header() const { return bmpInfo_.bmiHeader; }
    size_t ImageBytes() const { return imageBuffer_.size(); }
    size_t Samples16() const { return buffer16_.size(); }
    const BYTE* Pixels() const { return imageBuffer_.data(); }
    const uint16_t* Pixels16() const { return buffer16_.data(); }
};

inline bool SameDescription(const BitmapInfo256& a, const BitmapInfo256& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Bytes of one row as the description gives it: packed bits for bit
// counts below 8, whole bytes otherwise, padded to 4 bytes.
inline uint64_t DescribedRowBytes(const BITMAPINFOHEADER& h) {
    return kdx::imagefile::DibRowBytes(static_cast<uint64_t>(h.biWidth), h.biBitCount);
}

// Whatever the object holds, the buffer of its picture holds what it
// describes: the 16-bit buffer for 16-bit samples (the loaders of those
// leave the image buffer for the 16 to 8 bit conversion), else the image
// buffer.
inline void CheckBuffersHoldPicture(const ImageUnderTest& image) {
    const BITMAPINFOHEADER& h = image.Header();
    if (h.biWidth <= 0 || h.biHeight <= 0) return;
    const uint64_t rows = static_cast<uint64_t>(h.biHeight);
    if (image.Is16BitImage())
        KDX_FUZZ_CHECK(CImageData::RowSamples16(static_cast<uint64_t>(h.biWidth), h.biBitCount) * rows <=
                       image.Samples16());
    else
        KDX_FUZZ_CHECK(DescribedRowBytes(h) * rows <= image.ImageBytes());
}

// A picture a reader delivered: sides within what a load keeps (or
// `maxSide`), one of the reader's bit counts, an image size that matches
// width, height and bit count, and buffers that hold it. The display
// copies are made (16-bit samples converted to 8 bits first), so that the
// address checker sees them read the buffers as the description says.
inline void CheckLoadedPicture(ImageUnderTest& image, std::initializer_list<int> bitCounts,
                               int32_t maxSide = kMaxLoadedSide) {
    const BITMAPINFOHEADER& h = image.Header();
    KDX_FUZZ_CHECK(h.biWidth >= 1 && h.biWidth <= maxSide);
    KDX_FUZZ_CHECK(h.biHeight >= 1 && h.biHeight <= maxSide);
    bool known = false;
    for (int bits : bitCounts) known = known || h.biBitCount == bits;
    KDX_FUZZ_CHECK(known);
    KDX_FUZZ_CHECK(h.biSizeImage == DescribedRowBytes(h) * static_cast<uint64_t>(h.biHeight));
    KDX_FUZZ_CHECK(image.GetCurrentGeometricMode() == 0);
    CheckBuffersHoldPicture(image);
    if (h.biBitCount == 8 || h.biBitCount == 24) {
        if (image.Is16BitImage()) {
            KDX_FUZZ_CHECK(image.GetWindows16BitImage() != nullptr);
            // 16-bit samples convert to an 8-bit picture that can be shown.
            KDX_FUZZ_CHECK(image.Convert16to8BitImage(8, 1) == 1);
        }
        KDX_FUZZ_CHECK(image.GetWindowsImage() != nullptr);
    }
}

// After a failed load by extension the description is the one from
// before, unless the reader read a picture too large to keep: that one
// stays described (and in the buffers) although the load failed.
inline void CheckFailedLoad(ImageUnderTest& image, const BitmapInfo256& before) {
    if (!image.IsInit()) return;  // a refused buffer growth released the object
    if (!SameDescription(image.Info(), before)) {
        const BITMAPINFOHEADER& h = image.Header();
        KDX_FUZZ_CHECK(h.biWidth > kMaxLoadedSide || h.biHeight > kMaxLoadedSide);
        KDX_FUZZ_CHECK(h.biSizeImage == DescribedRowBytes(h) * static_cast<uint64_t>(h.biHeight));
    }
    CheckBuffersHoldPicture(image);
}

// Without a buffer request a reader has nowhere to put a picture:
// `read(info)` runs the reader with a description to fill and no buffer
// request, and must fail.
template <class Read>
void CheckReaderNeedsBuffers(Read read) {
    BitmapInfo256 info{};
    KDX_FUZZ_CHECK(read(reinterpret_cast<BITMAPINFO*>(&info)) == 0);
}

// Loads the file by extension into the object. A failed load gives false
// after CheckFailedLoad; a load that succeeds must give `format`.
inline bool LoadByExtension(ImageUnderTest& image, const char* path, int format) {
    const BitmapInfo256 before = image.Info();
    const int result = image.LoadFile(path);
    if (result == 0) {
        CheckFailedLoad(image, before);
        return false;
    }
    KDX_FUZZ_CHECK(result == format);
    return true;
}

// The two objects hold the same picture: the same size and bit count and
// the same pixels (or 16-bit samples), row padding aside.
inline void CheckSamePicture(const ImageUnderTest& a, const ImageUnderTest& b, bool sixteen) {
    const BITMAPINFOHEADER& ha = a.Header();
    const BITMAPINFOHEADER& hb = b.Header();
    KDX_FUZZ_CHECK(ha.biWidth == hb.biWidth && ha.biHeight == hb.biHeight);
    KDX_FUZZ_CHECK(ha.biBitCount == hb.biBitCount);
    KDX_FUZZ_CHECK(a.Is16BitImage() == b.Is16BitImage());
    const uint64_t width = static_cast<uint64_t>(ha.biWidth);
    const uint64_t used = width * (ha.biBitCount / 8);  // values of a row that are pixels
    const uint64_t step = CImageData::RowBytes(width, ha.biBitCount);
    for (uint64_t y = 0; y < static_cast<uint64_t>(ha.biHeight); ++y) {
        if (sixteen)
            KDX_FUZZ_CHECK(std::memcmp(a.Pixels16() + y * step, b.Pixels16() + y * step, used * 2) == 0);
        else
            KDX_FUZZ_CHECK(std::memcmp(a.Pixels() + y * step, b.Pixels() + y * step, used) == 0);
    }
}

// Saves the object's picture with SaveFile(name, a, b, c) under a name
// ending in `suffix` and loads it back by extension into a new object,
// which must get `format`; `check` compares the two.
template <class Check>
void SaveAndLoadAgain(ImageUnderTest& image, const std::string& suffix, int a, int b, int c, int format,
                      Check check) {
    TempFile saved(nullptr, 0, suffix);
    KDX_FUZZ_CHECK(image.SaveFile(saved.Path(), a, b, c) == 1);
    ImageUnderTest again;
    KDX_FUZZ_CHECK(again.LoadFile(saved.Path()) == format);
    check(again);
}

}  // namespace kdx::fuzz
