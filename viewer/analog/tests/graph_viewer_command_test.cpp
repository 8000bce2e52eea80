// The Graph Viewer command (File > Graph Viewer, 32859) in the running
// viewer, offscreen: the camera window's opens the Graph Viewer of its
// simulated IEEE 1394 camera once TRVA data of the recording in camera
// memory are downloaded, a viewer window's that of its window number for a
// recording saved with TRVA data. Each follows the frames its window shows,
// gives its slot back when closed, and goes when its window or its control
// page does. A Graph Window of the camera left open while the camera's TRVA
// records are made anew plots the records the camera holds now.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "camera_control/files/cih.h"
#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/graph_viewer_dlg.h"
#include "viewer/analog/graph_window.h"
#include "viewer/analog/tests/trva_test_recording.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/command_actions.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kit_state_button.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace kdx::viewer {
namespace {

using L = GraphViewerLogic;

// The menu bar's File menu and its Graph Viewer item; the item's state is
// brought up to date as when the menu opens.
QAction* GraphViewerItem(CMainFrame& main) {
    const QList<QAction*> menus = main.menuBar()->actions();
    if (menus.isEmpty() || !menus[0]->menu()) return nullptr;
    QMenu* file = menus[0]->menu();
    emit file->aboutToShow();
    for (QAction* item : file->actions())
        if (!item->menu() && !item->isSeparator() && item->data().toUInt() == kCmdGraphViewer) return item;
    return nullptr;
}

GraphViewerDlg* Viewer(CMainFrame& main, int slot) { return dynamic_cast<GraphViewerDlg*>(main.GetGraphViewer(slot)); }

std::string Text(QWidget* dialog, int id) {
    auto* label = FindControl<QLabel>(dialog, id);
    return label ? label->text().toStdString() : std::string("(no control)");
}

// The readout of the frame the recording shows, in display numbering.
std::string PositionOf(CZvcData* recording) {
    return "Frame : " + std::to_string(recording->GetDisplayCurrentFrame(recording->GetInnerFrame(), 0)) +
           " ( Index : 0 )";
}

void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Opens the recording at `cih` in a new viewer window.
bool OpenViewer(CMainFrame& main, ScriptedFileDialogs& dialogs, const std::filesystem::path& cih) {
    const int before = main.GetViewerCount();
    dialogs.Answer(cih.string());
    if (!main.Router().Execute(kdx::viewer::cmd::kViewerOpen)) return false;
    QCoreApplication::processEvents();
    DeleteClosedWindows();
    return main.GetViewerCount() == before + 1 && main.GetViewerFrame(before + 1)->GetRecording()->IsData();
}

// Makes viewer n the active window, with its menu.
bool Activate(CMainFrame& main, int n) {
    QWidget* widget = main.GetViewerFrame(n)->Widget();
    for (QMdiSubWindow* sub : main.MdiArea()->subWindowList())
        if (sub->widget() == widget) main.MdiArea()->setActiveSubWindow(sub);
    return kdx::test::ProcessEventsUntil(
        [&main, n] { return main.GetActiveViewerFrame() == main.GetViewerFrame(n) && main.MenuResource() == kMenuViewer; });
}

// ---- The camera window ----

class CameraGraphViewerCommand : public testing::Test {
protected:
    void SetUp() override {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        env_.Write("hardware.json", R"({ "ieee1394": [ { "identity": "0x5036", "kind": 21, "width": 64,
            "height": 32, "color": false, "memory_frames": 120 } ] })");
        setenv("KDX_HARDWARE", (env_ / "hardware.json").c_str(), 1);
    }
    void TearDown() override {
        running_.reset();
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }
    static bool RunUntil(const std::function<bool()>& done) { return kdx::test::RunVirtualTimeUntil(done); }

    // The viewer started over the simulated camera, its camera window up.
    void StartViewer() {
        {
            camtest::VirtualClockDriver clock;
            running_ = std::make_unique<kdx::test::ScriptedApp>();
        }
        ASSERT_TRUE(running_->started);
        CMainFrame& main = *running_->frame;
        ASSERT_TRUE(RunUntil([&main] { return main.GetCameraFrame() != nullptr && main.MenuResource() == kMenuCamera; }));
        DeleteClosedWindows();
        main_ = &main;
        frame_ = main.GetCameraFrame();
        camera_ = running_->app.GetCamera(1);
        ASSERT_NE(camera_, nullptr);
    }
    // TRVA recording switched on as the setup pages switch it, and the
    // camera window in camera-memory view over the camera's 120 frames.
    void ShowCameraMemoryWithTrva() {
        ASSERT_TRUE(frame_->ApplyCameraParameter(1, kParamTrva, 1));
        ASSERT_EQ(frame_->SetViewMode(kViewMemory), 1);
        ASSERT_EQ(camera_->GetTrvaFrameCount(), 120);
    }

    static constexpr int kParamTrva = 20;
    kdx::test::AppEnvironment env_;
    std::unique_ptr<kdx::test::ScriptedApp> running_;
    CMainFrame* main_ = nullptr;
    CKDXCameraFrame* frame_ = nullptr;
    CZvcDataFromCamera* camera_ = nullptr;
};

