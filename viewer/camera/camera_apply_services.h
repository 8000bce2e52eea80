// What the camera window's apply path asks of the windows around it: the
// camera page's dialogs (rate, resolution, auto exposure and trigger
// dialogs), the Detailed Setup sheet and the image-intensifier bar.
//
// The frame holds these as optional services: until the window that
// provides one exists, the calls that need it are skipped. Tests script
// them. No Qt here.
#pragma once

#include <functional>
#include <memory>

class CZvcDataFromCamera;

namespace kdx::viewer {

// The camera property page and the dialogs it owns.
class CameraPageService {
public:
    virtual ~CameraPageService() = default;
    // Bind a camera (0 = all cameras) to the page's Variable Setting From
    // Record Rate, From Resolution or Auto Exposure dialog and
    // re-initialise it.
    virtual void BindVariableRateDlg(int camera) = 0;
    virtual void BindVariableResolutionDlg(int camera) = 0;
    virtual void BindAutoExposureDlg(int camera) = 0;
    // Open the modeless trigger dialogs next to the cursor.
    virtual void OpenManualTriggerPosDlg() = 0;
    virtual void OpenRandomTriggerDlg() = 0;
    virtual void OpenTriggerPositionDlg() = 0;
    // An area picked in the image (x1, y1, x2, y2, image coordinates); the
    // dialog refreshes itself.
    virtual void SetVariableRateArea(const int* area) = 0;
    virtual void SetVariableResolutionArea(const int* area) = 0;
    virtual void SetAeArea(const int* area) = 0;
};

// One Detailed Setup sheet, run modally.
class DetailedSetupSheet {
public:
    virtual ~DetailedSetupSheet() = default;
    // Adds the pages of the camera's device type (camera number 0: all).
    virtual void BuildPages(CZvcDataFromCamera* camera, int cameraNo) = 0;
    virtual void SetActivePageIndex(int index) = 0;
    virtual int GetActivePageIndex() const = 0;
    // IDOK (1) or another value.
    virtual int RunModal() = 0;
    virtual bool IsRestartRequired() const = 0;
    virtual int GetRestartSetting() const = 0;
    virtual bool IsExitRequired() const = 0;
};

class DetailedSetupFactory {
public:
    virtual ~DetailedSetupFactory() = default;
    virtual std::unique_ptr<DetailedSetupSheet> Create() = 0;
};

// The image-intensifier bar.
class IIBarService {
public:
    virtual ~IIBarService() = default;
    // Reads the shown camera's intensifier values into the bar.
    virtual void UpdateFromCamera() = 0;
    // Reopens the bar's options sheet (after a safety area was picked).
    virtual void ShowOptions() = 0;
};

class CameraToolbarService;
class PopupMenuService;

struct CameraApplyServices {
    CameraPageService* page = nullptr;
    DetailedSetupFactory* detailedSetup = nullptr;
    IIBarService* iiBar = nullptr;
    CameraToolbarService* toolbar = nullptr;
    // Tracks the camera's pop-up menus and returns the chosen command.
    PopupMenuService* popup = nullptr;
    // Posts WM_CLOSE to the main window (the sheet asked the program to end).
    std::function<void()> closeMainWindow;
};

}  // namespace kdx::viewer
