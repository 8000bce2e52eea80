// The main window's viewer, graph-frame and graph windows, offscreen: the
// lists and their numbering, the camera-view switch, the window commands'
// geometry, graph-window slots and suspend with viewers open.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/clock.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"
#include "viewer/shell/window_arrangement.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
namespace cmd = kdx::viewer::cmd;

// Windows closed by their close box go on the next turn of the event loop.
void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct Log {
    std::vector<std::string> calls;
};

class FakeViewer : public QWidget, public kdx::viewer::CKDXViewerFrame {
public:
    explicit FakeViewer(Log& log) : log_(log) {}
    QWidget* Widget() override { return this; }
    void SetWindowNo(int n) override { number_ = n; }
    int GetWindowNo() const override { return number_; }
    void SetUseSyncPlay(int on) override { syncPlay = on; }
    void OnFileOpen() override { log_.calls.push_back("open " + std::to_string(number_)); }
    int DispatchPlayCommand(int code, int, int, int) override {
        log_.calls.push_back("play " + std::to_string(code) + " viewer " + std::to_string(number_));
        return 1;
    }
    CZvcData* GetRecording() override { return &recording; }
    zvctest::TestRecording recording;
    int syncPlay = -1;

private:
    Log& log_;
    int number_ = 0;
};

class FakeGraphFrame : public QWidget, public kdx::viewer::CKDXGraphFrame {
public:
    explicit FakeGraphFrame(bool loads) : loads_(loads) {}
    QWidget* Widget() override { return this; }
    void Init(int n) override { number_ = n; }
    int GetWindowNo() const override { return number_; }
    void SetUseSyncPlay(int) override {}
    BOOL LoadWaveDataFile(const std::string&) override { return loads_; }
    int DispatchPlayCommand(int, int, int, int) override { return 1; }
    CZvcData* GetRecording() override { return &recording; }
    zvctest::TestRecording recording;

private:
    bool loads_;
    int number_ = 0;
};

struct GraphScript {
    int series = 1;
    int setup = 1;
    std::vector<std::string> calls;
};

class FakeGraphWindow : public QWidget, public kdx::viewer::CKDXGraphWindowDlg {
public:
    explicit FakeGraphWindow(GraphScript& script) : script_(script) {}
    QWidget* Widget() override { return this; }
    void SetWindow(int windowNo, BOOL camera, int number) override {
        script_.calls.push_back("window " + std::to_string(windowNo) + (camera ? " camera " : " viewer ") +
                                std::to_string(number));
    }
    int CreateSeries() override { return script_.series; }
    void ApplySeriesSettings() override {}
    void UpdateLayout() override {}
    int RunGraphSetup() override { return script_.setup; }
    void SetCurrentFrame(int frame) override { script_.calls.push_back("frame " + std::to_string(frame)); }
    void Reload() override {}
    void SetViewerNumber(int n) override { script_.calls.push_back("renumbered " + std::to_string(n)); }

private:
    GraphScript& script_;
};

class FakeGraphViewer : public QWidget, public kdx::viewer::CKDXGraphViewerDlg {
public:
    explicit FakeGraphViewer(std::vector<std::string>& sources) : sources_(sources) {}
    QWidget* Widget() override { return this; }
    void SetSource(int cameraSource, int number) override {
        sources_.push_back((cameraSource ? "camera " : "viewer ") + std::to_string(number));
    }
    void SetCurrentFrame(int) override {}

private:
    std::vector<std::string>& sources_;
};

class MainFrameWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(running_.started);
        frame_ = running_.app.GetMainFrame();
        frame_->resize(1000, 800);
        kdx::viewer::ChildFrameFactories factories;
        factories.viewer = [this] {
            auto viewer = std::make_unique<FakeViewer>(log_);
            made_.push_back(viewer.get());
            return viewer;
        };
        factories.graphFrame = [this] { return std::make_unique<FakeGraphFrame>(graphLoads_); };
        factories.graphWindow = [this] { return std::make_unique<FakeGraphWindow>(graphs_); };
        frame_->SetChildFrameFactories(factories);
    }

    std::vector<int> Numbers() const {
        std::vector<int> numbers;
        for (int n = 1; n <= frame_->GetViewerCount(); ++n) numbers.push_back(frame_->GetViewerFrame(n)->GetWindowNo());
        return numbers;
    }
    QMdiSubWindow* WindowOf(QWidget* content) const {
        for (QMdiSubWindow* window : frame_->MdiArea()->subWindowList())
            if (window->widget() == content) return window;
        return nullptr;
    }

    AppEnvironment env_;
    kdx::test::ScriptedApp running_;
    CMainFrame* frame_ = nullptr;
    Log log_;
    std::vector<FakeViewer*> made_;
    bool graphLoads_ = true;
    GraphScript graphs_;
};

TEST_F(MainFrameWindows, ViewersAreNumberedByPositionAndRenumberedOnRemoval) {
    kdx::viewer::CommandRouter& router = frame_->Router();
    frame_->syncPlay = 1;
    // Viewer Open runs the new viewer's Open command and shows the file page.
    ASSERT_TRUE(router.Update(cmd::kViewerOpen).enabled);
    ASSERT_TRUE(router.Execute(cmd::kViewerOpen));
    EXPECT_EQ(log_.calls, std::vector<std::string>({"open 1"}));
    EXPECT_EQ(frame_->GetControlBar()->GetActivePage(), 2);
    EXPECT_EQ(made_[0]->syncPlay, 1);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame_->NewViewerFrame(FALSE));
    EXPECT_EQ(log_.calls.size(), 1u);
    ASSERT_EQ(Numbers(), std::vector<int>({1, 2, 3, 4}));

    // A graph window of viewer 2 goes with it; viewer 3's stays.
    ASSERT_TRUE(frame_->OpenGraphWindow(1, FALSE, 2));
    ASSERT_TRUE(frame_->OpenGraphWindow(1, FALSE, 3));
    frame_->GetControlBar()->SetData(made_[1]->GetRecording(), 0);

    QPointer<QWidget> second = made_[1];
    frame_->RemoveViewerFrame(2);
    EXPECT_EQ(Numbers(), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(frame_->GetViewerFrame(2), made_[2]);
    EXPECT_EQ(frame_->GetViewerFrame(3), made_[3]);
    EXPECT_EQ(frame_->GetGraphWindow(1), nullptr);
    EXPECT_NE(frame_->GetGraphWindow(2), nullptr);
    // Viewer 3's graph window follows it to number 2.
    EXPECT_EQ(graphs_.calls.back(), "renumbered 2");
    // The control bar let go of the removed viewer's recording.
    EXPECT_EQ(frame_->GetControlBar()->GetData(), nullptr);
    RunDeferredDeletes();
    EXPECT_TRUE(second.isNull());

    // Numbers outside the list are ignored.
    frame_->RemoveViewerFrame(0);
    frame_->RemoveViewerFrame(4);
    EXPECT_EQ(frame_->GetViewerCount(), 3);

    // A viewer closed by its own close box leaves the list the same way.
    WindowOf(made_[0])->close();
    RunDeferredDeletes();
    ASSERT_EQ(frame_->GetViewerCount(), 2);
    EXPECT_EQ(Numbers(), std::vector<int>({1, 2}));
    EXPECT_EQ(frame_->GetViewerFrame(1), made_[2]);
}

