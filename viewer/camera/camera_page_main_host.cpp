/*
 * Ties the Camera page to the main window. AttachCameraPage makes one binding object whose Qt
 * parent is the page. The binding owns the adapter that answers the page's host calls, the popup
 * dialogs and, if there is a file save page, the download saver. Calls from the page go through
 * the adapter to the main window or the application, while the dialogs reach the same window
 * through callbacks. The binding also watches the main window's events to tell the dialogs about
 * activation. Application and window are held by reference, so both must outlive the page.
 */
#include "viewer/camera/camera_page_main_host.h"

#include <memory>

#include <QEvent>

#include "viewer/analog/graph_panels/select_device_dlg.h"
#include "viewer/analog/trva_download_dlg.h"
#include "viewer/camera/auto_download_check_host.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/camera_page_dialogs.h"
#include "viewer/playback/file_save_page.h"
#include "viewer/playback/file_save_viewer_host.h"
#include "viewer/playback/save_engine_download.h"
#include "viewer/setup/ii_control_bar.h"
#include "viewer/setup/piezo_bar.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/main_window_choosers.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Looks up the control bars on every call instead of keeping pointers. A missing bar gives 0,
// FALSE or no action, so callers need no check of their own.
class MainWindowPageHost : public CameraPageHost {
public:
    MainWindowPageHost(CKDXApp& app, CMainFrame& main) : app_(app), main_(main) {}

    CKDXCameraFrame* GetCameraFrame() override { return main_.GetCameraFrame(); }
    int GetCameraCount() const override { return main_.GetCameraCount(); }
    CZvcDataFromCamera* GetCamera(int n) override { return main_.GetCamera(n); }
    uint32_t GetDeviceType() const override { return main_.GetDeviceType(); }
    KdxSettings GetSettings() const override { return main_.GetSettings(); }
    void SetSettings(const KdxSettings& settings) override { main_.SetSettings(settings); }
    MessageBoxService& MessageBoxes() override { return main_.MessageBoxes(); }
    int32_t GetFileFormat() const override { return app_.StoredValues().FileFormat; }
    void LoadCameraSetupFile() override { app_.LoadCameraSetupFile(); }
    void SaveCameraSetupFile() override { app_.SaveCameraSetupFile(); }

    int GetRecordMark() const override { return Bar() ? Bar()->recordMark : 0; }
    void SetRecordMark(int on) override {
        if (Bar()) Bar()->recordMark = on;
    }
    int GetSetupAllCameras() const override { return Bar() ? Bar()->setupAllCameras : 0; }
    void SetSetupAllCameras(int on) override {
        if (Bar()) Bar()->setupAllCameras = on;
    }
    void SetControlBarMode(int mode) override { main_.SetControlBarMode(mode); }
    void SetControlBarData(CZvcData* recording, int flag) override { main_.SetControlBarData(recording, flag); }

    CKDXAnalogBoard* GetAnalogBoard() override { return main_.GetAnalogBoard(); }
    int GetAnalogBoardKinds() const override { return main_.OpenAnalogBoardKind(); }
    void SetGraphSource(int source) override { main_.graphSource = source; }
    BOOL OpenGraphWindow(int source, int camera) override { return main_.OpenGraphWindow(source, TRUE, camera); }
    void BringMainWindowToTop() override {
        main_.raise();
        main_.activateWindow();
    }
    int GetActivePageKind() const override { return main_.activePageKind; }
    void SetActivePageKind(int kind) override { main_.activePageKind = kind; }
    void CloseGraphWindows() override { main_.CloseGraphWindows(TRUE, 0); }
    void SwitchToCameraView() override { main_.SwitchToCameraView(TRUE); }
    void HideCameraGraphViewers() override { main_.ShowGraphViewers(FALSE, TRUE, 0); }
    void SetPiezoBarState(int state) override { main_.SetPiezoBarState(state); }
    void UpdateFocusModeTimer(int state) override {
        if (CKDXIIControlBar* ii = main_.GetIIControlBar()) ii->UpdateFocusModeTimer(state);
    }
    // Piezo control runs while the piezo bar has its D/A board open.
    bool PiezoControlOn() const override {
        CKDXPiezoBar* bar = main_.GetPiezoBar();
        return bar && bar->Logic().BoardOpen();
    }
    // FALSE also stands for a missing piezo bar. StartRecord asks PiezoControlOn first, so a
    // window without that bar can still record.
    BOOL PiezoCheckSettings() override { return main_.GetPiezoBar() ? main_.GetPiezoBar()->CheckSettings() : FALSE; }
    void PiezoStartTimelapseTimer() override {
        if (CKDXPiezoBar* bar = main_.GetPiezoBar()) bar->StartTimelapseTimer();
    }
    void PiezoResetDaBoard() override {
        if (CKDXPiezoBar* bar = main_.GetPiezoBar()) bar->ResetDaBoard();
    }

private:
    CKDXControlBar* Bar() const { return main_.GetControlBar(); }

