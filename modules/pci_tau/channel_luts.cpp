/*
 * Fills the table in one pass, an integer gain step feeding a power curve; 4080 is 255 * 16, so
 * larger products are limited before the shift.
 */
#include "modules/pci_tau/channel_luts.h"

#include <cmath>

namespace qlox_tau {

void ComputeChannelTable(ChannelTable& table, uint8_t gain, int32_t gamma) {
    const double power = gamma / 100.0;
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t x = uint32_t{gain} * v;
        const uint32_t s = x >= 4080 ? 255 : x >> 4;
        const double y = 255.0 * std::pow(s / 255.0, power);
        int entry = static_cast<int>(y);
        // The first decimal decides: 127.5 gives 1275 % 10 = 5 and becomes 128, 127.49 gives 4 and
        // stays 127.
        if (static_cast<int64_t>(10.0 * y) % 10 >= 5) ++entry;
        table[v] = static_cast<uint8_t>(entry > 255 ? 255 : (entry < 0 ? 0 : entry));
    }
}

}  // namespace qlox_tau
