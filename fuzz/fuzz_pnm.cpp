// Portable anymap files (PBM, PGM, PPM, text and binary), loaded by
// extension into an image object. The input is the file. A picture that
// loads is described consistently and fits the object's buffers; a failed
// load keeps the object's description. Saved again (PGM for grey, PPM for
// colour; text or binary chosen by the input's length) it loads back to
// the same pixels.
#include <cstddef>
#include <cstdint>

#include "camera_control/files/cih.h"
#include "camera_control/files/pnm_file.h"
#include "image_fuzz_support.h"

using namespace kdx::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader tells the variant by the magic number, not by the name.
    TempFile input(data, size, ".pgm");

    CheckReaderNeedsBuffers(
        [&](BITMAPINFO* info) { return ReadPnmToDib(input.Path(), nullptr, info, nullptr); });

    ImageUnderTest image;
    if (!LoadByExtension(image, input.Path(), CIH_FORMAT_PNM)) return 0;
    KDX_FUZZ_CHECK(!image.Is16BitImage());
    CheckLoadedPicture(image, {8, 24});

    const bool grey = image.Header().biBitCount == 8;
    const int text = static_cast<int>(size & 1);
    SaveAndLoadAgain(image, grey ? ".pgm" : ".ppm", 0, 0, text, CIH_FORMAT_PNM,
                     [&](ImageUnderTest& again) { CheckSamePicture(image, again, false); });
    return 0;
}
