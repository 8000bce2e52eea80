// The application object through the start-up and shut-down main() runs:
// single instance, cameras from the simulated hardware and from the
// scripted camera module, the main window's messages, and the settings
// written at exit. Offscreen; the event queue is run by hand.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWindow>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "platform/window_messages.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/aux_bars.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/settings_registry.h"
#include "viewer/shell/tests/app_test_support.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using kdx::test::ScopedEnv;

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

TEST(KdxApp, SecondInstanceIsRefusedWithItsMessage) {
    AppEnvironment env;
    ScopedEnv answer("KDX_ANSWER_MESSAGE_BOXES", "1");
    CKDXApp first(g_argc, g_argv);
    ASSERT_FALSE(first.IsSecondInstance());
    EXPECT_EQ(KdxApp(), &first);

    testing::internal::CaptureStderr();
    {
        CKDXApp second(g_argc, g_argv);
        EXPECT_TRUE(second.IsSecondInstance());
        EXPECT_FALSE(second.Start());
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error!!: Two or more cannot be started."),
              std::string::npos);
    // The refused one took nothing away from the first.
    EXPECT_EQ(KdxApp(), &first);
}

TEST(KdxApp, MainWindowTakesPostsFromOtherThreads) {
    AppEnvironment env;
    CKDXApp app(g_argc, g_argv);
    ASSERT_TRUE(app.Start());
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app.GetCameraCount(), 0);
    EXPECT_EQ(app.GetCamera(1), nullptr);
    // Without cameras the I.I. bar is disabled and hidden.
    EXPECT_FALSE(frame->GetIIControlBar()->ControlsEnabled());
    EXPECT_FALSE(frame->GetIIControlBar()->isVisible());
    EXPECT_FALSE(frame->GetPiezoBar()->isVisible());

    // The camera window, without cameras, closes itself first.
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->MdiArea()->subWindowList().isEmpty(); }));

    const HWND hwnd = frame->Hwnd();
    std::thread worker([hwnd] {
        PostMessage(hwnd, kdx::viewer::WM_KDX_CURRENT_FRAME, 42, 0);
        PostMessage(hwnd, kdx::viewer::WM_KDX_SELECT_PAGE, 1, 0);
    });
    worker.join();
    CKDXControlBar* bar = frame->GetControlBar();
    EXPECT_TRUE(ProcessEventsUntil(
        [bar] { return bar->GetCurrentFrame() == 42 && bar->GetActivePage() == 1; }));
    // Page 3 re-activates the current page.
    EXPECT_EQ(SendMessage(hwnd, kdx::viewer::WM_KDX_SELECT_PAGE, 3, 0), 1);
    EXPECT_EQ(bar->GetActivePage(), 1);
    EXPECT_EQ(SendMessage(hwnd, WM_KDX_DEBUG_RECORD, 0, 0), 1);

    app.ExitInstance();
    // The main window's id is dead once it is gone.
    EXPECT_FALSE(IsWindow(hwnd));
}

// Boxes answered at once; the first one ends the event loop.
class BoxThatEndsTheLoop : public kdx::viewer::ScriptedMessageBox {
public:
    int Show(const std::string& text, const std::string& caption, UINT style) override {
        QTimer::singleShot(0, [] { QApplication::exit(0); });
        return ScriptedMessageBox::Show(text, caption, style);
    }
};

// A start that finds no camera, as one case gives it.
struct NoCameraCase {
    const char* name;
    const char* hardware;  // the file's text; null: the variable unset; "-": a file that is not there
    int cameraDevice;
    std::vector<std::string> reason;  // found in this order
    std::vector<std::string> absent;
};

