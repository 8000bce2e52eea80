// What the Camera page asks of the windows around it, without Qt: the main
// window and application (CameraPageHost), the page's own controls
// (CameraPageView) and the save engine the automatic download hands its
// recordings to (DownloadSaver). The dialogs it opens are
// CameraPopupDialogs (camera_page_dialogs.h).
// The real forms live in camera_page.cpp and the main window; tests script
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_types.h"

class CZvcData;
class CZvcDataFromCamera;
struct KdxSettings;

namespace kdx::viewer {

class CKDXAnalogBoard;
class CKDXCameraFrame;
class MessageBoxService;
class TimerService;

class CameraPageHost {
public:
    virtual ~CameraPageHost() = default;

    // ---- The application ----
    virtual CKDXCameraFrame* GetCameraFrame() = 0;
    virtual int GetCameraCount() const = 0;
    virtual CZvcDataFromCamera* GetCamera(int n) = 0;
    // The device type of the cameras (read at discovery).
    virtual uint32_t GetDeviceType() const = 0;
    virtual KdxSettings GetSettings() const = 0;
    virtual void SetSettings(const KdxSettings& settings) = 0;
    virtual MessageBoxService& MessageBoxes() = 0;
    // The application's save format (FileFormatCode).
    virtual int32_t GetFileFormat() const { return 9; }
    // Loads or saves the camera setup file (file dialogs of their own).
    virtual void LoadCameraSetupFile() {}
    virtual void SaveCameraSetupFile() {}

    // ---- The control bar ----
    virtual int GetRecordMark() const = 0;
    virtual void SetRecordMark(int on) = 0;
    virtual int GetSetupAllCameras() const = 0;
    virtual void SetSetupAllCameras(int on) = 0;
    // Playback panel modes: 0 none, 1 camera memory, 2 camera with download.
    virtual void SetControlBarMode(int mode) = 0;
    virtual void SetControlBarData(CZvcData* recording, int flag) = 0;

    // ---- The main window ----
    // The open analog board, null without one.
    virtual CKDXAnalogBoard* GetAnalogBoard() = 0;
    // Graph source bits of the analog boards (2 Interface, 4 CONTEC).
    virtual int GetAnalogBoardKinds() const { return 0; }
    virtual void SetGraphSource(int) {}
    virtual BOOL OpenGraphWindow(int /*source*/, int /*camera*/) { return FALSE; }
    virtual void BringMainWindowToTop() {}
    // The I.I. bar's focus-mode timer (1 live display, 0 memory, 4 recording).
    virtual void UpdateFocusModeTimer(int /*state*/) {}
    // The main window's kind of the control page shown last
    // (kFileViewerPageKind ...).
    virtual int GetActivePageKind() const { return 0; }
    virtual void SetActivePageKind(int) {}
    virtual void CloseGraphWindows() {}
    virtual void SwitchToCameraView() {}
    virtual void HideCameraGraphViewers() {}
    virtual void SetPiezoBarState(int) {}
    // The piezo bar's calls around a one-camera recording, made only while
    // piezo control runs: the check before the camera is armed (FALSE
    // refuses the start), the time-lapse timer when the recording starts
    // and the D/A board's reset at its end.
    virtual bool PiezoControlOn() const { return false; }
    virtual BOOL PiezoCheckSettings() { return TRUE; }
    virtual void PiezoStartTimelapseTimer() {}
    virtual void PiezoResetDaBoard() {}
};

// Control ids of the Camera page.
namespace page_id {
constexpr int kCameraList = 1000;
constexpr int kFrameRate = 1160;
constexpr int kShutter = 1161;
constexpr int kResolution = 1162;
constexpr int kTriggerMode = 1165;
constexpr int kSensitivity = 1163;
constexpr int kGamma = 1164;
constexpr int kPartition = 1153;
constexpr int kMore = 1167;
constexpr int kOption = 1062;
constexpr int kUpdate = 1166;
constexpr int kSnapshot = 1052;
constexpr int kLive = 1009;
constexpr int kMemory = 1010;
constexpr int kRecOption = 1323;
constexpr int kShowInfo = 1097;
constexpr int kAutoDownloadLabel = 1118;
constexpr int kAutoDownloadOn = 1171;
constexpr int kLoop = 1172;
constexpr int kAlert = 1173;
constexpr int kRecord = 1168;
constexpr int kCancel = 1169;
constexpr int kSetupAll = 1066;
constexpr int kSceneName = 1154;
constexpr int kEditCaptions = 1110;
constexpr int kShowComment = 1398;
constexpr int kShowTrva = 1399;
// Commands that set and clear the setup-all-cameras flag.
constexpr int kSetupAllOn = 1064;
constexpr int kSetupAllOff = 1065;
}  // namespace page_id

// The page's controls as its logic sees them.
class CameraPageView {
public:
    virtual ~CameraPageView() = default;
    struct CameraItem {
        std::string text;
        int data;
    };
    virtual void SetCameraItems(const std::vector<CameraItem>& items) = 0;
    virtual void SelectCameraItem(int index) = 0;
    // Item data of the selected camera entry, -1 without a selection.
    virtual int SelectedCameraData() const = 0;
    virtual void SetSceneText(const std::string& text) = 0;
    virtual std::string SceneText() const = 0;
    virtual void EnableControl(int id, bool on) = 0;
    virtual bool IsControlEnabled(int id) const = 0;
    virtual void ShowControl(int id, bool show) = 0;
    virtual void CheckControl(int id, bool on) = 0;
    virtual bool IsControlChecked(int id) const = 0;
    // A plain caption (clears drawn text).
    virtual void SetCaption(int id, const std::string& text) = 0;
    // Text drawn onto a button in a colour (COLORREF 0x00BBGGRR).
    virtual void DrawButtonText(int id, const std::string& text, uint32_t colour) = 0;
    virtual void SetButtonPressed(int id, bool pressed) = 0;
    virtual void SetWaitCursor(bool wait) = 0;
    // Screen rectangle of a control, for menus and popups.
    virtual RECT ControlScreenRect(int id) const = 0;
};

// What the automatic download hands the save engine for one camera. The
// engine applies the save options of the format, composes the names,
// saves the frames and writes the analog board's wave data.
struct DownloadRequest {
    CZvcDataFromCamera* camera = nullptr;
    int cameraNo = 0;
    int first = 0;
    int last = 0;
};

class DownloadSaver {
public:
    virtual ~DownloadSaver() = default;
    enum Result : int {
        kError = 0,
        kSaved = 1,
        kCanceled = 2,
        kStopped = 3,
        kNameError = -1,  // no free name, or a folder that cannot be made
        kWaveError = -2,  // the images were saved, the wave data was not
    };
    // Once per download, before the cameras: the first armed camera.
    virtual void Begin(CZvcDataFromCamera* /*first*/) {}
    virtual int Save(const DownloadRequest& request) = 0;
};

}  // namespace kdx::viewer
