/*
 * Answers the save page and the save engine from the running application, so both work on the same
 * settings, file format and cameras. BindPage hands the page its services, after which the page
 * calls back into this object for dialogs, graphs and activation. Calls that concern the camera
 * window look it up each time and fall back to a neutral result, such as false, 0 or empty text,
 * when there is none. Activation sets up synchronised memory play, and leaving the page pauses it
 * again.
 */
#include "viewer/playback/file_save_viewer_host.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <iterator>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/analog_board.h"
#include "viewer/analog/graph_panels/select_device_dlg.h"
#include "viewer/analog/trva_download_dlg.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/download_partition_dlg.h"
#include "viewer/playback/information_save_host.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/setup/piezo_bar.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/child_frames.h"
#include "viewer/shell/folder_dialogs.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/main_window_choosers.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

constexpr const char* kCaption = "KDX";
// The graph source bit of the cameras' TRVA data, and the kind of the
// Graph Window the page opens.
constexpr int kGraphSourceTrva = 1;
constexpr int kGraphWindowKind = 1;
// The control bar's playback panel while the page is shown, and cleared.
constexpr int kSavePlaybackPanel = 4;
constexpr int kNoPlaybackPanel = 0;

// The camera window's cameras as the partition dialog reads them.
class FramePartitionSource : public DownloadPartitionSource {
public:
    // The count comes from the camera window's layout, not from the application's camera count.
    // The source only refers to the host, so it must not outlive it.
    explicit FramePartitionSource(FileSaveViewerHost& host) : host_(host) {}
    bool ShowsAllCameras() const override { return host_.MultiDisplay(); }
    int CameraCount() const override { return host_.FrameCameraCount(); }
    CZvcDataFromCamera* GetCamera(int number) override { return host_.GetCamera(number); }

private:
    FileSaveViewerHost& host_;
};

}  // namespace

// The services capture this object and point at the application's save defaults, so both have to
// stay alive for as long as the page can use them. The same object serves as page host and engine
// host.
void FileSaveViewerHost::BindPage() {
    CKDXPropFileSave::Services s;
    s.page = this;
    s.engine = this;
    s.options = &app_.SaveDefaults();
    s.runModal = [this](QDialog& dialog) { return frame_.Modal().RunModal(dialog); };
    s.showComment = [this] { frame_.RunCommentDialog(); };
    s.editInfo = [this] { RunInformationSaveDlg(app_, frame_, &page_); };
    s.showGraph = [this] { ShowGraph(); };
    s.browse = [this](const std::string& initial) { return ChooseFolder(frame_, initial, kSaveFolderFilter); };
    s.editCaptions = [this] { return EditSceneNames(app_, frame_); };
    s.activated = [this](bool active) { OnPageActivated(active); };
    page_.SetServices(std::move(s));
}

// Null while no camera window exists. The pointer is not kept between calls, so a window that was
// closed or opened again is noticed at the next call.
CKDXCameraFrame* FileSaveViewerHost::Frame() { return frame_.GetCameraFrame(); }

// Collects the possible sources as bits, lets the user choose when there are several, and opens
// the graph only after the dialogs are accepted. No source or a cancelled dialog ends it without
// opening anything.
void FileSaveViewerHost::ShowGraph() {
    if (!Frame()) return;
    // TRVA is looked up on the displayed camera, whereas the graph is opened for the camera
    // selected in the page's list, which is 0 for "All Cameras".
    CZvcDataFromCamera* shown = GetCamera(MultiDisplay() ? 1 : ShownCamera());
    if (!shown) return;
    int sources = frame_.OpenAnalogBoardKind() & (kInterfaceBoard | kContecBoard);
    if (shown->GetCameraParamsEx().EnableTRVA) sources |= kGraphSourceTrva;
    // Each set bit is one source. TRVA data together with one open board gives 2, so the user is
    // asked; TRVA data alone gives 1 and is used directly.
    const int count = std::popcount(static_cast<unsigned>(sources));
    if (count == 0) return;
    int source = sources;  // the only one, unless the user picks
    if (count >= 2 && RunSelectDeviceDlg(&frame_, frame_.Modal(), sources, source) != IDOK) return;
    int camera = SelectedCamera();
    // The download step applies to TRVA data only; a board source goes straight to the graph
    // window.
    if ((source & kGraphSourceTrva) && RunTrvaDownloadDlg(&frame_, app_, frame_.Modal(), camera) != IDOK) return;
    // Stored only now, so cancelling either dialog leaves the main window's earlier graph source
    // in place.
    frame_.graphSource = source;
    frame_.OpenGraphWindow(kGraphWindowKind, TRUE, camera);
}

