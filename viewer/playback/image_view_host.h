// What an image view asks of the window around it: the recordings it shows,
// the settings, the status bar, the redraw of its recording and the camera
// page's dialogs. The camera window and the viewer window provide it. No Qt
// here.
#pragma once

#include <string>

#include "viewer/shell/kdx_settings.h"

class CZvcData;

namespace kdx::viewer {

class AreaToolDialogs;

class ImageViewHost {
public:
    virtual ~ImageViewHost() = default;
    // The recording of camera n (1-based), or the frame's file recording
    // (0); null when there is none.
    virtual CZvcData* GetRecording(int camera) = 0;
    virtual int GetCameraCount() const = 0;
    virtual KdxSettings GetSettings() const = 0;
    // The desktop was not wider than 1280 pixels at start-up.
    virtual bool IsSmallScreen() const { return false; }
    // Pane 1 of the main window's status bar.
    virtual void SetStatusText(const std::string& text) { (void)text; }
    // All-cameras layout: camera n's live pictures are the last of each
    // round that still come, every camera after it having stopped
    // answering. The window draws all panes when that camera's picture
    // arrives.
    virtual bool IsLastAnsweringCamera(int camera) { return camera == GetCameraCount(); }
    // Camera n delivered a picture: it answers (again).
    virtual void OnCameraAnswers(int camera) { (void)camera; }
    // The camera window's view mode (0 for a viewer window).
    virtual int GetFrameViewMode() const { return 0; }
    // Draws the recording's current image again (camera n, or 0: the
    // viewer window's file).
    virtual void RedrawImage(int camera) { (void)camera; }
    // The camera page's area dialogs; null without a camera page.
    virtual AreaToolDialogs* GetAreaDialogs() { return nullptr; }
};

}  // namespace kdx::viewer
