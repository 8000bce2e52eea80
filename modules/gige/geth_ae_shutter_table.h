// The auto-exposure shutter table of the Gigabit-Ethernet cameras, which
// the module description hands to the shared auto-exposure handlers in
// place of the shared table.
#pragma once

#include "modules/camera_logic/auto_exposure.h"

extern const AeShutterTable kGEthAeShutters;
