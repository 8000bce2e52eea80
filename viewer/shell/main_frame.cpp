/*
 * Builds the viewer's main window around an MDI area and connects its child windows, bars, cameras
 * and settings. The constructor makes what messages and dialogs need, Create adds the bars and
 * registers the commands, and the destructor takes the child windows down while the members still
 * exist. Commands arrive through router_, messages through WindowProc and calls of the camera
 * window through the host methods; many of them end in the control bar, which is null until Create
 * makes it. Many paths also test cameraFrame_, which the camera window registers and
 * DetachCameraFrame clears.
 */
#include "viewer/shell/main_frame.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <QCloseEvent>
#include <QColorDialog>
#include <QStatusBar>
#include <QToolBar>

#include "platform/clock.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/playback/file_save_viewer_host.h"
#include "viewer/playback/file_viewer_viewer_host.h"
#include "viewer/shell/aux_bars.h"
#include "viewer/shell/command_actions.h"
#include "viewer/shell/configuration_dlg.h"
#include "viewer/shell/shell_dialogs.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_bar_camera_target.h"
#include "viewer/shell/kdx_app.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/analog_open_dlg.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"
#include "viewer/shell/qt_window_binding.h"

CMainFrame::CMainFrame(CKDXApp& app)
    : app_(app), mdiArea_(new QMdiArea(this)), timers_(std::make_unique<kdx::viewer::QtTimers>()) {
    setObjectName(QStringLiteral("128"));
    setWindowTitle(QStringLiteral("KDX"));
    setCentralWidget(mdiArea_);
    // A child window that closes hands the activation back to the one that
    // was active before it, as a user expects of a stack of windows; by
    // creation order the camera window, made first, would come to the front
    // over the viewer the user was working in.
    mdiArea_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // The camera window always shows maximised. A window activated over it
    // (a new viewer above all) comes up in its own size and leaves the
    // camera window filling the area: the toolkit would otherwise maximise
    // the newly active window and put the camera window back to a normal
    // size it never had, a box no bigger than its title bar.
    mdiArea_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    mdiArea_->viewport()->installEventFilter(this);
    actions_ = new kdx::viewer::CommandActions(router_, this);
    modal_ = std::make_shared<kdx::viewer::QtModalRunner>();
    // Takes the stored colour as the dialog's start value and overwrites it only when the user
    // accepts. For example 0x00336699 opens as red 0x99, green 0x66, blue 0x33 and packs back to
    // the same number.
    chooseColor_ = [this](int32_t& colour) {
        // Colours are stored as 0x00BBGGRR.
        const QColor start(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        const QColor chosen = QColorDialog::getColor(start, this);
        // A cancelled dialog returns an invalid colour; the caller's value then stays untouched.
        if (!chosen.isValid()) return false;
        colour = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
        return true;
    };
    // The default Analog Board Open dialog. It reads modal_ when it is called, so a runner set
    // later through SetModalRunner is used, and SetAnalogBoardServices carries this function over
    // when the new services bring none.
    boardServices_.runOpenDialog = [this](kdx::viewer::AnalogBoardChoice& choice) {
        return kdx::viewer::RunAnalogBoardOpenDlg(this, *modal_, app_, choice);
    };
    binding_ = std::make_unique<kdx::viewer::QtWindowBinding>(
        [this](UINT msg, WPARAM wParam, LPARAM lParam) { return WindowProc(msg, wParam, lParam); });
    // Needs the window id that binding_ hands out, so the binding has to be made first.
    topLevel_ = std::make_unique<kdx::TopLevelWindow>(binding_->Hwnd(), "KDX");
}

CMainFrame::~CMainFrame() {
    CloseAnalogBoard();
    if (pixelTool_ && pixelTool_->IsOpen()) pixelTool_->Close();
    // The child windows go while this window is whole: the camera window
    // stops its live display and detaches itself on the way out, a viewer
    // hands the menus back to this window's commands. That includes a
    // window already closed whose deletion is still queued (a viewer whose
    // Open was cancelled): it is no longer in the area's list, but still
    // its child.
    const QList<QMdiSubWindow*> children =
        mdiArea_->viewport()->findChildren<QMdiSubWindow*>(Qt::FindDirectChildrenOnly);
    // Cut before the lists are emptied, so that no signal of a dying child calls back into this
    // window while its lists and slots are being cleared.
    for (QMdiSubWindow* child : children) disconnect(child, nullptr, this, nullptr);
    viewers_.Clear();
    graphFrames_.Clear();
    graphWindows_ = {};
    // Graph Viewers are tracked in slots of their own and need the same cut. The slot's QPointer
    // is null for a window that has already been destroyed.
    for (GraphViewerSlot& slot : graphViewers_)
        if (slot.window) disconnect(slot.window, nullptr, this, nullptr);
    graphViewers_ = {};
    // Left to Qt, the children would be deleted in the base class destructor, after the members of
    // this class are gone. Here the camera window can still reach the control bar through
    // DetachCameraFrame.
    for (QMdiSubWindow* child : children) delete child;
    // After this no message enters WindowProc while the members are destroyed.
    binding_->Unbind();
}

// Order matters here: the control bar's pages must exist before the two playback hosts bind to
// them, and the bars must exist before RegisterCommands copies their pointers. When the toolbar or
// status bar fails, nothing after them is made and the bar pointers stay null.
bool CMainFrame::Create(const KdxSettings& settings) {
    if (!CreateToolBar() || !CreateStatusBar()) return false;

    controlBar_ = new CKDXControlBar(this);
    controlBar_->setObjectName(QStringLiteral("119"));
    controlBar_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    addDockWidget(Qt::LeftDockWidgetArea, controlBar_);
    controlBar_->InitControls();
    // The targets get functions instead of pointers, because the windows behind them change:
    // SetSplitMode, for one, replaces the camera window while the control bar lives on.
    controlBar_->SetTargets(kdx::viewer::MakeMainWindowBarTargets(
        [this] { return cameraFrame_; }, [this] { return GetActiveViewerFrame(); },
        [this] { return GetActiveGraphFrame(); }));
    fileSaveHost_ = std::make_unique<kdx::viewer::FileSaveViewerHost>(app_, *this, *controlBar_->GetFileSavePage());
    fileSaveHost_->BindPage();
    fileViewerHost_ = std::make_unique<kdx::viewer::FileViewerViewerHost>(app_, *this, *controlBar_->GetFileOpenPage());
    fileViewerHost_->BindPage();

    iiBar_ = new CKDXIIControlBar(kdx::viewer::MakeMainFrameIIBarHost(*this, app_), this);
    addDockWidget(Qt::TopDockWidgetArea, iiBar_);
    iiBar_->Initialize();
    iiBar_->hide();

    piezoBar_ = new CKDXPiezoBar(kdx::viewer::MakeMainFramePiezoBarHost(*this, app_), this);
    addDockWidget(Qt::TopDockWidgetArea, piezoBar_);
    piezoBar_->Initialize();
    piezoBar_->EnableControls(true);
    piezoBar_->setVisible(settings.PiezoBoardPresent != 0);

    RegisterCommands();
    CreateAccelerators();
    ShowMenu(kMenuNoCamera);
    // Connected last, so a change of active child finds the commands and the first menu in place.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &CMainFrame::ShowMenuOfActiveChild);
    return true;
}

// Pairs each command's action (On) with the state its menu entry or button shows (OnUpdate). The
// handlers capture this and look at the current windows each time they run, so commands need no
// new registration when windows come and go.
void CMainFrame::RegisterCommands() {
    using namespace kdx::viewer::cmd;
    using kdx::viewer::CommandUiState;
    router_.On(kCameraOpen, [this](UINT) {
        OpenCameraFrame();
        if (controlBar_) controlBar_->SetActivePage(0);
        // Tested again because opening can fail; cameraFrame_ is set by the camera window itself,
        // not by the call above.
        if (cameraFrame_) cameraFrame_->StopRecord();
    });
    // While the camera window is busy these wait.
    for (UINT id : {kConfiguration, kDeviceInformation, kViewerFileOpen, kAbout, kExit}) {
        router_.OnUpdate(id, [this](UINT, CommandUiState& state) {
            state.enabled = !(cameraFrame_ && cameraFrame_->IsBusy());
        });
    }
    // Goes through closeEvent, so leaving by the menu asks the same I.I. power question as closing
    // the window.
    router_.On(kExit, [this](UINT) { close(); });
    router_.On(kAbout, [this](UINT) {
        app_.CloseSplash();
        kdx::viewer::CAboutDlg about(this);
        modal_->RunModal(about);
    });
    // The stored mode numbers do not follow the order of the command ids: horizontal is 2 and
    // vertical is 1.
    const std::pair<UINT, int> splits[] = {{kNormalSplit, 0}, {kHorizontalSplit, 2}, {kVerticalSplit, 1}};
    for (const auto& [id, mode] : splits) {
        // The mode is copied into a capture of its own, since a structured binding cannot be
        // captured by name before C++20 and a reference would outlive the loop.
        router_.On(id, [this, mode = mode](UINT) { SetSplitMode(mode); });
        router_.OnUpdate(id, [this, mode = mode](UINT, CommandUiState& state) {
            state.enabled = (cameraFrame_ && cameraFrame_->IsMultiDisplay()) || HasGraphWindows();
            state.checked = app_.GetSettings().SplitMode == mode;
        });
    }
    router_.On(kConfiguration, [this](UINT) { OnConfiguration(); });
    router_.On(kSpecialSetup, [this](UINT) { OnSpecialSetup(); });
    router_.On(kAutoDownloadSetup, [this](UINT) { OnAutoDownloadSetup(); });
    router_.On(kDeviceInformation, [this](UINT) {
        kdx::viewer::CKDXDeviceInfoDlg dialog(
            app_.GetCameraCount(), [this](int n) { return app_.GetCamera(n); },
            static_cast<uint32_t>(app_.GetDeviceType()), this);
        modal_->RunModal(dialog);
    });
    router_.On(kPixelDefects, [this](UINT) { OnPixelDefectsTool(); });
    router_.OnUpdate(kPixelDefects, [this](UINT, CommandUiState& state) {
        state.enabled = cameraFrame_ && pixelToolFactory_;
    });
    router_.On(kBoardOpen, [this](UINT) { OnAnalogBoardOpen(); });
    router_.OnUpdate(kBoardOpen, [this](UINT, CommandUiState& state) {
        // Opening needs no board open yet, both service functions set and at least one kind of
        // board recorded as available in the settings.
        state.enabled = !analogBoard_ && boardServices_.runOpenDialog && boardServices_.create &&
                        app_.GetSettings().AvailableAnalogBoards != 0;
    });
    router_.On(kBoardClose, [this](UINT) { CloseAnalogBoard(); });
    router_.On(kBoardSetup, [this](UINT) {
        if (analogBoard_) analogBoard_->Setup();
    });
    // A board in use by a save or download of the camera window stays.
    for (UINT id : {kBoardClose, kBoardSetup}) {
        router_.OnUpdate(id, [this](UINT, CommandUiState& state) {
            state.enabled = analogBoard_ != nullptr && !(cameraFrame_ && cameraFrame_->IsBusy());
        });
    }
    RegisterWindowCommands();
    router_.On(kToolBar, [this](UINT) { ToggleBar(toolBar_); });
    router_.On(kStatusBar, [this](UINT) { ToggleBar(statusBar()); });
    router_.On(kControlTab, [this](UINT) { ToggleBar(controlBar_); });
    router_.On(kIIToolbar, [this](UINT) { ToggleBar(iiBar_); });
    router_.On(kPiezoBar, [this](UINT) { ToggleBar(piezoBar_); });
    const std::pair<UINT, QWidget*> bars[] = {{kToolBar, toolBar_},       {kStatusBar, statusBar()},
                                              {kControlTab, controlBar_}, {kIIToolbar, iiBar_},
                                              {kPiezoBar, piezoBar_}};
    for (const auto& [id, bar] : bars) {
        // Copies the bar pointer at registration, unlike the toggle commands above, which read the
        // member when they run. A bar created after this point would never show a check mark.
        router_.OnUpdate(id, [bar](UINT, CommandUiState& state) {
            state.checked = bar && bar->isVisible();
        });
    }
    // The dialog bars' own play and I.I. controls: handled by the bars,
    // routed here only so that they stay enabled.
    const auto none = [](UINT) {};
    for (UINT id : {1015u, 1017u, 1030u, 1067u, 1315u, 1317u, 1318u, 1324u, 1325u, 1328u, 1330u})
        router_.On(id, none);
    router_.OnRange(1000, 1004, none);
    router_.OnRange(1019, 1022, none);
    router_.OnRange(1129, 1130, none);
}

void CMainFrame::RegisterWindowCommands() {
    using namespace kdx::viewer::cmd;
    using kdx::viewer::CommandUiState;
    router_.On(kViewerOpen, [this](UINT) {
        if (NewViewerFrame(TRUE) && controlBar_) controlBar_->SetActivePage(2);
    });
    // The camera window's Viewer Open waits while that window is busy.
    router_.OnUpdate(kViewerOpen, [this](UINT, CommandUiState& state) {
        state.enabled = bool(factories_.viewer) && !(cameraFrame_ && cameraFrame_->IsBusy());
    });
    router_.On(kAutoTile, [this](UINT) { AutoTile(); });
    router_.On(kCascade, [this](UINT) { CascadeWindows(); });
    // Both tile commands share one method, which tells the direction from the command id passed
    // on.
    router_.On(kTileVertical, [this](UINT id) { TileWindows(id); });
    router_.On(kTileHorizontal, [this](UINT id) { TileWindows(id); });
    for (UINT id : {kAutoTile, kCascade, kTileVertical, kTileHorizontal})
        router_.OnUpdate(id, [](UINT, CommandUiState& state) { state.enabled = true; });
}

// Qt also sends this signal with null when no child is active. Only a window in the viewer list
// gets the viewer menu; a graph frame gets the same menu as the camera window, or the one without
// camera when none is open.
void CMainFrame::ShowMenuOfActiveChild(QMdiSubWindow* active) {
    if (active && viewers_.Of(active)) ShowMenu(kMenuViewer);
    else ShowMenu(cameraFrame_ ? kMenuCamera : kMenuNoCamera);
}

// A null runner is ignored, which keeps modal_ non-null from construction on; Modal() and the
// dialog commands dereference it without a test.
void CMainFrame::SetModalRunner(std::shared_ptr<kdx::viewer::ModalRunner> runner) {
    if (runner) modal_ = std::move(runner);
}

void CMainFrame::OnConfiguration() {
    app_.CloseSplash();
    kdx::viewer::CKDXConfigurationDlg::Services services;
    services.boxes = &MessageBoxes();
    services.chooseColor = chooseColor_;
    services.makeIpRegister = makeIpRegister_;
    kdx::viewer::CKDXConfigurationDlg dialog(app_.GetSettings(), app_.GetNetDetection(), services, this);
    // Anything but OK leaves before the settings, the network detection or a recording is changed.
    if (modal_->RunModal(dialog) != kdx::viewer::IDOK) return;
    const KdxSettings& settings = dialog.Model().Settings();
    app_.SetSettings(settings);
    app_.SetNetDetection(dialog.Model().Net());
    if (cameraFrame_) cameraFrame_->UpdatePlayOnMonitor();
    // Saves of every open viewer and of every camera divide their AVI files
    // by the new setting.
    const int64_t border = kdx::viewer::AviDivideBorder(settings.AviDivide);
    // A border of 0 is not passed on, so the recording keeps the one it had. The on/off flag is
    // set in either case and reduces the setting to 0 or 1: an AviDivide of 2 gives 1.
    const auto applyAviDivide = [&](CZvcData& recording) {
        if (border != 0) recording.SetAviDivideBorder(border);
        recording.SetAviDivide(settings.AviDivide != 0 ? 1 : 0);
    };
    for (int n = 1; n <= GetViewerCount(); ++n)
        if (kdx::viewer::CKDXViewerFrame* viewer = GetViewerFrame(n))
            if (CZvcData* recording = viewer->GetRecording()) applyAviDivide(*recording);
    for (int n = 1; n <= app_.GetCameraCount(); ++n)
        if (CZvcDataFromCamera* camera = app_.GetCamera(n)) applyAviDivide(*camera);
    if (controlBar_) controlBar_->SetActivePage(3);
}

void CMainFrame::OnSpecialSetup() {
    // A working copy: the whole structure goes back through SetSettings, with only the trigger
    // symbol changed.
    KdxSettings settings = app_.GetSettings();
    kdx::viewer::CKDXSpecialSetupDlg dialog(settings.TriggerSymbolOnAVI, this);
    modal_->RunModal(dialog);
    // Stored and handed to the cameras whether or not the dialog ended with
    // OK (Cancel leaves the value as it was).
    settings.TriggerSymbolOnAVI = dialog.TriggerSymbolOnAvi();
    app_.SetSettings(settings);
    for (int n = 1; n <= app_.GetCameraCount(); ++n) {
        CZvcDataFromCamera* camera = app_.GetCamera(n);
        // The first missing camera ends the loop instead of being skipped.
        if (!camera) break;
        camera->SetEnableTriggerSymbolOnAVI(settings.TriggerSymbolOnAVI);
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Ignoring the event is what keeps the window open; passing it to the base class lets the
    // close go ahead.
    if (!ConfirmIIPowerOff()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Asks once for each head concerned and stops at the first Cancel. With I.I. units on cameras 1
// and 3 and camera 1 live and recording, only camera 3 is asked about. Answers are not remembered,
// so a later attempt to close asks again. Without a camera window nothing is asked.
bool CMainFrame::ConfirmIIPowerOff() {
    if (!cameraFrame_) return true;
    for (int n = 1; n <= app_.GetCameraCount(); ++n) {
        CZvcDataFromCamera* camera = app_.GetCamera(n);
        if (!camera || !camera->GetCameraParamsEx().HaveII) continue;
        // A head that is recording keeps its power.
        if (camera->IsLive() && (camera->IsRecord() || camera->IsRecordReady() || camera->IsEndressRec()))
            continue;
        if (MessageBoxes().Show("Please turn off I.I. power switch of the camera head.", "KDX",
                                kdx::viewer::MB_OKCANCEL) == kdx::viewer::IDCANCEL)
            return false;
    }
    return true;
}

void CMainFrame::ToggleBar(QWidget* bar) {
    if (bar) bar->setVisible(!bar->isVisible());
}

// Runs inside the handling of the power message, so the wait at the end blocks this thread for two
// seconds and holds back the answer to the system. Live display and playback are stopped before
// it, so that the wait covers their settling.
void CMainFrame::OnSuspend() {
    if (cameraFrame_) cameraFrame_->SuspendLive();
    for (const auto& entry : viewers_.Entries())
        if (entry.frame) entry.frame->Pause();
    // Give the cameras time to settle before the system sleeps.
    kdx::Clock::Instance().SleepMs(2000);
}

// Restarts the camera window's live display, but does not start the viewers that OnSuspend paused.
// Without a camera window it does nothing, the control bar included.
void CMainFrame::OnResume() {
    if (!cameraFrame_) return;
    cameraFrame_->ResumeLive();
    // The control bar shows each viewer's state afresh.
    for (int n = 1; n <= viewers_.Count(); ++n)
        if (controlBar_) controlBar_->SetActivePage(3);
}

HWND CMainFrame::Hwnd() const { return binding_->Hwnd(); }

QMdiSubWindow* CMainFrame::OpenCameraFrame() {
    // Only the sub-window is kept here, in a QPointer that turns null when the window is deleted.
    // The frame inside registers itself through AttachCameraFrame.
    cameraWindow_ = kdx::viewer::OpenCameraWindow(mdiArea_, *this);
    return cameraWindow_;
}

void CMainFrame::SetSplitMode(int mode) {
    KdxSettings settings = app_.GetSettings();
    if (settings.SplitMode == mode) {
        // A window that is already maximised would not change state on showMaximized alone. Hiding
        // and minimising it first forces a real change, and with it a new layout.
        if (cameraFrame_ && cameraWindow_) {
            cameraWindow_->hide();
            cameraWindow_->showMinimized();
            if (HasGraphWindows())
                ShareWithGraphWindows(mode);
            else
                cameraWindow_->showMaximized();
        }
        return;
    }
    // Stored before the window is made again, because the new camera window takes its pane layout
    // from the settings.
    settings.SplitMode = mode;
    app_.SetSettings(settings);
    // Read while the old frame still exists, since the new frame does not know its view mode. The
    // -1 means there was no camera window, and the mode is then not set below.
    const int viewMode = cameraFrame_ ? cameraFrame_->GetViewMode() : -1;
    // The camera window lays its panes out once, when it is made.
    if (cameraWindow_) cameraWindow_->close();
    // Not tied to an earlier camera window: with only graph windows open, choosing another mode
    // opens one.
    OpenCameraFrame();
    if (cameraFrame_ && viewMode >= 0) cameraFrame_->SetViewMode(viewMode);
    if (controlBar_) controlBar_->SetActivePage(3);
    if (HasGraphWindows()) ShareWithGraphWindows(mode);
}

void CMainFrame::DetachCameraFrame() {
    // Cleared first, so that the control bar's targets no longer find the camera window while the
    // page is activated again below.
    cameraFrame_ = nullptr;
    if (!controlBar_) return;
    // A play panel that worked on the camera window's recordings has
    // nothing left to play.
    if (CZvcData* bound = controlBar_->GetData()) {
        // The panel is released only when its recording is one of the cameras'. A recording that
        // belongs to a viewer matches no camera here and stays bound.
        for (int n = 1; n <= app_.GetCameraCount(); ++n)
            if (app_.GetCamera(n) == bound) {
                controlBar_->SetMode(0);
                controlBar_->SetData(nullptr, 0);
                break;
            }
    }
    controlBar_->SetActivePage(3);
}

// The viewer's own messages are answered with 1, power messages and unknown ones with 0.
LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case kdx::viewer::WM_KDX_CURRENT_FRAME:
        OnCurrentFrame(wParam);
        return 1;
    case kdx::viewer::WM_KDX_SELECT_PAGE:
        OnSelectPage(wParam, lParam);
        return 1;
    case WM_KDX_DEBUG_RECORD:
        return 1;
    case WM_POWERBROADCAST:
        // Power events other than these two get the same answer but start nothing.
        if (wParam == PBT_APMSUSPEND) OnSuspend();
        if (wParam == PBT_APMRESUMESUSPEND) OnResume();
        return 0;
    default:
        return 0;
    }
}

// Like the forwarders below, does nothing while the bar does not exist, so windows may call it
// without asking first.
void CMainFrame::SetControlBarPlayArea(int start, int end, int current) {
    if (controlBar_) controlBar_->SetPlayArea(start, end, current);
}

void CMainFrame::EnableIIBar(bool enable) {
    if (iiBar_) iiBar_->EnableIIControls(enable);
}

void CMainFrame::UpdateIIBarFromCamera() {
    if (iiBar_) iiBar_->UpdateFromCamera();
}

// Changes visibility only. The overload taking a camera number also fills the bar and switches its
// controls.
void CMainFrame::ShowIIBar(bool show) {
    if (iiBar_) iiBar_->setVisible(show);
}

int CMainFrame::GetCameraCount() const { return app_.GetCameraCount(); }

CZvcDataFromCamera* CMainFrame::GetCamera(int n) { return app_.GetCamera(n); }

uint32_t CMainFrame::GetDeviceType() const { return static_cast<uint32_t>(app_.GetDeviceType()); }

// Hands out a copy; a change to it takes effect only when it is given back through SetSettings.
KdxSettings CMainFrame::GetSettings() const { return app_.GetSettings(); }

void CMainFrame::SetSettings(const KdxSettings& settings) { app_.SetSettings(settings); }

std::string CMainFrame::GetAppDirectory() const { return app_.GetAppDirectory(); }

bool CMainFrame::IsSmallScreen() const { return app_.IsSmallScreen() != 0; }

kdx::viewer::MessageBoxService& CMainFrame::MessageBoxes() { return app_.MessageBoxes(); }

kdx::viewer::TimerService& CMainFrame::Timers() { return *timers_; }

// Reached both as a posted message and as a direct call of the camera window. The cast to int
// brings a negative frame number sent as an unsigned WPARAM back as negative.
void CMainFrame::OnCurrentFrame(WPARAM frame) {
    if (controlBar_) controlBar_->SetCurrentFrame(static_cast<int>(frame));
}

void CMainFrame::OnSelectPage(WPARAM page, LPARAM) {
    if (controlBar_) controlBar_->SetActivePage(static_cast<int>(page));
}

int CMainFrame::GetControlBarMode() const { return controlBar_ ? controlBar_->GetMode() : 0; }

void CMainFrame::SetControlBarMode(int mode) {
    if (controlBar_) controlBar_->SetMode(mode);
}

void CMainFrame::SetControlBarData(CZvcData* recording, int flag) {
    if (controlBar_) controlBar_->SetData(recording, flag);
}

// Without a control bar the three outputs are not written, so callers should give them values
// beforehand.
void CMainFrame::GetControlBarPlayArea(int* start, int* end, int* current) const {
    if (controlBar_) controlBar_->GetPlayArea(start, end, current);
}

// Reading the mark does not reset it; that takes a separate call to ClearControlBarRecordMark.
bool CMainFrame::GetControlBarRecordMark() const { return controlBar_ && controlBar_->recordMark != 0; }

void CMainFrame::ClearControlBarRecordMark() {
    if (controlBar_) controlBar_->recordMark = 0;
}

void CMainFrame::SetControlBarBox(int id, int value) {
    if (controlBar_) controlBar_->SetEditNumber(id, value);
}

void CMainFrame::SetControlBarEditNumber(int frame) {
    if (controlBar_) controlBar_->SetEditNumber(CKDXControlBar::kCurrentFrameBox, frame);
}

// The number only decides whether such a camera exists; it is not passed on to the bar. Asking to
// show the bar for a missing camera disables and hides it, just as show = false does.
void CMainFrame::ShowIIBar(int camera, bool show) {
    if (!iiBar_) return;
    if (show && app_.GetCamera(camera)) {
        // Parameters, camera values and enabled controls are in place before the bar becomes
        // visible, so it does not appear with stale contents.
        iiBar_->LoadIIParams();
        iiBar_->UpdateFromCamera();
        iiBar_->EnableIIControls(true);
        iiBar_->show();
    } else {
        iiBar_->EnableIIControls(false);
        iiBar_->hide();
    }
}

