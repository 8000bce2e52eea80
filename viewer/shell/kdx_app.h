// CKDXApp: the viewer's application object. It owns the QApplication, lets
// only one viewer run per user (the named mutex "KDX application"), loads
// and saves the settings, finds the cameras, probes the optional boards,
// builds the main window, initialises the cameras and opens the camera
// window; at exit it hands the cameras' look-up tables back to the settings,
// closes the cameras and saves the settings.
//
// main() is KdxMain(): construct, Start(), Run(), ExitInstance(). Tests go
// through the same Start() and ExitInstance() and drive the event queue
// themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/analog/analog_records.h"
#include "viewer/shell/address_list_file.h"
#include "viewer/shell/camera_table.h"
#include "viewer/shell/command_line.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/save_defaults.h"
#include "viewer/shell/settings_registry.h"

class CMainFrame;
class CZvcDataFromCamera;
class QApplication;
class QTimer;

namespace kdx {
class NamedMutex;
class SystemPowerWatch;
}
namespace kdx::viewer {
class CAboutDlg;
class ExitSignals;
class FileDialogService;
class MessageBoxService;
class QtPlatformUiServices;
}  // namespace kdx::viewer

class CKDXApp {
public:
    // The single-instance mutex's name.
    static constexpr const char* kMutexName = "KDX application";
    // What the exit tells when the settings cannot be written, in the words
    // of the viewer's file save errors; a second line names the cause.
    static constexpr const char* kSettingsSaveError = "Settings save error !";

    // Creates the QApplication (unless the process has one) and takes the
    // single-instance mutex. When another viewer holds it, shows "Two or
    // more cannot be started." and releases it: IsSecondInstance() is then
    // true and the program ends with exit code 0.
    CKDXApp(int& argc, char** argv);
    ~CKDXApp();
    CKDXApp(const CKDXApp&) = delete;
    CKDXApp& operator=(const CKDXApp&) = delete;

    bool IsSecondInstance() const { return secondInstance_; }

    // The start-up in order: settings, application directory, camera
    // discovery, board probes, UI language, main window, camera
    // initialisation, the camera window, the main window shown. Started
    // with "/Embedding" or "/Automation" ('-' for '/', any case) the last
    // three and the splash are left out: the viewer runs with its main
    // window hidden. False when the program is to end at once.
    //
    // A logout (SIGTERM), a closed terminal (SIGHUP) or Ctrl+C (SIGINT) is
    // taken from the start on: one that comes while the cameras are looked
    // for lets the start-up finish, and Run then ends the viewer as
    // File > Exit does.
    bool Start();
    // The event loop; its exit code. An ending signal ends it as File > Exit
    // does, so that ExitInstance saves the settings.
    int Run();
    // Destroys the main window, hands each camera's look-up table to the
    // settings, closes the cameras and saves the settings. A save that
    // cannot be written, or any write of the settings file refused since
    // Start (a module's, say) whose changes no later write put in the
    // file, shows kSettingsSaveError once, with the cause on a second line.
    int ExitInstance();

    // Camera n (1-based); null outside 1..camera count.
    CZvcDataFromCamera* GetCamera(int n) const { return cameras_.Get(n); }
    int GetCameraCount() const { return cameras_.Count(); }
    int GetDeviceType() const { return cameras_.DeviceType(); }
    const std::string& GetDeviceName() const { return cameras_.DeviceName(); }

    KdxSettings GetSettings() const { return settings_; }
    void SetSettings(const KdxSettings& settings) { settings_ = settings; }
    kdx::viewer::KdxAppStoredValues& StoredValues() { return stored_; }
    // The analog board settings record, held beside the settings; boards
    // and their setup dialogs copy it whole and store it back.
    AnalogBoardSettings GetAnalogBoardSettings() const { return analogSettings_; }
    void SetAnalogBoardSettings(const AnalogBoardSettings& settings) { analogSettings_ = settings; }
    KdxSaveDefaults& SaveDefaults() { return saveDefaults_; }

    // The current directory at start-up: the folder of the small data files.
    const std::string& GetAppDirectory() const { return appDirectory_; }
    // 1 unless the desktop was wider than 1280 pixels at start-up.
    int IsSmallScreen() const { return smallScreen_; }
    // Replaces the flag taken from the desktop (a run that knows its
    // display better, or a test); windows opened from now on use it.
    void SetSmallScreen(int on) { smallScreen_ = on ? 1 : 0; }

    // The network detection settings.
    const kdx::viewer::NetDetectionSettings& GetNetDetection() const { return net_; }
    // New detection settings (the IP Address Register); the camera modules
    // get them at the next start.
    void SetNetDetection(const kdx::viewer::NetDetectionSettings& net) { net_ = net; }
    // Copies out at most 64 addresses and the count.
    void GetUseIpAddressList(uint32_t* list, int* count) const;
    // Takes at most 64 (a larger count is cut to 64; a negative one is 0).
    void SetUseIpAddressList(const uint32_t* list, int count);

