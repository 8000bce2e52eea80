// PNG files through libpng: grey and RGB, 8 or 16 bits a sample. Both
// functions return 1 on success and 0 on failure.
#pragma once

#include <cstdint>

#include "camera_control/image/image_data.h"
#include "platform/win_types.h"
#include "camera_control/zvclib_api.h"

// Reads a grey or RGB PNG. Depth 8 (grey of 1, 2 or 4 bits is widened to
// 8) lands in `buffer8`, blue, green, red, top row first at the padded row
// step; depth 16 lands in `buffer16` as little-endian samples, rows twice
// the 8-bit row step. The buffer in use is grown through `request`. `bmi`
// (a block of sizeof(BitmapInfo256) bytes) gets width, height, bit count 8
// or 24, image size and colours used; *bitDepth the file's sample depth.
ZVCLIB_API int ReadPngToDib(const char* path, BYTE* buffer8, uint16_t* buffer16, BITMAPINFO* bmi,
                 int* bitDepth, ImageBufferRequest* request);

// Writes a bottom-up DIB as PNG, top row first. bitDepth 8 writes `dib8`;
// 9 ... 16 write the 16-bit samples of `dib16` (rows twice the 8-bit row
// step) as 16-bit PNG samples, with the depth as significant bits (sBIT).
// preset 0: zlib's default level and strategy, libpng's default filters;
// 1: level 1, Huffman only, no filtering; 2: level 9, filtered strategy,
// all five filters.
ZVCLIB_API int WriteDibToPng(const char* path, const BYTE* dib8, const uint16_t* dib16, const BITMAPINFO* bmi,
                  int preset, int bitDepth);
