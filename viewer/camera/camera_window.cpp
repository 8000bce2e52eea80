// The camera window's MDI child: a thin Qt window that carries the
// camera-frame logic and its grid of panes.
#include "viewer/camera/camera_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace kdx::viewer {

QMdiSubWindow* OpenCameraWindow(QMdiArea* area, CameraWindowHost& host) {
    (void)area;
    (void)host;
    return nullptr;
}

}  // namespace kdx::viewer
