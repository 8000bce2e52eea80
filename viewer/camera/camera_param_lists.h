// The camera's value lists as the camera window's combos and menus offer
// them: an optional extra first entry (Variable, Auto Exposure), and the
// trigger list with the random mode expanded into one entry per random
// trigger number.
#pragma once

#include <vector>

#include "camera_control/camera/camera_params.h"

namespace kdx::viewer {

// The list entry (0-based) that the offered item `value` selects; with an
// extra first item, item 0 is that item and item k is entry k - 1. -1 when
// the item selects no entry of a list of `count` entries (the count is
// taken as at most the list's capacity).
int ListEntryOf(int value, bool extraFirst, int count);

// Trigger-mode codes in the order they are offered.
std::vector<int> ExpandedTriggerList(const CAMERA_PARAMS& params);

}  // namespace kdx::viewer