TEST_F(MainFrameWindows, AutoTileLaysFiveWindowsOutAsTwoRowsOfThree) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(frame_->NewViewerFrame(FALSE));
    ASSERT_TRUE(frame_->NewGraphFrame(FALSE, ""));
    ASSERT_TRUE(frame_->Router().Execute(cmd::kAutoTile));
    const QRect client = frame_->MdiArea()->viewport()->rect();
    const int width = client.width() / 3, height = client.height() / 2;
    std::vector<QWidget*> contents(made_.begin(), made_.end());
    contents.push_back(dynamic_cast<QWidget*>(frame_->GetGraphFrame(1)));
    const QPoint corners[] = {{0, 0}, {width, 0}, {2 * width, 0}, {0, height}, {width, height}};
    for (size_t i = 0; i < contents.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect at = WindowOf(contents[i])->geometry();
        EXPECT_EQ(at.topLeft(), corners[i] + client.topLeft());
        EXPECT_EQ(at.size(), QSize(width, height));
    }

    // Horizontal tile stacks them instead.
    ASSERT_TRUE(frame_->Router().Execute(cmd::kTileHorizontal));
    EXPECT_EQ(WindowOf(contents[1])->geometry().left(), WindowOf(contents[0])->geometry().left());
    EXPECT_GT(WindowOf(contents[1])->geometry().top(), WindowOf(contents[0])->geometry().top());
}

TEST_F(MainFrameWindows, GraphWindowsBesideTheirViewerAfterAutoTile) {
    ASSERT_TRUE(frame_->NewViewerFrame(FALSE));
    ASSERT_TRUE(frame_->OpenGraphWindow(1, FALSE, 1));
    ASSERT_TRUE(frame_->OpenGraphWindow(1, FALSE, 1));
    // One viewer over a wide client area: it keeps the left half, its two
    // graph windows share the right half side by side.
    // (The test screen is 800 pixels wide: without the docked control bar
    // the client area is wider than it is high.)
    frame_->GetControlBar()->hide();
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame_->Router().Execute(cmd::kAutoTile));
    const RECT client{0, 0, frame_->MdiArea()->viewport()->width(), frame_->MdiArea()->viewport()->height()};
    const kdx::viewer::Halves halves = kdx::viewer::SplitHalves(client, true);
    const QRect viewer = WindowOf(made_[0])->geometry();
    EXPECT_EQ(viewer.right() + 1, halves.first.right);
    const std::vector<RECT> cells = kdx::viewer::GridCells(halves.second, 2, 0);
    for (int n = 1; n <= 2; ++n) {
        const QRect at = WindowOf(dynamic_cast<QWidget*>(frame_->GetGraphWindow(n)))->geometry();
        EXPECT_EQ(at.left(), cells[static_cast<size_t>(n - 1)].left) << n;
        EXPECT_EQ(at.top(), cells[static_cast<size_t>(n - 1)].top) << n;
    }
}