TEST_F(CameraGraphViewerCommand, OpensTheCamerasGraphViewerOnceItsTrvaDataAreDownloaded) {
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    std::unique_ptr<kdx::test::ScriptedApp>& running = running_;
    CMainFrame& main = *main_;
    CKDXCameraFrame* frame = frame_;
    CZvcDataFromCamera* camera = camera_;

    // Greyed until the recording in camera memory has TRVA data to show:
    // in live view, in camera-memory view without TRVA recording, with it
    // but nothing downloaded.
    QAction* item = GraphViewerItem(main);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), "&Graph Viewer");
    EXPECT_EQ(item->statusTip().toStdString(), "Show the TRVA graph viewer");
    EXPECT_FALSE(item->isEnabled());
    // TRVA recording switched as the setup pages switch it.
    ASSERT_TRUE(frame->ApplyCameraParameter(1, kParamTrva, 0));
    ASSERT_EQ(frame->SetViewMode(kViewMemory), 1);
    EXPECT_FALSE(GraphViewerItem(main)->isEnabled());
    ASSERT_TRUE(frame->ApplyCameraParameter(1, kParamTrva, 1));
    ASSERT_EQ(frame->GetViewMode(), kViewMemory);
    EXPECT_FALSE(GraphViewerItem(main)->isEnabled());
    const FRAME_PARAMS f = camera->GetInnerFrame();
    ASSERT_GT(f.End - f.Start, 40);
    {
        camtest::VirtualClockDriver clock;
        ASSERT_EQ(camera->DownloadTrvaIrigData(f.Start, f.Start + 40), 1) << camera->GetErrorCode();
    }
    EXPECT_TRUE(GraphViewerItem(main)->isEnabled());
    // Not while a save or download from the camera page has the window.
    frame->SetBusy(1);
    EXPECT_FALSE(GraphViewerItem(main)->isEnabled());
    EXPECT_FALSE(main.Actions().Router()->Execute(kCmdGraphViewer));
    EXPECT_EQ(main.GetGraphViewer(1), nullptr);
    frame->SetBusy(0);

    // The item opens the camera's Graph Viewer over its downloaded frames.
    GraphViewerItem(main)->trigger();
    GraphViewerDlg* graph = Viewer(main, 1);
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->isVisible());
    ASSERT_TRUE(graph->Logic().Created());
    EXPECT_EQ(graph->Logic().CameraSource(), 1);
    EXPECT_EQ(graph->Logic().Number(), 1);
    EXPECT_EQ(graph->Logic().Frames().Start, f.Start);
    EXPECT_EQ(graph->Logic().Frames().End, f.Start + 40);
    EXPECT_EQ(graph->windowTitle().toStdString().rfind("Camera No.001::", 0), 0u) << graph->windowTitle().toStdString();

    // It follows the frames the camera window steps to.
    ASSERT_EQ(frame->DispatchPlayCommand(8, f.Start + 10, 0, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return camera->GetInnerCurrentFrame() == f.Start + 10; }));
    ASSERT_EQ(frame->DispatchPlayCommand(3, 0, 0, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return camera->GetInnerCurrentFrame() == f.Start + 11; }));
    ASSERT_TRUE(RunUntil([&] { return Text(graph, L::IDC_POSITION) == PositionOf(camera); }))
        << Text(graph, L::IDC_POSITION) << " for " << PositionOf(camera);

    // The close box gives the slot back; the command opens it again.
    graph->close();
    DeleteClosedWindows();
    EXPECT_EQ(main.GetGraphViewer(1), nullptr);
    GraphViewerItem(main)->trigger();
    ASSERT_NE(Viewer(main, 1), nullptr);

    // Leaving the Camera page closes the camera's Graph Viewers.
    CKDXControlBar* bar = main.GetControlBar();
    ASSERT_NE(bar, nullptr);
    bar->SetActivePage(1);
    DeleteClosedWindows();
    EXPECT_EQ(main.GetGraphViewer(1), nullptr);
    // So does leaving the Data Save page.
    ASSERT_EQ(frame->GetViewMode(), kViewMemory);
    GraphViewerItem(main)->trigger();
    ASSERT_NE(Viewer(main, 1), nullptr);
    bar->SetActivePage(2);
    DeleteClosedWindows();
    EXPECT_EQ(main.GetGraphViewer(1), nullptr);

    // Camera 1 and viewer 1 share a slot: viewer 1's Graph Viewer takes it
    // from the camera's, and the camera's frames no longer move it.
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running->app.SetFileDialogs(dialogs);
    ASSERT_TRUE(SaveTrvaRecording(env_ / "trva", 30));
    ASSERT_TRUE(OpenViewer(main, *dialogs, env_ / "trva" / "rec.cih"));
    ASSERT_TRUE(frame->OnCommand(kCmdGraphViewer));
    ASSERT_NE(Viewer(main, 1), nullptr);
    EXPECT_EQ(Viewer(main, 1)->Logic().CameraSource(), 1);
    ASSERT_TRUE(Activate(main, 1));
    GraphViewerItem(main)->trigger();
    DeleteClosedWindows();
    graph = Viewer(main, 1);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->Logic().CameraSource(), 0);
    EXPECT_EQ(graph->windowTitle().toStdString(), "Viewer No.001 TRVA Graph");
    const std::string shown = Text(graph, L::IDC_POSITION);
    EXPECT_EQ(shown, PositionOf(main.GetViewerFrame(1)->GetRecording()));
    const int before = camera->GetInnerCurrentFrame();
    ASSERT_EQ(frame->DispatchPlayCommand(3, 0, 0, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return camera->GetInnerCurrentFrame() == before + 1; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(Text(graph, L::IDC_POSITION), shown);
}

// A longer recording replaces the camera's TRVA buffer while its Graph
// Viewer is open, and a download then fills more frames than before: the
// open viewer reads the new buffer as the camera window plays and shows the
// frames downloaded, the old end no longer its limit.
TEST_F(CameraGraphViewerCommand, ShowsTheTrvaDataOfALongerRecordingWhileOpen) {
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    std::unique_ptr<kdx::test::ScriptedApp>& running = running_;
    CMainFrame& main = *main_;
    CKDXCameraFrame* frame = frame_;
    CZvcDataFromCamera* camera = camera_;
    ASSERT_NO_FATAL_FAILURE(ShowCameraMemoryWithTrva());
    {
        camtest::VirtualClockDriver clock;
        ASSERT_EQ(camera->DownloadTrvaIrigData(0, 40), 1) << camera->GetErrorCode();
    }
    GraphViewerItem(main)->trigger();
    GraphViewerDlg* graph = Viewer(main, 1);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->Logic().Frames().End, 40);
    const TRVA_PARAMS* before = camera->GetTrvaBuffer();

    // The camera memory now holds 300 frames; a recording from the Camera
    // page ends with the camera's buffers made for all of them.
    const auto sims = test::SimulatedIeee1394Cameras();
    ASSERT_EQ(sims.size(), 1u);
    sims[0]->Head().SetValue(44, 300, 0);
    // Camera 1 alone in snapshot display, the camera live for the recording.
    CKDXPropCamera* page = main.GetControlBar()->GetCameraPage();
    auto* cameras = FindControl<QComboBox>(page, 1000);
    ASSERT_NE(cameras, nullptr);
    cameras->setCurrentIndex(1);
    emit cameras->activated(1);
    FindControl<QAbstractButton>(page, 1052)->click();
    ASSERT_TRUE(RunUntil([camera] { return camera->IsLive() != 0; }));
    auto* record = FindControl<StateTextButton>(page, 1168);
    ASSERT_NE(record, nullptr);
    record->click();
    ASSERT_TRUE(RunUntil([record] { return record->text() == "Trigger In"; }));
    record->click();
    ASSERT_EQ(sims[0]->Head().State(), kdx::sim::HeadState::Recording);
    CKDXControlBar* bar = main.GetControlBar();
    ASSERT_TRUE(RunUntil([bar, record] { return bar->recordMark == 0 && record->text() == "Record"; }));
    ASSERT_EQ(camera->GetTrvaFrameCount(), 300);
    EXPECT_NE(camera->GetTrvaBuffer(), before) << "the buffer was made anew";
    ASSERT_EQ(Viewer(main, 1), graph) << "the Graph Viewer stayed open";

    // The window plays the new recording with frames 0 .. 250 downloaded.
    if (frame->GetViewMode() != kViewMemory) {
        ASSERT_EQ(frame->SetViewMode(kViewMemory), 1);
    }
    {
        camtest::VirtualClockDriver clock;
        ASSERT_EQ(camera->DownloadTrvaIrigData(0, 250), 1) << camera->GetErrorCode();
    }
    // Go to frame 200 (8), then one frame on (3).
    struct Step {
        int code, argument, wanted;
    };
    for (const Step& step : {Step{8, 200, 200}, Step{3, 0, 201}}) {
        const int wanted = step.wanted;
        SCOPED_TRACE(wanted);
        ASSERT_EQ(frame->DispatchPlayCommand(step.code, step.argument, 0, 0), 1);
        ASSERT_TRUE(RunUntil([&] { return camera->GetInnerCurrentFrame() == wanted; }));
        ASSERT_TRUE(RunUntil([&] { return Text(graph, L::IDC_POSITION) == PositionOf(camera); }))
            << Text(graph, L::IDC_POSITION) << " for " << PositionOf(camera);
        EXPECT_EQ(graph->Logic().Frames().Start, 0);
        EXPECT_EQ(graph->Logic().Frames().End, 250);
        // The simulated camera's analog values are 0; its digital byte
        // changes from frame to frame (bit k is the hexadecimal digit k).
        const int d = camera->GetTrvaBuffer()[wanted].digital[0];
        int digits = 0;
        for (int k = 0; k < 6; ++k)
            if (d & (1 << k)) digits |= 1 << (4 * k);
        char digital[32];
        std::snprintf(digital, sizeof digital, "Digital : %06X", digits);
        EXPECT_EQ(Text(graph, L::IDC_DIGITAL), digital);
        // The panel plots the frame from the new buffer too.
        int plotted = 0;
        EXPECT_EQ(graph->Panel().Logic().DigitalSource(0).GetValue(wanted * TRVA_SAMPLES, &plotted), TQGRAPH_OK);
        EXPECT_EQ(plotted, (d & 1) ? 10 : 0);
        int first = 0;
        int last = 0;
        graph->Panel().Logic().GetVisibleRange(&first, &last);
        EXPECT_LE(first, wanted);
        EXPECT_GE(last, wanted);
        EXPECT_LE(last, 250);
    }
    // The panel's own scroll bar moves within the new frames.
    graph->Panel().HScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    int first = 0;
    int last = 0;
    graph->Panel().Logic().GetVisibleRange(&first, &last);
    EXPECT_GE(first, 0);
    EXPECT_EQ(last, 250);

    graph->close();
    DeleteClosedWindows();
    camtest::VirtualClockDriver clock;
    running.reset();
}

