// The viewer window: creation and set-up, Open, activation, close and the
// messages of its recording and its view.
#include "viewer/playback/viewer_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QVBoxLayout>

#include "recording_container/zvc_messages.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/camera/camera_window.h"
#include "viewer/camera/view_messages.h"
#include "viewer/playback/graph_windows_follow.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/camera_table.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

// Labels and pattern lists alternate, separated by '|', with ';' between the patterns of one list.
// A new type needs its own pair and an entry in the first, combined list.
const char* const kViewerOpenFilter =
    "All Image Files|*.cih;*.CIH;*.bmp;*.BMP;*.tif;*.TIF;*.jpg;*.JPG;*.png;*.PNG;*.avi;*.AVI|"
    "Camera Information Header File (*.cih, *.CIH)|*.cih;*.CIH|"
    "Bitmap File (*.bmp, *.BMP)|*.bmp;*.BMP|"
    "Tiff File (*.tif, *.TIF)|*.tif;*.TIF|"
    "Jpeg File (*.jpg, *.JPG)|*.jpg;*.JPG|"
    "Png File (*.png, *.PNG)|*.png;*.PNG|"
    "AVI File (*.avi, *.AVI)|*.avi;*.AVI|";

namespace {

constexpr int kCurrentFrameBox = 1069;
constexpr UINT kExclamation = 0x30;  // MB_ICONEXCLAMATION

// The last four characters, lower case ("" for a shorter name).
std::string Tail4(const std::string& path) {
    // The dot counts as one of the four, so "shot.CIH" gives ".cih" while "shot.jpeg" gives
    // "jpeg".
    if (path.size() < 4) return {};
    std::string tail = path.substr(path.size() - 4);
    // The unsigned char parameter keeps bytes above 0x7F, as in UTF-8 names, from reaching tolower
    // as negative values, which is undefined.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail;
}

// The format must take a string and an int, and a second string exactly when b is given. Results
// longer than 1023 characters are cut.
std::string Format(const char* format, const char* a, int n, const char* b = nullptr) {
    char text[1024];
    if (b)
        std::snprintf(text, sizeof text, format, a, n, b);
    else
        std::snprintf(text, sizeof text, format, a, n);
    return text;
}

}  // namespace

// Messages reach DefWindowProc by two ways wired here: the view forwards what it has to tell, and
// the binding delivers what is sent to this window's handle. The recording is not set up yet; that
// waits for the first SetWindowNo.
CKDXViewerFrameWnd::CKDXViewerFrameWnd(CKDXApp& app, CMainFrame& main) : app_(app), main_(main) {
    auto* layout = new QVBoxLayout(this);  // owned by the widget
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new CKDXZoomView(this);
    view_->setObjectName("viewer view");
    view_->SetHost(this);
    // Camera 0 marks a file view. It is set directly since SetCameraNo refuses 0.
    view_->m_nCameraNo = 0;
    view_->SetForward([this](UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(msg, w, l); });
    layout->addWidget(view_);
    binding_ = std::make_unique<QtWindowBinding>(
        [this](UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(msg, w, l); }, this);
    RegisterCommands();
    connect(main_.MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (closing_) return;
        const bool mine = window && window == SubWindow();
        // The signal comes for every sub-window of the area, and with null when none is active. A
        // viewer reacts when it becomes active or when it was active until now; the others skip
        // it.
        if (mine || active_) OnMDIActivate(mine);
    });
}

CKDXViewerFrameWnd::~CKDXViewerFrameWnd() {
    // Set first so that an activation arriving during the teardown is ignored. The binding is
    // undone before the recording is shut down, so no window message can start a redraw from a
    // recording that is gone.
    closing_ = true;
    ChainCommands(false);
    binding_->Unbind();
    recording_.Exit();
}

// Null until the window has been put into an MDI sub-window, so callers have to test the result.
QMdiSubWindow* CKDXViewerFrameWnd::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

