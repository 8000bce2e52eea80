// Frames of the legacy cameras are 8-bit pixels, W x H, first row first.
// These two conversions place such a frame in the caller's image in one of
// the eight orientations: a plain copy for monochrome and raw frames, and a
// mosaic-to-BGR conversion through the camera's channel tables for the
// colour cameras. Both walk the frame once and write every pixel straight
// to its turned position.
#pragma once

#include <cstdint>

// Output position of source pixel (x, y) of a W x H frame under an
// orientation code, and whether the code is one of the table's. The output
// is H x W for the transposing codes.
struct LegacyOrientedPosition {
    uint32_t column;
    uint32_t row;
};
bool LegacyOrientationKnown(int32_t mode);
LegacyOrientedPosition LegacyOrientPosition(int32_t mode, uint32_t width, uint32_t height, uint32_t x, uint32_t y);

// Copies W x H bytes from source into destination, turned by mode. Any
// other mode writes nothing. False when nothing was written.
bool LegacyCopyOriented(uint32_t width, uint32_t height, const uint8_t* source, uint8_t* destination, int32_t mode);

// Channel tables R, G and B, 256 entries each.
using LegacyChannelTables = uint8_t[3][256];

// Turns a G R / B G mosaic (pixel (0, 0) green, (1, 0) red, (0, 1) blue)
// into W x H pixels of three bytes B, G, R, turned by mode. Every sample
// passes through the table of its colour; each missing colour is the
// integer average of the nearest samples of that colour inside the frame.
// Any other mode writes nothing. False when nothing was written.
bool LegacyBayerToBgr(uint32_t width, uint32_t height, const uint8_t* source, uint8_t* destination,
                      const LegacyChannelTables& tables, int32_t mode);