// The camera is read again (camera parameter 1) after its memory grew to
// 300 frames, while a Graph Window of it is open in camera-memory view: the
// camera's TRVA records are made anew, none of them downloaded. The window,
// drawn, its cursor moved or resized, reads none of the records that went
// and plots nothing; after a download of more frames than before it plots
// those.
TEST_F(CameraGraphViewerCommand, GraphWindowPlotsTheRecordsTheCameraHoldsNow) {
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    std::unique_ptr<kdx::test::ScriptedApp>& running = running_;
    CMainFrame& main = *main_;
    CKDXCameraFrame* frame = frame_;
    CZvcDataFromCamera* camera = camera_;
    constexpr int kParamReread = 1;
    ASSERT_NO_FATAL_FAILURE(ShowCameraMemoryWithTrva());
    {
        camtest::VirtualClockDriver clock;
        ASSERT_EQ(camera->DownloadTrvaIrigData(10, 59), 1) << camera->GetErrorCode();
    }

    main.graphSource = 1;
    running->runner->Then([](QDialog& d) {
        FindControl<QPushButton>(&d, IDOK)->click();
        return IDOK;
    });
    ASSERT_TRUE(main.OpenGraphWindow(1, TRUE, 1));
    auto* window = dynamic_cast<GraphWindowDlg*>(main.GetGraphWindow(1));
    ASSERT_NE(window, nullptr);
    window->parentWidget()->resize(700, 500);
    QCoreApplication::processEvents();
    GraphWindowLogic& w = window->Logic();
    CKDXGraphSeries* series = w.GetSeries(0);
    ASSERT_NE(series, nullptr);
    // The frames whose records the series holds.
    const auto held = [series] {
        FRAME_PARAMS f{};
        series->GetFrameParams(&f);
        return f;
    };
    // The cursor on a downloaded frame, its values in the legend.
    ASSERT_EQ(frame->DispatchPlayCommand(8, 30, 0, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return camera->GetInnerCurrentFrame() == 30; }));
    window->grab();
    ASSERT_TRUE(w.DrawnOnce());
    ASSERT_EQ(held().Start, 10);
    ASSERT_EQ(held().End, 59);
    ASSERT_GT(series->GetPointCount(0), 1);
    const TRVA_PARAMS* before = camera->GetTrvaBuffer();

    const auto sims = test::SimulatedIeee1394Cameras();
    ASSERT_EQ(sims.size(), 1u);
    sims[0]->Head().SetValue(44, 300, 0);
    {
        camtest::VirtualClockDriver clock;
        ASSERT_TRUE(frame->ApplyCameraParameter(1, kParamReread, 0));
    }
    QCoreApplication::processEvents();
    DeleteClosedWindows();
    ASSERT_EQ(camera->GetTrvaFrameCount(), 300);
    EXPECT_NE(camera->GetTrvaBuffer(), before) << "the records were made anew";
    ASSERT_EQ(main.GetGraphWindow(1), window) << "the Graph Window stayed open";
    ASSERT_EQ(frame->GetViewMode(), kViewMemory);

    // Nothing downloaded of the new records: a paint, the cursor's own
    // repaint and a new size plot nothing.
    window->grab();
    w.SetCurrentFrame(w.CursorFrame());
    window->grab();
    window->parentWidget()->resize(660, 480);
    QCoreApplication::processEvents();
    window->grab();
    for (int trace = 0; trace < 4; ++trace) EXPECT_EQ(series->GetPointCount(trace), 0) << trace;

    // Frames 0-249 downloaded: the window plots them as it follows the
    // frames shown, and its time range takes the play area.
    {
        camtest::VirtualClockDriver clock;
        ASSERT_EQ(camera->DownloadTrvaIrigData(0, 249), 1) << camera->GetErrorCode();
    }
    ASSERT_EQ(frame->DispatchPlayCommand(8, 200, 0, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return camera->GetInnerCurrentFrame() == 200; }));
    window->grab();
    EXPECT_EQ(held().Start, 0);
    EXPECT_EQ(held().End, 249);
    EXPECT_GT(series->GetPointCount(0), 1);
    ASSERT_EQ(frame->DispatchPlayCommand(15, 0, 249, 200), 1);
    QCoreApplication::processEvents();
    window->grab();
    EXPECT_EQ(w.TMax(), series->GetAreaEndSample());

    main.CloseGraphWindows(TRUE, 0);
    DeleteClosedWindows();
}

