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
#include "viewer/playback/image_view_host.h"
#include "viewer/shell/child_frames.h"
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
    void RedrawImage(int) override { RedrawImage(); }

    // ---- The window's own ----
    void Init(int windowNumber);
    void OnViewerOpen();
    int ShowFirstFrame();
    void FitWindowToImage();
    void ShowFileInfo(int show);
    void RedrawImage();
    void OnMDIActivate(bool activate);
    // The window's close: the recording released, the window taken out of
    // the main window's list (which closes it and renumbers the others).
    void OnClose();
    // The analog wave data of the recording's boards, beside its header.
    int LoadWaveData(const std::string& basePath);
    CKDXWaveDataFile* GetWaveData() const { return waveData_.get(); }
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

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
    int piezo_ = 0;
    std::array<int, 11> piezoParams_{};
    int skipSave_ = 0;
    int frameStep_ = 1;
    int bayerPalette_ = 0;
    bool initialised_ = false;
    bool closing_ = false;
    // Last: unbound first, before the members its handler uses go.
    std::unique_ptr<QtWindowBinding> binding_;
};

}  // namespace kdx::viewer
