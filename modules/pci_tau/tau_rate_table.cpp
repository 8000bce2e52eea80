/*
 * Turns record rates, shutter speeds, trigger modes and gain levels into the codes their setters
 * place in the control words, with -1 for a value that has no code. Rates and rate codes match by
 * position, and the shutter list starts with the same values, so one index serves all three. The
 * capability table is built from these lists on the first call and then shared by reference.
 */
#include "modules/pci_tau/tau_rate_table.h"

#include <array>
#include <cstddef>

namespace qlox_tau {

namespace {

constexpr std::array<int32_t, 9> kRates{60, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
// The high byte is the ShutterCode of the speed equal to the rate: 4000 has 0x0603, and shutter
// 4000 has index 6. Reordering kShutters would break that match.
constexpr std::array<int, 9> kRateCodes{0x0012, 0x0111, 0x0210, 0x0300, 0x0401, 0x0502, 0x0603, 0x0704, 0x0805};
constexpr std::array<int32_t, 12> kShutters{60, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000};

constexpr int32_t R(int32_t w, int32_t h) { return w << 16 | h; }

const std::vector<int32_t> kListA{R(1280, 1024), R(1280, 512), R(1280, 256), R(640, 512), R(640, 256),
                                  R(320, 256),   R(640, 128),  R(320, 128),  R(160, 128), R(640, 64),
                                  R(320, 64),    R(160, 64),   R(80, 64),    R(320, 32),  R(160, 32)};

}  // namespace

const std::vector<RateCapability>& RateCapabilities() {
    static const std::vector<RateCapability> table = [] {
        std::vector<RateCapability> t;
        for (size_t i = 0; i < kRates.size(); ++i) {
            // Shutters slower than the rate are left out, as an exposure has to fit within its
            // frame: at 1000 the list runs from 1000 to 128000.
            RateCapability c{kRates[i], std::vector<int32_t>(kShutters.begin() + static_cast<long>(i), kShutters.end()), {}};
            switch (i) {
            case 4: c.resolutions.assign(kListA.begin() + 1, kListA.end()); break;
            case 5:
                c.resolutions = {R(1280, 256)};
                // Relies on the order of kListA: its last 11 entries start at 640x256.
                c.resolutions.insert(c.resolutions.end(), kListA.end() - 11, kListA.end());
                break;
            case 6:
                c.resolutions = {R(640, 128), R(320, 128), R(160, 128), R(640, 64), R(320, 64),
                                 R(160, 64),  R(80, 64),   R(320, 32),  R(160, 32)};
                break;
            case 7: c.resolutions = {R(640, 64), R(320, 64), R(160, 64), R(80, 64), R(320, 32), R(160, 32)}; break;
            case 8: c.resolutions = {R(320, 32), R(160, 32)}; break;
            default: c.resolutions = kListA; break;
            }
            t.push_back(std::move(c));
        }
        return t;
    }();
    return table;
}

int32_t RateCap(int32_t maxRateType) {
    switch (maxRateType) {
    case 0: return 16000;
    case 1: return 4000;
    case 2: return 1000;
    default: return 500;
    }
}

int RateCode(int32_t rate) {
    for (size_t i = 0; i < kRates.size(); ++i)
        if (kRates[i] == rate) return kRateCodes[i];
    return -1;
}

int ShutterCode(int32_t speed) {
    for (size_t i = 0; i < kShutters.size(); ++i)
        if (kShutters[i] == speed) return static_cast<int>(i);
    return -1;
}

int TriggerCode(int32_t code) {
    const uint32_t u = static_cast<uint32_t>(code);
    const uint32_t top = u >> 24, low = u & 0xFFFFFF;
    switch (top) {
    case 0: return low == 0 ? 0 : -1;
    case 1: return low == 0 ? 1 : -1;
    case 2: return low == 0 ? 2 : -1;
    case 4: return 1;
    case 3: {
        // The position in this list goes into the high four bits of the code: 0x3000010 asks for
        // 16 frames, position 4, and gives 0x43.
        static constexpr uint32_t kFrames[8] = {1, 2, 3, 4, 16, 64, 128, 256};
        for (int i = 0; i < 8; ++i)
            if (kFrames[i] == low) return i << 4 | 3;
        return -1;
    }
    default: return -1;
    }
}

int GainCode(int32_t level) {
    switch (level) {
    case 0: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return -1;
    }
}

}  // namespace qlox_tau
