// Uses the installed library as an outside program would: a camera object
// (no device bound), and an image object described as a small picture.
#include <cstdio>

#include "camera_control/camera/camera_control.h"
#include "camera_control/image/image_data.h"

int main() {
    CCameraControl camera;
    CImageData image;
    if (!image.Init(16 * 8)) {
        std::puts("Init failed");
        return 1;
    }
    // An 8-bit description carries its 256-entry palette after the header.
    BitmapInfo256 info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = 8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 8;
    for (int i = 0; i < 256; ++i) info.bmiColors[i].rgbBlue = static_cast<BYTE>(i);
    if (!image.SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info))) {
        std::puts("SetBmpInfo failed");
        return 1;
    }
    int width = 0, height = 0;
    image.GetImageSize(width, height);
    std::printf("picture %dx%d\n", width, height);
    return width == 16 && height == 8 ? 0 : 1;
}
