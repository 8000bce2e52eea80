// The look-up table of one colour channel of the earlier PCI boards' 8-bit
// heads: each level scaled by the channel's colour gain (in sixteenths,
// limited to 255), then raised to the gamma, rounded at the first decimal.
#pragma once

#include <array>
#include <cstdint>

namespace qlox_tau {

using ChannelTable = std::array<uint8_t, 256>;

// gamma in hundredths (100 = 1.0); gain 16 with gamma 100 is the identity.
void ComputeChannelTable(ChannelTable& table, uint8_t gain, int32_t gamma);

// The gamma list index (0-6) of a gamma of 100, 90, ... 40; 0 for others.
constexpr int GammaIndexOf(int32_t gamma) {
    return gamma >= 40 && gamma <= 90 && gamma % 10 == 0 ? (100 - gamma) / 10 : 0;
}

}  // namespace qlox_tau
