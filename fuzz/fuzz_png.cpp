// PNG files, loaded by extension into an image object. The input is the
// file. A picture that loads is described consistently and fits the
// object's buffers, with the 16-bit flag set exactly for 16-bit samples; a
// failed load keeps the object's description. Saved as PNG again (8- or
// 16-bit, with the compression preset chosen by the input's length) it
// loads back to the same pixels or samples.
#include <cstddef>
#include <cstdint>

#include "camera_control/files/cih.h"
#include "camera_control/files/png_file.h"
#include "image_fuzz_support.h"

using namespace kdx::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempFile input(data, size, ".png");

    int depth = 0;
    CheckReaderNeedsBuffers([&](BITMAPINFO* info) {
        return ReadPngToDib(input.Path(), nullptr, nullptr, info, &depth, nullptr);
    });

    ImageUnderTest image;
    if (!LoadByExtension(image, input.Path(), CIH_FORMAT_PNG)) return 0;
    CheckLoadedPicture(image, {8, 24});

    const bool sixteen = image.Is16BitImage() != 0;
    const int preset = static_cast<int>(size % 3);
    SaveAndLoadAgain(image, ".png", preset, sixteen ? 16 : 8, 0, CIH_FORMAT_PNG,
                     [&](ImageUnderTest& again) { CheckSamePicture(image, again, sixteen); });
    return 0;
}
