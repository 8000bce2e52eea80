// Helpers shared by the image tests: an image object that exposes what the
// derived classes of the recording container may touch, and small picture
// builders.
#pragma once

#include <cstdint>
#include <vector>

#include "camera_control/image/image_data.h"

// The container's image classes set the 16-bit flag and call the demosaic;
// the tests do the same through this subclass.
class TestImage : public CImageData {
public:
    using CImageData::BayerToRGB16to48bit;
    using CImageData::BayerToRGB8to24bit;
    void Set16BitFlag(int on) { is16Bit_ = on; }

    // Describes a top-down picture of the given size and bit count.
    bool Describe(int width, int height, int bitCount) {
        BitmapInfo256 info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
        for (int i = 0; i < 256; ++i) info.bmiColors[i].rgbBlue = static_cast<BYTE>(i);
        return SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info)) == 1;
    }
};
