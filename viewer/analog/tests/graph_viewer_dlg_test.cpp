// The Graph Viewer offscreen: its visible range and slider, its readouts,
// and following the playback of a recording opened in a viewer window,
// with the cursor in its panel driving that window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "camera_control/files/cih.h"
#include "recording_container/tests/support/test_recording.h"
#include "recording_container/tests/support/owner_window.h"
#include "viewer/analog/graph_viewer_dlg.h"
#include "viewer/analog/tests/trva_test_recording.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace kdx::viewer {
namespace {

using L = GraphViewerLogic;

// The main window as the Graph Viewer sees it, over one in-memory viewer
// recording.
class Host : public GraphViewerHost {
public:
    CZvcDataFromCamera* GetCamera(int) override { return nullptr; }
    bool GetViewerRecording(int n, CZvcData** recording) override {
        if (n != 1 || !viewer) return false;
        *recording = viewer;
        return true;
    }
    int GetControlBarMode() const override { return mode; }
    void DispatchToCameraFrame(int code, int a, int, int) override {
        calls.push_back("camera " + std::to_string(code) + " " + std::to_string(a));
    }
    void DispatchToActiveViewer(int code, int a, int, int) override {
        calls.push_back("viewer " + std::to_string(code) + " " + std::to_string(a));
    }
    void CloseGraphViewer(int n) override { calls.push_back("close " + std::to_string(n)); }
    void SelectCurrentPage() override { calls.push_back("page"); }

    CZvcData* viewer = nullptr;
    int mode = 3;
    std::vector<std::string> calls;
};

std::string Text(QWidget* dialog, int id) { return FindControl<QLabel>(dialog, id)->text().toStdString(); }

struct GraphViewerFixture {
    GraphViewerFixture() {
        auto owned = std::make_unique<Host>();
        host = owned.get();
        dialog = std::make_unique<GraphViewerDlg>(std::move(owned), modal);
        dialog->resize(800, 700);
    }
    // Opens the Graph Viewer of viewer 1 over a recording of `frames` frames
    // standing at `current`.
    void Open(int frames, int current) {
        ASSERT_EQ(recording.Init(owner.Hwnd()), 1);
        ASSERT_TRUE(recording.Make(frames));
        recording.SetInnerCurrentFrame(current);
        host->viewer = &recording;
        dialog->SetSource(0, 1);
        dialog->show();
        ASSERT_TRUE(dialog->Logic().Created());
    }
    std::pair<int, int> Visible() {
        int first = 0, last = 0;
        dialog->Panel().Logic().GetVisibleRange(&first, &last);
        return {first, last};
    }

