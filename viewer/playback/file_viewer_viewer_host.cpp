/*
 * Passes what the File Viewer page asks for on to the main frame, the application and the viewer
 * windows. BindPage hands the page this object together with callbacks for the dialogs it opens.
 * Viewer windows reach the page wrapped as Target objects, which TargetOf creates on demand and
 * stores in targets_. ActiveViewer and Viewers both go through TargetOf, so they give the same
 * wrapper for the same window, and Viewers also drops the wrappers of windows that are gone. The
 * remaining methods keep no state here and go straight to the frame.
 */
#include "viewer/playback/file_viewer_viewer_host.h"

#include "platform/window_messages.h"
#include "viewer/analog/graph_panels/select_device_dlg.h"
#include "viewer/playback/image_convert_dlg.h"
#include "viewer/playback/information_save_host.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

constexpr const char* kCaption = "KDX";
// The command message.
constexpr UINT kWmCommand = 0x0111;
// Graph Window arguments: the page's kind, owned by a viewer.
constexpr int kGraphKind = 1;

}  // namespace

// Holds a plain reference to its window and does not own it, so a Target must not be used once the
// window is destroyed.
class FileViewerViewerHost::Target : public FileViewerTarget {
public:
    explicit Target(CKDXViewerFrameWnd& viewer) : v_(viewer) {}
    int WindowNo() override { return v_.GetWindowNo(); }
    CZvcDataFromFile& Recording() override { return v_.Recording(); }
    bool HeaderLoaded() override { return v_.IsHeaderLoaded() != 0; }
    bool BayerPalette() override { return v_.GetBayerPalette() != 0; }
    int SaveFormat() override { return v_.GetSaveFormat(); }
    void SetSaveFormat(int format) override { v_.SetSaveFormat(format); }
    int SkipSave() override { return v_.GetSkipSave(); }
    void SetSkipSave(int on) override { v_.SetSkipSave(on); }
    int FrameStep() override { return v_.GetFrameStep(); }
    void SetFrameStep(int step) override { v_.SetFrameStep(step); }
    KdxSaveDefaults& SaveOptions() override { return v_.SaveOptions(); }
    void ShowFileInfo(int show) override {
        v_.ShowFileInfo(show);
        // The repaint is asked for after the state has changed, so that it draws the new state.
        v_.update();
    }
    void SetUseSyncPlay(int on) override { v_.SetUseSyncPlay(on); }
    void DispatchPlayCommand(int code, int a, int b, int c) override { v_.DispatchPlayCommand(code, a, b, c); }
    // Goes to the viewer's window as a command message, so the save runs through the window's own
    // command handling and not through a direct call.
    void Save() override { SendMessage(v_.Hwnd(), kWmCommand, kViewerSaveCommand, 0); }

private:
    CKDXViewerFrameWnd& v_;
};

FileViewerViewerHost::FileViewerViewerHost(CKDXApp& app, CMainFrame& frame, CKDXPropFileOpen& page)
    : app_(app), frame_(frame), page_(page) {}

// Defaulted here and not in the header because targets_ deletes Target objects, and Target is a
// complete type only in this file.
FileViewerViewerHost::~FileViewerViewerHost() = default;

void FileViewerViewerHost::BindPage() {
    // The callbacks capture this host, and the page keeps them after the call, so the host must
    // outlive the page's use of them.
    CKDXPropFileOpen::Services s;
    s.host = this;
    s.appOptions = &app_.SaveDefaults();
    // Looks the setting up at each call, so a change made after binding is seen.
    s.aviDivide = [this] { return app_.GetSettings().AviDivide; };
    s.runModal = [this](QDialog& dialog) { return frame_.Modal().RunModal(dialog); };
    s.showComment = [this] { frame_.RunCommentDialog(); };
    s.editInfo = [this] { RunInformationSaveDlg(app_, frame_, &page_); };
    // `bits` carries the offered sources in and the chosen source out. It is written only after OK
    // with a source selected (selectedSource of 0 or more); otherwise the callback returns false
    // and leaves it as it was.
    s.selectDevice = [this](int& bits) {
        CKDXSelectDeviceDlg dlg(&page_, app_.GetSettings().AvailableAnalogBoards);
        // The offered sources are set before OnInitDialog, which is called by hand here, so that
        // they are in place when the dialog prepares itself.
        dlg.offeredSources = bits;
        dlg.OnInitDialog();
        if (frame_.Modal().RunModal(dlg) != IDOK || dlg.selectedSource < 0) return false;
        bits = dlg.selectedSource;
        return true;
    };
    // The Image dialog over the active viewer, with the page's remembered
    // apply-to-all state, which it hands back.
    s.rotate = [this](int& applyToAll) {
        // The null frame makes the dialog pick the active viewer itself. The modal result is
        // ignored, so the apply-to-all state is handed back after Cancel too.
        CKDXImageConvertDlg dlg(frame_, nullptr, applyToAll);
        frame_.Modal().RunModal(dlg);
        applyToAll = dlg.GetApplyAll();
    };
    page_.SetServices(std::move(s));
}

