// Portable anymap files: PBM (P1 text, P4 binary), PGM (P2, P5) and PPM
// (P3, P6). Both functions return 1 on success and 0 on failure.
#pragma once

#include "camera_control/image/image_data.h"
#include "platform/win_types.h"
#include "camera_control/zvclib_api.h"

// Reads any of the six variants into `buffer`, top row first at the
// padded row step: PGM and PBM as 8-bit grey (a PBM black pixel is 0, a
// white one 255), PPM as blue, green, red. `bmi` (a block of
// sizeof(BitmapInfo256) bytes) gets width, height, bit count 8 or 24,
// image size, colours used and the grey-ramp palette. Samples wider than
// a byte (maximum value above 255) are refused.
ZVCLIB_API int ReadPnmToDib(const char* path, BYTE* buffer, BITMAPINFO* bmi, ImageBufferRequest* request);

// Writes a bottom-up DIB, top row first: bit count 1 (one bit a pixel,
// most significant first, a set bit black) as PBM, 8 as PGM, 24 as PPM;
// `text` non-zero picks the text variant.
ZVCLIB_API int WriteDibToPnm(const char* path, const BYTE* bits, const BITMAPINFO* bmi, int text);
