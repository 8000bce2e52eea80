// Frames of the legacy cameras are 8-bit pixels, W x H, first row first.
// These two conversions place such a frame in the caller's image in one of
// the eight orientations: a plain copy for monochrome and raw frames, and a
// mosaic-to-BGR conversion through the camera's channel tables for the
// colour cameras. Both turn through the shared rotate/mirror kernel.
#pragma once

#include <cstdint>

// Whether the orientation code is one of the table's. The output is H x W
// for the transposing codes.
bool LegacyOrientationKnown(int32_t mode);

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
