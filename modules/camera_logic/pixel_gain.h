// The per-pixel gain table of a new-generation camera: one gain word per
// sensor position (512 = gain 1), computed from a frame of an evenly lit
// scene so that every pixel is raised towards the level of the brightest
// one per cent of its colour. The table is kept in a pixel-gain data file
// (0x100000 little-endian 16-bit words, no header), read at open and
// written whenever a new table is set.
#pragma once

#include <cstdint>
#include <string>

class CameraModule;

constexpr uint32_t kPixelGainWords = 0x100000;

// The kind's default word, which is also the lowest gain the computation
// gives, and the highest.
uint16_t PixelGainBase(uint32_t kind);
uint16_t PixelGainLimit(uint32_t kind);
// The data file's name for a camera of this kind, numbered by its camera id
// and head information.
std::string PixelGainFileName(uint32_t kind, int32_t cameraId, int32_t headInfo);

// 1 when all 0x100000 words were written (or read), 0 otherwise. A short
// file leaves the words read so far in the table; a write replaces the file
// only once it is complete.
int WritePixelGainFile(CameraModule& module, int slot, const std::string& path);
int ReadPixelGainFile(CameraModule& module, int slot, const std::string& path);
// The same for a table of 0x100000 words held elsewhere (the PCI board
// modules keep theirs in their own camera records).
int WritePixelGainTable(const uint16_t* table, const std::string& path);
int ReadPixelGainTable(uint16_t* table, const std::string& path);

// The gain table for the frame (W x H 16-bit values of the camera's current
// window) into `table` (0x100000 words). False, with the table untouched,
// when the window does not lie on the sensor.
bool ComputePixelGain(const CameraModule& module, int slot, const uint16_t* frame, uint16_t* table);

// DP_CREATE_PIXEL_GAIN: the frame in `buffer` (2 MB) becomes a new table,
// left in `buffer`, in force and written to the data file; the result of
// HandleSetPixelGainParam, or 0 (nothing changed) for a window off the
// sensor. A copy of the frame is held in the module's capture buffer
// while this runs.
int HandleCreatePixelGain(CameraModule& module, int slot, void* buffer);
// DP_SET_PIXEL_GAIN_PARAM: the 2 MB table in `source` becomes the camera's
// and is written to the data file: 1 when the file was written, else 0.
int HandleSetPixelGainParam(CameraModule& module, int slot, const void* source);
// DP_GET_PIXEL_GAIN_PARAM: the table into `destination` (2 MB): 1.
int HandleGetPixelGainParam(CameraModule& module, int slot, void* destination);
