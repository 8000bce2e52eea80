// JPEG files, loaded by extension into an image object. The input is the
// file. A picture that loads is described consistently and fits the
// object's buffers; a failed load keeps the object's description. Saved
// as JPEG again it loads back with the same size and bit count (the
// pixels themselves change: the format loses detail).
#include <cstddef>
#include <cstdint>

#include "camera_control/files/cih.h"
#include "camera_control/files/jpeg_file.h"
#include "image_fuzz_support.h"

using namespace kdx::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempFile input(data, size, ".jpg");

    CheckReaderNeedsBuffers(
        [&](BITMAPINFO* info) { return ReadJpegToDib(input.Path(), nullptr, info, nullptr); });

    ImageUnderTest image;
    if (!LoadByExtension(image, input.Path(), CIH_FORMAT_JPEG)) return 0;
    KDX_FUZZ_CHECK(!image.Is16BitImage());
    CheckLoadedPicture(image, {8, 24});

    const int quality = static_cast<int>(size % 101);
    SaveAndLoadAgain(image, ".jpg", 0, quality, 0, CIH_FORMAT_JPEG, [&](ImageUnderTest& again) {
        KDX_FUZZ_CHECK(again.Header().biWidth == image.Header().biWidth);
        KDX_FUZZ_CHECK(again.Header().biHeight == image.Header().biHeight);
        KDX_FUZZ_CHECK(again.Header().biBitCount == image.Header().biBitCount);
        CheckLoadedPicture(again, {8, 24});
    });
    return 0;
}
