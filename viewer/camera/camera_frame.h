// CKDXCameraFrame: the camera window's rules, without Qt. It shows one
// camera in one pane (single display) or every camera at once in a grid of
// panes (multi display), starts and stops the live display, switches the
// view mode (snapshot, live, camera memory) and draws each new image the
// recordings announce.
//
// It reaches the cameras, the settings and the main window through
// CameraWindowHost, and its panes through CameraPaneGrid; the thin MDI child
// (camera_window.cpp) forwards window events to it. Everything runs on the
// user-interface thread; the live threads belong to the recordings and only
// post WM_ZVC_NEWFRAME to the panes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "viewer/camera/camera_apply_services.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/camera_frame_tools.h"
#include "viewer/camera/camera_window.h"
#include "viewer/camera/view_messages.h"
#include "viewer/shell/command_router.h"

class CZvcData;
class CZvcDataFromCamera;

namespace kdx::viewer {

// The restriction-time watch's timer.
constexpr UINT kRestrictionTimerId = 1;

enum CameraViewMode : int { kViewSnapshot = 0, kViewLive = 1, kViewMemory = 2 };

class CKDXCameraFrame {
public:
    static constexpr int kMaxCameras = 64;

    CKDXCameraFrame(CameraWindowHost& host, CameraPaneGrid& grid);
    ~CKDXCameraFrame();
    CKDXCameraFrame(const CKDXCameraFrame&) = delete;
    CKDXCameraFrame& operator=(const CKDXCameraFrame&) = delete;

    // ---- Creation and end ----
    // Builds the panes for the host's cameras and starts live display;
    // without cameras the window closes itself. 1, or 0 when the pane grid
    // cannot be made.
    int OnCreateClient();
    // The window goes: live display stopped, the main window forgets it.
    void DestroyWindow();
    // Every activation; the first one of a run may enter live view.
    void ActivateFrame();
    // The client area changed size: the panes are laid out again.
    void OnSize();

    // ---- Live display ----
    int StartLive();
    void StopLive();
    void StopRecord();
    void SuspendLive();
    void ResumeLive();
    int IsReady() const { return ready_; }

    // ---- Display ----
    int ShowSingleCamera(int n);
    int ShowAllCameras();
    int IsMultiDisplay() const { return multiDisplay_; }
    // Camera of pane (0,0); 0 unless ready with panes.
    int GetCameraNo() const;
    CameraPane* GetSinglePane(int* camera);
    CameraPane* GetCameraPane(int n);
    // All-cameras layout: camera n is the last camera that has not been
    // found to stop answering.
    bool IsLastAnsweringCamera(int n);
    // Camera n delivered a picture: its no-answer mark goes.
    void OnCameraAnswers(int n);
    CameraPane* GetPane(int row, int column);
    int GetLayoutCameraCount() const { return layoutCameraCount_; }

    // ---- View modes ----
    int SetViewMode(int mode);
    int GetViewMode() const { return viewMode_; }
    void SetPartitionStepFlag(int on) { partitionStep_ = on; }
    int GetPartitionStepFlag() const { return partitionStep_; }

    // ---- Messages of the panes; 1 when handled ----
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    // ---- Images and overlays ----
    void RedrawCameraImage(int n);
    void RefreshInfoText(int show);
    void UpdatePlayOnMonitor();
    int GetPlayOnMonitor() const { return playOnMonitor_; }

    // ---- Play commands of the control bar (camera memory) ----
    // Carries out a play command on the shown camera's recording, or on all
    // cameras in synchronisation in multi display; 0 when not ready or a
    // recording is missing, else 1 (also for an unknown code).
    int DispatchPlayCommand(unsigned code, int a, int b, int c);

    // ---- Control bar ----
    void ShowMemoryTimeline(int on);
    BOOL UpdateControlBarRange(BOOL whole);
    void SetControlBarArea(int start, int end, int current);
    void GetControlBarArea(int* start, int* end, int* current);
    int GetAutoDownload() const { return autoDownload_; }
    // Restart recording after an automatic download.
    void SetLoopRec(int on) { loopRecord_ = on; }
    int GetLoopRec() const { return loopRecord_; }
    // The automatic-download state (the control bar follows it) and the
    // alert shown before an automatic download.
    void SetAutoDownload(BOOL on) { ShowMemoryTimeline(on ? 1 : 0); }
    void SetSaveAlert(int on) { saveAlert_ = on; }
    int GetSaveAlert() const { return saveAlert_; }
    int GetShowInfo() const { return infoFlag_; }
    // Shows the I.I. bar for the shown camera (camera 1 in multi display)
    // when it has an I.I. unit, or hides it.
    void ShowIIControlBar(BOOL show) { ShowIIBar(show != 0); }

