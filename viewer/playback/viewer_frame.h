// The viewer window: one recording opened from disk (a .cih recording, an
// AVI file, an image sequence) shown in one image view, numbered in the
// main window's viewer list and bound to the control bar while active.
// The recording posts its played frames to the window's own id; the view
// forwards its mouse results here.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "recording_container/zvc_data_from_file.h"
#include "viewer/camera/camera_menu_model.h"
#include "viewer/camera/view_messages.h"
#include "viewer/playback/image_view_host.h"
#include "viewer/shell/child_frames.h"
#include "viewer/shell/command_router.h"
#include "viewer/shell/qt_window_binding.h"
#include "viewer/shell/save_defaults.h"

class CKDXApp;
class CKDXWaveDataFile;
class CMainFrame;
class QMdiSubWindow;

namespace kdx::viewer {

class CKDXZoomView;

// Command ids the viewer window answers.
constexpr UINT kViewerOpenCommand = 32843;
constexpr UINT kViewerCloseCommand = 57602;
constexpr UINT kViewerSaveCommand = 32856;

// The file types of the Open chooser.
extern const char* const kViewerOpenFilter;

class CKDXViewerFrameWnd : public QWidget, public CKDXViewerFrame, public ImageViewHost {
    Q_OBJECT
public:
    CKDXViewerFrameWnd(CKDXApp& app, CMainFrame& main);
    ~CKDXViewerFrameWnd() override;

    // ---- CKDXViewerFrame (the main window's list) ----
    QWidget* Widget() override { return this; }
    // Renumbering by the main window; the first call is the set-up.
    void SetWindowNo(int n) override;
    int GetWindowNo() const override { return windowNo_; }
    void SetUseSyncPlay(int on) override;
    void OnFileOpen() override { OnViewerOpen(); }
    int DispatchPlayCommand(int code, int a, int b, int c) override;
    CZvcData* GetRecording() override { return &recording_; }

    // ---- ImageViewHost ----
    CZvcData* GetRecording(int) override { return &recording_; }
    int GetCameraCount() const override { return 0; }
    KdxSettings GetSettings() const override;
    // The application's small-screen flag.
    bool IsSmallScreen() const override;
    void RedrawImage(int) override { RedrawImage(); }

    // ---- The window's own ----
    void Init(int windowNumber);
    void OnViewerOpen();
    int ShowFirstFrame();
    // The window sized to its picture at the view's zoom rate, no larger
    // than the main window's area and wholly inside it.
    void FitWindowToImage();
    void ShowFileInfo(int show);
    void RedrawImage();
    void OnMDIActivate(bool activate);
    // The window's close: the recording released, the window taken out of
    // the main window's list (which closes it and renumbers the others).
    void OnClose();
    // The analog wave data of the recording's boards, beside its header.
    int LoadWaveData(const std::string& basePath);
    // Null while the recording has no board samples.
    CKDXWaveDataFile* GetWaveData() const;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    // ---- Image tools, Multi Lock and the context menu (viewer_tools.cpp,
    // viewer_context_menu.cpp) ----
    // The toolbar and menu commands of the window; false for another id.
    bool OnCommand(UINT id);
    void OnUpdateCommand(UINT id, CommandUiState& state);
    // The commands the window answers while it is the active child.
    CommandRouter& Commands() { return commands_; }
    void SetToolMode(int mode);
    int GetToolMode() const { return toolMode_; }
    void SetLutPlane(int plane);
    int GetLutPlane() const { return lutPlane_; }
    // The window's Multi Lock flag, copied into its view's mark.
    void SetMultiLock(int on);
    int GetMultiLock() const { return multiLock_; }
    // LUT of the recording on the window's plane: 0 refused (out of range or
    // no data), 1 set and drawn.
    int SetLutGamma(double gamma);
    int SetLutContrast(int value);
    int SetLutBrightness(int value);
    double GetLutGamma();
    int GetLutContrast();
    int GetLutBrightness();
    int ResetLut();
    // The context menu (0xA000) or the zoom menu (0xA100) at a screen point;
    // the chosen command is carried out. The command id, 0 for none.
    int ShowPopupMenu(int kind, int x, int y);
    // The pop-up menus are tracked through this service (tests script it).
    void SetPopupMenuService(PopupMenuService* popup) { popup_ = popup; }
    void OnViewDrag(WPARAM keys, const ViewMouse* mouse);
    void OnViewClick(WPARAM keys, const ViewMouse* mouse);
    // The geometric mode the recording applies when it reads its frames.
    int GetGeometricMode() const { return recording_.GetGeometricModeFileView(); }
    void SetGeometricMode(int mode) { recording_.SetGeometricModeFileView(mode); }

    // ---- Save again and exports (viewer_save.cpp) ----
    void OnFileSave();

