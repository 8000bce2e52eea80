#include "viewer/shell/kdx_app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "platform/clock.h"
#include "platform/device_registry.h"
#include "platform/named_mutex.h"
#include "platform/pointer.h"
#include "platform/power_watch.h"
#include "platform/registry.h"
#include "platform/ui_services.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/graph_document.h"
#include "viewer/analog/export_commands.h"
#include "viewer/analog/graph_viewer_dlg.h"
#include "viewer/analog/graph_window.h"
#include "viewer/analog/viewer_analog_board.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page_main_host.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/setup/ip_address_dlg.h"
#include "viewer/setup/pixel_defects_dlg.h"
#include "viewer/shell/aux_bars.h"
#include "viewer/shell/board_probes.h"
#include "viewer/shell/camera_setup_file.h"
#include "viewer/shell/command_actions.h"
#include "viewer/shell/camera_setup_viewer.h"
#include "viewer/shell/command_line.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/exit_signals.h"
#include "viewer/shell/folder_dialog_form.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/no_camera_message.h"
#include "viewer/shell/qt_platform_ui_services.h"
#include "viewer/shell/qt_pointer_source.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/shell_dialogs.h"
#include "viewer/shell/language_texts.h"
#include "viewer/shell/ui_labels.h"

namespace {

CKDXApp* g_app = nullptr;

// With KDX_ANSWER_MESSAGE_BOXES set (tests of the built program), boxes are
// not shown: each is written to the standard error and answered with its
// first button.
class AnsweringMessageBox : public kdx::viewer::MessageBoxService {
public:
    int Show(const std::string& text, const std::string& caption, UINT style) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return answers_.Show(text, caption, style);
    }

private:
    kdx::viewer::ScriptedMessageBox answers_;
};

std::shared_ptr<kdx::viewer::MessageBoxService> MakeMessageBoxes() {
    const char* answer = std::getenv("KDX_ANSWER_MESSAGE_BOXES");
    if (answer && *answer) return std::make_shared<AnsweringMessageBox>();
    return std::make_shared<kdx::viewer::QtMessageBox>();
}

// Quits a loop once the watched window has been painted.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget& window, QEventLoop& loop) : window_(window), loop_(loop) { window.installEventFilter(this); }
    ~PaintWatch() override { window_.removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window and its controls are painted in the one pass that
        // begins with the window's own paint; the loop ends after it.
        if (watched == &window_ && event->type() == QEvent::Paint) {
            painted_ = true;
            loop_.quit();
        }
        return false;
    }
    bool Painted() const { return painted_; }

private:
    QWidget& window_;
    QEventLoop& loop_;
    bool painted_ = false;
};

// Shows a window and returns once it has been painted and handed to the
// display. A display that never shows it holds the caller up for at most
// `bound`.
void ShowPainted(QWidget& window, std::chrono::milliseconds bound) {
    QEventLoop loop;
    PaintWatch watch(window, loop);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    window.show();
    limit.start(bound);
    if (!watch.Painted()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    QGuiApplication::sync();
}

// A cause as a line of a box: a capital first letter and a full stop.
std::string AsSentence(std::string text) {
    if (text.empty()) return text;
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (text.back() != '.') text += '.';
    return text;
}

// The box at exit: the viewer's settings save error, and its cause when
// known.
std::string SettingsSaveErrorText(const std::string& cause) {
    std::string text = CKDXApp::kSettingsSaveError;
    if (!cause.empty()) text += "\n" + AsSentence(cause);
    return text;
}

// The box at start for a settings file read in part or not at all.
std::string SettingsUnreadText(const kdx::RegistryFileProblem& problem) {
    std::string text = "The settings could not be read: " + problem.cause + ".\n";
    text += "KDX starts from what it could read.\n";
    if (!problem.keptCopy.empty())
        text += "The settings file as it was is kept as " + problem.keptCopy.string() + ".";
    else
        text += "The settings file is left as it is: " + problem.file.string() + ".";
    return text;
}

std::string CurrentDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string(".") : path.string();
}

}  // namespace

CKDXApp* KdxApp() { return g_app; }

CKDXApp::CKDXApp(int& argc, char** argv) {
    startTick_ = ::GetTickCount();
    if (!QApplication::instance()) ownApplication_ = std::make_unique<QApplication>(argc, argv);
    // The parameters after the program name, as the toolkit left them.
    for (int i = 1; i < argc && argv && argv[i]; ++i) parameters_.emplace_back(argv[i]);
    messageBoxes_ = MakeMessageBoxes();

    mutex_ = std::make_unique<kdx::NamedMutex>(kMutexName);
    if (mutex_->AlreadyExisted()) {
        messageBoxes_->Show("Two or more cannot be started.", "Error!!",
                            kdx::viewer::MB_OK | kdx::viewer::MB_ICONERROR);
        mutex_.reset();
        secondInstance_ = true;
        return;
    }
    g_app = this;
}