    zvctest::OwnerWindow owner;
    TrvaRecording recording;
    ScriptedModalRunner modal;
    Host* host = nullptr;
    std::unique_ptr<GraphViewerDlg> dialog;
};

struct GraphViewerWindow : testing::Test, GraphViewerFixture {};

TEST_F(GraphViewerWindow, OpensAroundTheCurrentFrameWithTheSliderAtTheVisibleWidth) {
    struct Case {
        int frames, current, first, last, sliderMax;
    };
    const Case cases[] = {
        {2000, 1000, 744, 1255, 511},  // at most 256 before, 512 wide
        {100, 10, 0, 60, 99},          // half the recording after, cut at 0
        {100, 99, 49, 99, 99},         // cut at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames * 10000 + c.current);
        GraphViewerFixture fresh;
        fresh.Open(c.frames, c.current);
        EXPECT_EQ(fresh.Visible(), std::make_pair(c.first, c.last));
        auto* slider = FindControl<QSlider>(fresh.dialog.get(), L::IDC_SLIDER);
        EXPECT_EQ(slider->minimum(), 5);
        EXPECT_EQ(slider->maximum(), c.sliderMax);
        // The slider holds the visible width as far as its range reaches.
        EXPECT_EQ(slider->value(), std::min(c.last - c.first + 1, c.sliderMax));
        EXPECT_TRUE(slider->isEnabled());
    }
}

TEST_F(GraphViewerWindow, ShowsTitleScalesAndTheValuesOfTheCurrentFrame) {
    Open(300, 40);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Viewer No.001 TRVA Graph");
    EXPECT_EQ(FindControl<QComboBox>(dialog.get(), L::IDC_V_SCALE)->currentIndex(), 2);
    EXPECT_EQ(FindControl<QComboBox>(dialog.get(), L::IDC_H_UNIT)->currentText().toStdString(), "frame");
    EXPECT_TRUE(FindControl<QRadioButton>(dialog.get(), L::IDC_MULTI)->isChecked());
    EXPECT_EQ(dialog->Panel().geometry(), QRect(10, 100, 785, 600));

    // Display numbers count from the trigger frame (0) without a frame 0.
    // Frame 40: A 10.00; digital 40 = 0b101000 shows channels 6 and 4.
    EXPECT_EQ(Text(dialog.get(), L::IDC_POSITION), "Frame : 41 ( Index : 0 )");
    EXPECT_EQ(Text(dialog.get(), L::IDC_VALUE_A), "A : 10.00");
    EXPECT_EQ(Text(dialog.get(), L::IDC_VALUE_B), "B : -10.00");
    EXPECT_EQ(Text(dialog.get(), L::IDC_DIGITAL), "Digital : 101000");
    dialog->SetCurrentFrame(5);  // 0b000101
    EXPECT_EQ(Text(dialog.get(), L::IDC_DIGITAL), "Digital : 000101");

    // A frame past the TRVA buffer moves the position text but reads no record.
    dialog->SetCurrentFrame(300000);
    EXPECT_EQ(Text(dialog.get(), L::IDC_VALUE_A), "A : 1.25");

    // Combos and radios reach the panel.
    FindControl<QComboBox>(dialog.get(), L::IDC_V_SCALE)->setCurrentIndex(4);
    FindControl<QRadioButton>(dialog.get(), L::IDC_SEPARATE)->click();
    EXPECT_EQ(dialog->Panel().Logic().Combined(), 0);
    FindControl<QRadioButton>(dialog.get(), L::IDC_MULTI)->click();
    EXPECT_EQ(dialog->Panel().Logic().Combined(), 1);
}

TEST_F(GraphViewerWindow, SliderZoomsAroundTheCentreAndAllShowsEverything) {
    Open(1000, 500);
    dialog->Panel().Logic().SetVisibleRange(200, 711);
    auto* slider = FindControl<QSlider>(dialog.get(), L::IDC_SLIDER);
    slider->setValue(100);
    EXPECT_EQ(Visible(), std::make_pair(406, 506));
    // Near the end the width stays and the range ends at the last frame.
    dialog->Panel().Logic().SetVisibleRange(950, 999);
    slider->setValue(200);
    EXPECT_EQ(Visible(), std::make_pair(799, 999));

    auto* all = FindControl<QCheckBox>(dialog.get(), L::IDC_ALL);
    all->click();
    EXPECT_EQ(Visible(), std::make_pair(0, 999));
    EXPECT_FALSE(slider->isEnabled());
    all->click();
    EXPECT_EQ(Visible(), std::make_pair(0, 200));
    EXPECT_TRUE(slider->isEnabled());
}

TEST_F(GraphViewerWindow, CursorPausesTheServedWindowAndGoFrameSwallowsItsEcho) {
    Open(300, 0);
    dialog->MoveCursor(42, 3);
    EXPECT_EQ(Text(dialog.get(), L::IDC_POSITION), "Frame : 43 ( Index : 3 )");
    EXPECT_EQ(Text(dialog.get(), L::IDC_VALUE_A), "A : 10.53");
    dialog->GoToFrame(42);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"viewer 2 42", "viewer 8 42"}));
    // The returning notification is swallowed; the next one is shown.
    dialog->SetCurrentFrame(42);
    EXPECT_EQ(Text(dialog.get(), L::IDC_POSITION), "Frame : 43 ( Index : 3 )");
    dialog->SetCurrentFrame(43);
    EXPECT_EQ(Text(dialog.get(), L::IDC_POSITION), "Frame : 44 ( Index : 0 )");

    // Camera modes reach the camera window; other modes nobody.
    host->calls.clear();
    host->mode = 4;
    dialog->GoToFrame(7);
    dialog->SetCurrentFrame(7);
    host->mode = 2;
    dialog->GoToFrame(8);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"camera 8 7"}));

    dialog->close();
    EXPECT_EQ(host->calls.back(), "page");
    EXPECT_EQ(host->calls[host->calls.size() - 2], "close 1");
}

