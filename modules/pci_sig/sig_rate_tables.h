// The SigPCI camera's capability data: the rates, the standard
// resolutions, the window widths with their line factors and shutter
// lists, and the read-out time of a window that decides what fits in a
// frame period.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qlox_sig {

constexpr int32_t kShutterClock = 19710000;
constexpr int32_t kExternalClock = 78840000;
// Counts a read-out time must stay short of the frame period.
constexpr int32_t kMargin = 3;

inline constexpr std::array<int32_t, 14> kTableRates{60,    125,   250,   500,   1000,  2000,  3000,
                                                     6000,  10000, 18000, 27000, 45000, 73000, 109500};
inline constexpr std::array<int32_t, 33> kSettableRates{
    60,    125,   250,   500,   1000,  1200,  1500,  1800,  2000,  2500,  2700,  3000,  3600,  3750,  4500,  5000, 5400,
    6000,  7500,  9000,  10000, 15000, 18000, 22500, 27000, 30000, 36500, 45000, 54000, 67500, 73000, 90000, 109500};
inline constexpr std::array<int32_t, 8> kWidths{1024, 896, 768, 640, 512, 384, 256, 128};
inline constexpr std::array<int32_t, 7> kHeights{1024, 512, 256, 128, 64, 32, 16};

// Read-out time of a w x h window and the frame period of a rate, in
// shutter clock counts.
int32_t ReadOutTime(int32_t width, int32_t height);
int32_t FramePeriod(int32_t rate);

// The standard resolutions (width << 16 | height) a rate allows, largest first.
std::vector<int32_t> RateResolutions(int32_t rate);
// The largest read-out height of a width at a rate (at least 16).
int32_t LargestHeight(int32_t rate, int32_t width);
// What register 96 holds for a rate and width under the outside clock: the
// counts of the frame period left after reading out the largest height
// (at least the 3-count margin).
int32_t ExternalBlankCounts(int32_t rate, int32_t width);
int WidthIndex(int32_t width);
bool IsStandardResolution(int32_t width, int32_t height);

// A width's shutter list: nominal speeds and the speeds the shutter clock achieves.
struct ShutterList {
    std::vector<int32_t> nominal;
    std::vector<int32_t> achieved;
};
const ShutterList& ShutterListOf(int32_t width);

}  // namespace qlox_sig
