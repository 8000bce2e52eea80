// Rules shared by the camera settings of CCameraControl: which camera kinds
// and trigger modes a setting treats apart.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "camera_control/camera/camera_params.h"
#include "driver_api/driver_proc.h"

namespace kdx::zvc::settings {

inline bool IsKind(int kind, std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Kinds whose shutter list depends on the resolution and the external
// synchronisation mode.
inline bool ShutterFollowsSync(int kind) { return IsKind(kind, {41, 42}); }

// Random trigger modes, whose frames per event travel as
// CP_RANDOM_TRIGGER_NUMBER.
inline bool IsRandomMode(int mode) {
    return mode == TRIGGER_RANDOM || mode == TRIGGER_RANDOM_RESET || mode == TRIGGER_RANDOM_CENTER ||
           mode == TRIGGER_RANDOM_MANUAL;
}

// The resolution that leaves no room for the TRVA and IRIG data in a frame.
inline constexpr uint32_t kNoSideDataResolution = 0x800010;

// The TRVA and IRIG recordings cannot run at that resolution on the cameras
// that carry them in the frame: both enables are cleared in both records.
inline void ApplyTrvaIrigRule(CAMERA_PARAMS& p, CAMERA_PARAMS_EX& ex) {
    if (!IsKind(p.DeviceType, {20, 21, 33, 34})) return;
    if (static_cast<uint32_t>(p.Resolution) != kNoSideDataResolution) return;
    p.EnableTRVA = 0;
    p.EnableIRIG = 0;
    ex.EnableTRVA = 0;
    ex.EnableIRIG = 0;
}

}  // namespace kdx::zvc::settings