// The value the panel plots for a frame's first analog A sample, read
// through the panel's own data source (the TRVA buffer it was given); -1
// when the panel has no record of that frame.
int PlottedA(GraphViewerDlg& dialog, int frame) {
    int value = 0;
    if (dialog.Panel().Logic().AnalogSource(0).GetValue(frame * TRVA_SAMPLES, &value) != TQGRAPH_OK) return -1;
    return value;
}

// The recording replaces its TRVA buffer when it takes more frames, and
// keeps it (with fewer records) or frees it: the open Graph Viewer reads the
// buffer the recording holds now, shows its frames and never reads records
// the recording no longer has.
TEST_F(GraphViewerWindow, FollowsTheRecordingsTrvaBufferWhenItIsReplaced) {
    Open(100, 10);
    ASSERT_EQ(Visible(), std::make_pair(0, 60));
    ASSERT_EQ(PlottedA(*dialog, 60), 1500);  // frame 60: 15.00 V
    const TRVA_PARAMS* before = recording.GetTrvaBuffer();

    // A longer recording: a new, larger buffer. The panel's own scroll bar
    // is the first to read again.
    ASSERT_TRUE(recording.Make(400));
    recording.SetInnerCurrentFrame(300);
    ASSERT_NE(recording.GetTrvaBuffer(), before);
    dialog->Panel().HScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dialog->Logic().Frames().End, 399);
    EXPECT_EQ(PlottedA(*dialog, 350), 8750);
    EXPECT_EQ(PlottedA(*dialog, 399), 9975);
    EXPECT_EQ(FindControl<QSlider>(dialog.get(), L::IDC_SLIDER)->maximum(), 399);
    // Shown around the current frame (100 .. 399), the step to the right
    // taken from there and stopped at the end.
    EXPECT_EQ(Visible(), std::make_pair(100, 399));
    // Frames past the old end step and read as any other.
    dialog->SetCurrentFrame(350);
    EXPECT_EQ(Text(dialog.get(), L::IDC_POSITION), "Frame : 351 ( Index : 0 )");
    EXPECT_EQ(Text(dialog.get(), L::IDC_VALUE_A), "A : 87.50");

    // A shorter recording in the same buffer: its end is the new end.
    ASSERT_TRUE(recording.Make(50));
    recording.SetInnerCurrentFrame(40);
    dialog->SetCurrentFrame(40);
    EXPECT_EQ(dialog->Logic().Frames().End, 49);
    EXPECT_EQ(Text(dialog.get(), L::IDC_VALUE_A), "A : 10.00");
    EXPECT_EQ(PlottedA(*dialog, 49), 1225);
    EXPECT_EQ(PlottedA(*dialog, 50), -1);
    EXPECT_EQ(Visible(), std::make_pair(15, 49));

    // No buffer at all, then no recording: nothing is read, the position
    // still moves while the recording is there.
    recording.FreeTrvaBuffer();
    dialog->SetCurrentFrame(20);
    EXPECT_EQ(Text(dialog.get(), L::IDC_POSITION), "Frame : 21 ( Index : 0 )");
    EXPECT_EQ(Text(dialog.get(), L::IDC_VALUE_A), "A : 10.00");
    EXPECT_EQ(PlottedA(*dialog, 20), -1);
    host->viewer = nullptr;
    FindControl<QRadioButton>(dialog.get(), L::IDC_SEPARATE)->click();
    dialog->SetCurrentFrame(30);
    EXPECT_EQ(Text(dialog.get(), L::IDC_POSITION), "Frame : 21 ( Index : 0 )");
    EXPECT_EQ(PlottedA(*dialog, 30), -1);

    // The recording back with data: shown again.
    ASSERT_TRUE(recording.Make(80));
    host->viewer = &recording;
    dialog->resize(820, 700);
    EXPECT_EQ(dialog->Logic().Frames().End, 79);
    EXPECT_EQ(PlottedA(*dialog, 70), 1750);
}