    CKDXApp& app_;
    CMainFrame& main_;
};

// What the page keeps: its host, its dialogs and its save engine. The
// floating popups go when the main window becomes active again after the
// activation left it.
struct PageBinding : QObject {
    // The main window's modal runner at the time a dialog runs (tests and
    // the window may replace it).
    struct MainModal : ModalRunner {
        explicit MainModal(CMainFrame& m) : main(m) {}
        int RunModal(QDialog& dialog) override { return main.Modal().RunModal(dialog); }
        CMainFrame& main;
    };
    explicit PageBinding(CMainFrame& main) : modal(main) {}

    // Declared before dialogs, which are built with its address. Members are destroyed in reverse
    // order, so the dialogs go first.
    MainModal modal;
    std::unique_ptr<MainWindowPageHost> host;
    std::unique_ptr<CameraPopupDialogs> dialogs;
    std::unique_ptr<FileSaveViewerHost> saveHost;
    // Built on *saveHost, so it has to stay declared after it and is destroyed before it.
    std::unique_ptr<SaveEngineDownloadSaver> saver;

    // Only listens: the base class returns false, so the main window still handles the event
    // itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && dialogs) dialogs->OnMainWindowActivated();
        if (event->type() == QEvent::WindowDeactivate && dialogs) dialogs->OnMainWindowDeactivated();
        return QObject::eventFilter(watched, event);
    }
};

// The callbacks capture app, main and modal by reference and run long after this function has
// returned. The modal runner passed in must therefore live as long as the dialogs, which is why
// the binding's own member is used and not a local one.
CameraPopupDialogServices PopupServices(CKDXApp& app, CMainFrame& main, ModalRunner& modal) {
    CameraPopupDialogServices s;
    s.frame = [&main] { return main.GetCameraFrame(); };
    s.host = &main;
    s.modal = &modal;
    s.owner = &main;
    s.mainWindowRect = [&main] {
        const QRect r = main.frameGeometry();
        // RECT has exclusive right and bottom edges, while QRect::right() is the last pixel
        // inside. A frame at left 100 with width 800 must give 900, where right() would give 899.
        return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    s.runComment = [&main] { return main.RunCommentDialog(); };
    s.runAutoDownloadCheck = [&app, &main] { return RunAutoDownloadCheck(app, main, "Auto Download Setup"); };
    s.runCaptionEditor = [&app, &main](std::vector<std::string>& names) { return RunCaptionEditor(app, main, names); };
    s.runSelectDevice = [&main, &modal](int sources, int& source) {
        return RunSelectDeviceDlg(&main, modal, sources, source);
    };
    s.runTrvaDownload = [&app, &main, &modal](int& camera) { return RunTrvaDownloadDlg(&main, app, modal, camera); };
    return s;
}

}  // namespace

void AttachCameraPage(CKDXApp& app, CMainFrame& main) {
    CKDXControlBar* bar = main.GetControlBar();
    CKDXPropCamera* page = bar ? bar->GetCameraPage() : nullptr;
    if (!page) return;
    auto* binding = new PageBinding(main);  // owned by the page
    // Qt deletes children in the page's QObject base destructor, so the page's own destructor
    // still finds host and dialogs alive. The event filter ends with the binding, as Qt drops a
    // filter object that is destroyed.
    binding->setParent(page);
    binding->host = std::make_unique<MainWindowPageHost>(app, main);
    binding->dialogs = MakeQtCameraPopupDialogs(PopupServices(app, main, binding->modal));
    main.installEventFilter(binding);
    // The saver is optional. Without a file save page, SetDownloadSaver is not called and the rest
    // of the page is bound all the same.
    if (CKDXPropFileSave* savePage = bar->GetFileSavePage()) {
        binding->saveHost = std::make_unique<FileSaveViewerHost>(app, main, *savePage);
        binding->saver = std::make_unique<SaveEngineDownloadSaver>(*binding->saveHost);
        page->SetDownloadSaver(binding->saver.get());
    }
    // The page gets a plain pointer here and a reference in Bind; ownership stays with the
    // binding.
    page->SetDialogs(binding->dialogs.get());
    page->Bind(*binding->host);
}

}  // namespace kdx::viewer