    // ---- TRVA Graph Viewer ----
    // Whether the recording holds frames with TRVA data.
    bool HasTrvaToShow() const;
    // Command 32859: the main window opens the Graph Viewer of this
    // window's number, which then follows the frames played here.
    void OnGraphViewer();
    // Closes the Graph Viewer of this window's number, while it is this
    // window's.
    void CloseOwnGraphViewer();

    HWND Hwnd() const { return binding_->Hwnd(); }
    QtWindowBinding& Binding() { return *binding_; }
    CKDXZoomView* View() const { return view_; }
    CZvcDataFromFile& Recording() { return recording_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& Title() const { return title_; }
    const std::string& Folder() const { return folder_; }
    int IsActive() const { return active_; }
    int IsHeaderLoaded() const { return headerLoaded_; }
    int IsColour() const { return colour_; }
    int GetSaveFormat() const { return saveFormat_; }
    // The re-save format, options, skip-save flag and frame step (the File
    // Viewer page sets them).
    void SetSaveFormat(int format) { saveFormat_ = format; }
    KdxSaveDefaults& SaveOptions() { return saveOptions_; }
    int GetSkipSave() const { return skipSave_; }
    void SetSkipSave(int on) { skipSave_ = on; }
    int GetFrameStep() const { return frameStep_; }
    void SetFrameStep(int step) { frameStep_ = step; }
    int GetBayerPalette() const { return bayerPalette_; }
    const CAMERA_PARAMS& GetCameraParams() const { return cameraParams_; }
    const CAMERA_PARAMS_EX& GetCameraParamsEx() const { return cameraParamsEx_; }
    int GetPiezo() const { return piezo_; }
    const std::array<int, 11>& GetPiezoParams() const { return piezoParams_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Loads one chosen file by its extension; false on failure. A wave data
    // file opens a graph frame instead (`handedOver` set).
    // A recording header or AVI file: 1 loaded, 0 failed; -1 for another name.
    int LoadHeaderOrAvi(const std::string& path);
    bool LoadChosen(const std::string& path, bool* handedOver);
    bool LoadSelection(const std::vector<std::string>& paths);
    void Fail();
    void RewriteTitle();
    void TakeHeaderShotData();
    QMdiSubWindow* SubWindow() const;
    void BindControlBar();
    // Play-command helpers (viewer_frame_play.cpp).
    void ForEachViewerRecording(const std::function<void(CZvcData&)>& act);
    void RedrawGraphsOf(CZvcData& r);
    void RefreshBoxes(bool current, bool start, bool end);
    // Tool helpers (viewer_tools.cpp).
    void ForEachViewer(const std::function<void(CKDXViewerFrameWnd&)>& act);
    int ViewerCount() const;
    void ChooseTool(int mode);
    void EndToolEverywhere(int multiLockMark);
    void ResetZoom(bool fit);
    void NextLutPlane();
    void ToggleCrossCursor();
    void OnMultiLockCommand();
    void OnLutResetCommand();
    void OnZoomResult(const int* point);
    bool OnMenuCommand(UINT id);
    void RegisterCommands();
    void ChainCommands(bool active);
    bool ZoomPopupOpen() const;

    CKDXApp& app_;
    CMainFrame& main_;
    int windowNo_ = 0;
    std::string fileName_;
    CZvcDataFromFile recording_;
    CKDXZoomView* view_ = nullptr;  // child widget
    int active_ = 0;
    int multiLock_ = 0;
    int toolMode_ = 0;
    int lutPlane_ = 4;
    int colour_ = 1;
    int syncPlay_ = 0;
    int showFileInfo_ = 0;
    int headerLoaded_ = 0;
    CAMERA_PARAMS cameraParams_{};
    CAMERA_PARAMS_EX cameraParamsEx_{};
    FRAME_PARAMS frameParams_{};
    std::string title_;
    std::string folder_;
    int saveFormat_ = 0;
    KdxSaveDefaults saveOptions_;
    std::unique_ptr<CKDXWaveDataFile> waveData_;
    int analogBoardCount_ = 0;
    bool boardSamples_ = false;  // the recording's header names board samples
    int piezo_ = 0;
    std::array<int, 11> piezoParams_{};
    int skipSave_ = 0;
    int frameStep_ = 1;
    int bayerPalette_ = 0;
    CommandRouter commands_;
    PopupMenuService* popup_ = nullptr;
    std::unique_ptr<PopupMenuService> ownPopup_;
    // The last tracked pop-up: its kind (0xA000 or 0xA100) and whether it
    // is still being tracked.
    int popupKind_ = 0;
    bool popupTracked_ = false;
    // Multi Lock drags: the last point of each drag tool (index = mode).
    std::array<POINT, 10> dragLast_{};
    bool initialised_ = false;
    bool closing_ = false;
    // Last: unbound first, before the members its handler uses go.
    std::unique_ptr<QtWindowBinding> binding_;
};

}  // namespace kdx::viewer
