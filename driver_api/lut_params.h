// The tone parameter block a module hands over for DP_GET_LUT_PARAM and
// takes with DP_SET_LUT_PARAM: the library passes it through by value, so
// its layout is part of the module contract.
#pragma once

#include <cstddef>
#include <cstdint>

// Tone parameters of one camera: brightness, contrast, gain and gamma per
// channel R, G, B, then three further words. 60 bytes; gains and gammas are
// 32-bit floats.
struct LutParams {
    int32_t brightness[3];
    int32_t contrast[3];
    float gain[3];
    float gamma[3];
    uint32_t extra[3];
};
static_assert(sizeof(LutParams) == 60);
static_assert(offsetof(LutParams, gain) == 24);
static_assert(offsetof(LutParams, gamma) == 36);
static_assert(offsetof(LutParams, extra) == 48);