// Entering and leaving mirror each other: synchronised play is switched on for the cameras when
// the page comes up and off when it goes. On leaving, the pause is sent first, while the cameras
// are still in synchronised play.
void FileSaveViewerHost::OnPageActivated(bool active) {
    const int cameras = app_.GetCameraCount();
    if (active) {
        // Coming from the File Viewer: its graph windows go and the camera
        // window comes back to the front.
        if (frame_.activePageKind == kFileViewerPageKind) {
            frame_.CloseGraphWindows(TRUE, 0);
            frame_.activePageKind = kDataSavePageKind;
            frame_.SwitchToCameraView(TRUE);
        }
        for (int n = 1; n <= cameras; ++n)
            if (CZvcDataFromCamera* c = GetCamera(n)) c->SetUseSyncPlay(1);
        // The panel plays the camera window's memory: none without it.
        frame_.SetControlBarMode(cameras > 0 && Frame() ? kSavePlaybackPanel : kNoPlaybackPanel);
        if (Frame()) Frame()->SetViewMode(kViewMemory);
        return;
    }
    // The camera window may be gone by the time the page is left, but the cameras' flags are still
    // reset below.
    if (Frame()) Frame()->DispatchPlayCommand(kPlayPause, 0, 0, 0);
    for (int n = 1; n <= cameras; ++n)
        if (CZvcDataFromCamera* c = GetCamera(n)) c->SetUseSyncPlay(0);
    frame_.ShowGraphViewers(FALSE, TRUE, 0);
}

// Callers receive a copy. A change to it has no effect until it is passed to SetSettings, and
// writing back an old copy would undo changes stored in between.
KdxSettings FileSaveViewerHost::GetSettings() { return app_.GetSettings(); }
void FileSaveViewerHost::SetSettings(const KdxSettings& settings) { app_.SetSettings(settings); }
int FileSaveViewerHost::GetFileFormat() { return app_.StoredValues().FileFormat; }
// The engine's FileFormat reads this same stored value, so a format chosen on the page applies to
// the next save.
void FileSaveViewerHost::SetFileFormat(int format) { app_.StoredValues().FileFormat = format; }
const KdxSaveDefaults& FileSaveViewerHost::SaveOptions() { return app_.SaveDefaults(); }
// Numbers below 1 mean "all" or "none" to the callers and give null here without asking the
// application. The page logic relies on this when no single camera is selected.
CZvcDataFromCamera* FileSaveViewerHost::GetCamera(int n) { return n >= 1 ? app_.GetCamera(n) : nullptr; }
int FileSaveViewerHost::CameraCount() { return app_.GetCameraCount(); }
bool FileSaveViewerHost::HasCameraFrame() { return Frame() != nullptr; }
// Stricter than HasCameraFrame: the window can exist before its panes are ready. The engine's
// CameraFrameReady gives the same answer.
bool FileSaveViewerHost::PanesReady() { return Frame() && Frame()->IsReady(); }
bool FileSaveViewerHost::MultiDisplay() { return Frame() && Frame()->IsMultiDisplay(); }
int FileSaveViewerHost::ShownCamera() { return Frame() ? Frame()->GetCameraNo() : 0; }
int FileSaveViewerHost::FrameCameraCount() { return Frame() ? Frame()->GetLayoutCameraCount() : 0; }

void FileSaveViewerHost::DispatchPlayCommand(unsigned code, int a, int b, int c) {
    if (Frame()) Frame()->DispatchPlayCommand(code, a, b, c);
}

bool FileSaveViewerHost::ApplyCameraParameterAll(int id, int value) {
    return Frame() && Frame()->ApplyCameraParameterAll(id, value);
}

bool FileSaveViewerHost::ApplyCameraParameter(int camera, int id, int value) {
    return Frame() && Frame()->ApplyCameraParameter(camera, id, value);
}

std::string FileSaveViewerHost::GetCameraCaption(int n) {
    std::string caption;
    if (Frame()) Frame()->GetCameraCaption(n, caption);
    return caption;
}

void FileSaveViewerHost::SetCameraCaption(int n, const std::string& caption) {
    if (Frame()) Frame()->SetCameraCaption(n, caption);
}

// The state is remembered even without a camera window, so InfoTextShown reports the last request
// rather than what is on screen.
void FileSaveViewerHost::RefreshInfoText(int show) {
    infoShown_ = show != 0;
    if (Frame()) Frame()->RefreshInfoText(show);
}

void FileSaveViewerHost::ShowAllCameras() {
    if (Frame()) Frame()->ShowAllCameras();
}

void FileSaveViewerHost::ShowSingleCamera(int n) {
    if (Frame()) Frame()->ShowSingleCamera(n);
}

void FileSaveViewerHost::SetViewMode(int mode) {
    if (Frame()) Frame()->SetViewMode(mode);
}

// An open board is enough for any camera number, even one without a camera. Otherwise the camera
// must exist and have TRVA enabled.
bool FileSaveViewerHost::GraphDataAvailable(int camera) {
    CZvcDataFromCamera* c = GetCamera(camera);
    return AnalogBoardOpen() || (c && c->GetCameraParamsEx().EnableTRVA);
}