KdxSettings CKDXViewerFrameWnd::GetSettings() const { return main_.GetSettings(); }

bool CKDXViewerFrameWnd::IsSmallScreen() const { return app_.IsSmallScreen() != 0; }

// The first call does the whole set-up through Init; later calls, as when viewers are renumbered,
// just change the number and leave the loaded recording alone.
void CKDXViewerFrameWnd::SetWindowNo(int n) {
    if (!initialised_) {
        initialised_ = true;
        Init(n);
        return;
    }
    windowNo_ = n;
    recording_.SetWindowNumber(n);
}

void CKDXViewerFrameWnd::Init(int windowNumber) {
    windowNo_ = windowNumber;
    // Exit comes first so that Init starts from a released recording. The recording gets two
    // handles: this window's and that of the view, or 0 without a view.
    recording_.Exit();
    recording_.Init(Hwnd(), view_ ? view_->Hwnd() : 0);
    recording_.SetWindowNumber(windowNumber);
    recording_.SetAreaPlay(1);
    recording_.SetRepeatPlay(1);
    recording_.SetUseOnMemory(0);
    recording_.SetUseSyncPlay(0);
    recording_.SetPlayRateMode(1);
    // Set on the class, not on this recording, so it holds for the other recordings too.
    CZvcData::SetSyncPlayRateMode(1);
    const KdxSettings settings = GetSettings();
    recording_.SetAviDivideBorder(AviDivideBorder(settings.AviDivide));
    recording_.SetAviDivide(settings.AviDivide != 0 ? 1 : 0);
    RewriteTitle();
    recording_.SetTextEmbedding(0);
    recording_.SetTextEmbeddingParams(settings.TextEmbeddingMode, settings.TextEmbeddingPosition,
                                      settings.TextEmbeddingCol, static_cast<uint32_t>(settings.TextEmbeddingItems));
    recording_.SetTextEmbeddingFont(settings.lfTextEmbeddingFont);
    frameStep_ = 1;
    skipSave_ = 0;
    saveOptions_ = app_.SaveDefaults();
}

void CKDXViewerFrameWnd::SetUseSyncPlay(int on) {
    syncPlay_ = on;
    recording_.SetUseSyncPlay(on);
}

void CKDXViewerFrameWnd::ShowFileInfo(int show) {
    showFileInfo_ = show;
    // Shot information is shown when it is asked for and a recording header was loaded; an AVI or
    // plain images have none to show. The wish is kept in showFileInfo_ either way.
    if (view_)
        view_->SetInfoText(2, cameraParams_, cameraParamsEx_, frameParams_, showFileInfo_ && headerLoaded_, 0);
}

void CKDXViewerFrameWnd::RewriteTitle() {
    // Window 3 without a file reads " VIEWER No. 3"; with one, the name follows in brackets. The
    // sub-window has a title of its own, so both are set.
    const std::string title = fileName_.empty()
                                  ? Format(" %s No.%2d", "VIEWER", windowNo_)
                                  : Format(" %s No.%2d ( %s )", "VIEWER", windowNo_, fileName_.c_str());
    setWindowTitle(QString::fromStdString(title));
    if (QMdiSubWindow* window = SubWindow()) window->setWindowTitle(QString::fromStdString(title));
}

// Ends by closing the window, so a caller must return straight after it and leave the recording
// alone.
void CKDXViewerFrameWnd::Fail() {
    // Why, on a second line, where the library could tell (a title whose
    // save cut short stands aside, say).
    const std::string cause = recording_.GetFailureCause();
    app_.MessageBoxes().Show(cause.empty() ? std::string("File open error !") : "File open error !\n" + cause, "KDX",
                             kExclamation);
    OnClose();
}