CKDXApp::~CKDXApp() {
    ExitInstance();
    if (g_app == this) g_app = nullptr;
    mutex_.reset();
}

bool CKDXApp::Start() {
    if (secondInstance_ || started_) return false;
    started_ = true;
    // Before the cameras are looked for, which can take seconds: a signal
    // then must not kill the viewer half started.
    exitSignals_ = std::make_unique<kdx::viewer::ExitSignals>([this] { OnExitSignal(); });
    refusedSettingsWritesAtStart_ = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER).count;
    // Read before anything is shown: the switches decide whether the viewer
    // shows a window at all.
    commandLine_ = kdx::viewer::ParseShellCommandLine(parameters_);
    InitApplication();
    return InitInstance();
}

void CKDXApp::InitApplication() {
    // The language of the interface is chosen before anything is shown:
    // the splash, painted while the cameras are looked for, reads in it too.
    kdx::viewer::FillUiLabelTable(kdx::viewer::KdxLocaleId());
    kdx::viewer::InstallDialogLanguage(*QCoreApplication::instance(), kdx::viewer::KdxLocaleId());
    kdx::viewer::LoadKdxSettings(settings_, stored_);
    // Told once the loop runs; the store has kept the file's bytes by then.
    if (const auto problem = kdx::RegistryReadProblem(HKEY_CURRENT_USER))
        settingsUnreadMessage_ = SettingsUnreadText(*problem);
    // The whole directory, however long.
    appDirectory_ = CurrentDirectory();
    const QScreen* screen = QGuiApplication::primaryScreen();
    smallScreen_ = screen && screen->geometry().width() > 1280 ? 0 : 1;
    // The splash stays up while the cameras are looked for; a viewer started
    // by another program shows no window, so no splash either.
    if (!StartedByAnotherProgram()) ShowSplash(false);

    kdx::viewer::ReadUseIpAddressList((std::filesystem::path(appDirectory_) / "UseIpAddressList.dat").string(),
                                      net_);
    cameras_.Discover(settings_, net_);
    if (cameras_.Count() == 0) {
        const kdx::DeviceRegistry::HardwareFileState hardware = kdx::DeviceRegistry::Instance().HardwareFile();
        noCameraMessage_ = kdx::viewer::NoCameraMessage(
            {hardware.path, hardware.problem, settings_.CameraDevice, cameras_.BoundInterface()});
    }

    settings_.AvailableAnalogBoards = kdx::viewer::ProbeAnalogBoards();
    settings_.PiezoWord = 0;
    settings_.PiezoBoardPresent = kdx::viewer::ProbeDaBoard();
}

bool CKDXApp::InitInstance() {
    // The splash is made again over the main window, topmost, once that
    // window exists.
    CloseSplash();
    mainFrame_ = std::make_unique<CMainFrame>(*this);
    if (!mainFrame_->Create(settings_)) return false;
    if (!StartedByAnotherProgram()) ShowSplash(true);
    mainFrame_->SetIpAddressRegisterFactory([this] {
        return kdx::viewer::MakeIpAddressRegister(appDirectory_, mainFrame_->Modal(), *messageBoxes_,
                                                  mainFrame_.get());
    });
    kdx::viewer::AttachCameraPage(*this, *mainFrame_);
    mainFrame_->SetAnalogBoardServices(kdx::viewer::MakeAnalogBoardServices(*this, *mainFrame_));
    kdx::viewer::RegisterExportCommands(*this, *mainFrame_);
    mainFrame_->SetPixelDefectsToolFactory(kdx::viewer::MakePixelDefectsToolFactory(*this, *mainFrame_));
    mainFrame_->SetViewerFrameFactory([this]() -> std::unique_ptr<kdx::viewer::CKDXViewerFrame> {
        return std::make_unique<kdx::viewer::CKDXViewerFrameWnd>(*this, *mainFrame_);
    });
    mainFrame_->SetGraphFrameFactory(kdx::viewer::CKDXGraphFrameWnd::Factory(*mainFrame_));
    mainFrame_->SetGraphViewerFactory(kdx::viewer::GraphViewerDlg::Factory(*mainFrame_));
    mainFrame_->SetGraphWindowFactory(kdx::viewer::GraphWindowDlg::Factory(*mainFrame_));

    uiServices_ = std::make_shared<kdx::viewer::QtPlatformUiServices>(messageBoxes_);
    uiServices_->RegisterWindow(mainFrame_->Hwnd(), mainFrame_.get());
    kdx::InstallUiServices(uiServices_);
    kdx::SetPointerSource(std::make_shared<kdx::viewer::QtPointerSource>());
    powerWatch_ = std::make_unique<kdx::SystemPowerWatch>();

    // Started by another program to embed or drive the viewer: no camera is
    // initialised and the main window stays hidden; the viewer waits.
    if (!StartedByAnotherProgram()) {
        cameras_.InitializeAll(*mainFrame_, settings_);
        // The new document of a plain start: the camera window.
        mainFrame_->OpenCameraFrame();
        mainFrame_->showMaximized();
    }

    idleTimer_ = std::make_unique<QTimer>();
    QObject::connect(idleTimer_.get(), &QTimer::timeout, [this] { OnIdle(); });
    idleTimer_->start(1000);
    return true;
}

