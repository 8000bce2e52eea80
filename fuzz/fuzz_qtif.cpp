// QTIF files: raw sensor pictures with the camera metadata record in tag
// 34071, read by the QTIF layer and loaded by extension into an image
// object (which decodes a colour sensor's mosaic with the object's colour
// matrix). The input is the file. A bitmap the layer reads holds all the
// rows its header speaks of, and the record is zero-padded; a picture
// that loads is described consistently and fits the object's buffers; a
// failed load keeps the object's description. An 8- or 24-bit picture
// saved as QTIF again (with an IRIG time, so that it has a record) loads
// back to the same pixels.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/cih.h"
#include "camera_control/files/qtif_file.h"
#include "image_fuzz_support.h"

using namespace kdx::fuzz;

namespace {

void CheckBitmap(const DibBlock& dib) {
    const BITMAPINFOHEADER& h = dib.header;
    KDX_FUZZ_CHECK(h.biWidth >= 1 && h.biHeight >= 1);
    KDX_FUZZ_CHECK(h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 24);
    KDX_FUZZ_CHECK(!dib.wide);
    KDX_FUZZ_CHECK(dib.RowBytes() * static_cast<uint64_t>(h.biHeight) <= dib.pixels.size());
    KDX_FUZZ_CHECK(DibColorsUsed(dib) <= 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TempFile input(data, size, ".qtif");

    uint8_t lutR[256], lutG[256], lutB[256];
    uint8_t record[kQtfRecordBytes];
    std::optional<DibBlock> dib = LoadQtifDib(input.Path(), lutR, lutG, lutB, record);
    if (dib) CheckBitmap(*dib);

    CCameraTiffHeader header;
    CheckReaderNeedsBuffers(
        [&](BITMAPINFO* info) { return ReadQtifToDib(input.Path(), nullptr, info, nullptr, &header); });

    ImageUnderTest image;
    // A colour sensor's mosaic is decoded with the object's matrix.
    image.SetColorMatrix(600, 50, 30, 40, 560, 20, 10, 70, 580);
    if (!LoadByExtension(image, input.Path(), CIH_FORMAT_QTIF)) return 0;
    KDX_FUZZ_CHECK(dib.has_value());
    KDX_FUZZ_CHECK(!image.Is16BitImage());
    CheckLoadedPicture(image, {1, 4, 8, 24});

    const int bitCount = image.Header().biBitCount;
    if (bitCount != 8 && bitCount != 24) return 0;  // packed bits are not delivered
    IRIGLIB_TIMECODE irig{};
    image.SetTiffHeaderIRIG(irig);
    SaveAndLoadAgain(image, ".qtif", 0, 0, 0, CIH_FORMAT_QTIF,
                     [&](ImageUnderTest& again) { CheckSamePicture(image, again, false); });
    return 0;
}