FileViewerTarget* FileViewerViewerHost::TargetOf(CKDXViewerFrameWnd* viewer) {
    if (!viewer) return nullptr;
    // For a window not seen before, the lookup inserts an empty entry, which the next line fills.
    // Later calls return the same pointer until Viewers drops the entry.
    std::unique_ptr<Target>& t = targets_[viewer];
    if (!t) t = std::make_unique<Target>(*viewer);
    return t.get();
}

FileViewerTarget* FileViewerViewerHost::ActiveViewer() {
    // With no active window, or one of another type, the cast gives null and TargetOf passes the
    // null on.
    return TargetOf(dynamic_cast<CKDXViewerFrameWnd*>(frame_.GetActiveViewerFrame()));
}

std::vector<FileViewerTarget*> FileViewerViewerHost::Viewers() {
    // Windows no longer listed are forgotten (a new window may take the
    // address of a closed one).
    std::map<CKDXViewerFrameWnd*, std::unique_ptr<Target>> kept;
    std::vector<FileViewerTarget*> list;
    // The frame numbers its viewers from 1, so the count itself is a valid number.
    for (int n = 1; n <= frame_.GetViewerCount(); ++n) {
        auto* viewer = dynamic_cast<CKDXViewerFrameWnd*>(frame_.GetViewerFrame(n));
        if (!viewer) continue;
        list.push_back(TargetOf(viewer));
        // Moving the unique_ptr leaves the Target at its address, so the pointer just put in the
        // list stays valid.
        kept[viewer] = std::move(targets_[viewer]);
    }
    // Wrappers not moved to `kept` are destroyed here. Pointers to them from earlier calls end
    // with this line, so callers should fetch the list again and not store it.
    targets_ = std::move(kept);
    return list;
}

std::vector<CKDXGraphFrame*> FileViewerViewerHost::GraphFrames() {
    std::vector<CKDXGraphFrame*> list;
    // Also numbered from 1; numbers without a window are skipped, so a position in the list need
    // not match the window's number.
    for (int n = 1; n <= frame_.GetGraphFrameCount(); ++n)
        if (CKDXGraphFrame* g = frame_.GetGraphFrame(n)) list.push_back(g);
    return list;
}

CKDXGraphFrame* FileViewerViewerHost::ActiveGraphFrame() { return frame_.GetActiveGraphFrame(); }
// These states live in the main frame and are read there at each call, so no copy here can fall
// out of step.
int FileViewerViewerHost::SyncPlay() { return frame_.syncPlay; }
void FileViewerViewerHost::SetSyncPlay(int on) { frame_.syncPlay = on; }
int FileViewerViewerHost::ShowInfo() { return frame_.showInfo; }
void FileViewerViewerHost::SetShowInfo(int on) { frame_.showInfo = on; }
int FileViewerViewerHost::ActivePageKind() { return frame_.activePageKind; }
void FileViewerViewerHost::SetActivePageKind(int kind) { frame_.activePageKind = kind; }
void FileViewerViewerHost::SetGraphSource(int bits) { frame_.graphSource = bits; }
void FileViewerViewerHost::RefreshControlBar(int mode) { frame_.SetControlBarMode(mode); }
void FileViewerViewerHost::RestoreViewerWindows() { frame_.SwitchToCameraView(FALSE); }
void FileViewerViewerHost::CloseGraphWindows() { frame_.CloseGraphWindows(TRUE, 0); }
void FileViewerViewerHost::CloseGraphViewer(int windowNo) { frame_.ShowGraphViewers(FALSE, FALSE, windowNo); }
void FileViewerViewerHost::OpenGraphWindow(int windowNo) { frame_.OpenGraphWindow(kGraphKind, FALSE, windowNo); }
void FileViewerViewerHost::SetPiezoBarState(int state) { frame_.SetPiezoBarState(state); }
void FileViewerViewerHost::NewViewerFrame() { frame_.NewViewerFrame(TRUE); }

void FileViewerViewerHost::ShowMessage(const std::string& text) {
    frame_.MessageBoxes().Show(text, kCaption, MB_ICONEXCLAMATION);
}

}  // namespace kdx::viewer