// Starts the viewer as the case gives and checks what it tells: one box,
// with the reason, once the event loop runs; then the viewer goes on without
// cameras: no camera window, the File Viewer page in front.
void ExpectNoCameraToldWithItsReason(const NoCameraCase& c) {
    SCOPED_TRACE(c.name);
    AppEnvironment env;
    kdx::DeviceRegistry::Instance().Clear();
    const std::string file = (env / "hardware.json").string();
    if (c.hardware && std::string(c.hardware) != "-") env.Write("hardware.json", c.hardware);
    std::optional<ScopedEnv> hardware;
    if (c.hardware) hardware.emplace("KDX_HARDWARE", file.c_str());
    else unsetenv("KDX_HARDWARE");
    // A network module asks the listed address only, on the test's own
    // loopback, where nothing answers.
    env.Write("UseIpAddressList.dat", "AutoDetectIpAddress\t-1\t3000\t7F000000\n"
                                      "UseIpAddressList\t1\n127. 000. 000. 002\n");
    {
        KdxSettings stored{};
        kdx::viewer::KdxAppStoredValues values{};
        kdx::viewer::LoadKdxSettings(stored, values);
        stored.CameraDevice = c.cameraDevice;
        ASSERT_TRUE(kdx::viewer::SaveKdxSettings(stored, values, 0));
    }
    CKDXApp app(g_argc, g_argv);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.GetCameraCount(), 0);
    auto boxes = std::make_shared<BoxThatEndsTheLoop>();
    app.SetMessageBoxes(boxes);
    // Only keeps a broken run from hanging: a network device's detection
    // takes most of ten seconds alone, far more on a loaded machine.
    QTimer::singleShot(60000, [] { QApplication::exit(99); });
    EXPECT_EQ(app.Run(), 0) << "the box was shown";
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    const std::string& text = boxes->Boxes()[0].text;
    EXPECT_EQ(text.rfind("No camera was found.", 0), 0u) << text;
    size_t from = 0;
    for (const std::string& words : c.reason) {
        const size_t at = text.find(words, from);
        EXPECT_NE(at, std::string::npos) << words << "\n" << text;
        if (at != std::string::npos) from = at + words.size();
    }
    for (const std::string& words : c.absent) EXPECT_EQ(text.find(words), std::string::npos) << words << "\n" << text;
    EXPECT_NE(text.find("File Viewer"), std::string::npos) << text;
    CMainFrame* frame = app.GetMainFrame();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(ProcessEventsUntil([frame] { return frame->MdiArea()->subWindowList().isEmpty(); }));
    EXPECT_EQ(frame->GetCameraFrame(), nullptr);
    EXPECT_EQ(frame->GetControlBar()->GetActivePage(), 2);
    app.ExitInstance();
    kdx::DeviceRegistry::Instance().Clear();
}

// The reason names what the user must change first. Auto Distinction looks
// for local cameras only: it says that it does not look for network
// cameras, and names the hardware file where that is what is missing too.
TEST(KdxApp, NoCameraFoundIsToldWithItsReason) {
    const NoCameraCase cases[] = {
        {"no hardware file, Auto Distinction", nullptr, 0,
         {"Auto Distinction", "KDX_HARDWARE is not set", "does not look for Ethernet or Gigabit Ethernet",
          "Camera Device Distinction"},
         {}},
        {"no hardware file, IEEE 1394 chosen", nullptr, IT_IEEE1394, {"KDX_HARDWARE is not set"}, {"Auto"}},
        {"missing file", "-", 0, {"could not be used", "hardware.json does not exist"}, {}},
        {"refused file", R"({ "ieee1394": 5 })", 0, {"could not be used", "hardware.json", "ieee1394"}, {}},
        {"network cameras, Auto Distinction",
         R"({ "ethernet": [ { "address": "127.0.0.2", "kind": 20, "width": 64, "height": 64 } ] })", 0,
         {"Auto Distinction", "does not look for Ethernet or Gigabit Ethernet", "Setup > Configuration",
          "Camera Device Distinction"},
         {"KDX_HARDWARE", "hardware file"}},
        {"IEEE 1394 chosen, none there", R"({ "ieee1394": [] })", IT_IEEE1394, {"IEEE 1394", "found no camera"},
         {}},
    };
    for (const NoCameraCase& c : cases) ExpectNoCameraToldWithItsReason(c);
}

