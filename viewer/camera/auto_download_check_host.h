// The running viewer as the Auto Download Check dialog sees it: the
// application's settings, save format and save options, the cameras'
// recordings, the camera window's sub-folder names, and the main window's
// folder picker, Caption Editor, format option dialogs and Information
// Save dialog. What the dialog stores here is what the automatic download
// after the recording reads.
#pragma once

#include "viewer/shell/auto_download_dlg_logic.h"

class CKDXApp;
class CMainFrame;

namespace kdx::viewer {

class CKDXCameraFrame;

class MainWindowDownloadCheckHost : public AutoDownloadCheckHost {
public:
    MainWindowDownloadCheckHost(CKDXApp& app, CMainFrame& main) : app_(app), main_(main) {}

    KdxSettings GetSettings() const override;
    void SetSettings(const KdxSettings& settings) override;
    int32_t GetFileFormat() const override;
    void SetFileFormat(int32_t format) override;

    bool HasCameraWindow() const override { return Frame() != nullptr; }
    bool IsFrameReady() const override;
    int CameraCount() const override;
    bool HasCamera(int n) const override;
    int32_t CameraDeviceType(int n) override;
    std::string GetSceneName(int n) override;
    void SetSceneName(int n, const std::string& name) override;
    int64_t GetInnerTotalFrame(int n) override;
    void SetTextEmbedding(int n, int on) override;
    std::string GetCameraCaption(int n) override;
    void SetCameraCaption(int n, const std::string& name) override;
    void ApplyRawBayerSave(int on) override;

    void EditCaption(int camera) override;
    std::optional<std::string> ChooseFolder(const std::string& initial, const std::string& filter) override;
    bool HasFormatOptions(int32_t format) const override;
    void OpenFormatOptions(int32_t format) override;
    void EditInformation() override;
    MessageBoxService& MessageBoxes() override;

private:
    CKDXCameraFrame* Frame() const;

    CKDXApp& app_;
    CMainFrame& main_;
};

// Runs the Auto Download Check over the running viewer with the window
// title `title`: IDOK when the recording may start, IDCANCEL for "Stop".
int RunAutoDownloadCheck(CKDXApp& app, CMainFrame& main, const std::string& title);

}  // namespace kdx::viewer
