// Windows bitmap files, loaded by extension into an image object. The input
// is the file. A picture that loads is described consistently and fits the
// object's buffers; a failed load keeps the object's description. An 8- or
// 24-bit picture saved as a bitmap loads back to the same pixels (and
// palette).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "camera_control/files/bmp_file.h"
#include "camera_control/files/cih.h"
#include "image_fuzz_support.h"

using namespace kdx::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempFile input(data, size, ".bmp");

    CheckReaderNeedsBuffers(
        [&](BITMAPINFO* info) { return ReadBmpToDib(input.Path(), nullptr, info, nullptr); });

    ImageUnderTest image;
    if (!LoadByExtension(image, input.Path(), CIH_FORMAT_BMP)) return 0;
    KDX_FUZZ_CHECK(!image.Is16BitImage());
    CheckLoadedPicture(image, {8, 16, 24, 32});

    const int bitCount = image.Header().biBitCount;
    if (bitCount != 8 && bitCount != 24) return 0;  // the writer takes 8 and 24 bits
    SaveAndLoadAgain(image, ".bmp", 0, 0, 0, CIH_FORMAT_BMP, [&](ImageUnderTest& again) {
        CheckSamePicture(image, again, false);
        if (bitCount == 8)
            KDX_FUZZ_CHECK(std::memcmp(image.Info().bmiColors, again.Info().bmiColors,
                                       sizeof image.Info().bmiColors) == 0);
    });
    return 0;
}
