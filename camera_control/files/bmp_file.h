// Windows bitmap files, uncompressed: a 14-byte file header, a 40-byte
// information header, the palette and the rows bottom row first, each row
// padded to 4 bytes. Both functions return 1 on success and 0 on failure.
#pragma once

#include "camera_control/image/image_data.h"
#include "platform/win_types.h"
#include "camera_control/zvclib_api.h"

// Reads a bitmap of 8, 16, 24 or 32 bits a pixel into `buffer`, top row
// first at the padded row step, and its header and palette into `bmi` (a
// block of sizeof(BitmapInfo256) bytes). The buffer is grown through
// `request` when it is too small; without a request nothing is read. A
// resolution of 0 pixels per metre reads as 2048.
ZVCLIB_API int ReadBmpToDib(const char* path, BYTE* buffer, BITMAPINFO* bmi, ImageBufferRequest* request);

// Writes a bottom-up DIB described by `bmi`: bit counts 8 (with the 256
// palette entries that follow the header) and 24 unchanged. Bit count 1
// takes 24-bit blue, green, red source rows and writes one bit a pixel, set
// where the pixel's luminance exceeds 128, with a black and white palette.
ZVCLIB_API int WriteDibToBmp(const char* path, const BYTE* bits, const BITMAPINFO* bmi);

// Writes the same file as WriteDibToBmp from a picture stored top row
// first (bit counts 8 and 24), straight from its rows.
ZVCLIB_API int WriteTopDownToBmp(const char* path, const BYTE* topRow, const BITMAPINFO* bmi);