// For a network camera device the reason is the device and the address
// list, whatever the hardware file (which serves local devices only) is.
// Each start waits out the module's detection: the cases run apart from the
// local ones.
TEST(KdxApp, NoNetworkCameraIsToldWithTheCameraDeviceAndTheAddressList) {
    const NoCameraCase cases[] = {
        {"Ethernet chosen, no hardware file", nullptr, IT_ETHERNET,
         {"100Base Ethernet", "Camera Device Distinction", "no network camera answered", "IP Address Register"},
         {"KDX_HARDWARE", "hardware file"}},
        {"Gigabit Ethernet chosen, a hardware file that is not there", "-", IT_GIGABIT_ETHERNET,
         {"Gigabit Ethernet", "Camera Device Distinction", "no network camera answered", "IP Address Register"},
         {"KDX_HARDWARE", "hardware file", "could not be used"}},
    };
    for (const NoCameraCase& c : cases) ExpectNoCameraToldWithItsReason(c);
}

// A logout (SIGTERM), a closed terminal (SIGHUP) or Ctrl+C (SIGINT) ends
// the event loop as File > Exit does, and the settings are saved; the
// handlers are gone once the loop has ended.
TEST(KdxApp, EndingSignalsExitAsFileExitAndKeepTheSettings) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        AppEnvironment env;
        {
            CKDXApp app(g_argc, g_argv);
            ASSERT_TRUE(app.Start());
            // The start without cameras is told in a box the loop shows.
            app.SetMessageBoxes(std::make_shared<kdx::viewer::ScriptedMessageBox>());
            KdxSettings settings = app.GetSettings();
            settings.SavePath = "/data/signal-" + std::to_string(signal);
            app.SetSettings(settings);
            QTimer::singleShot(0, [signal] { ::raise(signal); });
            QTimer::singleShot(10000, [] { QApplication::exit(99); });
            EXPECT_EQ(app.Run(), 0) << signal;
            EXPECT_FALSE(app.GetMainFrame()->isVisible()) << signal;
            app.ExitInstance();
        }
        KdxSettings saved{};
        kdx::viewer::KdxAppStoredValues stored{};
        kdx::viewer::LoadKdxSettings(saved, stored);
        EXPECT_EQ(saved.SavePath, "/data/signal-" + std::to_string(signal));
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}

// The start-up over the scripted camera module.
class KdxAppScripted : public camtest::ScriptedModuleTest {
protected:
    AppEnvironment env_;
};

TEST_F(KdxAppScripted, SeventyDevicesGiveSixtyFourCameras) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(70);
    CKDXApp app(g_argc, g_argv);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.GetCameraCount(), 64);
    EXPECT_NE(app.GetCamera(64), nullptr);
    EXPECT_EQ(app.GetCamera(65), nullptr);
    app.ExitInstance();
}

// The start-up splash: the About box, topmost over the main window; the idle
// pass closes it only once three seconds have passed since start-up, About
// closes it at once, and an idle pass after that finds nothing to close.
TEST_F(KdxAppScripted, SplashClosesAfterThreeSecondsOrByAbout) {
    struct VirtualTime {
        VirtualTime() { kdx::Clock::Instance().UseVirtualTime(true, 1000); }
        ~VirtualTime() { kdx::Clock::Instance().UseVirtualTime(false); }
    } time;
    const auto shownSplash = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "100" && w->isVisible()) return w;
        return static_cast<QWidget*>(nullptr);
    };
    for (bool byAbout : {false, true}) {
        scripted::Reset(1);
        CKDXApp app(g_argc, g_argv);
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(app.IsSplashShown());
        QWidget* splash = shownSplash();
        ASSERT_NE(splash, nullptr);
        EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
        if (byAbout) {
            // About runs modally over the main window once the splash is gone.
            auto runner = std::make_shared<kdx::viewer::ScriptedModalRunner>();
            app.GetMainFrame()->SetModalRunner(runner);
            ASSERT_TRUE(app.GetMainFrame()->Router().Execute(kdx::viewer::cmd::kAbout));
            EXPECT_FALSE(app.IsSplashShown());
            EXPECT_EQ(runner->Runs(), std::vector<std::string>{"100"});
        } else {
            kdx::Clock::Instance().AdvanceMs(3000);
            app.OnIdle();
            EXPECT_TRUE(app.IsSplashShown());
            kdx::Clock::Instance().AdvanceMs(1);
            app.OnIdle();
            EXPECT_FALSE(app.IsSplashShown());
        }
        EXPECT_EQ(shownSplash(), nullptr);
        app.OnIdle();
        app.ExitInstance();
    }
}