TEST_F(MainFrameWindows, GraphWindowSlotsCaptionsAndFailures) {
    struct Case {
        int series, setup;
        BOOL opened;
    };
    const Case cases[] = {{0, 1, FALSE}, {1, 0, FALSE}, {1, 1, TRUE}};
    for (const Case& c : cases) {
        graphs_.series = c.series;
        graphs_.setup = c.setup;
        EXPECT_EQ(frame_->OpenGraphWindow(1, TRUE, 3), c.opened);
        EXPECT_EQ(frame_->HasGraphWindows(), c.opened);
    }
    // The refused ones gave their slot back: the kept window is number 01.
    EXPECT_EQ(graphs_.calls.back(), "window 1 camera 3");
    QMdiSubWindow* first = WindowOf(dynamic_cast<QWidget*>(frame_->GetGraphWindow(1)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Graph Window No. 01"));

    // 64 slots; the 65th window opens nothing.
    for (int n = 2; n <= 64; ++n) ASSERT_TRUE(frame_->OpenGraphWindow(1, TRUE, 3)) << n;
    const size_t calls = graphs_.calls.size();
    EXPECT_FALSE(frame_->OpenGraphWindow(1, TRUE, 3));
    EXPECT_EQ(graphs_.calls.size(), calls);

    graphs_.calls.clear();
    frame_->SetGraphWindowsFrame(12);
    EXPECT_EQ(graphs_.calls.size(), 64u);
    EXPECT_EQ(frame_->CloseGraphWindows(TRUE, 5), 63);
    EXPECT_EQ(frame_->GetGraphWindow(5), nullptr);
    ASSERT_TRUE(frame_->OpenGraphWindow(1, FALSE, 1));
    EXPECT_EQ(graphs_.calls.back(), "window 5 viewer 1");
    EXPECT_EQ(frame_->CloseGraphWindows(TRUE, 0), 0);
    EXPECT_FALSE(frame_->HasGraphWindows());
}

TEST_F(MainFrameWindows, GraphFrameThatDoesNotLoadIsRemovedAgain) {
    graphLoads_ = false;
    EXPECT_FALSE(frame_->NewGraphFrame(TRUE, "wave.wvb"));
    EXPECT_EQ(frame_->GetGraphFrameCount(), 0);
    graphLoads_ = true;
    ASSERT_TRUE(frame_->NewGraphFrame(TRUE, "wave.wvb"));
    ASSERT_TRUE(frame_->NewGraphFrame(TRUE, "wave.wvb"));
    frame_->RemoveGraphFrame(1);
    ASSERT_EQ(frame_->GetGraphFrameCount(), 1);
    EXPECT_EQ(frame_->GetGraphFrame(1)->GetWindowNo(), 1);
}

TEST_F(MainFrameWindows, CameraViewSwitchMinimisesAndRestoresTheActiveViewer) {
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(frame_->NewViewerFrame(FALSE));
    QMdiSubWindow* second = WindowOf(made_[1]);
    frame_->MdiArea()->setActiveSubWindow(second);
    second->showMaximized();
    ASSERT_EQ(frame_->GetActiveViewerFrame(), made_[1]);

    frame_->SwitchToCameraView(TRUE);
    EXPECT_TRUE(WindowOf(made_[0])->isMinimized());
    EXPECT_TRUE(second->isMinimized());

    frame_->GetControlBar()->SetData(nullptr, 0);
    frame_->SwitchToCameraView(FALSE);
    EXPECT_FALSE(WindowOf(made_[0])->isMinimized());
    EXPECT_TRUE(second->isMaximized());
    EXPECT_EQ(frame_->MdiArea()->activeSubWindow(), second);
    EXPECT_EQ(frame_->GetControlBar()->GetData(), made_[1]->GetRecording());
}

TEST_F(MainFrameWindows, CommentDialogEditsTheActiveViewersRecording) {
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(frame_->NewViewerFrame(FALSE));
    frame_->MdiArea()->setActiveSubWindow(WindowOf(made_[1]));
    made_[1]->recording.SetCommentText("before");
    running_.runner->Then([](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("1406"));
        auto* edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("1397"));
        EXPECT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->itemText(0), " Viewer No.002");
        EXPECT_EQ(edit->toPlainText(), "before");
        edit->setPlainText(QStringLiteral("after"));
        dialog.findChild<QPushButton*>(QString::number(kdx::viewer::IDOK))->click();
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(frame_->RunCommentDialog(), kdx::viewer::IDOK);
    char text[CZvcData::kTextBytes] = {};
    made_[1]->recording.GetCommentText(text);
    EXPECT_STREQ(text, "after");
    made_[0]->recording.GetCommentText(text);
    EXPECT_STREQ(text, "");
}

TEST_F(MainFrameWindows, SuspendPausesEveryViewerAndWaitsTwoSeconds) {
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(frame_->NewViewerFrame(FALSE));
    kdx::Clock& clock = kdx::Clock::Instance();
    clock.UseVirtualTime(true, 1000);
    const uint64_t before = clock.NowMs();
    frame_->WindowProc(WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    const uint64_t waited = clock.NowMs() - before;
    clock.UseVirtualTime(false);
    EXPECT_EQ(waited, 2000u);
    EXPECT_EQ(log_.calls, std::vector<std::string>({"play 2 viewer 1", "play 2 viewer 2"}));
}

class MainFrameWindowsLive : public camtest::ScriptedModuleTest {
protected:
    // The main window's children once two viewers are open over the
    // camera window.
    struct Children {
        CMainFrame* frame = nullptr;
        QMdiSubWindow* camera = nullptr;
        std::vector<QMdiSubWindow*> viewers;
        Log log;
    };
    // Waits for the camera window of the started viewer (maximised, as
    // start-up leaves it) and opens two fake viewers over it.
    static void OpenTwoViewers(kdx::test::ScriptedApp& running, Children& children) {
        ASSERT_TRUE(running.started);
        CMainFrame* frame = running.app.GetMainFrame();
        children.frame = frame;
        frame->resize(1000, 800);
        ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->GetCameraFrame() != nullptr; }));
        kdx::viewer::ChildFrameFactories factories;
        factories.viewer = [&children] { return std::make_unique<FakeViewer>(children.log); };
        frame->SetChildFrameFactories(factories);
        ASSERT_TRUE(frame->NewViewerFrame(FALSE));
        ASSERT_TRUE(frame->NewViewerFrame(FALSE));
        QCoreApplication::processEvents();
        for (QMdiSubWindow* window : frame->MdiArea()->subWindowList()) {
            if (window->widget() == dynamic_cast<QWidget*>(frame->GetViewerFrame(1)) ||
                window->widget() == dynamic_cast<QWidget*>(frame->GetViewerFrame(2)))
                children.viewers.push_back(window);
            else
                children.camera = window;
        }
        ASSERT_NE(children.camera, nullptr);
        ASSERT_EQ(children.viewers.size(), 2u);
    }

    AppEnvironment env_;
};

