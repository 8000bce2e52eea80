// The camera window's Qt-free view of its panes and of its own window.
//
// CameraPane is one image view of the window (the zoom view); CameraPaneGrid
// is the window that holds the panes in a grid (the splitter of the MDI
// child). The frame logic talks to these only, so it runs in tests with
// scripted panes as well as with the real widgets.
#pragma once

#include <cstdint>

#include "camera_control/camera/camera_params.h"
#include "driver_api/trva_irig_records.h"
#include "platform/win_types.h"

namespace kdx::viewer {

class CameraPane {
public:
    virtual ~CameraPane() = default;

    // The window id recordings post their notifications to.
    virtual HWND Hwnd() const = 0;

    virtual int GetCameraNo() const = 0;
    // TRUE when camera is 1 .. the camera count (and it is taken).
    virtual BOOL SetCameraNo(int camera) = 0;
    // true: a pane of the all-cameras layout (passes its recording's frame
    // notifications on only while it shows the last camera or nothing runs);
    // false: the pane of the one-camera layout (always passes them on).
    virtual void SetMultiDisplayMark(bool on) = 0;
    // The pane says that its camera stopped answering (until the camera
    // delivers a picture again). The mark is the camera's: the window sets
    // it on whichever pane shows the camera.
    virtual bool HasNoAnswerNotice() const { return false; }
    virtual void SetNoAnswerNotice(bool on) { (void)on; }
    virtual void SetMultiLock(int on) = 0;
    virtual void SetToolMode(int mode) = 0;
    virtual void SetLutPlane(int plane) = 0;
    // The view's creation-time mode member.
    virtual void ClearMode() = 0;

    // Shot information overlay: mode 0 camera, 1 camera memory.
    virtual void SetInfoText(int mode, const CAMERA_PARAMS& params, const CAMERA_PARAMS_EX& paramsEx,
                             const FRAME_PARAMS& frame, int showInfo, int multiDisplay) = 0;
    // Time code shown in place of the time.
    virtual void SetIrigTime(bool on) = 0;
    virtual void SetCurrentTime(int frame, double seconds) = 0;
    virtual void SetIrigTimeCode(const IRIGLIB_TIMECODE& timeCode) = 0;
    virtual void UpdateLutText() = 0;

    virtual double GetZoomRate() const = 0;
    // FALSE (nothing changed) outside the view's zoom limits.
    virtual BOOL SetZoomRate(double rate) = 0;
    virtual BOOL ZoomToFit() = 0;
    virtual void SetImageSize(int width, int height) = 0;
    // Takes the display image: the pane keeps its own copy of the picture
    // (the recording's buffer may change as soon as the call returns) and
    // repaints from it later. A description it cannot show clears it.
    virtual void SetDibData(const BYTE* bits, const BITMAPINFO* info) = 0;
    // Schedules a repaint from the copy.
    virtual void Invalidate() = 0;
    virtual void DrawOverlays() = 0;
    // The image-intensifier safety area (image coordinates) and whether it
    // is outlined.
    virtual void SetSafetyArea(const RECT& area, bool shown) = 0;

    // ---- What the mouse tools of the window move ----
    virtual int GetToolMode() const = 0;
    // Scroll position in pixels of the zoomed picture, and its limits.
    virtual POINT GetScrollPos() const = 0;
    virtual void SetScrollPos(POINT position) = 0;
    // Marks the view for a full redraw when its 300 ms timer runs out
    // (restarted by every mark).
    virtual void MarkForRedraw() = 0;
    // The pixel-defects tool cursor (image coordinates), only while it is
    // shown and follows the mouse: the view reports the point and its pixel
    // value to the window, locks the cursor and repaints.
    virtual void SetCursorPos(int x, int y) = 0;
    // Moves the shared cursor point (cross-hair and tool cursor) and
    // reports the point and its pixel value to the window, without
    // repainting: the caller draws.
    virtual void NotifyCursorPos(int x, int y) = 0;
    virtual bool GetCursorLock() const = 0;
    virtual void SetCursorLock(bool on) = 0;
};

class CameraPaneGrid {
public:
    virtual ~CameraPaneGrid() = default;

    // Builds rows x columns panes (a first build only); false when the
    // grid cannot be made.
    virtual bool CreatePanes(int rows, int columns) = 0;
    // Null outside the built grid.
    virtual CameraPane* GetPane(int row, int column) = 0;
    // Hides every pane, shows the first rows x columns of them in the
    // client area with the given cell size (one pane: the whole area).
    virtual bool LayoutPanes(int rows, int columns, int paneWidth, int paneHeight) = 0;
    virtual void GetClientSize(int* width, int* height) const = 0;
    // Closes the window later, from the event loop.
    virtual void PostClose() = 0;
};

}  // namespace kdx::viewer
