// The TRVA Download dialog's rules, without Qt: the conversion of a display
// frame range back to inner frames, the camera models with four analog
// inputs, the reference camera when all cameras download, and the range
// each camera downloads.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "camera_control/camera/camera_params.h"

namespace kdx::viewer {

// Source bits of the TRVA data: analog A, B, digital, analog C, D.
constexpr int kTrvaSourceAnalogA = 0x01;
constexpr int kTrvaSourceAnalogB = 0x02;
constexpr int kTrvaSourceDigital = 0x04;
constexpr int kTrvaSourceAnalogC = 0x10;
constexpr int kTrvaSourceAnalogD = 0x20;
constexpr int kTrvaDownloadSources = 0x37;

// Display frames (counted from the trigger or key frame, no frame 0) back
// to inner frames of a recording starting at inner frame 0.
FRAME_PARAMS TrvaDisplayToInnerFrames(const FRAME_PARAMS& display);

// Whether a camera of this device type has analog inputs C and D.
bool HasFourAnalogChannels(int deviceType);

// The 1-based number of the camera with the fewest frames (counts compared
// unsigned, the first of equals wins); 0 with no cameras.
int FewestFramesCamera(const std::vector<int32_t>& frameCounts);

// The inner frames a camera downloads for the typed display range `first`
// .. `last`, clipped to the camera's own recorded range.
std::pair<int, int> ClippedInnerRange(const FRAME_PARAMS& inner, int useKeyFrame, int first, int last);

}  // namespace kdx::viewer
