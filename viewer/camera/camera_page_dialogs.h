// The dialogs the Camera page opens in the program. Until the popups and
// dialogs of the page exist, the plain form stands in: nothing opens and
// a modal run counts as cancelled.
#pragma once

#include <memory>

#include "viewer/camera/camera_page_services.h"

namespace kdx::viewer {

inline std::unique_ptr<CameraPageDialogs> MakeCameraPageDialogs() { return std::make_unique<CameraPageDialogs>(); }

}  // namespace kdx::viewer