TEST_F(MainFrameWindowsLive, CameraWindowSharesWithGraphWindowsAndFillsTheClientInFullSize) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* frame = running.app.GetMainFrame();
    frame->resize(1000, 800);
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->GetCameraFrame() != nullptr; }));
    GraphScript graphs;
    kdx::viewer::ChildFrameFactories factories;
    factories.graphWindow = [&graphs] { return std::make_unique<FakeGraphWindow>(graphs); };
    std::vector<std::string> sources;
    factories.graphViewer = [&sources] { return std::make_unique<FakeGraphViewer>(sources); };
    frame->SetChildFrameFactories(factories);

    // TRVA Graph Viewers: one per camera of the all-camera display, one for
    // viewer 5; hiding those of the camera window leaves the viewer's.
    frame->ShowGraphViewers(TRUE, TRUE, 0);
    frame->ShowGraphViewers(TRUE, FALSE, 5);
    frame->ShowGraphViewers(TRUE, FALSE, 5);
    frame->ShowGraphViewers(TRUE, FALSE, 65);
    EXPECT_EQ(sources, std::vector<std::string>({"camera 1", "camera 2", "viewer 5"}));
    EXPECT_EQ(frame->GetGraphViewer(0), nullptr);
    EXPECT_EQ(frame->GetGraphViewer(65), nullptr);
    frame->ShowGraphViewers(FALSE, TRUE, 0);
    EXPECT_EQ(frame->GetGraphViewer(1), nullptr);
    EXPECT_EQ(frame->GetGraphViewer(2), nullptr);
    ASSERT_NE(frame->GetGraphViewer(5), nullptr);
    EXPECT_EQ(frame->CloseGraphViewer(5), 1);
    EXPECT_EQ(frame->CloseGraphViewer(5), 0);
    // One closed by its own close box gives its slot back.
    frame->ShowGraphViewers(TRUE, FALSE, 7);
    dynamic_cast<QWidget*>(frame->GetGraphViewer(7))->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->GetGraphViewer(7), nullptr);

    ASSERT_TRUE(frame->OpenGraphWindow(1, TRUE, 1));
    ASSERT_TRUE(frame->OpenGraphWindow(1, TRUE, 2));

    // The split mode already set (0): the camera window keeps the top half,
    // the graph windows share the bottom half side by side.
    ASSERT_EQ(running.app.GetSettings().SplitMode, 0);
    ASSERT_TRUE(frame->Router().Update(cmd::kNormalSplit).enabled);
    ASSERT_TRUE(frame->Router().Execute(cmd::kNormalSplit));
    const QRect client = frame->MdiArea()->viewport()->rect();
    QMdiSubWindow* camera = nullptr;
    for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
        if (window->widget() != dynamic_cast<QWidget*>(frame->GetGraphWindow(1)) &&
            window->widget() != dynamic_cast<QWidget*>(frame->GetGraphWindow(2)))
            camera = window;
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->isMaximized());
    EXPECT_EQ(camera->geometry(), QRect(0, 0, client.width(), client.height() / 2));
    QMdiSubWindow* second = nullptr;
    for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
        if (window->widget() == dynamic_cast<QWidget*>(frame->GetGraphWindow(2))) second = window;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->geometry().topLeft(), QPoint(client.width() / 2, client.height() / 2));

    // Full size: the camera window overlaps the client's edges by three
    // pixels and leaves 100 pixels at the bottom, also after a resize.
    frame->SetFullSize(true);
    EXPECT_EQ(camera->geometry(), QRect(-3, -3, client.width() + 3, client.height() - 100));
    frame->resize(900, 700);
    const auto placed = [&] {
        const QRect now = frame->MdiArea()->viewport()->rect();
        return now != client && camera->geometry() == QRect(-3, -3, now.width() + 3, now.height() - 100);
    };
    EXPECT_TRUE(ProcessEventsUntil(placed, std::chrono::seconds(5)));
}