    // ---- TRVA Graph Viewer (camera_frame_graph_viewer.cpp) ----
    // Whether the window has TRVA data to show: ready and not busy, in
    // camera-memory view, the shown camera (camera 1 in multi display)
    // records TRVA data and holds a downloaded range of it.
    bool CanShowGraphViewers();
    // Command 32859: the main window opens the Graph Viewer of the shown
    // camera, or of every camera in multi display.
    void OnGraphViewer();

    // ---- Busy flag (a save or download from the camera page) ----
    void SetBusy(int on) { busy_ = on; }
    int IsBusy() const { return busy_; }

    // ---- Look-up tables, per camera and plane ----
    int SetLutGamma(int n, double gamma);
    int SetLutContrast(int n, int contrast);
    int SetLutBrightness(int n, int brightness);
    double GetLutGamma(int n);
    int GetLutContrast(int n);
    int GetLutBrightness(int n);
    int ResetLut(int n);
    void SetLutPlane(int plane) { lutPlane_ = plane; }
    int GetLutPlane() const { return lutPlane_; }

    // ---- Camera captions (save sub-folder names) ----
    BOOL GetCameraCaption(int n, std::string& caption) const;
    BOOL SetCameraCaption(int n, const std::string& caption);

    int GetPartitionAutoIncrement() const;
    void SetPartitionAutoIncrement(int on);
    int GetStopAutoIncrementAfterLast() const;
    void SetStopAfterLastPartition(int on);
    // Rewrites camera n's shot information from its current parameters.
    void RefreshCameraInfo(int n);

    // ---- The restriction-time watch (timer 1) ----
    void OnTimer(UINT id);

    // ---- Camera parameters (camera_apply_param*.cpp) ----
    // One camera (in single display: the shown one) or every camera.
    BOOL ApplyCameraParameter(int camera, int id, int value, void* pointer = nullptr, int extra = 0);
    BOOL ApplyCameraParameterAll(int id, int value, void* pointer = nullptr, int extra = 0);
    // False from the time camera n was found to stop answering (a camera
    // call that waited out the busy wait) until it delivers a picture
    // again. The window thread then calls nothing on it: the all-cameras
    // apply and the Detailed Setup sheet leave it out, the one-camera apply
    // refuses it, the view modes and the camera choice show its last own
    // picture with its mark, and the control bar is bound to it without
    // asking it.
    bool CameraAnswers(int n);
    // The same for the camera whose recording this is (true for any other).
    bool RecordingAnswers(const CZvcData* recording);
    void SetApplyServices(const CameraApplyServices& services) { services_ = services; }
    // The intensifier safety area of camera n after its window or its
    // turn changed; the settings are stored.
    BOOL FitSafetyAreaToSensor(int camera, int width, int height, int sx, int sy);
    BOOL RotateSafetyAreas(int camera, int width, int height, int oldMode, int newMode);
    // ---- Mouse tools and their commands (camera_frame_tools*.cpp) ----
    // A toolbar or menu command of the camera window; false when it is not one.
    bool OnCommand(UINT id);
    bool OnUpdateCommand(UINT id, CommandUiState& state);
    void UpdateToolbarButtons();
    void SaveZoomRates();
    int GetToolMode() const { return toolMode_; }
    int GetMultiLock() const { return multiLock_; }
    double GetRememberedZoomRate(int n) const { return n >= 1 && n <= kMaxCameras ? zoomRate_[n - 1] : 1.0; }
    void BeginWhiteBalanceArea(int level, int reopen);
    void BeginVariableRateArea(int flag);
    void BeginVariableResolutionArea(int flag);
    void BeginSafetyAreaPick(int flag);
    void BeginSafetyLinePick(int flag);
    // Typed safety-area edges (image pixels of the shown camera) stored for
    // every shown camera in sensor coordinates, as a mouse pick is.
    void ApplySafetyEdges(int left, int top, int right, int bottom);
    void BeginAeArea(int flag);

