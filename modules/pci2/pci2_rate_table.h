// The second-revision board's capability table: per record rate its rate
// code, the shutter speeds with the exposure counts of the camera control
// word, and the frame sizes the rate allows; and the rate normalisation
// the lists and workers look records up by.
#pragma once

#include <cstdint>
#include <vector>

namespace qlox_pci2 {

struct ShutterCount {
    int32_t shutter;  // 1/s
    uint32_t count;   // exposure field of board register 8
};

struct RateCapability {
    int32_t rate;  // frames/s
    uint32_t code;
    std::vector<ShutterCount> shutters;
    std::vector<uint32_t> resolutions;  // width << 16 | height
};

// The ten records in rising rate order.
const std::vector<RateCapability>& RateCapabilities();

// The table rate a rate or shutter falls into (1 -> 30, 31-59 -> 60, ...,
// 5001-9999 -> 10000); other values stay as they are.
int32_t NormaliseRate(int32_t value);

// The record whose rate equals `rate`; null when none does.
const RateCapability* RecordOfRate(int32_t rate);

// The highest record rate of a board's rate class.
int32_t MaxRecordRate(int maxfrateType);

}  // namespace qlox_pci2