// The start-up window is painted before the cameras are looked for, which
// may take seconds without the event loop: the first paint of the splash
// comes while the camera module has not yet been called.
TEST_F(KdxAppScripted, SplashIsPaintedBeforeTheCamerasAreLookedFor) {
    scripted::Reset(2);
    CKDXApp app(g_argc, g_argv);
    struct FirstPaint : QObject {
        bool seen = false;
        size_t moduleCalls = 0;
        bool exposed = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!seen && event->type() == QEvent::Paint && widget && widget->isWindow() &&
                widget->objectName() == "100") {
                seen = true;
                moduleCalls = scripted::Calls().size();
                exposed = widget->windowHandle() && widget->windowHandle()->isExposed();
            }
            return false;
        }
    } firstPaint;
    qApp->installEventFilter(&firstPaint);
    scripted::ClearCalls();
    ASSERT_TRUE(app.Start());
    qApp->removeEventFilter(&firstPaint);
    EXPECT_EQ(app.GetCameraCount(), 2);
    ASSERT_TRUE(firstPaint.seen);
    EXPECT_TRUE(firstPaint.exposed);
    EXPECT_EQ(firstPaint.moduleCalls, 0u);
    EXPECT_FALSE(scripted::Calls().empty());
    app.ExitInstance();
}

TEST_F(KdxAppScripted, DeviceCountFailingLeavesNoCamerasAndNoCameraWindow) {
    scripted::Reset(2);
    scripted::SetOpenAnswers({-2});
    CKDXApp app(g_argc, g_argv);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.GetCameraCount(), 0);
    EXPECT_EQ(app.GetCamera(1), nullptr);
    CMainFrame* frame = app.GetMainFrame();
    // The camera window closes itself without cameras.
    EXPECT_TRUE(ProcessEventsUntil([frame] { return frame->MdiArea()->subWindowList().isEmpty(); }));
    EXPECT_EQ(frame->GetCameraFrame(), nullptr);
    EXPECT_TRUE(frame->isVisible());
    app.ExitInstance();
}

TEST_F(KdxAppScripted, SecondCameraFailingEndsInitialisationAndTheViewerRuns) {
    camtest::VirtualClockDriver clock;
    // The opens discovery makes, counted on a dry run; every later open
    // fails, and camera 2's initialisation is the first to need one.
    scripted::Reset(3);
    size_t discoveryOpens = 0;
    {
        kdx::viewer::KdxCameraTable table;
        table.Discover(KdxSettings(), kdx::viewer::NetDetectionSettings());
        discoveryOpens = scripted::CallsOf(DP_OPEN).size();
    }
    camtest::ReleaseModules();
    scripted::Reset(3);
    std::vector<int> answers(discoveryOpens, 1);
    answers.push_back(-2);
    scripted::SetOpenAnswers(answers);
    CKDXApp app(g_argc, g_argv);
    ASSERT_TRUE(app.Start());
    ASSERT_EQ(app.GetCameraCount(), 3);
    EXPECT_EQ(app.GetCamera(1)->IsCameraInit(), 1);
    EXPECT_EQ(app.GetCamera(2)->IsCameraInit(), 0);
    EXPECT_EQ(app.GetCamera(3)->IsCameraInit(), 0);
    EXPECT_TRUE(app.GetMainFrame()->isVisible());
    app.ExitInstance();
}