void CKDXApp::SetMessageBoxes(std::shared_ptr<kdx::viewer::MessageBoxService> boxes) {
    if (!boxes) return;
    messageBoxes_ = std::move(boxes);
    // The libraries' questions (a save's overwrite question) go through the
    // same boxes as the windows' own.
    if (uiServices_) uiServices_->SetMessageBoxes(messageBoxes_);
}

int CKDXApp::SaveCameraSetupFile() {
    kdx::viewer::QtFileDialogs ownDialogs(*messageBoxes_, mainFrame_.get());
    kdx::viewer::FileDialogService& dialogs = fileDialogs_ ? *fileDialogs_ : ownDialogs;
    kdx::viewer::CameraSetupOverViewer host(*this, cameras_, mainFrame_.get(), dialogs, *messageBoxes_);
    return kdx::viewer::SaveCameraSetupFile(host);
}

std::optional<std::vector<std::string>> CKDXApp::ChooseFiles(const kdx::viewer::FileDialogRequest& request) {
    kdx::viewer::QtFileDialogs ownDialogs(*messageBoxes_, mainFrame_.get());
    kdx::viewer::FileDialogService& dialogs = fileDialogs_ ? *fileDialogs_ : ownDialogs;
    return dialogs.ChooseFiles(request);
}

std::optional<std::string> CKDXApp::ChooseFile(const kdx::viewer::FileDialogRequest& request) {
    kdx::viewer::QtFileDialogs ownDialogs(*messageBoxes_, mainFrame_.get());
    kdx::viewer::FileDialogService& dialogs = fileDialogs_ ? *fileDialogs_ : ownDialogs;
    return dialogs.Choose(request);
}

int CKDXApp::LoadCameraSetupFile() {
    kdx::viewer::QtFileDialogs ownDialogs(*messageBoxes_, mainFrame_.get());
    kdx::viewer::FileDialogService& dialogs = fileDialogs_ ? *fileDialogs_ : ownDialogs;
    kdx::viewer::CameraSetupOverViewer host(*this, cameras_, mainFrame_.get(), dialogs, *messageBoxes_);
    return kdx::viewer::LoadCameraSetupFile(host);
}

void CKDXApp::ShowSplash(bool topmost) {
    splash_ = std::make_unique<kdx::viewer::CAboutDlg>();
    if (topmost) splash_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // What follows (looking for cameras, bringing them up) runs for seconds
    // without the event loop: the splash is painted first, not left blank.
    ShowPainted(*splash_, std::chrono::seconds(2));
}

void CKDXApp::CloseSplash() { splash_.reset(); }

void CKDXApp::OnIdle() {
    if (splash_ && ::GetTickCount() - startTick_ > 3000) CloseSplash();
    if (!mainFrame_) return;
    // Toolbar buttons take their enabled and checked states from the
    // commands' update handlers here, as menu items do when a menu opens.
    mainFrame_->Actions().UpdateAll();
    // So do the control pages' controls that have such handlers.
    if (CKDXControlBar* controls = mainFrame_->GetControlBar()) controls->UpdateDialogControls();
    CKDXIIControlBar* bar = mainFrame_->GetIIControlBar();
    kdx::viewer::CKDXCameraFrame* cameraFrame = mainFrame_->GetCameraFrame();
    if (!bar) return;
    if (!cameraFrame) {
        bar->EnableIIControls(false);
        return;
    }
    CZvcDataFromCamera* camera = GetCamera(cameraFrame->GetCameraNo());
    if (!camera) return;
    // The camera switched its I.I. off by itself (its hardware protection,
    // say) while the bar still shows it powered: the bar reloads.
    const CAMERA_PARAMS_EX ex = camera->GetCameraParamsEx();
    if (ex.HaveII && ex.IIPowerOn == 0 && bar->PowerOn()) {
        bar->LoadIIParams();
        bar->UpdateFromCamera();
    }
}