TEST_F(GraphViewerWindow, WithoutItsViewerItStaysEmptyAndInert) {
    dialog->SetSource(0, 2);
    dialog->show();
    EXPECT_FALSE(dialog->Logic().Created());
    dialog->SetCurrentFrame(3);
    FindControl<QSlider>(dialog.get(), L::IDC_SLIDER)->setValue(50);
    EXPECT_EQ(Text(dialog.get(), L::IDC_POSITION), "Position :");
}

// ---- In the running viewer ----

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

TEST(GraphViewerInViewer, FollowsPlaybackOfARecordingWithTrvaDataAndDrivesIt) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.frame;
    main->resize(1000, 800);
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);

    // A recording with TRVA data saved as bitmaps with its header.
    constexpr int kFrames = 60;
    const std::filesystem::path dir = env / "rec";
    ASSERT_TRUE(SaveTrvaRecording(dir, kFrames));
    dialogs->Answer((dir / "rec.cih").string());
    ASSERT_TRUE(main->Router().Execute(cmd::kViewerOpen));
    QCoreApplication::processEvents();
    ASSERT_EQ(main->GetViewerCount(), 1);
    CKDXViewerFrame* viewer = main->GetViewerFrame(1);
    ASSERT_NE(viewer->GetRecording()->GetTrvaBuffer(), nullptr);

    main->ShowGraphViewers(TRUE, FALSE, 1);
    auto* graph = dynamic_cast<GraphViewerDlg*>(main->GetGraphViewer(1));
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->Logic().Created());
    EXPECT_EQ(Text(graph, L::IDC_VALUE_A), "A : 0.00");

    // Played frames reach the Graph Viewer from the viewer window.
    viewer->DispatchPlayCommand(8, 20, 0, 0);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return Text(graph, L::IDC_VALUE_A) == "A : 5.00"; }));
    EXPECT_EQ(graph->Panel().Logic().VisibleCount() > 0, true);

    // Releasing the cursor over a frame makes the viewer show it; the echo
    // does not move the readouts back to sample 0.
    main->MdiArea()->setActiveSubWindow(main->MdiArea()->subWindowList().front());
    main->SetControlBarMode(3);
    QWidget* plot = graph->Panel().Child(0);
    ASSERT_NE(plot, nullptr);
    const int width = plot->width();
    const int column = 80 + (width - 101) / 2;
    SendMouse(plot, QEvent::MouseMove, QPoint(column, 60), Qt::NoButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseButtonRelease, QPoint(column, 60), Qt::LeftButton, Qt::NoButton);
    const std::string position = Text(graph, L::IDC_POSITION);
    int shown = -1;
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] {
        shown = viewer->GetRecording()->GetInnerCurrentFrame();
        return shown != 20;
    }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(Text(graph, L::IDC_POSITION), position);
    EXPECT_NE(position.find("Frame : " + std::to_string(shown + 1) + " "), std::string::npos) << position;

    // The close box gives the slot back.
    graph->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->GetGraphViewer(1), nullptr);
}

}  // namespace
}  // namespace kdx::viewer
