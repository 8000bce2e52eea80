// The control bar's targets in the main window: the camera window (when one
// is open), and no viewer or graph window yet.
#pragma once

#include <functional>
#include <memory>

#include "viewer/shell/control_bar_targets.h"

namespace kdx::viewer {

class CKDXCameraFrame;

std::unique_ptr<ControlBarTargets> MakeMainWindowBarTargets(std::function<CKDXCameraFrame*()> cameraFrame);

}  // namespace kdx::viewer
