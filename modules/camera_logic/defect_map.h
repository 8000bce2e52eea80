// The camera's calibration map and the defect-pixel list. A new-generation
// camera keeps a map of 10-bit values per sensor pixel: bit 9 marks a
// defective pixel, bits 0-8 carry the pixel's dark level (map 0) or a
// quarter of its reference gain (map 1). The module reads it into the
// defect list, the black-level (shading) table and, for kinds 33 and 34,
// the reference gain table. The list can also be read and replaced by the
// caller, which sends each entry to the camera.
#pragma once

#include <cstdint>

class CameraModule;

constexpr int kMaxDefectPixels = 1024;
// The map as packed 10-bit values (four in five bytes), and the block read
// that fetches it: one spare packet of 1024 bytes after the map.
constexpr uint32_t kCalibrationMapBytes = 1024 * 1024 / 4 * 5;
constexpr uint32_t kCalibrationBlockBytes = kCalibrationMapBytes + 1024;

// Map 0 into the defect list (kinds 20-23) and the black-level table: 1,
// or -1 (list and tables unchanged) when the camera refuses to make the map
// ready or the map cannot be read.
int ReadDefectMap(CameraModule& module, int slot);
// Map 1 into the defect list and the reference gain table (kinds 33 and 34
// only; others -1): 1 or -1.
int ReadReferenceTable(CameraModule& module, int slot);

// DP_GET_DEFECT_PIXEL_LIST: copies the kept entries into `entries` (room
// for 1024) and their number into `count`; the number, or -1 without a
// buffer.
int HandleGetDefectPixelList(CameraModule& module, int slot, int32_t* count, uint32_t* entries);
// DP_SET_DEFECT_PIXEL_LIST: sorts the first (at most 1024) of `n` entries
// x | y << 16, drops repeats, rewrites the entries the caller gave with the
// result followed by 0xFFFFFFFF for each repeat dropped (nothing past them)
// and sends every entry to the camera.
// The number of entries kept, 0 for an empty list, -1 on failure.
int HandleSetDefectPixelList(CameraModule& module, int slot, int32_t n, uint32_t* entries);

// True when the sensor pixel (x, y) is in the camera's defect list.
bool IsListedDefect(const CameraModule& module, int slot, int32_t x, int32_t y);
