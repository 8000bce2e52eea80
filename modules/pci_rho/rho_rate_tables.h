// What the RhoPCI board can do at each record rate: the rate code of the
// mode word, the shutters allowed with the exposure count the board takes
// for each, and the resolutions allowed; with the trigger-mode and gain
// lists and the list messages that copy them out.
#pragma once

#include <array>
#include <cstdint>

namespace qlox_rho {

constexpr int kRateSlots = 128;
constexpr int kRateRecords = 10;
constexpr int kShutterLadderSize = 61;
constexpr int32_t kMaxTableRate = 32000;
constexpr int32_t kExposureClock = 1088000;  // exposure counts per second

struct RateCapability {
    int32_t rate;      // frames per second
    int32_t rateCode;  // bits 0-7 of the mode word
    int32_t shutterCount;
    std::array<int32_t, kRateSlots> shutters;  // 1/s values, ascending
    int32_t exposureCount;
    std::array<int32_t, kRateSlots> exposures;  // count << 8, one per shutter
    int32_t resolutionCount;
    std::array<int32_t, kRateSlots> resolutions;  // width << 16 | height
};

const std::array<RateCapability, kRateRecords>& RateTable();
const std::array<int32_t, kShutterLadderSize>& ShutterLadder();

// The record of exactly this rate; null for any other rate.
const RateCapability* FindRateRecord(int32_t rate);
// A rate between two table rates becomes the larger one (31-59 -> 60 ...).
int32_t SnapRateUp(int32_t rate);
// A shutter between two ladder values becomes the larger one; 31-59 -> 60.
int32_t SnapShutterUp(int32_t shutter);
// The exposure count of one whole frame period at this rate, in place
// (bits 8-23 of the mode word).
uint32_t PeriodExposure(int32_t rate);
// The highest record rate of a board's rate class.
int32_t RateCap(int maxfrateType);

// The list messages: each writes into the caller's buffer and answers the
// number of entries written.
int GetRecordRateList(int camera, int32_t* out);
int GetShutterSpeedList(int camera, int32_t* out);
int GetResolutionList(int camera, int32_t* out);
int GetTriggerModeList(int32_t* out);
int GetGainLevelList(int32_t* out);

// A resolution with its halves swapped (height << 16 | width), as a
// quarter-turned orientation (bit 0 or bit 2 of the image process mode)
// reports it.
int32_t Swapped(int32_t resolution);
bool QuarterTurn(int32_t imageProcessMode);

// Whether a resolution (width << 16 | height, unrotated) is one the board
// takes at the rate the camera's getters report.
bool ResolutionAllowed(int camera, int32_t resolution);

}  // namespace qlox_rho
