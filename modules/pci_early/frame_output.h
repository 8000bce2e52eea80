// Frames of the first PCI board as callers receive them: the 8-bit frame in
// the module's image buffer with a grey bitmap header, turned or mirrored
// by the board's orientation mode; a 24-bit picture reconstructed from a
// colour camera's mosaic; and 8-bit BMP files of recorded frames.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace early {

// A grey bitmap header with its 256 palette entries.
struct GreyBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD palette[256];
};
static_assert(sizeof(GreyBitmapInfo) == 1064);

// Reads one frame (-1 the live picture, else a ring position) into the image
// buffer; fills `info` and points `pixels` at the image buffer. 1.
int GetBmpImage(int b, GreyBitmapInfo* info, const uint8_t** pixels, int frame);
// DP_TRANSFER_FRAME: frame 0 the live picture, n the n-th frame from the
// trigger; 8-bit by orientation, or 24-bit colour unless `raw`. 1.
int TransferPciFrame(int device, int frame, int raw, uint8_t* buffer);
// 24-bit reconstruction of the mosaic in the image buffer into `out`.
void ReconstructColorImage(int b, int width, int height, uint8_t* out);
// Frame n of the recorded area as an 8-bit BMP file: 1, -3 a frame outside
// the area, -11 nothing recorded, -7 the file cannot be written.
int SaveBmpFile(int b, const char* path, int n);

}  // namespace early
