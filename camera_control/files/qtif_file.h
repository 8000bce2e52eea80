// QTIF files: TIFF files holding the camera's raw 8-bit sensor data as a
// palette picture whose colour map is the display look-up table, with the
// QTIF record of the camera metadata header in tag 34071. Loading decodes
// the raw data back to colour when the record names a colour sensor.
#pragma once

#include <cstdint>
#include <optional>

#include "camera_control/image/image_data.h"
#include "camera_control/files/tiff_bitmap.h"
#include "platform/win_types.h"
#include "camera_control/zvclib_api.h"

class CCameraTiffHeader;

// A zero-filled DIB of bit count 1, 4, 8 or 24 (bits above 24 give 4).
std::optional<DibBlock> CreateQtifDib(uint32_t width, uint32_t height, int bits);
// Colours used of the header, or 2, 16, 256 for bit counts 1, 4, 8 when
// that field is 0, else 0.
uint32_t DibColorsUsed(const DibBlock& dib);

// Writes a DIB as a QTIF file; tables may be null (lutR alone serves all
// three channels; with none, 8-bit and smaller pictures get a grey map).
// 0 without a header, when the file cannot be created or a strip write
// fails.
int SaveDibAsQtif(const char* path, const DibBlock& dib, const uint8_t* lutR,
                  const uint8_t* lutG, const uint8_t* lutB, const CCameraTiffHeader* hdr);
// The same from rows held elsewhere (a caller's picture, read in place).
int SaveDibRowsAsQtif(const char* path, const DibRows& dib, const uint8_t* lutR, const uint8_t* lutG,
                      const uint8_t* lutB, const CCameraTiffHeader* hdr);
// Reads a QTIF file into a new DIB with its three tables (256 bytes each)
// and the 127 bytes of its record (zero-padded when the file holds fewer).
std::optional<DibBlock> LoadQtifDib(const char* path, uint8_t* lutR, uint8_t* lutG,
                                    uint8_t* lutB, uint8_t* record);

ZVCLIB_API int WriteDibToQtif(const char* path, const unsigned char* pixels, const BITMAPINFO* bmi,
                   const unsigned char* lutR, const unsigned char* lutG, const unsigned char* lutB,
                   const CCameraTiffHeader* hdr);
// Reads and decodes a QTIF file into the caller's buffer (top row first,
// rows padded to 4 bytes); hdr's colour matrix becomes the decode matrix.
ZVCLIB_API int ReadQtifToDib(const char* path, unsigned char* pixels, BITMAPINFO* bmi,
                  ImageBufferRequest* request, CCameraTiffHeader* hdr);