// Records the object names of the top-level windows shown while it lives,
// however briefly they stay up.
class ShownWindows : public QObject {
public:
    ShownWindows() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShownWindows() override { QCoreApplication::instance()->removeEventFilter(this); }
    const std::vector<std::string>& Names() const { return names_; }
    size_t Count(const std::string& name) const { return std::count(names_.begin(), names_.end(), name); }
    void Clear() { names_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            names_.push_back(watched->objectName().toStdString());
        return false;
    }

private:
    std::vector<std::string> names_;
};

// Started by another program ("/Embedding" or "/Automation", '-' for '/',
// any case): the cameras are found but none is initialised, no camera
// window opens, the main window stays hidden and no splash is shown at any
// point of the start; the viewer then waits in its event loop.
TEST_F(KdxAppScripted, EmbeddedOrAutomatedStartInitialisesNoCameraAndShowsNoWindow) {
    struct VirtualTime {
        VirtualTime() { kdx::Clock::Instance().UseVirtualTime(true, 1000); }
        ~VirtualTime() { kdx::Clock::Instance().UseVirtualTime(false); }
    } time;
    ShownWindows shown;
    for (const char* parameter : {"/Embedding", "-embedding", "/AUTOMATION", "-Automation"}) {
        SCOPED_TRACE(parameter);
        scripted::Reset(2);
        shown.Clear();
        std::string name = "KDX", switchText = parameter;
        char* argv[] = {name.data(), switchText.data(), nullptr};
        int argc = 2;
        CKDXApp app(argc, argv);
        ASSERT_TRUE(app.Start());
        EXPECT_FALSE(app.IsSplashShown());
        EXPECT_EQ(shown.Names(), std::vector<std::string>{});
        ASSERT_EQ(app.GetCameraCount(), 2);
        for (int n = 1; n <= 2; ++n) EXPECT_EQ(app.GetCamera(n)->IsCameraInit(), 0) << n;
        EXPECT_TRUE(scripted::CallsOf(DP_SET_OWNER_WINDOW).empty());
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(frame->GetCameraFrame(), nullptr);
        EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());

        // In the event loop: the splash closes after three seconds and the
        // viewer goes on until it is told to end.
        int steps = 0;
        QTimer::singleShot(0, [&app, &steps] {
            kdx::Clock::Instance().AdvanceMs(3001);
            app.OnIdle();
            steps = app.IsSplashShown() ? -1 : 1;
            // Queued behind anything the closing posted.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&steps] {
                    ++steps;
                    QCoreApplication::exit(7);
                },
                Qt::QueuedConnection);
        });
        EXPECT_EQ(app.Run(), 7);
        EXPECT_EQ(steps, 2);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(shown.Names(), std::vector<std::string>{});
        app.ExitInstance();
    }

    // The same cameras in a plain start, with another parameter: each is
    // initialised and given the main window, and the window is shown.
    // The splash is shown while the cameras are looked for and again,
    // topmost, over the main window.
    scripted::Reset(2);
    shown.Clear();
    std::string name = "KDX", other = "/Embed";
    char* argv[] = {name.data(), other.data(), nullptr};
    int argc = 2;
    CKDXApp app(argc, argv);
    ASSERT_TRUE(app.Start());
    for (int n = 1; n <= 2; ++n) EXPECT_EQ(app.GetCamera(n)->IsCameraInit(), 1) << n;
    EXPECT_EQ(scripted::CallsOf(DP_SET_OWNER_WINDOW).size(), 2u);
    EXPECT_TRUE(app.GetMainFrame()->isVisible());
    EXPECT_TRUE(app.IsSplashShown());
    EXPECT_EQ(shown.Count("100"), 2u);
    app.ExitInstance();
}

}  // namespace
