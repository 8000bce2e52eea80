// The main window as the application builds it, offscreen: its toolbar,
// status bar, bars and menus, the commands its router carries and their
// enabling, and system suspend.
#include <gtest/gtest.h>

#include <set>

#include <QAction>
#include <QDockWidget>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data_from_camera.h"
#include "platform/clock.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_window_services.h"
#include "viewer/shell/aux_bars.h"
#include "viewer/shell/command_actions.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/pixel_readout.h"
#include "viewer/shell/toolbar_images.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"
#include "viewer/shell/ui_services.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
namespace cmd = kdx::viewer::cmd;


// Restores real time when a test switched to virtual time.
struct VirtualTime {
    // The tests that use this compare two readings of the clock, so the start value of 1000 does
    // not enter their results. The switch back sits in the destructor so that real time also
    // returns when a fatal assertion leaves the scope early.
    VirtualTime() { kdx::Clock::Instance().UseVirtualTime(true, 1000); }
    ~VirtualTime() { kdx::Clock::Instance().UseVirtualTime(false); }
};

// Starts the application without scripting any camera and checks the window it builds. The steps
// share one frame and depend on order: the toolbar image is changed and put back, and the control
// bar is left hidden.
TEST(MainFrame, BarsToolbarStatusBarAndMenuWithoutCameras) {
    AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CKDXApp& app = running.app;
    CMainFrame* frame = app.GetMainFrame();
    // The checks on the menu and the status of commands below assume that no window is open, so
    // events are processed until the MDI area is empty.
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->MdiArea()->subWindowList().isEmpty(); }));

    // The camera window's tools look for these two buttons by position.
    QToolBar* toolBar = frame->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    const QList<QAction*> buttons = toolBar->actions();
    // Guards the fixed indexes 4 and 10 below; with ten actions or fewer, buttons[10] would be out
    // of range. Separators are actions too and count in these positions.
    ASSERT_GT(buttons.size(), 10);
    EXPECT_EQ(buttons[4]->data().toUInt(), cmd::kSelectZoomRate);
    EXPECT_EQ(buttons[10]->data().toUInt(), cmd::kLutPlane);
    // Each button shows its own image, its text as the tool tip; the LUT
    // Plane button starts on plane 4's image (16) and follows the plane.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    // Holds one hash per distinct drawing. Two buttons with the same picture would fall together
    // into one entry, so the size shows how many different pictures there are, not how many
    // buttons.
    std::set<size_t> looks;
    for (QAction* button : buttons) {
        if (button->isSeparator()) continue;
        EXPECT_FALSE(picture(button->icon()).isNull()) << button->text().toStdString();
        EXPECT_EQ(button->toolTip(), button->text());
        const QImage drawn = picture(button->icon());
        looks.insert(qHash(QByteArray(reinterpret_cast<const char*>(drawn.constBits()), drawn.sizeInBytes())));
    }
    EXPECT_EQ(looks.size(), 16u) << "sixteen buttons, sixteen drawings";
    EXPECT_EQ(buttons[10]->property("image").toInt(), 16);
    // QIcon has no comparison of its own, so both icons are rendered at 16 by 16 and compared as
    // images, pixel by pixel.
    EXPECT_EQ(picture(buttons[10]->icon()), picture(kdx::viewer::ToolbarImage(16)));
    // 13 + 1 selects image 14 in place of image 16. The icon is then read back from the action
    // itself, which shows that the change reached the button at position 10.
    kdx::viewer::QtCameraToolbar(toolBar).SetButtonImage(10, 13 + 1);
    EXPECT_EQ(picture(buttons[10]->icon()), picture(kdx::viewer::ToolbarImage(14)));
    // Gives the check before it its meaning: if images 14 and 16 looked the same, that check would
    // pass even when the button had kept its old picture.
    EXPECT_NE(picture(kdx::viewer::ToolbarImage(14)), picture(kdx::viewer::ToolbarImage(16)));
    // The count itself is not a valid image number; asking for it gives a null icon instead of a
    // drawing.
    EXPECT_TRUE(kdx::viewer::ToolbarImage(kdx::viewer::kToolbarImageCount).isNull());
    kdx::viewer::QtCameraToolbar(toolBar).SetButtonImage(10, 16);

    const QList<QLabel*> panes = frame->statusBar()->findChildren<QLabel*>();
    // findChildren searches nested children as well, so a label added anywhere inside the status
    // bar changes this count.
    ASSERT_EQ(panes.size(), 5);
    // Pane 1 is at least 180 pixels wide and shows the pixel readout whole,
    // whatever the digits.
    auto* readout = frame->statusBar()->findChild<QLabel*>(QStringLiteral("pane1"));
    EXPECT_GE(readout->width(), 180);
    // Digits may differ in width, so all ten are tried. Digit 8, for example, gives the values
    // 8888, 8888, 888, 888 and 888. The text is measured against contentsRect, which leaves out
    // the label's frame and margins.
    for (int digit = 0; digit <= 9; ++digit) {
        readout->setText(QString::fromStdString(
            kdx::viewer::PixelReadoutText(digit * 1111, digit * 1111, digit * 111, digit * 111, digit * 111)));
        EXPECT_LE(readout->fontMetrics().horizontalAdvance(readout->text()), readout->contentsRect().width())
            << readout->text().toStdString();
    }

    // These comparisons are for equality: a bar that allowed one more dock area would fail just
    // like one that lacked an area.
    EXPECT_EQ(frame->GetControlBar()->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    EXPECT_EQ(frame->GetIIControlBar()->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    EXPECT_EQ(frame->GetPiezoBar()->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);

    // No camera window: the menu without camera, no Window menu, and the
    // bar toggles are checked by the bars' visibility.
    EXPECT_EQ(frame->MenuResource(), kMenuNoCamera);
    // Menu actions can be found by their command number as object name. kAutoTile belongs to the
    // Window menu, so finding no such action shows that the menu is absent.
    EXPECT_EQ(frame->menuBar()->findChild<QAction*>(QString::number(cmd::kAutoTile)), nullptr);
    kdx::viewer::CommandRouter& router = frame->Router();
    // Update is asked again after Execute because the check mark follows the bar's current
    // visibility: checked while shown, unchecked once the command has hidden it.
    EXPECT_TRUE(router.Update(cmd::kControlTab).checked);
    EXPECT_FALSE(router.Update(cmd::kPiezoBar).checked);
    EXPECT_TRUE(router.Execute(cmd::kControlTab));
    EXPECT_FALSE(frame->GetControlBar()->isVisible());
    EXPECT_FALSE(router.Update(cmd::kControlTab).checked);
    // The dialog bars' controls stay enabled; a command nobody handles yet
    // is disabled.
    EXPECT_TRUE(router.Update(1021).enabled);
    EXPECT_TRUE(router.Update(1318).enabled);
    EXPECT_FALSE(router.Update(cmd::kBoardOpen).enabled);

    // Suspend waits two seconds of the platform clock before the system
    // sleeps; resume does not wait.
    {
        // On virtual time the wait can be compared for exact equality, which real time would not
        // allow. The braces end the virtual time before the next message is sent.
        VirtualTime time;
        kdx::Clock& clock = kdx::Clock::Instance();
        const uint64_t before = clock.NowMs();
        frame->WindowProc(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        EXPECT_EQ(clock.NowMs() - before, 2000u);
        frame->WindowProc(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
        // Still measured from the reading before suspend, so an unchanged 2000 means that resume
        // added nothing.
        EXPECT_EQ(clock.NowMs() - before, 2000u);
    }
    EXPECT_EQ(frame->WindowProc(WM_KDX_DEBUG_RECORD, 0, 0), 1);
}

// An analog board that answers Open and Setup from a script and records
// what it was asked.
struct BoardLog {
    // Boards write here through a reference, even from their destructor, so a log has to outlive
    // the board that uses it.
    std::vector<std::string> calls;
    // The choice as it arrives at the create service, after the frame has worked on what the
    // dialog filled in.
    kdx::viewer::AnalogBoardChoice made;
};
class FakeBoard : public kdx::viewer::CKDXAnalogBoard {
public:
    FakeBoard(BoardLog& log, bool opens, bool setsUp) : log_(log), opens_(opens), setsUp_(setsUp) {}
    // Recording the destruction lets a test tell a board that was released from one that was
    // merely closed.
    ~FakeBoard() override { log_.calls.push_back("deleted"); }
    BOOL Open() override {
        log_.calls.push_back("open");
        return opens_;
    }
    void Close() override { log_.calls.push_back("close"); }
    BOOL Setup() override {
        log_.calls.push_back("setup");
        return setsUp_;
    }
    // 7 differs from the 0 that the frame returns when it has no board, so a result of 7 shows
    // that the call reached this object.
    int SaveWaveDataFiles(const std::string&, const std::string&, int, int, int, int) override { return 7; }

private:
    BoardLog& log_;
    bool opens_, setsUp_;
};

// Runs the open command against boards that fail to open, fail to set up, or succeed, and compares
// the exact order of calls. Each round must end without a board, because the open command is
// disabled while one is kept.
TEST(MainFrame, AnalogBoardIsKeptOnlyWhenItOpensAndSetsUp) {
    AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CKDXApp& app = running.app;
    CMainFrame* frame = app.GetMainFrame();
    kdx::viewer::CommandRouter& router = frame->Router();
    // No board library was found at start-up.
    EXPECT_FALSE(router.Update(cmd::kBoardOpen).enabled);
    EXPECT_EQ(frame->SaveAnalogBoardWaveData("x", "y", 500, 0, 9, 1), 0);
    // The settings are edited in a local copy and take effect through SetSettings. Naming an
    // available board kind is part of what turns the open command from disabled to enabled.
    KdxSettings found = app.GetSettings();
    found.AvailableAnalogBoards = kdx::viewer::kContecBoard;
    app.SetSettings(found);

    struct Case {
        bool opens, setsUp;
        std::vector<std::string> calls;
    };
    // A board that does not open is deleted without setup or close. One that opens but fails its
    // setup is closed before it is deleted. One that passes both stays alive, so its list ends at
    // setup.
    const Case cases[] = {
        {false, true, {"open", "deleted"}},
        {true, false, {"open", "setup", "close", "deleted"}},
        {true, true, {"open", "setup"}},
    };
    for (const Case& c : cases) {
        BoardLog log;
        kdx::viewer::AnalogBoardServices services;
        // Takes the place of the dialog: it fills in the choice, and returning true means the user
        // accepted. The name has 60 characters on purpose, to reach the length limit checked
        // below.
        services.runOpenDialog = [](kdx::viewer::AnalogBoardChoice& choice) {
            choice.kind = kdx::viewer::kContecBoard;
            choice.names = {std::string(60, 'A')};
            return true;
        };
        // Holds references to this round's log and case, so it must not be called after the round.
        // The next round installs new services before it executes the command.
        services.create = [&log, &c](const kdx::viewer::AnalogBoardChoice& choice) {
            log.made = choice;
            return std::make_unique<FakeBoard>(log, c.opens, c.setsUp);
        };
        frame->SetAnalogBoardServices(services);
        ASSERT_TRUE(router.Update(cmd::kBoardOpen).enabled);
        ASSERT_TRUE(router.Execute(cmd::kBoardOpen));
        EXPECT_EQ(log.calls, c.calls);
        // The name of 60 characters reaches create cut to its first 49.
        EXPECT_EQ(log.made.names.at(0), std::string(49, 'A'));
        const bool kept = c.opens && c.setsUp;
        EXPECT_EQ(frame->GetAnalogBoard() != nullptr, kept);
        // Kind 0 stands for no open board, and is expected after both failures.
        EXPECT_EQ(frame->OpenAnalogBoardKind(), kept ? kdx::viewer::kContecBoard : 0);
        if (kept) {
            // One board at a time; Close clears it.
            EXPECT_FALSE(router.Update(cmd::kBoardOpen).enabled);
            EXPECT_EQ(frame->SaveAnalogBoardWaveData("x", "y", 500, 0, 9, 1), 7);
            // Closing here also keeps the log valid: the board's destructor writes to it, and the
            // log ends with this round of the loop.
            ASSERT_TRUE(router.Execute(cmd::kBoardClose));
            EXPECT_EQ(log.calls.back(), "deleted");
            EXPECT_EQ(frame->GetAnalogBoard(), nullptr);
            EXPECT_EQ(frame->OpenAnalogBoardKind(), 0);
            EXPECT_FALSE(router.Update(cmd::kBoardClose).enabled);
        }
    }
}

// A pixel-defects tool that counts its lives.
struct FakePixelTool : kdx::viewer::PixelDefectsTool {
    explicit FakePixelTool(int& closes) : closes_(closes) {}
    void Close() override { ++closes_; }
    // Reports open for its whole life, so that a second tool command finds an open tool and closes
    // it.
    bool IsOpen() const override { return true; }
    int ShowCursorImage(int x, int y) override { return x + y; }
    int ShowCursorImageRaw(int x, int y) override { return x * y; }
    int ShowPixelValue(uint32_t rgb) override { return static_cast<int>(rgb & 0xFF); }
    int ShowPixelValue16(int r, int g, int b) override { return r + g + b; }
    // A reference to the test's own counter, so the count can still be read after the tool object
    // is gone.
    int& closes_;
};

class MainFrameScripted : public camtest::ScriptedModuleTest {
protected:
    // As a fixture member the environment exists before the test body starts the application and
    // is destroyed after the application has ended.
    AppEnvironment env_;
};

TEST_F(MainFrameScripted, CameraWindowMenuBusyFlagAndSuspend) {
    camtest::VirtualClockDriver clock;
    // The cameras are scripted before the application is constructed, because its start-up opens
    // the camera window without a command from the test.
    scripted::Reset(2);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CKDXApp& app = running.app;
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->GetCameraFrame() != nullptr; }));
    kdx::viewer::CKDXCameraFrame* camera = frame->GetCameraFrame();
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->MenuResource() == kMenuCamera; }));
    EXPECT_NE(frame->menuBar()->findChild<QAction*>(QString::number(cmd::kAutoTile)), nullptr);

    // An analog board is open.
    kdx::viewer::CommandRouter& router = frame->Router();
    // Declared after the application and therefore destroyed before it. The board must be closed
    // within the test, or its destructor would write to a log that no longer exists.
    BoardLog log;
    KdxSettings found = app.GetSettings();
    found.AvailableAnalogBoards = kdx::viewer::kContecBoard;
    app.SetSettings(found);
    kdx::viewer::AnalogBoardServices services;
    services.runOpenDialog = [](kdx::viewer::AnalogBoardChoice& choice) {
        choice.kind = kdx::viewer::kContecBoard;
        choice.names = {"AIO000"};
        return true;
    };
    services.create = [&log](const kdx::viewer::AnalogBoardChoice&) {
        return std::make_unique<FakeBoard>(log, true, true);
    };
    frame->SetAnalogBoardServices(services);
    ASSERT_TRUE(router.Execute(cmd::kBoardOpen));
    ASSERT_NE(frame->GetAnalogBoard(), nullptr);

    // While the camera window is busy these commands are greyed, in the
    // router and in the camera window's File menu, and refused.
    const UINT greyed[] = {cmd::kConfiguration, cmd::kDeviceInformation, cmd::kViewerFileOpen, cmd::kAbout,
                           cmd::kExit,          cmd::kViewerOpen,         cmd::kBoardClose,     cmd::kBoardSetup};
    QMenu* file = frame->menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    // Searches the menu's direct items and not its sub-menus. It returns null when the command is
    // missing, hence the assertion before the loop dereferences the result.
    const auto fileItem = [file](UINT id) -> QAction* {
        for (QAction* item : file->actions())
            if (!item->isSeparator() && item->data().toUInt() == id) return item;
        return nullptr;
    };
    ASSERT_NE(fileItem(cmd::kViewerOpen), nullptr);
    // Busy comes first and idle second, so the second round also shows that the commands are
    // enabled again once the flag is cleared.
    for (bool busy : {true, false}) {
        camera->SetBusy(busy ? 1 : 0);
        for (UINT id : greyed) EXPECT_EQ(router.Update(id).enabled, !busy) << id << (busy ? " busy" : " idle");
        // The File menu refreshes its items when it is about to open. The test never pops it up,
        // so it emits the signal itself.
        emit file->aboutToShow();
        EXPECT_EQ(fileItem(cmd::kViewerOpen)->isEnabled(), !busy);
        EXPECT_EQ(fileItem(cmd::kExit)->isEnabled(), !busy);
        // The toolbar's button follows on the next idle pass.
        app.OnIdle();
        int buttons = 0;
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            for (QAction* button : bar->actions())
                if (button->data().toUInt() == cmd::kViewerOpen) {
                    EXPECT_EQ(button->isEnabled(), !busy) << (busy ? "busy" : "idle");
                    ++buttons;
                }
        // Without this count the loop would pass unnoticed if no toolbar carried the command.
        EXPECT_GT(buttons, 0);
        // The refusals below apply to the busy round alone; when idle, kExit and kBoardClose would
        // be carried out.
        if (!busy) break;
        // Drops the calls recorded while the board was opened, so that an empty log afterwards
        // proves that no refused command reached it.
        log.calls.clear();
        EXPECT_FALSE(router.Execute(cmd::kExit));
        EXPECT_FALSE(router.Execute(cmd::kViewerOpen));
        EXPECT_FALSE(router.Execute(cmd::kBoardSetup));
        EXPECT_FALSE(router.Execute(cmd::kBoardClose));
        EXPECT_TRUE(log.calls.empty());
        // The board still exists, one MDI window remains and the frame is visible: close, open and
        // exit each left no effect.
        EXPECT_NE(frame->GetAnalogBoard(), nullptr);
        EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
        EXPECT_TRUE(frame->isVisible());
    }
    // Idle again, the board's commands reach it.
    ASSERT_TRUE(router.Execute(cmd::kBoardSetup));
    EXPECT_EQ(log.calls, std::vector<std::string>{"setup"});
    ASSERT_TRUE(router.Execute(cmd::kBoardClose));
    EXPECT_EQ(frame->GetAnalogBoard(), nullptr);

    // Suspend takes the camera window out of live display.
    ASSERT_EQ(camera->GetViewMode(), kdx::viewer::kViewLive);
    frame->WindowProc(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_NE(camera->GetViewMode(), kdx::viewer::kViewLive);
}