void FileSaveViewerHost::ShowMessage(const std::string& text, PageMessageIcon icon) {
    const UINT style = icon == PageMessageIcon::Stop          ? MB_ICONERROR
                       : icon == PageMessageIcon::Exclamation ? MB_ICONEXCLAMATION
                                                              : MB_OK;
    frame_.MessageBoxes().Show(text, kCaption, style);
}

// Anything other than Information is shown with the exclamation icon.
void FileSaveViewerHost::ShowMessage(const std::string& text, SaveMessageIcon icon) {
    frame_.MessageBoxes().Show(text, kCaption,
                               icon == SaveMessageIcon::Information ? MB_ICONINFORMATION : MB_ICONEXCLAMATION);
}

// The error code overload makes a path that cannot be read count as missing instead of throwing. A
// plain file also gives false.
bool FileSaveViewerHost::FolderExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Without page logic this gives 0, the same value as for "All Cameras".
int FileSaveViewerHost::SelectedCamera() { return page_.Logic() ? page_.Logic()->SelectedCamera() : 0; }

bool FileSaveViewerHost::CursorSaveChecked() {
    return page_.Logic() && page_.Logic()->Control(file_save::kCursorSave).checked;
}

// The source lives on this stack frame, which is enough because the modal run ends before the
// function returns. Setup has to come before Initialise, which fills the lists from what Setup was
// given. Any result but OK returns false.
bool FileSaveViewerHost::RunPartitionDialog(int camera, int* count, int** flags) {
    FramePartitionSource source(*this);
    CKDXDownloadPartitionDlg dialog(&frame_);
    dialog.Setup(source, camera, count, flags);
    // The lists are filled (the current partition already chosen) before
    // the dialog is shown.
    dialog.Initialise();
    return frame_.Modal().RunModal(dialog) == IDOK;
}

// Camera 0 asks for the single pane, and the number is then taken from that pane; other numbers
// pick the camera's own pane. When false is returned the view has not been changed.
bool FileSaveViewerHost::GetView(int camera, SaveViewState& view) {
    if (!Frame()) return false;
    CameraPane* pane = nullptr;
    if (camera == 0) {
        int shown = 0;
        pane = Frame()->GetSinglePane(&shown);
        if (!pane) return false;
        view.cameraNumber = pane->GetCameraNo();
    } else {
        pane = Frame()->GetCameraPane(camera);
        if (!pane) return false;
        view.cameraNumber = camera;
    }
    view.cursorLocked = pane->GetCursorLock();
    // Only a zoom view has a cursor point. For other panes the coordinates keep what the caller
    // put there, so the caller should set them beforehand.
    if (auto* zoom = dynamic_cast<CKDXZoomView*>(pane)) {
        view.cursorX = zoom->GetCursorPoint().x;
        view.cursorY = zoom->GetCursorPoint().y;
    }
    return true;
}

int FileSaveViewerHost::GraphSourceBits() { return frame_.OpenAnalogBoardKind(); }

// Piezo control runs while the piezo bar has its D/A board open; a save
// then carries the bar's record of the selected camera and partition.
bool FileSaveViewerHost::GetPiezoParams(PIEZO_PARAMS& params) {
    CKDXPiezoBar* bar = frame_.GetPiezoBar();
    if (!bar || !bar->Logic().BoardOpen()) return false;
    const PiezoParams& slot = bar->Logic().SelectedSlot();
    // The copy below takes its length from the bar's record, so this check stops the build if the
    // two sizes ever differ and the copy could overrun or leave values unset. When there is no bar
    // or open board, the parameters stay untouched.
    static_assert(std::tuple_size_v<PiezoParams> == std::size(PIEZO_PARAMS{}.Value));
    std::copy(slot.begin(), slot.end(), params.Value);
    return true;
}

bool FileSaveViewerHost::AnalogBoardOpen() { return frame_.GetAnalogBoard() != nullptr; }

// The header counts the open board's wave data files: one per board.
int FileSaveViewerHost::AnalogBoardFileNumber() {
    CKDXAnalogBoard* open = frame_.GetAnalogBoard();
    // The leading colons are needed: inside this namespace the plain name means the viewer's
    // wrapper, while the count comes from the board object the wrapper holds. A wrapper without a
    // board counts as 0 files.
    const ::CKDXAnalogBoard* board = open ? open->Board() : nullptr;
    return board ? board->GetBoardCount() : 0;
}

int FileSaveViewerHost::SaveAnalogBoardWaveData(const std::string& folder, const std::string& name, int recordRate,
                                                int start, int end, int step) {
    return frame_.SaveAnalogBoardWaveData(folder, name, recordRate, start, end, step);
}

}  // namespace kdx::viewer
