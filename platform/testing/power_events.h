// Test entry of the power notices: the machine goes to sleep or wakes up,
// as the system's power source would report it.
#pragma once

#include "platform/power_broadcast.h"

namespace kdx::testing {

// Suspend: returns once every top-level window has handled it.
inline void InjectSuspend() { DeliverPrepareForSleep(true); }
// Resume from suspend.
inline void InjectResume() { DeliverPrepareForSleep(false); }

}  // namespace kdx::testing