// Window > Cascade keeps every window usable: the camera window and two
// viewers each get at least two thirds of the client area and never less
// than their minimum, and the camera window shows its panes. Auto Tile
// (the viewers only) and Horizontal Tile (every window) keep each window
// at its minimum size at least.
TEST_F(MainFrameWindowsLive, CascadeAndTilesKeepEveryWindowAtAUsableSize) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    Children children;  // outlives the viewers, which log into it
    kdx::test::ScriptedApp running;
    ASSERT_NO_FATAL_FAILURE(OpenTwoViewers(running, children));
    CMainFrame* frame = children.frame;
    QMdiSubWindow* camera = children.camera;
    auto* pane = dynamic_cast<QWidget*>(frame->GetCameraFrame()->GetPane(0, 0));
    ASSERT_NE(pane, nullptr);
    const QRect client = frame->MdiArea()->viewport()->rect();

    const auto usable = [&](const char* command) {
        SCOPED_TRACE(command);
        QCoreApplication::processEvents();
        for (QMdiSubWindow* window : frame->MdiArea()->subWindowList()) {
            EXPECT_GE(window->width(), window->minimumSizeHint().width());
            EXPECT_GE(window->height(), window->minimumSizeHint().height());
        }
        EXPECT_TRUE(pane->isVisible());
        EXPECT_GE(pane->width(), 80) << "the camera window shows its panes";
        EXPECT_GE(pane->height(), 60);
    };
    ASSERT_TRUE(frame->Router().Execute(cmd::kCascade));
    EXPECT_FALSE(camera->isMaximized());
    EXPECT_GE(camera->width(), client.width() * 2 / 3);
    EXPECT_GE(camera->height(), client.height() * 2 / 3);
    for (int n = 1; n <= 2; ++n) {
        const QMdiSubWindow* viewer = nullptr;
        for (QMdiSubWindow* window : frame->MdiArea()->subWindowList())
            if (window->widget() == dynamic_cast<QWidget*>(frame->GetViewerFrame(n))) viewer = window;
        ASSERT_NE(viewer, nullptr);
        EXPECT_GE(viewer->width(), client.width() * 2 / 3) << n;
        EXPECT_GE(viewer->height(), client.height() * 2 / 3) << n;
    }
    usable("Cascade");
    const QRect cascaded = camera->geometry();
    ASSERT_TRUE(frame->Router().Execute(cmd::kAutoTile));
    usable("Auto Tile");
    EXPECT_EQ(camera->geometry(), cascaded) << "Auto Tile places the viewers only";
    ASSERT_TRUE(frame->Router().Execute(cmd::kTileHorizontal));
    usable("Horizontal Tile");
}


