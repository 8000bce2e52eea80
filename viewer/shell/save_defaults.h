// The save options the application keeps for the camera setup file and the
// save pages, with their values at start-up.
#pragma once

#include <cstdint>

#include "recording_container/zvc_records.h"

struct KdxSaveDefaults {
    int32_t JpegQuality = 75;
    int32_t TiffCompression = 0;
    int32_t TiffDepth = 8;
    AVICOMPRESSOPTIONS AviOptions = DefaultAviOptions();
    int32_t PngCompression = 0;
    int32_t PngDepth = 8;
    int32_t RawwSide = 0;
    int32_t OpenDmlCodecNo = 0;
    double OpenDmlQuality = 1.0;
    DWORD OpenDmlState = 0;

    // All zero but the handler "DIB " and the valid flag.
    static AVICOMPRESSOPTIONS DefaultAviOptions() {
        AVICOMPRESSOPTIONS options{};
        options.fccHandler = MakeFourCC('D', 'I', 'B', ' ');
        options.dwFlags = AVICOMPRESSF_VALID;
        return options;
    }
};