    // ---- Pop-up menus (camera_frame_menus.cpp) ----
    // Builds the camera menu (base 0xA000) or one sub-menu (its base) for
    // camera n (0: all cameras in multi display, the shown one in single
    // display), tracks it at the screen point and carries out the chosen
    // command; the chosen id, or 0.
    int ShowPopupMenu(int camera, int base, int x, int y);
    // A command of the pop-up menus; false when the id is not one.
    bool OnMenuCommand(UINT id);
    int GetAeParameter(int index) const { return index >= 0 && index < 6 ? aeParameters_[index] : 0; }

private:
    friend class CameraParamApply;
    friend class CameraFrameTools;
    CZvcDataFromCamera* Camera(int n) const;
    bool ValidCamera(int n) const { return n >= 1 && n <= layoutCameraCount_; }
    std::string CaptionFilePath() const;
    bool LayoutPanes(int rows, int columns);
    void ReadCaptions();
    void WriteCaptions();
    void WriteInfoText(CameraPane* pane, CZvcDataFromCamera* camera);
    void ShowTime(CameraPane* pane, CZvcDataFromCamera* camera);
    void TakeDisplayImage(CameraPane* pane, CZvcDataFromCamera* camera);
    // Binds a pane to camera n: it shows n's mark, and n's own last
    // picture when it showed another camera before.
    void BindPane(CameraPane* pane, int n);
    // The pane shows camera n's own last picture and n's mark.
    void ShowOwnPicture(CameraPane* pane, int n);
    void OnNewImage(WPARAM wParam, LPARAM lParam);
    // Marks a camera that stopped answering and tells the user, once for
    // each loss.
    void TellNoAnswer(int camera);
    // The view's cross-cursor point and pixel value, passed on to the main
    // window's pixel-defects tool while it is active.
    void FeedPixelToolPoint(int x, int y);
    void FeedPixelToolValue(uint32_t value);
    void OnToolMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void ShowIIBar(bool show);
    void BindControlBar(CZvcDataFromCamera* camera);
    bool RestrictionCamera(int n);
    bool UsesRestrictionTimer() const;
    int DispatchSinglePlayCommand(CZvcDataFromCamera* c, unsigned code, int a, int b, int cFrame);
    int DispatchMultiPlayCommand(unsigned code, int a, int b, int c);
    // Moves the camera to its next partition after camera-memory display;
    // true when the partition-step flag has done its work. In all-camera
    // display the caller clears the flag once every camera has moved.
    bool AdvancePartition(CZvcDataFromCamera* camera, int previousMode, int smallestCount);

    CameraWindowHost& host_;
    CameraPaneGrid& grid_;

    int panesCreated_ = 0;
    int ready_ = 0;
    int paneCount_ = 0;
    int layoutCameraCount_ = 0;
    int multiDisplay_ = 0;
    int multiLock_ = 0;
    int toolMode_ = 0;
    int lutPlane_ = 4;
    int anyColour_ = 1;
    std::array<int, kMaxCameras> liveThread_{};
    std::array<double, kMaxCameras> zoomRate_{};
    // Per camera, planes all, R, G, B.
    std::array<std::array<double, 4>, kMaxCameras> gamma_{};
    std::array<std::array<int, 4>, kMaxCameras> contrast_{};
    std::array<std::array<int, 4>, kMaxCameras> brightness_{};
    int viewMode_ = kViewSnapshot;
    int playOnMonitor_ = 0;
    int infoFlag_ = 1;
    int autoDownload_ = 0;
    int loopRecord_ = 0;
    int saveAlert_ = 0;
    int splitMode_ = 0;
    int busy_ = 0;
    int detailedSetupPage_ = 0;
    int partitionStep_ = 0;
    std::vector<std::string> subFolders_;
    std::array<int, 6> aeParameters_{};
    // Per camera: found not answering (see CameraAnswers).
    std::array<bool, kMaxCameras> noAnswer_{};
    // Per camera: a picture of it has been drawn.
    std::array<bool, kMaxCameras> drawn_{};
    CameraApplyServices services_;
    CameraToolState tools_;
    // The camera of the last pop-up menu (0: all cameras) and its base.
    int menuCamera_ = 0;
    int menuBase_ = 0;
    // Set while the toolbar's zoom menu is tracked.
    bool zoomMenuOpen_ = false;
    // Set until the first activation of the run at which the frame is ready.
    bool firstActivation_ = true;
};

}  // namespace kdx::viewer
