// TIFF and QTIF saves of the image object: the picture as shown (display
// copy with the look-up tables when they are in use) and the camera
// metadata the object holds.
#include <string>

#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/image/image_data.h"
#include "camera_control/files/image_file_names.h"
#include "camera_control/files/qtif_file.h"
#include "camera_control/files/tiff_file.h"

bool CImageData::FillTiffSaveHeader(CCameraTiffHeader& hdr) const {
    bool filled = false;
    if (cameraMetadataPresent_ && trvaBlock_) {
        hdr.SetCameraParams(&cameraParams_, &cameraParamsEx_, currentFrameNumber_);
        hdr.SetTrvaData(trvaBlock_);
        hdr.SetTime(recordingTime_);
        filled = true;
    }
    if (irigPresent_) {
        hdr.SetIrigTime(irigTime_);
        filled = true;
    }
    return filled;
}

int CImageData::SaveTiffFile(const char* name, int compress) {
    return SaveTiffFileEx(name, compress, 8);
}

int CImageData::SaveTiffFileEx(const char* name, int compress, int bitsPerSample) {
    if (!initialised_ || !name) return 0;
    if (bitsPerSample != 8 && bitsPerSample != 16) bitsPerSample = 8;
    const std::string path = kdx::imagefile::WithOwnExtension(name, ".tif");

    CCameraTiffHeader hdr;
    const bool withHeader = FillTiffSaveHeader(hdr);
    const BYTE* pixels8 = nullptr;
    const uint16_t* pixels16 = nullptr;
    if (bitsPerSample == 16) {
        pixels16 = GetWindows16BitImage();
        if (!pixels16) return 0;
    } else {
        pixels8 = GetWindowsImage();
        if (!pixels8) return 0;
    }
    return WriteDibToTiff(path.c_str(), pixels8, pixels16, GetBmpInfo(), compress, bitsPerSample,
                          metadataVariant_, withHeader ? &hdr : nullptr);
}

int CImageData::SaveQtifFile(const char* name) {
    if (!initialised_ || !name) return 0;
    const std::string path = kdx::imagefile::WithOwnExtension(name, ".qtif");

    CCameraTiffHeader hdr;
    const bool withHeader = FillTiffSaveHeader(hdr);
    const BYTE* pixels = GetWindowsImage();
    if (!pixels) return 0;
    // No look-up tables: the writer gives a palette picture the grey map.
    return WriteDibToQtif(path.c_str(), pixels, GetBmpInfo(), nullptr, nullptr, nullptr,
                          withHeader ? &hdr : nullptr);
}
