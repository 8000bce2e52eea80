// The buffers of one open camera: made (zero-filled) when the camera is
// opened, freed when it is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kSensorEntries = 1024 * 1024;
constexpr size_t kToneTableEntries = 3072;

struct CameraBuffers {
    std::vector<uint16_t> rawFrame;        // 1024 x 1024 unpacked 10-bit pixels
    std::vector<uint16_t> toneTable10[6];  // R, G, B and three working tables, 3072 entries each
    std::vector<uint8_t> toneTable8[3];    // 3072 entries each
    std::vector<uint8_t> cameraToneTable[3];
    std::vector<uint16_t> blackLevel;  // 1,048,576 entries
    std::vector<uint16_t> pixelGain;   // 1,048,576 entries
    std::vector<uint16_t> reference;   // kinds 33 and 34 only
    void AllocateMissing();
    void Free();
};
