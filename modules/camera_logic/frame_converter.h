// What the frame converters of the new-generation cameras need besides the
// unpacked frame: the camera's kind and settings, where the frame lies on
// the sensor, the correction tables, the defect list, the tone tables and
// the module's work buffers. The module fills one of these per frame; the
// converters hold no state of their own between calls.
//
// The processing stages, in order: level correction (black level and
// gain), column crosstalk correction, output mapping (bit shift or tone
// table), defect correction, image-intensifier brightness check, edge
// enhancement, expansion of a reduced live frame, orientation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "modules/camera_logic/camera_settings.h"

// The camera state while it plays back its memory: frames come full height.
constexpr uint32_t kPlaybackCameraState = 0x4000000;

// Work buffers shared by the converters, each sized for a 1024 x 1024 frame
// (the 8-bit and 16-bit outputs also for three-component colour pixels).
// Used only under the module lock.
struct ConverterWorkBuffers {
    std::vector<uint8_t> out8;
    std::vector<uint16_t> out16;
    std::vector<uint16_t> levels;  // one row of level-corrected values
    std::vector<uint8_t> edge8;
    std::vector<uint16_t> edge16;
    std::vector<uint32_t> defects;  // sorted copy of the defect list
    void Allocate();
};

// The image-intensifier brightness check: (context, slot, processed image,
// width, height of the processed image). It may switch the intensifier off;
// it never changes the image.
using IIBrightnessCheck = void (*)(void* context, int slot, const uint8_t* image, uint32_t width, uint32_t height);

struct ConverterContext {
    int slot = 0;
    uint32_t kind = 0;
    const CameraSettings* settings = nullptr;
    // Sensor window origin of kinds 33 and 34 (the others centre the window).
    uint32_t originX = 0;
    uint32_t originY = 0;
    // Sensor images of kSensorTableEntries entries each. `shading` is the
    // black-level table, or a table of zeros when black-level correction is
    // off; `referenceGain` exists for kinds 33 and 34 only.
    const uint16_t* shading = nullptr;
    const uint16_t* pixelGain = nullptr;
    const uint16_t* referenceGain = nullptr;
    // The module's default channel gains: unity (512 each) and the kind's
    // own table (512 for kinds 22/23, 997 for 33/34, 712 for 20/21).
    const uint16_t* unityGains = nullptr;
    const uint16_t* kindGains = nullptr;
    // Defect list, x in bits 0-15 and y in bits 16-31, sensor coordinates.
    bool defectCorrection = false;
    const uint32_t* defects = nullptr;
    uint32_t defectCount = 0;
    // Neighbour masks of the list (defect_neighbours.h), one per entry, or
    // null. The paths of kinds 22 and 23 read a neighbour's usability from
    // them instead of searching the list; the result is the same.
    const uint32_t* neighbourMasks = nullptr;
    // Red-channel tone tables (kToneEntries entries, input + 1024).
    const uint8_t* toneTable8 = nullptr;
    const uint16_t* toneTable10 = nullptr;
    // Image-intensifier safety: the check runs when armed and a check is given.
    bool iiSafetyArmed = false;
    IIBrightnessCheck checkIIBrightness = nullptr;
    void* iiCheckContext = nullptr;
    // Edge enhancement runs (at the camera's level) only where the module's
    // converters have the stage.
    bool edgeEnhancement = true;
    // The raw and monochrome pipeline works on a copy of each received row,
    // so the received frame stays as it arrived.
    bool keepsReceivedRows = false;
    // The defect echo is judged at its own position (ConverterProfile).
    bool echoOwnNeighbours = false;
    ConverterWorkBuffers* work = nullptr;
};

constexpr size_t kSensorTableEntries = 1024 * 1024;
constexpr uint32_t kMaxFrameSide = 1024;

// Where a W x H frame lies on the correction tables.
struct FrameGeometry {
    uint32_t pitch = 1024;  // table row pitch
    uint32_t originX = 0;
    uint32_t originY = 0;
    uint32_t rowStep = 1;  // live rows skipped by a reduced live resolution
    uint32_t rows = 0;     // processed rows: H / rowStep
};

// Sensor side of a kind: 512 for kinds 22 and 23, else 1024.
constexpr uint32_t SensorSideOf(uint32_t kind) { return (kind == 22 || kind == 23) ? 512 : 1024; }

// The window origin of kinds that centre it on the sensor (all but 33 and
// 34, whose origin the camera reports).
uint32_t CentredOrigin(uint32_t kind, uint32_t size);

// The frame sides of the IEEE 1394 family come in steps of 16 pixels.
constexpr uint32_t kFrameSideStep = 16;

// True when a W x H window at the origin is one the converters can read:
// both sides 16 .. 1024 and multiples of `sideStep`, and the window inside
// the kind's sensor.
bool FrameWindowValid(uint32_t kind, uint32_t width, uint32_t height, uint32_t originX, uint32_t originY,
                      uint32_t sideStep = kFrameSideStep);

FrameGeometry GeometryOf(const ConverterContext& ctx, uint32_t width, uint32_t height);

// Output of the level and crosstalk stages: the value that goes to the
// output mapping, per pixel of one processed row. `lookup` receives the
// values the tone tables of kinds 22 and 23 look up (not limited to
// 0 .. 1023 but to -1024 .. 2047); it may be null.
void CorrectRow(const ConverterContext& ctx, const FrameGeometry& g, uint32_t width, uint32_t row, uint16_t* raw,
                bool colorCrosstalk, int32_t* values, int32_t* lookup);

// The defect rule: monochrome (four direct neighbours) or Bayer (same
// colour two pixels away, or the diagonals).
enum class DefectRule { Mono, Bayer };

// Defect correction of the processed image (W x rows, values up to `cap`).
template <class Pixel>
void CorrectDefects(const ConverterContext& ctx, const FrameGeometry& g, uint32_t width, Pixel* image, DefectRule rule,
                    uint32_t cap);

// Edge enhancement of the monochrome converters (rows 1 .. rows-2).
void EnhanceEdges8(const ConverterContext& ctx, uint32_t width, uint32_t rows, uint8_t* image);
void EnhanceEdges16(const ConverterContext& ctx, uint32_t width, uint32_t rows, uint16_t* image);

// Copies processed row i to rows i*s .. i*s+s-1, last row first.
template <class Pixel>
void ExpandRows(uint32_t width, uint32_t height, const FrameGeometry& g, Pixel* image);

// Kinds that run crosstalk echo, intensifier and edge stages: 20, 21, 33, 34.
constexpr bool IsFullPipelineKind(uint32_t kind) { return kind == 20 || kind == 21 || kind == 33 || kind == 34; }

// Where the stages write: the caller's buffer for OrientationMode 0 and 26,
// else the work buffer the orientation then turns into the caller's buffer.
bool WritesDirectly(const CameraSettings& settings);