// Window > Cascade over the start-up layout (the camera window maximised
// behind two viewers): the windows' order on screen is the cascade's, the
// last placed on top, so every title bar shows and the window in front
// stays the active one. Auto Tile, with the camera window brought to the
// front, brings the viewers it tiles in front of it: nothing covers them.
TEST_F(MainFrameWindowsLive, CascadeStacksTheWindowsInItsOrderAndAutoTileBringsTheTiledToTheFront) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    Children children;  // outlives the viewers, which log into it
    kdx::test::ScriptedApp running;
    ASSERT_NO_FATAL_FAILURE(OpenTwoViewers(running, children));
    CMainFrame* frame = children.frame;
    QMdiArea* area = frame->MdiArea();
    QMdiSubWindow* camera = children.camera;
    const std::vector<QMdiSubWindow*>& viewers = children.viewers;
    ASSERT_TRUE(camera->isMaximized()) << "the start-up layout";

    const auto name = [&](const QMdiSubWindow* window) -> std::string {
        if (window == camera) return "camera";
        return window == viewers[0] ? "viewer 1" : window == viewers[1] ? "viewer 2" : "other";
    };
    const auto stacked = [&] {
        std::vector<QMdiSubWindow*> shown;
        for (QMdiSubWindow* window : area->subWindowList(QMdiArea::StackingOrder))
            if (window->isVisible() && !window->isMinimized()) shown.push_back(window);
        return shown;
    };
    // The part of a window above its contents: its title bar.
    const auto titleBar = [](const QMdiSubWindow* window) {
        return QRect(window->geometry().topLeft(), QSize(window->width(), window->widget()->y()));
    };
    // The first window above `window` in the stack that covers `part` of
    // it, or null.
    const auto coveredBy = [&](const std::vector<QMdiSubWindow*>& stack, size_t i, const QRect& part) {
        for (size_t above = i + 1; above < stack.size(); ++above)
            if (stack[above]->geometry().intersects(part)) return stack[above];
        return static_cast<QMdiSubWindow*>(nullptr);
    };

    ASSERT_TRUE(frame->Router().Execute(cmd::kCascade));
    QCoreApplication::processEvents();
    std::vector<QMdiSubWindow*> stack = stacked();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack.front(), camera) << "the camera window, placed first, is behind the viewers";
    for (size_t i = 0; i < stack.size(); ++i) {
        SCOPED_TRACE(name(stack[i]));
        EXPECT_FALSE(stack[i]->isMaximized());
        ASSERT_GT(stack[i]->widget()->y(), 0);
        if (i > 0) {
            // Each window one step right and down from the one below it.
            EXPECT_GT(stack[i]->x(), stack[i - 1]->x());
            EXPECT_GT(stack[i]->y(), stack[i - 1]->y());
        }
        const QMdiSubWindow* over = coveredBy(stack, i, titleBar(stack[i]));
        EXPECT_EQ(over, nullptr) << "its title bar is under " << (over ? name(over) : "");
    }
    EXPECT_EQ(area->activeSubWindow(), stack.back()) << "the window in front is the active one";

    // The camera window brought to the front, as a click on it does; Auto
    // Tile then puts the viewers in front of it.
    area->setActiveSubWindow(camera);
    QCoreApplication::processEvents();
    ASSERT_EQ(stacked().back(), camera);
    ASSERT_TRUE(frame->Router().Execute(cmd::kAutoTile));
    QCoreApplication::processEvents();
    stack = stacked();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack.front(), camera) << "Auto Tile leaves the camera window behind the viewers it tiles";
    for (size_t i = 0; i < stack.size(); ++i) {
        if (stack[i] == camera) continue;
        SCOPED_TRACE(name(stack[i]));
        const QMdiSubWindow* over = coveredBy(stack, i, stack[i]->geometry());
        EXPECT_EQ(over, nullptr) << "a tiled window is under " << (over ? name(over) : "");
    }
}

}  // namespace
