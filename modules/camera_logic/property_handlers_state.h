// The values the property handlers keep beside the settings record: per
// camera the current record rate, shutter and image-intensifier gain, and
// module-wide the last event word and the image-intensifier minimums.
#pragma once

#include <cstdint>

struct PropertyCache {
    int32_t recordRate = 0;
    int32_t shutter = 0;
    int32_t iiGain = 0;  // 10 mV units
};

struct ModulePropertyValues {
    uint32_t lastEventWord = 0;
    uint32_t iiMinimumGain = 0;
    uint32_t iiMinimumGateWidth = 20;
};