    CMainFrame* GetMainFrame() const { return mainFrame_.get(); }

    // The start-up splash (the About box shown without a parent while the
    // viewer starts): closed on the first idle pass after three seconds, by
    // About, by Configuration and at exit. Closing a closed splash does
    // nothing.
    void CloseSplash();
    bool IsSplashShown() const { return splash_ != nullptr; }

    // The idle pass (every second while the viewer runs): the splash closes
    // once three seconds have passed since start-up; the toolbar and the
    // control pages take their command-update states; without a camera
    // window the I.I. bar's controls are disabled; with one, a bar that asks
    // for a refresh is reloaded when the shown camera's I.I. unit reports
    // itself off.
    void OnIdle();
    kdx::viewer::MessageBoxService& MessageBoxes() { return *messageBoxes_; }
    // The boxes the viewer's windows show from now on (tests answer them),
    // the libraries' questions to the user included.
    void SetMessageBoxes(std::shared_ptr<kdx::viewer::MessageBoxService> boxes);

    // The camera setup file (.kcs) of every camera, the settings and the
    // camera window: each asks for the file in its own chooser and reports
    // in its own message boxes. 1 when the file was written or applied; 0
    // without a camera window, on cancel and on any failure.
    int SaveCameraSetupFile();
    int LoadCameraSetupFile();
    // The file choosers these use from now on (tests script them); without
    // one the viewer's own forms are shown.
    void SetFileDialogs(std::shared_ptr<kdx::viewer::FileDialogService> dialogs) { fileDialogs_ = std::move(dialogs); }
    // The file choosers set in place of the Qt ones, or null.
    kdx::viewer::FileDialogService* FileDialogs() const { return fileDialogs_.get(); }
    // Asks for a file in those choosers; nothing when cancelled.
    std::optional<std::vector<std::string>> ChooseFiles(const kdx::viewer::FileDialogRequest& request);
    // One file, as a save request asks for a name to write.
    std::optional<std::string> ChooseFile(const kdx::viewer::FileDialogRequest& request);

private:
    void InitApplication();
    bool InitInstance();
    // Shows the splash, topmost when asked.
    void ShowSplash(bool topmost);
    // Started with "/Embedding" or "/Automation": no camera is initialised
    // and no window (not even the splash) is shown.
    bool StartedByAnotherProgram() const { return commandLine_.runEmbedded || commandLine_.runAutomated; }
    // An ending signal: noted while the start-up runs, acted on by the loop.
    void OnExitSignal();
    // Ends the event loop as File > Exit does.
    void EndOnSignal();
    // Tells the user, once the loop runs, what start-up could not do: a
    // settings file read in part or not at all, then no camera found.
    void TellStartProblems();

    std::unique_ptr<QApplication> ownApplication_;
    std::vector<std::string> parameters_;
    kdx::viewer::ShellCommandLine commandLine_;
    std::unique_ptr<kdx::NamedMutex> mutex_;
    bool secondInstance_ = false;
    std::shared_ptr<kdx::viewer::MessageBoxService> messageBoxes_;
    std::unique_ptr<kdx::viewer::CAboutDlg> splash_;
    uint32_t startTick_ = 0;
    std::shared_ptr<kdx::viewer::QtPlatformUiServices> uiServices_;
    std::shared_ptr<kdx::viewer::FileDialogService> fileDialogs_;
    KdxSettings settings_;
    kdx::viewer::KdxAppStoredValues stored_;
    AnalogBoardSettings analogSettings_{};
    KdxSaveDefaults saveDefaults_;
    kdx::viewer::NetDetectionSettings net_;
    std::string appDirectory_;
    int smallScreen_ = 1;
    kdx::viewer::KdxCameraTable cameras_;
    // What the user is told once the loop runs when no camera was found;
    // empty when there are cameras.
    std::string noCameraMessage_;
    // What the user is told once the loop runs when the settings file could
    // not be read whole; empty when it could.
    std::string settingsUnreadMessage_;
    // The writes of the settings file refused before Start: the exit tells
    // those of this run.
    uint64_t refusedSettingsWritesAtStart_ = 0;
    // The system's sleep notices for the main window (nothing without a
    // system bus); it goes after the main window.
    std::unique_ptr<kdx::SystemPowerWatch> powerWatch_;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<QTimer> idleTimer_;
    // The ending signals' handlers, from the start of Start() to the end
    // of ExitInstance().
    std::unique_ptr<kdx::viewer::ExitSignals> exitSignals_;
    bool exitRequested_ = false;  // an ending signal came
    bool running_ = false;        // the event loop runs
    bool started_ = false;
    bool exited_ = false;
};

// The one application object while it lives (null otherwise).
CKDXApp* KdxApp();

// The viewer's main().
int KdxMain(int argc, char** argv);
