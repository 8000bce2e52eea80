// The camera window as the main window sees it: the one call that opens it
// in the main window's MDI area, and what the camera window asks of its
// main window and of the application in return (CameraWindowHost).
//
// The camera window's rules live in the Qt-free CKDXCameraFrame
// (camera_frame.h); the MDI child that carries it is a thin Qt window. This
// header pulls in no Qt header, so logic code and tests may include it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_types.h"
#include "viewer/playback/graph_windows_follow.h"

class CZvcData;
class CZvcDataFromCamera;
class QMdiArea;
class QMdiSubWindow;
struct KdxSettings;

namespace kdx::viewer {

class CKDXCameraFrame;
class MessageBoxService;
class TimerService;

// Messages the camera window sends to its main window. The host carries
// them out through OnCurrentFrame and OnSelectPage; the numbers are the
// ones the main window's window procedure answers.
constexpr UINT WM_KDX_CURRENT_FRAME = 1127;  // wParam: display frame shown (or -1 live)
constexpr UINT WM_KDX_SELECT_PAGE = 1132;    // wParam: control-sheet page (3: the current one)

// What the camera window needs of the application and of its main window.
// The main window implements it; tests implement it with a scripted host.
// Every call is made on the user-interface thread.
class CameraWindowHost : public GraphWindowsOwner {
public:
    virtual ~CameraWindowHost() = default;

    // ---- The application ----
    // Cameras found at start-up: 1..GetCameraCount(); GetCamera gives null
    // outside that range (and for a camera whose object is missing).
    virtual int GetCameraCount() const = 0;
    virtual CZvcDataFromCamera* GetCamera(int n) = 0;
    // The device type of the cameras (that of camera 1).
    virtual uint32_t GetDeviceType() const = 0;
    // The settings record: the window reads a copy and hands changes back
    // whole.
    virtual KdxSettings GetSettings() const = 0;
    virtual void SetSettings(const KdxSettings& settings) = 0;
    // The application's small-screen flag: the desktop was not wider than
    // 1280 pixels at start-up (the image views' panes then use smaller
    // fonts).
    virtual bool IsSmallScreen() const { return false; }
    // The application directory (CameraCaption.dat lives there).
    virtual std::string GetAppDirectory() const = 0;
    // Message boxes the window shows ("Caution!!" and the like).
    virtual MessageBoxService& MessageBoxes() = 0;
    // Window timers of the camera window (the restriction-time watch).
    virtual TimerService& Timers() = 0;

    // ---- The main window ----
    // False while the application has no main window: the camera window
    // then handles no message.
    virtual bool HasMainWindow() const = 0;
    // The camera window registers itself when its panes are built and
    // leaves when it goes: on close, or when the MDI area deletes it (so the
    // host must still be whole while its MDI area is destroyed).
    // DetachCameraFrame also re-activates the control sheet's current page.
    virtual void AttachCameraFrame(CKDXCameraFrame* frame) = 0;
    virtual void DetachCameraFrame() = 0;
    // WM_KDX_CURRENT_FRAME (1127) and WM_KDX_SELECT_PAGE (1132).
    virtual void OnCurrentFrame(WPARAM frame) = 0;
    virtual void OnSelectPage(WPARAM page, LPARAM arg) = 0;

    // ---- The control bar (all do nothing without one) ----
    virtual bool HasControlBar() const = 0;
    // Control-bar modes: 0 no recording, 1 camera window, 2 camera window
    // with automatic download, 3 viewer or graph window.
    virtual int GetControlBarMode() const = 0;
    virtual void SetControlBarMode(int mode) = 0;
    virtual void SetControlBarData(CZvcData* recording, int flag) = 0;
    virtual void SetControlBarPlayArea(int start, int end, int current) = 0;
    virtual void GetControlBarPlayArea(int* start, int* end, int* current) const = 0;
    // The frame number edit of the bar.
    virtual void SetControlBarEditNumber(int frame) = 0;
    // A frame box of the bar by id: 1069 current, 1076 first, 1077 last.
    virtual void SetControlBarBox(int id, int value) {
        if (id == 1069) SetControlBarEditNumber(value);
    }
    // The bar's record mark: set while a recording is being armed or made,
    // when the display must not switch between one camera and all.
    virtual bool GetControlBarRecordMark() const { return false; }
    virtual void ClearControlBarRecordMark() {}

    // ---- Other bars and windows of the main window ----
    // The image-intensifier bar: with show, loads camera n's I.I. values,
    // enables its controls and is shown; else disabled and hidden.
    virtual void ShowIIBar(int camera, bool show) = 0;
    // Piezo bar run state (1 live views, 2 camera memory).
    virtual void SetPiezoBarState(int state) = 0;
    // The piezo bar shows the settings kept for this memory partition of
    // its camera (a partition chosen while camera memory is shown).
    virtual void SelectPiezoSettings(int partition) = 0;
    // Closes every Graph Window (none exist yet: may do nothing).
    virtual void CloseGraphWindows() = 0;
    // The Graph Windows follow the camera window's frame through the
    // GraphWindowsOwner calls; camera n's open Graph Viewer (if any) is moved
    // here to an inner frame number.
    virtual void SetCameraGraphViewerFrame(int /*camera*/, int /*frame*/) {}
    // Opens (show TRUE) the TRVA Graph Viewers of the camera window's
    // cameras (forCameraFrame TRUE) or of viewer n, or closes them.
    virtual void ShowGraphViewers(BOOL /*show*/, BOOL /*forCameraFrame*/, int /*n*/) {}

    // ---- The main window's pixel-defects tool ----
    // Whether the tool is open and takes the cursor readouts of the image
    // view; the readouts do nothing (0) while it is not.
    virtual bool IsPixelToolActive() const { return false; }
    // The cursor point on the shown image, or on the sensor's raw read-out.
    virtual int PixelToolShowCursorImage(int /*x*/, int /*y*/) { return 0; }
    virtual int PixelToolShowCursorImageRaw(int /*x*/, int /*y*/) { return 0; }
    // The pixel under the cursor: 0x00RRGGBB of the shown image, or the
    // three raw levels.
    virtual int PixelToolShowPixelValue(uint32_t /*rgb*/) { return 0; }
    virtual int PixelToolShowPixelValue16(int /*r*/, int /*g*/, int /*b*/) { return 0; }
};

// Opens the camera window for the host's cameras as a child of `area` and
// returns its sub-window (owned by the area). The window builds one pane
// per camera and starts its live display; without cameras it closes itself
// again at once (the result is then a window that is already closing, or
// null when it could not be made at all).
QMdiSubWindow* OpenCameraWindow(QMdiArea* area, CameraWindowHost& host);

}  // namespace kdx::viewer
