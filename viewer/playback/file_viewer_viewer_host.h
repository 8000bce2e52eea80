// The running viewer as the File Viewer page sees it: the main window's
// viewer and graph-frame windows, its Synchro Play and Show Info. states,
// its graph windows and piezo bar, and the application's OpenDML options.
#pragma once

#include <map>
#include <memory>

#include "viewer/playback/file_viewer_page.h"
#include "viewer/playback/file_viewer_page_logic.h"

class CKDXApp;
class CMainFrame;

namespace kdx::viewer {

class CKDXViewerFrameWnd;

class FileViewerViewerHost : public FileViewerPageHost {
public:
    FileViewerViewerHost(CKDXApp& app, CMainFrame& frame, CKDXPropFileOpen& page);
    ~FileViewerViewerHost() override;

    // Binds the page to this host (and the main window's modal runner).
    void BindPage();

    // ---- FileViewerPageHost ----
    FileViewerTarget* ActiveViewer() override;
    std::vector<FileViewerTarget*> Viewers() override;
    std::vector<CKDXGraphFrame*> GraphFrames() override;
    CKDXGraphFrame* ActiveGraphFrame() override;
    int SyncPlay() override;
    void SetSyncPlay(int on) override;
    int ShowInfo() override;
    void SetShowInfo(int on) override;
    int ActivePageKind() override;
    void SetActivePageKind(int kind) override;
    void SetGraphSource(int bits) override;
    void RefreshControlBar(int mode) override;
    void RestoreViewerWindows() override;
    void CloseGraphWindows() override;
    void CloseGraphViewer(int windowNo) override;
    void OpenGraphWindow(int windowNo) override;
    void SetPiezoBarState(int state) override;
    void NewViewerFrame() override;
    void ShowMessage(const std::string& text) override;

private:
    class Target;
    // The page's view of a viewer window, kept while the window is listed.
    FileViewerTarget* TargetOf(CKDXViewerFrameWnd* viewer);

    CKDXApp& app_;
    CMainFrame& frame_;
    CKDXPropFileOpen& page_;
    std::map<CKDXViewerFrameWnd*, std::unique_ptr<Target>> targets_;
};

}  // namespace kdx::viewer
