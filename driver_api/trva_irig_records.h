// Per-frame side data of a recording: the IRIG time code as the IRIG
// library delivers it, and the decoded TRVA samples (six digital and four
// analog inputs, ten samples a frame). Both are stored byte for byte in the
// .irg and .trv side files, so their layouts are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct IRIGLIB_TIMECODE {
    int32_t year;          // bytes 0-3
    uint8_t month;         // byte 4
    uint8_t day;           // byte 5
    uint8_t reserved[2];   // bytes 6-7
    int32_t dayOfYear;     // bytes 8-11
    uint8_t hour;          // 0..23
    uint8_t minute;        // 0..59
    uint8_t second;        // 0..59 (60 before the carry fix)
    uint8_t padding;
    int32_t microseconds;  // 0..999999
};
#pragma pack(pop)
static_assert(sizeof(IRIGLIB_TIMECODE) == 20);
static_assert(offsetof(IRIGLIB_TIMECODE, dayOfYear) == 8);
static_assert(offsetof(IRIGLIB_TIMECODE, hour) == 12);
static_assert(offsetof(IRIGLIB_TIMECODE, microseconds) == 16);

constexpr int TRVA_SAMPLES = 10;

#pragma pack(push, 4)
struct TRVA_PARAMS {
    uint8_t digital[TRVA_SAMPLES];  // digital inputs 1..6 in bits 0..5
    uint8_t padding[2];
    float analogA[TRVA_SAMPLES];
    float analogB[TRVA_SAMPLES];
    float analogC[TRVA_SAMPLES];
    float analogD[TRVA_SAMPLES];
};
#pragma pack(pop)
static_assert(sizeof(TRVA_PARAMS) == 172);
static_assert(offsetof(TRVA_PARAMS, analogA) == 12);
static_assert(offsetof(TRVA_PARAMS, analogB) == 52);
static_assert(offsetof(TRVA_PARAMS, analogC) == 92);
static_assert(offsetof(TRVA_PARAMS, analogD) == 132);