// The camera read again (camera parameter 1) at another record rate, its
// memory the same size, while its Graph Viewer is open: the camera's TRVA
// records are made anew, maybe where the last ones were, and downloaded
// over the same frames again. The Graph Viewer takes the new records and
// rate as the camera window shows its next frame.
TEST_F(CameraGraphViewerCommand, GraphViewerTakesTheRecordsOfTheCameraReadAgain) {
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    CMainFrame& main = *main_;
    CKDXCameraFrame* frame = frame_;
    CZvcDataFromCamera* camera = camera_;
    constexpr int kParamReread = 1;
    ASSERT_NO_FATAL_FAILURE(ShowCameraMemoryWithTrva());
    {
        camtest::VirtualClockDriver clock;
        ASSERT_EQ(camera->DownloadTrvaIrigData(0, 40), 1) << camera->GetErrorCode();
    }
    GraphViewerItem(main)->trigger();
    GraphViewerDlg* graph = Viewer(main, 1);
    ASSERT_NE(graph, nullptr);
    // Seconds on the time axis: a sample is a tenth of a frame's time.
    FindControl<QComboBox>(graph, L::IDC_H_UNIT)->setCurrentIndex(0);
    const int rate = camera->GetRecordRate();
    ASSERT_GT(rate, 0);
    EXPECT_DOUBLE_EQ(graph->Panel().Logic().AnalogXAxis(0).Scale(), 0.1 / rate);
    int rates[64] = {};
    const int listed = camera->GetRecordRateList(rates, 64);
    int other = 0;
    for (int i = 0; i < listed && i < 64; ++i)
        if (rates[i] > 0 && rates[i] != rate) other = rates[i];
    ASSERT_GT(other, 0);
    const unsigned generation = camera->GetTrvaGeneration();

    {
        camtest::VirtualClockDriver clock;
        ASSERT_EQ(camera->SetRecordRate(other), 1) << camera->GetErrorCode();
        ASSERT_TRUE(frame->ApplyCameraParameter(1, kParamReread, 0));
    }
    QCoreApplication::processEvents();
    DeleteClosedWindows();
    ASSERT_EQ(camera->GetRecordRate(), other);
    ASSERT_EQ(camera->GetTrvaFrameCount(), 120);
    if (frame->GetViewMode() != kViewMemory) {
        ASSERT_EQ(frame->SetViewMode(kViewMemory), 1);
    }
    {
        camtest::VirtualClockDriver clock;
        ASSERT_EQ(camera->DownloadTrvaIrigData(0, 40), 1) << camera->GetErrorCode();
    }
    EXPECT_NE(camera->GetTrvaGeneration(), generation);
    ASSERT_EQ(Viewer(main, 1), graph) << "the Graph Viewer stayed open";
    ASSERT_EQ(graph->Logic().Frames().End, 40);

    ASSERT_EQ(frame->DispatchPlayCommand(8, 20, 0, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return camera->GetInnerCurrentFrame() == 20; }));
    ASSERT_TRUE(RunUntil([&] { return Text(graph, L::IDC_POSITION) == PositionOf(camera); }));
    EXPECT_DOUBLE_EQ(graph->Panel().Logic().AnalogXAxis(0).Scale(), 0.1 / other);
    EXPECT_EQ(graph->Logic().Frames().End, 40);

    graph->close();
    DeleteClosedWindows();
    camtest::VirtualClockDriver clock;
    running_.reset();
}