TEST_F(MainFrameScripted, SplitModeReopensTheCameraWindowInItsViewMode) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CKDXApp& app = running.app;
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->GetCameraFrame() != nullptr; }));
    kdx::viewer::CommandRouter& router = frame->Router();
    ASSERT_EQ(app.GetSettings().SplitMode, 0);
    EXPECT_TRUE(router.Update(cmd::kVerticalSplit).enabled);
    EXPECT_TRUE(router.Update(cmd::kNormalSplit).checked);
    EXPECT_FALSE(router.Update(cmd::kVerticalSplit).checked);

    kdx::viewer::CKDXCameraFrame* first = frame->GetCameraFrame();
    // Snapshot is set explicitly so that the later check can tell a view mode carried over from
    // the one a camera window starts in, which is live.
    first->SetViewMode(kdx::viewer::kViewSnapshot);
    // Kept for comparing addresses after the switch; once the new window is there, this pointer
    // must not be dereferenced.
    QMdiSubWindow* firstWindow = frame->MdiArea()->subWindowList().value(0);
    // Two cameras side by side in mode 0.
    ASSERT_NE(firstWindow->findChild<QWidget*>(QStringLiteral("pane 0,1")), nullptr);

    // Another mode: stored, and a new camera window stacks the two cameras,
    // still showing snapshots.
    ASSERT_TRUE(router.Execute(cmd::kVerticalSplit));
    EXPECT_EQ(app.GetSettings().SplitMode, 1);
    EXPECT_TRUE(router.Update(cmd::kVerticalSplit).checked);
    // The exchange of windows finishes in the event loop. Waiting for exactly one window makes
    // sure that value(0) below is the new one.
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->MdiArea()->subWindowList().size() == 1; }));
    QMdiSubWindow* second = frame->MdiArea()->subWindowList().value(0);
    ASSERT_NE(second, firstWindow);
    ASSERT_NE(frame->GetCameraFrame(), nullptr);
    EXPECT_EQ(frame->GetCameraFrame()->GetViewMode(), kdx::viewer::kViewSnapshot);
    // Pane names give the row, then the column: "pane 0,1" is the second column of a side-by-side
    // layout, "pane 1,0" the second row of a stacked one.
    EXPECT_NE(second->findChild<QWidget*>(QStringLiteral("pane 1,0")), nullptr);

    // The same mode only lays the window out again.
    ASSERT_TRUE(router.Execute(cmd::kVerticalSplit));
    // The same pointer as before shows that the window was kept and not reopened.
    EXPECT_EQ(frame->MdiArea()->subWindowList().value(0), second);
    EXPECT_TRUE(second->isMaximized());
}

