// The dialogs and popups the Camera page opens, one call each, returning
// what the dialog ended with. The page holds a CameraPopupDialogs; the
// program gives it the Qt form (MakeQtCameraPopupDialogs), tests a scripted
// one. The defaults stand for a dialog that is not there: nothing opens and
// a modal run counts as cancelled.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"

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
    virtual int RunCameraWait(const std::string& /*caption*/, const std::string& /*text*/,
                              CZvcDataFromCamera* /*camera*/, int /*cameraNo*/) {
        return 1;
    }

    // The hourglass shown while an armed recording waits for its trigger:
    // shown at a zoom rate (percent), kept playing once a second (0 when
    // it cannot play again), and hidden (a moved window's place is stored).
    virtual void ShowTriggerWaiting(int /*zoomRate*/) {}
    virtual int RestartTriggerWaiting() { return 0; }
    virtual void HideTriggerWaiting() {}

    // The floating popups beside the page's Trigger Mode or Shutter button
    // (`button`, screen rectangle) near the mouse pointer (`cursor`), placed
    // by PlacePopup. They stay until closed or until the main window is
    // activated again.
    virtual void ShowManualTriggerPosDlg(const RECT& /*button*/, POINT /*cursor*/) {}
    virtual void ShowTriggerPositionDlg(const RECT& /*button*/, POINT /*cursor*/) {}
    virtual void ShowRandomTriggerDlg(const RECT& /*button*/, POINT /*cursor*/) {}
    virtual void ShowShutterSpeedDlg(const RECT& /*button*/, POINT /*cursor*/) {}
    // The main window became active again: the floating popups go that
    // the activation left it for since they were shown (the user went into
    // them, or away, and came back). A popup shown while the main window's
    // own activation was still on its way stays.
    virtual void OnMainWindowActivated() {}
    virtual void OnMainWindowDeactivated() {}

    // "Rec Option": IDOK when the options were stored, else IDCANCEL.
    // `cameraNo` is the page's camera choice (0 = all cameras).
    virtual int RunRecordingOption(int /*cameraNo*/) { return 2; }

    // The variable-setting dialogs for camera `cameraNo` (0 = all cameras):
    // IDOK after Close or Select, IDCANCEL when "Dragging with mouse" closed
    // it (the camera window then collects the area).
    virtual int RunVariableRate(int /*cameraNo*/) { return 2; }
    virtual int RunVariableResolution(int /*cameraNo*/) { return 2; }
    // Run again with a dragged rectangle (image pixels), same camera.
    virtual int RunVariableRateFromArea(const RECT& /*area*/) { return 2; }
    virtual int RunVariableResolutionFromArea(const RECT& /*area*/) { return 2; }
    // What the image view's area tool asks of the record-rate dialog while
    // the user drags: the largest height for a width (and the width it
    // allows), the largest width for a height (and its height).
    virtual int GetVariableMaxHeight(int /*width*/, int* /*maxWidth*/) { return 0; }
    virtual int GetVariableMaxWidth(int /*height*/, int* /*maxHeight*/) { return 0; }
    // The optical-centred flag of the record-rate (mode 11) or resolution
    // (mode 12) dialog, and the area of the active one (false: none active).
    virtual bool IsVariableOpticalCentred(int /*mode*/) { return false; }
    virtual bool GetActiveVariableArea(RECT* /*area*/) { return false; }

    // "Option": 0 nothing, 1 load, 2 save a camera setup file.
    virtual int RunCameraSetupFile() { return 0; }

    // The Auto Exposure dialog for camera `cameraNo` (0 = all cameras), and
    // again with a rectangle dragged on the image.
    virtual int RunAutoExposure(int /*cameraNo*/) { return 2; }
    virtual int RunAutoExposureFromArea(const RECT& /*area*/) { return 2; }

    // The main window's dialogs the page runs: the Auto Download Setup check
    // before a recording (IDCANCEL stops the start), the Caption Editor over
    // the scene names (IDOK with the edited names), the Comment dialog, the
    // Select Device dialog over graph sources (IDOK with the choice) and the
    // TRVA Download dialog (IDOK with the camera).
    virtual int RunAutoDownloadCheck() { return 1; }
    virtual int RunCaptionEditor(std::vector<std::string>& /*names*/) { return 2; }
    virtual int RunComment() { return 2; }
    virtual int RunSelectDevice(int /*sources*/, int& /*source*/) { return 2; }
    virtual int RunTrvaDownload(int& /*camera*/) { return 2; }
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
    // The main window's own dialogs, as CameraPopupDialogs runs them (unset:
    // the dialog is not there).
    std::function<int()> runAutoDownloadCheck;
    std::function<int(std::vector<std::string>&)> runCaptionEditor;
    std::function<int()> runComment;
    std::function<int(int, int&)> runSelectDevice;
    std::function<int(int&)> runTrvaDownload;
};

std::unique_ptr<CameraPopupDialogs> MakeQtCameraPopupDialogs(CameraPopupDialogServices services);

}  // namespace kdx::viewer
