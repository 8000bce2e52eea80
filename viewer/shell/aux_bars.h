// The main window's auxiliary bars, the image-intensifier bar and the piezo
// stage bar, which live with the camera setup.
#pragma once

#include "viewer/setup/ii_control_bar.h"
#include "viewer/setup/piezo_bar.h"