// Tells three outcomes apart: 1 for loaded, 0 for a header or AVI that failed to load, and -1 for
// another type, which the caller then has to try itself. Only a .cih sets headerLoaded_, on which
// shot data and the time display depend.
int CKDXViewerFrameWnd::LoadHeaderOrAvi(const std::string& path) {
    const std::string tail = Tail4(path);
    if (tail == ".cih") {
        if (recording_.LoadCihFile(path.c_str(), 1) != 1) return 0;
        headerLoaded_ = 1;
        return 1;
    }
    if (tail == ".avi") return recording_.LoadAviFile(path.c_str(), 1) == 1 ? 1 : 0;
    return -1;
}

// Loads the single file chosen. A wave data file is not loaded here: *handedOver is set for the
// caller to pass it on. Otherwise the flag is left untouched, so it must be false beforehand.
bool CKDXViewerFrameWnd::LoadChosen(const std::string& path, bool* handedOver) {
    if (const int loaded = LoadHeaderOrAvi(path); loaded >= 0) return loaded == 1;
    const std::string tail = Tail4(path);
    if (tail == ".wvb" || tail == ".txt") {
        *handedOver = true;
        return true;
    }
    // Any other type is tried as an image sequence of one.
    const char* names[] = {path.c_str()};
    return recording_.LoadFiles(names, 1, 1, 1) == 1;
}

// Several files: the first recording header, AVI or wave data file reached
// decides alone; otherwise every name is one image of a sorted sequence.
bool CKDXViewerFrameWnd::LoadSelection(const std::vector<std::string>& paths) {
    // Holds pointers into the strings of paths, which must stay unchanged until LoadFiles returns.
    // With a.bmp, b.cih and c.bmp chosen, the loop returns at b.cih and the collected a.bmp is
    // dropped.
    std::vector<const char*> sequence;
    for (const std::string& path : paths) {
        if (const int loaded = LoadHeaderOrAvi(path); loaded >= 0) return loaded == 1;
        const std::string tail = Tail4(path);
        if (tail == ".wvb" || tail == ".txt") return recording_.LoadWaveDataFile(path.c_str()) == 1;
        sequence.push_back(path.c_str());
    }
    if (sequence.empty()) return false;
    return recording_.LoadFiles(sequence.data(), static_cast<int>(sequence.size()), 1, 1) == 1;
}

