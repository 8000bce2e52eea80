// The running viewer as the Data Save page and the save engine see it: the
// application's settings, format and save options, the main window's
// analog board and piezo bar, and the camera window's cameras, panes and
// sub-folder names.
#pragma once

#include "viewer/playback/file_save_page.h"
#include "viewer/playback/file_save_page_logic.h"
#include "viewer/playback/save_engine.h"

class CKDXApp;
class CMainFrame;

namespace kdx::viewer {

class CKDXCameraFrame;

class FileSaveViewerHost : public FileSavePageHost, public SaveEngineHost {
public:
    FileSaveViewerHost(CKDXApp& app, CMainFrame& frame, CKDXPropFileSave& page) : app_(app), frame_(frame), page_(page) {}

    // Binds the page to this host (and the main window's modal runner).
    void BindPage();
    // The page's Show TRVA button: a Graph Window over the TRVA data of the
    // chosen camera or the open analog board, the user choosing between
    // them when both are there.
    void ShowGraph();
    // The page coming to the front (true) or leaving it (false): the camera
    // window plays the cameras' memory in synchronised play while the page
    // is shown, and pauses when it goes.
    void OnPageActivated(bool active);

    // ---- Both ----
    KdxSettings GetSettings() override;
    CZvcDataFromCamera* GetCamera(int n) override;
    bool MultiDisplay() override;
    void DispatchPlayCommand(unsigned code, int a, int b, int c) override;
    bool ApplyCameraParameterAll(int id, int value) override;
    std::string GetCameraCaption(int n) override;

    // ---- Page ----
    void SetSettings(const KdxSettings& settings) override;
    int GetFileFormat() override;
    void SetFileFormat(int format) override;
    int CameraCount() override;
    bool HasCameraFrame() override;
    bool PanesReady() override;
    int ShownCamera() override;
    void SetCameraCaption(int n, const std::string& caption) override;
    bool InfoTextShown() override { return infoShown_; }
    void RefreshInfoText(int show) override;
    void ShowAllCameras() override;
    void ShowSingleCamera(int n) override;
    void SetViewMode(int mode) override;
    bool GraphDataAvailable(int camera) override;
    void ShowMessage(const std::string& text, PageMessageIcon icon) override;
    bool FolderExists(const std::string& path) override;

    // ---- Engine ----
    bool CameraFrameReady() override { return PanesReady(); }
    int FileFormat() override { return GetFileFormat(); }
    const KdxSaveDefaults& SaveOptions() override;
    int FrameCameraCount() override;
    int SelectedCamera() override;
    bool CursorSaveChecked() override;
    bool RunPartitionDialog(int camera, int* count, int** flags) override;
    bool ApplyCameraParameter(int camera, int id, int value) override;
    bool GetView(int camera, SaveViewState& view) override;
    int GraphSourceBits() override;
    int AnalogBoardFileNumber() override;
    bool GetPiezoParams(PIEZO_PARAMS& params) override;
    bool AnalogBoardOpen() override;
    int SaveAnalogBoardWaveData(const std::string& folder, const std::string& name, int recordRate, int start,
                                int end, int step) override;
    void ShowMessage(const std::string& text, SaveMessageIcon icon) override;
    void SetButtonState(SaveButtonState state) override { page_.SetSaveButtonState(state); }
    void SetArrowCursor() override {}

private:
    CKDXCameraFrame* Frame();

    CKDXApp& app_;
    CMainFrame& frame_;
    CKDXPropFileSave& page_;
    bool infoShown_ = false;
};

}  // namespace kdx::viewer
