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
#include "viewer/camera/camera_pane.h"
#include "viewer/camera/camera_window.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

// Messages the panes pass on to the frame.
constexpr UINT WM_KDX_VIEW_DBLCLK = 3029;  // wParam: camera of the pane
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

    // ---- The restriction-time watch (timer 1) ----
    void OnTimer(UINT id);

private:
    CZvcDataFromCamera* Camera(int n) const;
    bool ValidCamera(int n) const { return n >= 1 && n <= layoutCameraCount_; }
    std::string CaptionFilePath() const;
    bool LayoutPanes(int rows, int columns);
    void ReadCaptions();
    void WriteCaptions();
    void WriteInfoText(CameraPane* pane, CZvcDataFromCamera* camera);
    void ShowTime(CameraPane* pane, CZvcDataFromCamera* camera);
    void TakeDisplayImage(CameraPane* pane, CZvcDataFromCamera* camera);
    void OnNewImage(WPARAM wParam, LPARAM lParam);
    void ShowIIBar(bool show);
    void BindControlBar(CZvcDataFromCamera* camera);
    bool RestrictionCamera(int n);
    bool UsesRestrictionTimer() const;
    int DispatchSinglePlayCommand(CZvcDataFromCamera* c, unsigned code, int a, int b, int cFrame);
    int DispatchMultiPlayCommand(unsigned code, int a, int b, int c);
    void AdvancePartition(CZvcDataFromCamera* camera, int previousMode, int smallestCount);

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
    // Set until the first activation of the run at which the frame is ready.
    bool firstActivation_ = true;
};

}  // namespace kdx::viewer
