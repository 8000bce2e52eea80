// What the image-intensifier safety check and the camera's auto exposure
// keep beside the settings record: module-wide the safety levels and the
// staged auto-exposure values, per camera the protection area.
#pragma once

#include <array>
#include <cstdint>

// Number of points of the safety level curve: intensifier gain 0 .. 4.6 V
// in 0.1 V steps.
constexpr int kIISafetyCurvePoints = 47;

// One camera's protection area, in sensor frame coordinates.
struct IISafetyArea {
    int32_t areaSwitch = 0;  // non-zero: only the area is checked
    float areaRate = 0.0f;   // fraction of the counted pixels that may be bright
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int64_t pixelCount = 0;  // pixels of the area (or of the frame)
    int64_t lastIndex = 0;   // pixel index after which the area scan stops
};

// The safety levels shared by every image-intensifier camera of the module.
struct IISafetyLevels {
    int32_t baseLevel = 0;
    uint16_t fixedLevel = 0;     // non-zero: threshold = base level + 128
    uint16_t safetySwitch = 0;   // non-zero: the converters run the check
    double levels[4] = {};       // at 2.0, 3.0, 4.0 and 4.6 V
    double curve[kIISafetyCurvePoints] = {};
};

// Auto-exposure area and parameters staged by the set messages until the
// apply message sends them, for whichever camera applies next.
struct AeStaging {
    uint32_t area[2] = {};
    uint32_t param[2] = {};
};