// Asks for files, drops the old recording, loads the new one, shows its first frame and then hands
// over its shot data. Cancelling the dialog or failing at a later step closes the window, so
// nothing may follow those exits.
void CKDXViewerFrameWnd::OnViewerOpen() {
    FileDialogRequest request;
    request.initialName = folder_.empty() ? std::string() : folder_ + "/";
    request.filter = kViewerOpenFilter;
    const std::optional<std::vector<std::string>> chosen = app_.ChooseFiles(request);
    if (!chosen) {
        OnClose();
        return;
    }
    const std::vector<std::string>& paths = *chosen;
    // The Graph Viewer reads the recording's TRVA records, which go now.
    CloseOwnGraphViewer();
    recording_.Exit();
    recording_.Init(Hwnd(), view_ ? view_->Hwnd() : 0);
    recording_.SetWindowNumber(windowNo_);
    recording_.RemoveFiles();
    recording_.SetVerifyExistFile(GetSettings().VerifyExistOpenFile);
    // The picture belongs to the recording just released, so the view drops it too. Clearing
    // headerLoaded_ keeps the last file's shot data from being taken for the new one's.
    if (view_) view_->ClearImage();
    headerLoaded_ = 0;

    if (paths.size() == 1) {
        const std::string& path = paths.front();
        // A name without an extension stands for a selection without names.
        if (!std::filesystem::path(path).has_extension()) {
            Fail();
            return;
        }
        bool handedOver = false;
        if (!LoadChosen(path, &handedOver)) {
            Fail();
            return;
        }
        if (handedOver) {
            // A wave data file alone is a graph frame's document.
            main_.NewGraphFrame(TRUE, path);
            recording_.Exit();
            OnClose();
            return;
        }
        const std::filesystem::path p(path);
        fileName_ = path;
        title_ = p.stem().string();
        folder_ = p.parent_path().string();
    } else {
        if (paths.empty() || !LoadSelection(paths)) {
            Fail();
            return;
        }
        const std::string folder = std::filesystem::path(paths.front()).parent_path().string();
        const std::string& last = paths.back();
        const std::string first = std::filesystem::path(paths.front()).filename().string();
        fileName_ = folder + "/*." + (last.size() >= 3 ? last.substr(last.size() - 3) : last);
        title_ = first.size() >= 4 ? first.substr(0, first.size() - 4) : std::string();
        folder_ = folder;
    }
    const std::string path = paths.back();

    main_.raise();
    saveFormat_ = recording_.GetFileFormat();
    bayerPalette_ = recording_.LoadBayerLut(path.c_str());
    // Decided before ShowFirstFrame fetches the first picture. Decoding needs both the user's
    // setting and a palette found for the file.
    recording_.bayerDecode_ = (GetSettings().RawBayerFileColorOpen && bayerPalette_) ? 1 : 0;
    if (!ShowFirstFrame()) {
        Fail();
        return;
    }
    RewriteTitle();
    const BITMAPINFO* info = recording_.GetBmpInfo();
    // Colour means 24 bits per pixel; without bitmap information the recording counts as not
    // colour.
    colour_ = info && info->bmiHeader.biBitCount == 24 ? 1 : 0;
    // Queued, so the bar handles the message after this function has returned to the event loop.
    // With the bar as context object, Qt drops the call if the bar is destroyed before then.
    if (CKDXControlBar* bar = main_.GetControlBar())
        QMetaObject::invokeMethod(bar, [bar] { bar->WindowProc(WM_KDX_VIEWER_ACTIVATED, 0, 0); },
                                  Qt::QueuedConnection);
    if (!headerLoaded_) {
        if (view_) {
            view_->m_bIrigTime = recording_.GetEnableIRIG();
            view_->SetInfoText(2, cameraParams_, cameraParamsEx_, frameParams_, 0, 0);
        }
        DispatchPlayCommand(7, 0, 0, 0);
        return;
    }
    // Must come before ShowFileInfo, which passes the parameters filled in here on to the view.
    TakeHeaderShotData();
    if (view_) view_->m_bIrigTime = recording_.GetEnableIRIG();
    ShowFileInfo(main_.showInfo);
    DispatchPlayCommand(7, 0, 0, 0);
}

