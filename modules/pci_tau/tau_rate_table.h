// The TauPCI camera's code tables: record rates, shutter speeds, trigger
// modes and gain levels with the codes the camera control word and the
// board control word carry, and the rate capability records behind the
// record-rate, shutter-speed and resolution lists.
#pragma once

#include <cstdint>
#include <vector>

namespace qlox_tau {

constexpr int kMaxResolutions = 128;

struct RateCapability {
    int32_t rate;
    std::vector<int32_t> shutters;     // 1/s
    std::vector<int32_t> resolutions;  // width << 16 | height
};

// The nine records in rising rate order.
const std::vector<RateCapability>& RateCapabilities();

// Highest record rate of a maximum-rate class (0-3); 500 for others.
int32_t RateCap(int32_t maxRateType);
// The code of a rate, shutter speed, trigger-mode code or gain level; -1
// for a value the table does not hold.
int RateCode(int32_t rate);
int ShutterCode(int32_t speed);
int TriggerCode(int32_t code);
int GainCode(int32_t level);

// The trigger-mode list in order.
inline constexpr int32_t kTriggerModeList[12] = {0,         0x1000000, 0x2000000, 0x4000000, 0x3000001, 0x3000002,
                                                 0x3000003, 0x3000004, 0x3000010, 0x3000040, 0x3000080, 0x3000100};

}  // namespace qlox_tau