void CKDXApp::OnExitSignal() {
    exitRequested_ = true;
    // A signal seen by a dialog's loop during the start-up waits for Run.
    if (running_) EndOnSignal();
}

void CKDXApp::EndOnSignal() {
    if (mainFrame_ && mainFrame_->isVisible()) mainFrame_->Router().Execute(kdx::viewer::cmd::kExit);
    // The loop ends once the main window is closed, even while the splash
    // still shows; a window without one ends at once.
    if (!mainFrame_ || !mainFrame_->isVisible()) QApplication::quit();
}

int CKDXApp::Run() {
    // A logout, a closed terminal or Ctrl+C ends the viewer as File > Exit
    // does, so that ExitInstance saves the settings; one that came during
    // the start-up does so as soon as the loop runs.
    running_ = true;
    if (exitRequested_) QTimer::singleShot(0, [this] { EndOnSignal(); });
    // Settings that could not be read and a start without cameras are told
    // once the loop runs: over the shown main window, after the camera
    // window has closed itself, one box after the other.
    else if ((!settingsUnreadMessage_.empty() || !noCameraMessage_.empty()) && !StartedByAnotherProgram())
        QTimer::singleShot(0, [this] { TellStartProblems(); });
    const int code = QApplication::exec();
    running_ = false;
    return code;
}

void CKDXApp::TellStartProblems() {
    if (exitRequested_) return;
    // The topmost splash would hide the box.
    CloseSplash();
    if (!settingsUnreadMessage_.empty())
        messageBoxes_->Show(settingsUnreadMessage_, "KDX", kdx::viewer::MB_OK | kdx::viewer::MB_ICONEXCLAMATION);
    // An ending signal while the first box was up ends the viewer first.
    if (!noCameraMessage_.empty() && !exitRequested_)
        messageBoxes_->Show(noCameraMessage_, "KDX", kdx::viewer::MB_OK | kdx::viewer::MB_ICONEXCLAMATION);
}

int CKDXApp::ExitInstance() {
    // Only a started application has settings and cameras to hand back.
    if (!started_ || exited_) return 0;
    exited_ = true;
    idleTimer_.reset();
    CloseSplash();
    // The live pictures end before the windows that stop them go, without
    // waiting on a camera that does not answer.
    cameras_.EndLive();
    // The windows go first: nothing draws a camera once it is closed.
    mainFrame_.reset();
    powerWatch_.reset();
    if (uiServices_) {
        kdx::InstallUiServices(nullptr);
        uiServices_.reset();
    }
    kdx::SetPointerSource(nullptr);
    const int cameraCount = cameras_.Count();
    cameras_.Shutdown(settings_);
    // A settings file that cannot be written (a full disk, a read-only
    // file, a folder in its place) is told, as the viewer tells a file that
    // cannot be saved, once for the whole run, where some of the run's
    // settings are not in the file as it ends: a write refused earlier (a
    // camera module's, or one of the start-up) counts as well, unless a
    // later write put what it refused in the file.
    const bool saved = kdx::viewer::SaveKdxSettings(settings_, stored_, cameraCount) != 0;
    const kdx::RegistryRefusedWrites refused = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER);
    const bool refusedThisRun = refused.count != refusedSettingsWritesAtStart_;
    if ((!saved || refusedThisRun) && refused.unsaved)
        messageBoxes_->Show(SettingsSaveErrorText(refusedThisRun ? refused.last.cause : std::string()), "KDX",
                            kdx::viewer::MB_OK | kdx::viewer::MB_ICONEXCLAMATION);
    exitSignals_.reset();
    return 0;
}

void CKDXApp::GetUseIpAddressList(uint32_t* list, int* count) const {
    const int n = std::clamp(net_.addressCount, 0, kdx::viewer::kMaxNetAddresses);
    if (list) std::copy_n(net_.addresses.begin(), n, list);
    if (count) *count = n;
}

void CKDXApp::SetUseIpAddressList(const uint32_t* list, int count) {
    const int n = list ? std::clamp(count, 0, kdx::viewer::kMaxNetAddresses) : 0;
    std::copy_n(list, n, net_.addresses.begin());
    net_.addressCount = n;
}

int KdxMain(int argc, char** argv) {
    CKDXApp app(argc, argv);
    if (app.IsSecondInstance()) return 0;
    if (!app.Start()) return 0;
    const int code = app.Run();
    app.ExitInstance();
    return code;
}