// Translates the file header into the camera structures the view's information pane takes, then
// sets up wave data and the piezo bar as the header says. It needs folder_ and title_ of the new
// file, since the wave data path is built from them.
void CKDXViewerFrameWnd::TakeHeaderShotData() {
    frameParams_ = recording_.GetInnerFrame();
    const CAMERAINFOHEADER h = recording_.GetCameraInfoHeader();
    CAMERA_PARAMS& cp = cameraParams_;
    CAMERA_PARAMS_EX& cpx = cameraParamsEx_;
    // The copy below reads as many bytes as DeviceName holds, so the header field must be at least
    // that large. The last byte is then overwritten to end a name that fills the field.
    static_assert(sizeof cp.DeviceName <= sizeof h.cameraType);
    std::memcpy(cp.DeviceName, h.cameraType, sizeof cp.DeviceName);
    cp.DeviceName[sizeof cp.DeviceName - 1] = '\0';
    cp.MaxFrame = frameParams_.Total;
    cp.RecordRate = h.recordRate;
    cp.ShutterSpeed = h.shutterSpeed;
    // The shutter entry is left out when it says no more than the rate.
    cp.ShutterSpeedCount = (h.shutterSpeed == 0 || h.shutterSpeed == h.recordRate) ? 0 : 2;
    cp.TriggerMode = h.triggerMode;
    cp.ManualTriggerPosition = h.manualFrames;
    cp.RandomTriggerNumber = h.randomFrames;
    cp.RandomManualPosition = h.randomMFrames2;
    cp.TwoStageTriggerInfo[0] = h.twoStageLtoH;
    cp.TwoStageTriggerInfo[1] = h.twoStageHtoL;
    cp.TwoStageTriggerInfo[2] = h.twoStageDelay;
    // Width goes into the upper 16 bits and height into the lower: 200 x 160 gives 13107200 + 160
    // = 13107360. The unsigned cast keeps a large width from overflowing a signed shift.
    cp.Resolution = static_cast<int32_t>((static_cast<uint32_t>(h.imageWidth) << 16) +
                                         static_cast<uint32_t>(h.imageHeight & 0xFFFF));
    cpx.ShutterSpeedType2 = h.shutterType2Usec;
    cp.EdgeEnhancementMode = h.edgeEnhance;
    // An edge value of -1 says the header has none.
    cpx.HaveEdgeEnhancement = h.edgeEnhance != -1 ? 1 : 0;
    cpx.AutoExposure = h.autoExposure;
    cpx.HaveAutoExposure = 1;

    boardSamples_ = h.analogBoardMode != 0;
    if (boardSamples_) {
        analogBoardCount_ = h.analogBoardNum;
        LoadWaveData(folder_ + "/" + title_);
    } else if (waveData_) {
        // Another recording without board samples: the last one's go.
        analogBoardCount_ = 0;
        waveData_->Clear();
        waveData_->SetFileCount(0);
    }

    piezo_ = h.piezoEnabled;
    if (piezo_) {
        // The header has no value for the ninth entry, so the present one is carried over the
        // assignment. The order of the list is the order the piezo bar receives.
        const int ninth = piezoParams_[8];
        piezoParams_ = {h.piezoSlice,      h.piezoZStroke,      h.piezoTimePerCapture,   h.piezoRepeat,
                        h.piezoTimelapse,  h.piezoTimelapseInterval, h.piezoTimelapseRepeat, h.piezoAdAutoSetup,
                        ninth,             h.piezoTriggerTimes, h.piezoDataDropTimes};
        main_.SetPiezoBarParams(piezoParams_);
        main_.ShowPiezoBar(TRUE);
    }
}

// The wave data object can outlive the recording it was made for, so it is handed out just while
// the present recording has board samples.
CKDXWaveDataFile* CKDXViewerFrameWnd::GetWaveData() const { return boardSamples_ ? waveData_.get() : nullptr; }

int CKDXViewerFrameWnd::LoadWaveData(const std::string& basePath) {
    // The object stays (a Graph Window may look at it), its samples are the
    // last recording's: they are read anew from the new files on first use.
    if (waveData_)
        waveData_->Clear();
    else
        waveData_ = std::make_unique<CKDXWaveDataFile>();
    // The base path has no extension, and the file count is analogBoardCount_, which must be set
    // before this call.
    waveData_->SetBasePath(basePath);
    waveData_->SetOwner(&recording_);
    waveData_->SetFileCount(analogBoardCount_);
    return 1;
}

// Points the main window's control bar at this recording, on opening and again on activation since
// the bar is shared. Without data the bar gets mode 0.
void CKDXViewerFrameWnd::BindControlBar() {
    CKDXControlBar* bar = main_.GetControlBar();
    if (!bar) return;
    const int has = recording_.IsData() ? 1 : 0;
    bar->SetMode(has ? 3 : 0);
    bar->SetData(&recording_, has);
}

// Fails just when a recording with data cannot go to frame 0; without data or without a view it
// still answers 1. Zoom and image size are set before the redraw, and the window is fitted last,
// as its size depends on both.
int CKDXViewerFrameWnd::ShowFirstFrame() {
    BindControlBar();
    const int has = recording_.IsData();
    if (has && !recording_.GoAnyFrame(0)) return 0;
    if (!view_) return 1;
    int width = 0, height = 0;
    recording_.GetImageSize(width, height);
    view_->SetZoomRate(1.0);
    view_->SetImageSize(width, height);
    RedrawImage();
    const QMdiSubWindow* window = SubWindow();
    if (!window || !window->isMaximized()) FitWindowToImage();
    return 1;
}

