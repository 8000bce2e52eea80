// The control bar's numbers, without Qt: the play-rate table of its slider
// and list, and the frame copy of the bound recording in display numbers
// and back (the recording's own numbering rules, counted from the key frame
// when the bar uses it, else from the skip-adjusted trigger).
#pragma once

#include <array>

#include "camera_control/camera/camera_params.h"

namespace kdx::viewer {

struct PlayRateEntry {
    int periodMs;   // frame period sent with play commands
    int shownRate;  // frames per second shown in the list
};
inline constexpr std::array<PlayRateEntry, 15> kPlayRateTable{{{1000, 1},
                                                               {500, 2},
                                                               {333, 3},
                                                               {250, 4},
                                                               {200, 5},
                                                               {100, 10},
                                                               {66, 15},
                                                               {50, 20},
                                                               {40, 25},
                                                               {33, 30},
                                                               {17, 60},
                                                               {8, 125},
                                                               {4, 250},
                                                               {2, 500},
                                                               {1, 1000}}};
// Slider position (list index + 1) of a period: 1-15, or 16 for a period
// not in the table.
int PlayRatePosition(int periodMs);
// Rate shown for a position: the table's, 30 outside it.
int PlayRateShown(int position);
// Period of a position: the table's, 33 outside it.
int PlayRatePeriod(int position);

// The bar's frame copy (inner numbers, trigger already skip-adjusted) in
// display numbers: start, end, area ends and current counted from the
// origin (key frame with use key frame on, else trigger) without a frame 0;
// totals kept; trigger and key as the recording shows them.
FRAME_PARAMS BarDisplayFrames(const FRAME_PARAMS& inner, int useKeyFrame);
// A display number back to an inner index of the bar's frame copy.
int BarInnerFrame(int display, const FRAME_PARAMS& inner, int useKeyFrame);

}  // namespace kdx::viewer