TEST_F(MainFrameScripted, PixelDefectsToolTogglesOnlyOutsideMultiview) {
    camtest::VirtualClockDriver clock;
    // Two cameras in one window count as Multiview, where the tool is refused with a message box;
    // one camera allows it. Each round runs an application of its own.
    for (int cameras : {2, 1}) {
        SCOPED_TRACE(cameras);
        scripted::Reset(cameras);
        // Held by pointer so that the application can be ended inside the round, before the
        // modules are released and the next round scripts its cameras.
        auto running = std::make_unique<kdx::test::ScriptedApp>();
        ASSERT_TRUE(running->started);
        CKDXApp& app = running->app;
        auto& boxes = running->boxes;
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->GetCameraFrame() != nullptr; }));
        kdx::viewer::CommandRouter& router = frame->Router();
        // The application installs its own tool; the test puts a fake in its place.
        EXPECT_TRUE(router.Update(cmd::kPixelDefects).enabled);
        std::vector<int> made;
        int closes = 0;
        // The factory notes the camera number it is given, so the list shows both whether a tool
        // was made and for which camera. It refers to this round's variables and must not outlive
        // them.
        frame->SetPixelDefectsToolFactory([&](int camera) {
            made.push_back(camera);
            return std::make_unique<FakePixelTool>(closes);
        });
        ASSERT_TRUE(router.Execute(cmd::kPixelDefects));
        if (cameras == 2) {
            ASSERT_EQ(boxes->Boxes().size(), 1u);
            EXPECT_EQ(boxes->Boxes()[0].text, "Can't open dialog at Multiview mode.");
            EXPECT_EQ(boxes->Boxes()[0].caption, "error !");
            EXPECT_TRUE(made.empty());
        } else {
            EXPECT_TRUE(boxes->Boxes().empty());
            EXPECT_EQ(made, std::vector<int>({1}));
            // The second command finds the tool open and closes it: Close is counted once, and the
            // factory is not called again, so the list keeps its single entry.
            ASSERT_TRUE(router.Execute(cmd::kPixelDefects));
            EXPECT_EQ(closes, 1);
            EXPECT_EQ(made.size(), 1u);
        }
        // The order matters: the application goes first, while the modules it works with and the
        // counters its tool refers to still exist.
        running.reset();
        camtest::ReleaseModules();
    }
}