// Sizes the sub-window so that the view shows the whole image at the present zoom, as far as the
// MDI area allows. Nothing happens without a view, a sub-window, data or a positive image size.
void CKDXViewerFrameWnd::FitWindowToImage() {
    QMdiSubWindow* window = SubWindow();
    if (!view_ || !window || !recording_.IsData()) return;
    int imageWidth = 0, imageHeight = 0;
    recording_.GetImageSize(imageWidth, imageHeight);
    if (imageWidth <= 0 || imageHeight <= 0) return;
    const QWidget* client = window->parentWidget();
    // The window's width less the view's is what borders take. At zoom 2.0 an image 200 wide in a
    // window of 300 with a view of 290 needs 400 + 10 = 410. The resize can change that
    // difference, so the second pass measures again.
    for (int pass = 0; pass < 2; ++pass) {
        int width = static_cast<int>(imageWidth * view_->GetZoomRate()) + window->width() - view_->width();
        int height = static_cast<int>(imageHeight * view_->GetZoomRate()) + window->height() - view_->height();
        if (client) {
            width = std::min(width, client->width());
            height = std::min(height, client->height());
        }
        window->resize(width, height);
    }
    // The fitted window stays wholly inside the area: its top-left corner
    // is kept unless the window would reach past the right or bottom edge
    // (a new window is placed while it is still small).
    if (!client) return;
    // In an area 1000 wide, a window 410 wide at x 700 moves to 590. The outer max keeps the
    // corner at 0 or beyond.
    const QPoint at(std::max(0, std::min(window->x(), client->width() - window->width())),
                    std::max(0, std::min(window->y(), client->height() - window->height())));
    if (at != window->pos()) window->move(at);
}

void CKDXViewerFrameWnd::RedrawImage() {
    if (!view_) return;
    const BITMAPINFO* info = recording_.GetBmpInfo();
    const BYTE* bits = info ? recording_.GetWindowsImage(nullptr, nullptr) : nullptr;
    // Bits and header go together: without bits the view gets null for both. The buffer is
    // unlocked at the end, once the view has been given the picture.
    view_->SetDibData(bits, bits ? info : nullptr);
    view_->Invalidate();
    recording_.UnLockBuffer();
}

bool CKDXViewerFrameWnd::HasTrvaToShow() const {
    // The TRVA records come with the recording's header (its .trv side file).
    return recording_.IsData() && recording_.GetEnableTRVA();
}

void CKDXViewerFrameWnd::OnGraphViewer() {
    if (HasTrvaToShow()) main_.ShowGraphViewers(TRUE, FALSE, windowNo_);
}

void CKDXViewerFrameWnd::CloseOwnGraphViewer() {
    // Once the main window has taken this window out of its list, the slot
    // of its old number belongs to the viewer renumbered into it.
    if (main_.GetViewerFrame(windowNo_) == this) main_.CloseViewerGraphViewer(windowNo_);
}

// Taking the focus binds the shared bars to this recording and adds the window's commands; losing
// it removes the commands and leaves the bars to the next window that binds them.
void CKDXViewerFrameWnd::OnMDIActivate(bool activate) {
    RewriteTitle();
    if (activate) {
        BindControlBar();
        const BITMAPINFO* info = recording_.IsData() ? recording_.GetBmpInfo() : nullptr;
        colour_ = info && info->bmiHeader.biBitCount == 24 ? 1 : 0;
        if (CKDXControlBar* bar = main_.GetControlBar())
            QMetaObject::invokeMethod(bar, [bar] { bar->WindowProc(WM_KDX_VIEWER_ACTIVATED, 0, 0); },
                                      Qt::QueuedConnection);
        main_.SetPiezoBarParams(piezoParams_);
    }
    ChainCommands(activate);
    // DefWindowProc reads this flag, so a viewer playing in the background does not overwrite the
    // frame number shown for the active one.
    active_ = activate ? 1 : 0;
}

