// JPEG files through libjpeg: grey or three-channel colour, 8 bits a
// sample. Both functions return 1 on success and 0 on failure.
#pragma once

#include "camera_control/image/image_data.h"
#include "platform/win_types.h"
#include "camera_control/zvclib_api.h"

// Reads a grey or three-channel JPEG into `buffer` (grown through
// `request`), top row first at the padded row step: grey as one byte a
// pixel, colour as blue, green, red. `bmi` (a block of
// sizeof(BitmapInfo256) bytes) gets width, height, bit count 8 x channels,
// image size, colours used and, for grey, the grey-ramp palette.
ZVCLIB_API int ReadJpegToDib(const char* path, BYTE* buffer, BITMAPINFO* bmi, ImageBufferRequest* request);

// Writes a bottom-up DIB of 8 or 24 bits with quality 0 ... 100: colour as
// YCbCr with the chroma halved both ways, grey as one grey channel.
ZVCLIB_API int WriteDibToJpeg(const char* path, const BYTE* bits, const BITMAPINFO* bmi, int quality);