TEST_F(MainFrameScripted, ClosingAsksForTheIIPowerSwitchAndCancelKeepsTheProgramOpen) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    // Camera 2 has an I.I. unit; camera 1 has none.
    scripted::Camera(2)
        .Property(CP_II_POWER, 2)
        .Property(CP_II_GAIN, 5)
        .Property(CP_II_GATE_MODE, 1)
        .Property(CP_II_GATE_CYCLE, 300000)
        .Property(CP_II_GATE_WIDTH, 1000)
        .Property(CP_II_GATE_TIMES, 3)
        .Property(CP_II_GATE_DELAY, 20)
        .Property(CP_II_GAIN_MIN, 1)
        .Property(CP_II_GATE_WIDTH_MIN, 50);
    // Started after the properties are scripted, so that camera 2 is already recognised as having
    // an I.I. unit when the check below reads it.
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CKDXApp& app = running.app;
    auto& boxes = running.boxes;
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->GetCameraFrame() != nullptr; }));
    // A precondition of the rest: the question on closing concerns this unit, so without it the
    // test would have nothing to ask about.
    ASSERT_EQ(app.GetCamera(2)->GetCameraParamsEx().HaveII, 1);

    // The answer is queued before close is called, because the box is raised and answered inside
    // that call. QWidget::close returns false when the close event is not accepted.
    boxes->Answer(kdx::viewer::IDCANCEL);
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "Please turn off I.I. power switch of the camera head.");
    EXPECT_EQ(boxes->Boxes()[0].style, kdx::viewer::MB_OKCANCEL);

    // OK lets the close go on.
    EXPECT_TRUE(frame->close());
    // The count rises from one to two because the question is put again on the second attempt; the
    // first answer is not remembered.
    EXPECT_EQ(boxes->Boxes().size(), 2u);
}

}  // namespace
