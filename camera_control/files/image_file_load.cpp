// Loading a picture by the file name's extension.
#include <algorithm>

#include "camera_control/files/bmp_file.h"
#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/cih.h"
#include "camera_control/image/image_data.h"
#include "camera_control/files/image_file_names.h"
#include "camera_control/files/jpeg_file.h"
#include "camera_control/files/png_file.h"
#include "camera_control/files/pnm_file.h"
#include "camera_control/files/qtif_file.h"
#include "camera_control/files/tiff_file.h"

namespace {

// Largest width and height of a loaded picture.
constexpr int32_t kMaxLoadedSide = 4096;

}  // namespace

int CImageData::LoadFile(const char* name) {
    if (!initialised_ || !name) return 0;
    const int format = kdx::imagefile::LoadFormatOf(name);
    if (format == 0) return 0;

    ImageBufferRequest request = MakeBufferRequest();
    CCameraTiffHeader header;
    is16Bit_ = 0;
    // The reader fills a copy of the description, which replaces the
    // object's own once the reader has succeeded.
    BitmapInfo256 info = bmpInfo_;
    auto* bmi = reinterpret_cast<BITMAPINFO*>(&info);
    BYTE* pixels = imageBuffer_.data();
    uint16_t* pixels16 = buffer16_.data();
    int bits = 8;
    int ok = 0;
    switch (format) {
        case CIH_FORMAT_BMP: ok = ReadBmpToDib(name, pixels, bmi, &request); break;
        case CIH_FORMAT_TIFF:
            ok = ReadTiffToDib(name, pixels, pixels16, bmi, &bits, &request, &header);
            break;
        case CIH_FORMAT_JPEG: ok = ReadJpegToDib(name, pixels, bmi, &request); break;
        case CIH_FORMAT_PNM: ok = ReadPnmToDib(name, pixels, bmi, &request); break;
        case CIH_FORMAT_PNG:
            ok = ReadPngToDib(name, pixels, pixels16, bmi, &bits, &request);
            break;
        case CIH_FORMAT_QTIF:
            // A raw QTIF picture is demosaiced with the object's matrix.
            std::copy_n(colorMatrix_, 9, header.colorMatrix);
            ok = ReadQtifToDib(name, pixels, bmi, &request, &header);
            break;
        default: break;
    }
    // A refused buffer growth may have released the object.
    if (!ok || !initialised_) return 0;
    bmpInfo_ = info;
    if (format == CIH_FORMAT_TIFF || format == CIH_FORMAT_PNG) is16Bit_ = bits > 8 ? 1 : 0;
    // Larger pictures are refused, although they are in the buffers now.
    if (info.bmiHeader.biWidth > kMaxLoadedSide || info.bmiHeader.biHeight > kMaxLoadedSide)
        return 0;
    currentGeometricMode_ = 0;
    return format;
}
