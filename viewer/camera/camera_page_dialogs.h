// The camera page's popups, as the page opens them: one call per popup,
// returning what the popup ended with. The page holds a CameraPopupDialogs;
// the program gives it QtCameraPopupDialogs, tests a scripted one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/win_types.h"
#include "viewer/camera/camera_page_services.h"

class CZvcDataFromCamera;
class QWidget;

namespace kdx::viewer {

class CameraWindowHost;
class CKDXCameraFrame;
class ModalRunner;
class TimerService;

class CameraPopupDialogs {
public:
    virtual ~CameraPopupDialogs() = default;

    // The modal box that waits while camera `cameraNo` is busy storing data;
    // IDOK once it is done (or the user closed the box).
    virtual int RunCameraWait(const std::string& caption, const std::string& text, CZvcDataFromCamera* camera,
                              int cameraNo) = 0;

    // The hourglass shown while an armed recording waits for its trigger:
    // shown at a zoom rate (percent), kept playing once a second (0 when
    // it cannot play again), and hidden (a moved window's place is stored).
    virtual void ShowTriggerWaiting(int zoomRate) = 0;
    virtual int RestartTriggerWaiting() = 0;
    virtual void HideTriggerWaiting() = 0;

    // The floating popups beside the page's Trigger Mode or Shutter button,
    // centred on `at` (screen point). They stay until closed or until the
    // main window is activated again.
    virtual void ShowManualTriggerPosDlg(POINT at) = 0;
    virtual void ShowTriggerPositionDlg(POINT at) = 0;
    virtual void ShowRandomTriggerDlg(POINT at) = 0;
    virtual void ShowShutterSpeedDlg(POINT at) = 0;
    // The main window became active: the floating popups go.
    virtual void OnMainWindowActivated() = 0;

    // "Rec Option": IDOK when the options were stored, else IDCANCEL.
    // `cameraNo` is the page's camera choice (0 = all cameras).
    virtual int RunRecordingOption(int cameraNo) = 0;

    // The variable-setting dialogs for camera `cameraNo` (0 = all cameras):
    // IDOK after Close or Select, IDCANCEL when "Dragging with mouse" closed
    // it (the camera window then collects the area).
    virtual int RunVariableRate(int cameraNo) = 0;
    virtual int RunVariableResolution(int cameraNo) = 0;
    // Run again with a dragged rectangle (image pixels), same camera.
    virtual int RunVariableRateFromArea(const RECT& area) = 0;
    virtual int RunVariableResolutionFromArea(const RECT& area) = 0;
    // What the image view's area tool asks of the record-rate dialog while
    // the user drags: the largest height for a width (and the width it
    // allows), the largest width for a height (and its height).
    virtual int GetVariableMaxHeight(int width, int* maxWidth) = 0;
    virtual int GetVariableMaxWidth(int height, int* maxHeight) = 0;
    // The optical-centred flag of the record-rate (mode 11) or resolution
    // (mode 12) dialog, and the area of the active one (false: none active).
    virtual bool IsVariableOpticalCentred(int mode) = 0;
    virtual bool GetActiveVariableArea(RECT* area) = 0;

    // "Option": 0 nothing, 1 load, 2 save a camera setup file.
    virtual int RunCameraSetupFile() = 0;
};

// The real popups over the camera window.
struct CameraPopupDialogServices {
    // The camera window now (null while there is none).
    std::function<CKDXCameraFrame*()> frame;
    CameraWindowHost* host = nullptr;
    ModalRunner* modal = nullptr;
    // Owner of the modal dialogs (the main window), may be null.
    QWidget* owner = nullptr;
    // Timers of the popups' polls (null: their own Qt timers).
    TimerService* timers = nullptr;
    // The main window's frame in screen coordinates (the hourglass centres
    // on it).
    std::function<RECT()> mainWindowRect;
};

std::unique_ptr<CameraPopupDialogs> MakeQtCameraPopupDialogs(CameraPopupDialogServices services);

// The Camera page's dialogs in the program: until the page reaches its
// popups through CameraPopupDialogs, nothing opens and a modal run counts
// as cancelled.
inline std::unique_ptr<CameraPageDialogs> MakeCameraPageDialogs() { return std::make_unique<CameraPageDialogs>(); }

}  // namespace kdx::viewer
