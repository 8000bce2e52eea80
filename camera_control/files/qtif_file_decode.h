// Decode of the raw sensor data a QTIF file holds: the stored mosaic is
// turned back to the sensor's orientation, demosaiced to blue-green-red
// pixels and turned again; and the row-by-row orientation workers the
// decode uses. Pictures here are packed (no row padding), top row first.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Maps the picture through the tables: grey pixels through lutR, colour
// pixels blue, green, red through lutB, lutG, lutR. Rows are `stride`
// bytes apart in source and destination; a null table copies.
void ApplyLutToRaw(const uint8_t* source, uint8_t* destination, const BITMAPINFOHEADER& header,
                   uint64_t stride, const uint8_t* lutR, const uint8_t* lutG, const uint8_t* lutB);

// Raw 8-bit mosaic (header's width x height) to 24-bit pixels by sensor
// code, sharpness, edge level and geometric code. The header describes the
// stored (turned) picture; it is used for the turn and left as it was.
// False when the geometric code has no transform (nothing written).
bool DecodeQtifRaw(const uint8_t* raw, uint8_t* destination, BITMAPINFOHEADER& header,
                   int sensorCode, int sharpness, int edgeLevel, int geometricCode,
                   const uint8_t* lutR, const uint8_t* lutG, const uint8_t* lutB);

// Turns a W x H picture of 8 or 24 bits a pixel by an OrientationMode code
// into destination; other bit sizes and codes outside the table write
// nothing (false). Codes 0 and 26 copy.
bool OrientQtifImage(uint32_t width, uint32_t height, const uint8_t* source, uint8_t* destination,
                     int bits, int code);

// The transposing and top-bottom workers, walking the destination row by
// row: (W, H, source, destination).
#define KDX_QTIF_ORIENT_WORKERS(bits)                                                         \
    void QtifOrient##bits##_Rotate90(uint32_t w, uint32_t h, const uint8_t* s, uint8_t* d);  \
    void QtifOrient##bits##_Rotate270(uint32_t w, uint32_t h, const uint8_t* s, uint8_t* d); \
    void QtifOrient##bits##_MirrorV(uint32_t w, uint32_t h, const uint8_t* s, uint8_t* d);   \
    void QtifOrient##bits##_R90andMH(uint32_t w, uint32_t h, const uint8_t* s, uint8_t* d);  \
    void QtifOrient##bits##_R90andMV(uint32_t w, uint32_t h, const uint8_t* s, uint8_t* d);
KDX_QTIF_ORIENT_WORKERS(8)
KDX_QTIF_ORIENT_WORKERS(24)
#undef KDX_QTIF_ORIENT_WORKERS
