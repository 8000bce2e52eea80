// Plain TIFF files, read by the bitmap layer and loaded by extension into
// an image object. The input is the file. A bitmap the layer reads holds
// all the rows its header speaks of; a picture that loads is described
// consistently and fits the object's buffers, with the 16-bit flag set
// exactly for 16-bit samples; a failed load keeps the object's
// description. An 8- or 24-bit picture saved as TIFF again (8- or 16-bit
// samples as loaded; PackBits or not by the input's length) loads back to
// the same pixels or samples.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "camera_control/files/cih.h"
#include "camera_control/files/tiff_bitmap.h"
#include "camera_control/files/tiff_file.h"
#include "image_fuzz_support.h"

using namespace kdx::fuzz;

namespace {

// The layer's bitmap holds the palette and pixel areas its header needs.
void CheckBitmap(const DibBlock& dib, int depth) {
    const BITMAPINFOHEADER& h = dib.header;
    KDX_FUZZ_CHECK(h.biWidth >= 1 && h.biHeight >= 1);
    KDX_FUZZ_CHECK(h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24);
    KDX_FUZZ_CHECK(dib.wide == (depth == 16));
    KDX_FUZZ_CHECK(dib.StoredRowBytes() * static_cast<uint64_t>(h.biHeight) <= dib.pixels.size());
    KDX_FUZZ_CHECK(dib.pixels.size() <= kMaxDibPixelBytes);
    KDX_FUZZ_CHECK(DibPaletteSize(dib) == dib.palette.size() * sizeof(RGBQUAD));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempFile input(data, size, ".tif");

    int depth = 0;
    std::optional<DibBlock> dib = LoadTiffDib(input.Path(), &depth);
    if (dib) CheckBitmap(*dib, depth);

    int bits = 0;
    CheckReaderNeedsBuffers([&](BITMAPINFO* info) {
        return ReadTiffToDib(input.Path(), nullptr, nullptr, info, &bits, nullptr, nullptr);
    });

    ImageUnderTest image;
    if (!LoadByExtension(image, input.Path(), CIH_FORMAT_TIFF)) return 0;
    KDX_FUZZ_CHECK(dib.has_value());
    KDX_FUZZ_CHECK(image.Is16BitImage() == (depth == 16 ? 1 : 0));
    CheckLoadedPicture(image, {1, 4, 8, 24});

    const int bitCount = image.Header().biBitCount;
    if (bitCount != 8 && bitCount != 24) return 0;  // no display copy of packed bits
    const bool sixteen = image.Is16BitImage() != 0;
    const int packBits = static_cast<int>(size & 1);
    SaveAndLoadAgain(image, ".tif", packBits, sixteen ? 16 : 8, 0, CIH_FORMAT_TIFF,
                     [&](ImageUnderTest& again) { CheckSamePicture(image, again, sixteen); });
    return 0;
}