// ---- Viewer windows ----

TEST(ViewerGraphViewerCommand, OpensTheGraphViewerOfARecordingWithTrvaAndFollowsItsWindow) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame& main = *running.frame;
    main.resize(1000, 800);
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);

    // Viewer 1 without TRVA data, viewer 2 and 3 with them.
    {
        zvctest::OwnerWindow owner;
        zvctest::TestRecording plain;
        ASSERT_EQ(plain.Init(owner.Hwnd()), 1);
        ASSERT_TRUE(plain.SetFrames(12, 8, 4, 8));
        std::filesystem::create_directories(env / "plain");
        ASSERT_EQ(plain.Save((env / "plain").c_str(), "rec", 0, 11, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    }
    ASSERT_TRUE(SaveTrvaRecording(env / "trva", 40));
    ASSERT_TRUE(OpenViewer(main, *dialogs, env / "plain" / "rec.cih"));
    ASSERT_TRUE(OpenViewer(main, *dialogs, env / "trva" / "rec.cih"));
    ASSERT_TRUE(OpenViewer(main, *dialogs, env / "trva" / "rec.cih"));

    ASSERT_TRUE(Activate(main, 1));
    QAction* item = GraphViewerItem(main);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(main.GetGraphViewer(1), nullptr);

    // Viewer 2's item opens the Graph Viewer of window number 2.
    ASSERT_TRUE(Activate(main, 2));
    item = GraphViewerItem(main);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    GraphViewerDlg* graph = Viewer(main, 2);
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->Logic().Created());
    EXPECT_EQ(graph->Logic().CameraSource(), 0);
    EXPECT_EQ(graph->Logic().Number(), 2);
    EXPECT_EQ(graph->windowTitle().toStdString(), "Viewer No.002 TRVA Graph");
    EXPECT_EQ(main.GetGraphViewer(1), nullptr);
    EXPECT_EQ(main.GetGraphViewer(3), nullptr);

    // It follows a step of its window, not those of another window.
    CKDXViewerFrame* second = main.GetViewerFrame(2);
    CKDXViewerFrame* third = main.GetViewerFrame(3);
    ASSERT_EQ(second->DispatchPlayCommand(8, 20, 0, 0), 1);
    ASSERT_EQ(second->DispatchPlayCommand(3, 0, 0, 0), 1);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return Text(graph, L::IDC_VALUE_A) == "A : 5.25"; }));
    EXPECT_EQ(Text(graph, L::IDC_POSITION), PositionOf(second->GetRecording()));
    ASSERT_EQ(third->DispatchPlayCommand(8, 30, 0, 0), 1);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return third->GetRecording()->GetInnerCurrentFrame() == 30; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(Text(graph, L::IDC_VALUE_A), "A : 5.25");

    // Viewer 1 closes: viewer 2 becomes 1 and its Graph Viewer moves with it.
    main.RemoveViewerFrame(1);
    DeleteClosedWindows();
    ASSERT_EQ(main.GetViewerFrame(1), second);
    EXPECT_EQ(main.GetGraphViewer(2), nullptr);
    ASSERT_EQ(Viewer(main, 1), graph);
    EXPECT_EQ(graph->Logic().Number(), 1);
    EXPECT_EQ(graph->windowTitle().toStdString(), "Viewer No.001 TRVA Graph");
    ASSERT_EQ(second->DispatchPlayCommand(8, 4, 0, 0), 1);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return Text(graph, L::IDC_VALUE_A) == "A : 1.00"; }));

    // Its close box gives slot 1 back and leaves the viewer playing on.
    graph->close();
    DeleteClosedWindows();
    EXPECT_EQ(main.GetGraphViewer(1), nullptr);
    ASSERT_EQ(second->DispatchPlayCommand(3, 0, 0, 0), 1);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return second->GetRecording()->GetInnerCurrentFrame() == 5; }));

    // A viewer that closes takes its Graph Viewer with it.
    ASSERT_TRUE(Activate(main, 2));
    GraphViewerItem(main)->trigger();
    ASSERT_NE(Viewer(main, 2), nullptr);
    main.GetViewerFrame(2)->Widget()->parentWidget()->close();
    DeleteClosedWindows();
    EXPECT_EQ(main.GetViewerCount(), 1);
    EXPECT_EQ(main.GetGraphViewer(2), nullptr);
}

TEST(ViewerGraphViewerCommand, LeavingTheFileViewerPageClosesViewersGraphViewers) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame& main = *running.frame;
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);
    ASSERT_TRUE(SaveTrvaRecording(env / "trva", 30));
    ASSERT_TRUE(OpenViewer(main, *dialogs, env / "trva" / "rec.cih"));
    CKDXControlBar* bar = main.GetControlBar();
    ASSERT_NE(bar, nullptr);
    bar->SetActivePage(2);
    ASSERT_TRUE(Activate(main, 1));
    GraphViewerItem(main)->trigger();
    ASSERT_NE(Viewer(main, 1), nullptr);
    bar->SetActivePage(0);
    DeleteClosedWindows();
    EXPECT_EQ(main.GetGraphViewer(1), nullptr);
}

}  // namespace
}  // namespace kdx::viewer
