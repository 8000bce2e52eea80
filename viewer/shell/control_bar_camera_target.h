// The control bar's targets in the main window: the camera window (when one
// is open), the active viewer window and the active graph document window,
// each asked for when a command goes out.
#pragma once

#include <functional>
#include <memory>

#include "viewer/shell/control_bar_targets.h"

namespace kdx::viewer {

class CKDXCameraFrame;
class CKDXViewerFrame;
class CKDXGraphFrame;

std::unique_ptr<ControlBarTargets> MakeMainWindowBarTargets(std::function<CKDXCameraFrame*()> cameraFrame,
                                                            std::function<CKDXViewerFrame*()> activeViewer,
                                                            std::function<CKDXGraphFrame*()> activeGraph);

}  // namespace kdx::viewer