void CKDXViewerFrameWnd::OnClose() {
    if (closing_) return;
    // Guards against a second run, since removing the frame below closes the sub-window. The Graph
    // Viewer is closed before that, while windowNo_ still names this window in the main window's
    // list.
    closing_ = true;
    CloseOwnGraphViewer();
    recording_.Exit();
    // The main window closes the sub-window and renumbers the later viewers.
    main_.RemoveViewerFrame(windowNo_);
}

void CKDXViewerFrameWnd::closeEvent(QCloseEvent* event) {
    // Its Graph Viewer reads the recording's records: it goes first.
    CloseOwnGraphViewer();
    recording_.Exit();
    QWidget::closeEvent(event);
}

// Handles what the recording and the view send. It answers 1 for a message it knows, 0 for
// another, and -1 while there is no application or main window.
LRESULT CKDXViewerFrameWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!KdxApp() || !KdxApp()->GetMainFrame()) return -1;
    switch (msg) {
    case WM_ZVC_PLAYPAUSED:
    case WM_ZVC_NEWFRAME: {
        // Taken back at the end of this case, so an early return put in between would leave it
        // set.
        recording_.SetWaitThreadMessage(1);
        RedrawImage();
        // Taken once, so frame number, time and graphs below all speak of the same frame.
        const FRAME_PARAMS f = recording_.GetInnerFrame();
        if (active_) {
            main_.OnCurrentFrame(wParam);
            if (CKDXControlBar* bar = main_.GetControlBar())
                bar->SetEditNumber(kCurrentFrameBox, recording_.GetDisplayCurrentFrame(f, 0));
        }
        if (recording_.GetEnableTRVA() || recording_.GetCihAdBoard())
            MoveGraphWindows(main_, recording_, recording_.GetDisplayCurrentFrame(f, 0));
        if (view_) {
            // IRIG time goes before the time counted from the header; plain images and AVIs
            // without IRIG get no time.
            if (recording_.GetEnableIRIG())
                view_->SetIrigTimeCode(recording_.GetTimeCodeFromFrame(f.Current, 1));
            else if (headerLoaded_)
                view_->SetCurrentTime(f.Current, recording_.GetDisplayCurrentTime(f, 1, 0));
        }
        if (recording_.GetEnableTRVA()) main_.SetViewerGraphViewerFrame(windowNo_, f.Current);
        recording_.SetWaitThreadMessage(0);
        // Frames played meanwhile are not drawn late: the next one comes.
        RemovePostedMessages(Hwnd(), WM_ZVC_NEWFRAME);
        return 1;
    }
    case WM_ZVC_IMAGESIZE:
        if (view_) view_->DefWindowProc(msg, wParam, lParam);
        return 1;
    case WM_KDX_ZOOM_RESULT:
        // lParam carries an address here and in the view messages below, so the handlers have to
        // use the data before they return.
        OnZoomResult(reinterpret_cast<const int*>(lParam));
        return 1;
    case WM_KDX_VIEW_DRAG:
        OnViewDrag(wParam, reinterpret_cast<const ViewMouse*>(lParam));
        return 1;
    case WM_KDX_VIEW_CLICK:
        OnViewClick(wParam, reinterpret_cast<const ViewMouse*>(lParam));
        return 1;
    case WM_KDX_VIEW_DBLCLK:
        if (!recording_.IsData()) return 1;
        // A maximised window is restored first, because fitting it to the image needs its normal
        // size.
        if (QMdiSubWindow* window = SubWindow(); window && window->isMaximized()) {
            main_.SwitchToCameraView(FALSE);
            window->showNormal();
        }
        FitWindowToImage();
        EndToolEverywhere(multiLock_);
        return 1;
    default:
        return 0;
    }
}

}  // namespace kdx::viewer
