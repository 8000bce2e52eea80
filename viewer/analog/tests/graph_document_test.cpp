// A wave data file opened as a graph document in the running viewer,
// offscreen: the form view's visible range, zoom and readouts, and the
// document played through its play commands, alone and synchronised.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSlider>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "viewer/analog/graph_document.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace kdx::viewer {
namespace {

using L = GraphFormViewLogic;

// A binary wave file: channel c, sample k holds c x 1000 + k / 8.
void WriteWave(const std::filesystem::path& path, int channels, int samples, int images, int rate, int frameRate) {
    ADFILEHEADER h{};
    h.channels = channels;
    h.samplesPerChannel = samples;
    h.totalSamples = channels * samples;
    h.images = images;
    h.waveFrequency = rate;
    h.imageFrequency = frameRate;
    std::ofstream out(path, std::ios::binary);
    char id[16] = "WDV1.0";
    out.write(id, sizeof id);
    out.write(std::string(24, '\0').data(), 24);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < samples; ++k) {
            const double v = c * 1000 + k / 8.0;
            out.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
}

std::string Text(QWidget* view, int id) { return FindControl<QLabel>(view, id)->text().toStdString(); }

class GraphDocument : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(running_.started);
        main_ = running_.frame;
        main_->resize(1000, 800);
    }
    // Opens `name` (written with the given counts) as a graph document.
    CKDXGraphFrameWnd* Open(const std::string& name, int channels, int samples, int images, int rate = 1000,
                            int frameRate = 100) {
        WriteWave(env_ / name, channels, samples, images, rate, frameRate);
        if (!main_->NewGraphFrame(TRUE, (env_ / name).string())) return nullptr;
        return dynamic_cast<CKDXGraphFrameWnd*>(main_->GetGraphFrame(main_->GetGraphFrameCount()));
    }
    std::pair<int, int> Visible(CKDXGraphFrameWnd* frame) {
        int first = 0, last = 0;
        frame->FormView().Panel().Logic().GetVisibleRange(&first, &last);
        return {first, last};
    }

    kdx::test::AppEnvironment env_;
    kdx::test::ScriptedApp running_;
    CMainFrame* main_ = nullptr;
};

TEST_F(GraphDocument, OpensTheFileShowingHalfOfItAndTheSamplesAsNumbers) {
    CKDXGraphFrameWnd* frame = Open("wave.wvb", 10, 300, 30);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle().toStdString(), " GRAPH No. 1 ( " + (env_ / "wave.wvb").string() + " )");
    EXPECT_EQ(main_->GetControlBar()->GetMode(), 3);
    EXPECT_EQ(main_->GetControlBar()->GetData(), frame->GetRecording());
    EXPECT_EQ(Visible(frame), std::make_pair(0, 150));
    QWidget* view = &frame->FormView();
    auto* slider = FindControl<QSlider>(view, L::IDC_SLIDER);
    EXPECT_EQ(slider->minimum(), 20);
    EXPECT_EQ(slider->maximum(), 299);
    EXPECT_EQ(slider->value(), 151);

    // Readouts of sample 0: eight channels, the others disabled and hidden.
    EXPECT_EQ(Text(view, L::IDC_SAMPLE), "Sample : 0  (offset : 0)");
    EXPECT_EQ(Text(view, L::ReadoutId(1)), "01 : 0.000");
    EXPECT_EQ(Text(view, L::ReadoutId(8)), "08 : 7000.000");
    EXPECT_FALSE(FindControl<QLabel>(view, L::ReadoutId(9))->isVisibleTo(view));
    FindControl<QCheckBox>(view, L::IDC_READOUT_ALL)->click();
    EXPECT_TRUE(FindControl<QLabel>(view, L::ReadoutId(10))->isEnabled());
    EXPECT_FALSE(FindControl<QLabel>(view, L::ReadoutId(11))->isEnabled());

    // Frame 3 at 1000 samples/s and 100 frames/s is sample 30; channel 10 shows.
    frame->FormView().SetCurrentFrame(3);
    EXPECT_EQ(Text(view, L::IDC_SAMPLE), "Sample : 30  (offset : 0)");
    EXPECT_EQ(Text(view, L::ReadoutId(10)), "10 : 9003.750");

    // Zoom near the end keeps the width and ends at the last sample.
    frame->FormView().Panel().Logic().SetVisibleRange(250, 299);
    slider->setValue(100);
    EXPECT_EQ(Visible(frame), std::make_pair(199, 299));
    FindControl<QCheckBox>(view, L::IDC_ALL)->click();
    EXPECT_EQ(Visible(frame), std::make_pair(0, 299));
    EXPECT_FALSE(slider->isEnabled());
}

TEST_F(GraphDocument, PlaysAtThirtyWhenNoRateIsGivenAndFollowsTheFrames) {
    CKDXGraphFrameWnd* frame = Open("play.wvb", 2, 400, 40);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->DispatchPlayCommand(0, 0, 0, 0), 1);
    EXPECT_EQ(frame->WaveData().GetPlayRate(), 30);
    frame->DispatchPlayCommand(2, 0, 0, 0);
    // Go to frame 12: the notification moves the readouts to sample 120.
    frame->DispatchPlayCommand(8, 12, 0, 0);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil(
        [&] { return Text(&frame->FormView(), L::IDC_SAMPLE) == "Sample : 120  (offset : 0)"; }));

    // The panel's go-to-frame is answered by the container; the echo is
    // swallowed and the readouts stay at the sample it chose.
    frame->FormView().SetCurrentSample(200);
    frame->FormView().GoToFrame(20);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return frame->WaveData().GetInnerCurrentFrame() == 20; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(Text(&frame->FormView(), L::IDC_SAMPLE), "Sample : 200  (offset : 0)");
}

TEST_F(GraphDocument, AFileThatDoesNotLoadLeavesNoWindowAndCommandsNeedData) {
    std::ofstream(env_ / "bad.wvb", std::ios::binary) << "WDV1.0";
    EXPECT_FALSE(main_->NewGraphFrame(TRUE, (env_ / "bad.wvb").string()));
    EXPECT_EQ(main_->GetGraphFrameCount(), 0);
    ASSERT_TRUE(main_->NewGraphFrame(FALSE, ""));
    auto* empty = dynamic_cast<CKDXGraphFrameWnd*>(main_->GetGraphFrame(1));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->DispatchPlayCommand(0, 0, 0, 0), 0);
    EXPECT_FALSE(empty->FormView().Logic().Bound());
}

TEST_F(GraphDocument, SynchronisedAreaStartKeepsEachDocumentsOffsetFromItsReference) {
    CKDXGraphFrameWnd* a = Open("a.wvb", 1, 500, 50);
    CKDXGraphFrameWnd* b = Open("b.wvb", 1, 500, 50);
    ASSERT_TRUE(a && b);
    // b's reference is its key frame 20; a's is its trigger frame 0.
    b->DispatchPlayCommand(8, 20, 0, 0);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return b->WaveData().GetInnerCurrentFrame() == 20; }));
    b->DispatchPlayCommand(10, 0, 0, 0);
    EXPECT_EQ(b->WaveData().GetInnerKeyFrame(), 20);
    b->DispatchPlayCommand(11, 1, 0, 0);
    a->SetUseSyncPlay(1);
    b->SetUseSyncPlay(1);
    a->DispatchPlayCommand(13, 5, 0, 0);
    EXPECT_EQ(a->WaveData().GetInnerAreaStartFrame(), 5);
    EXPECT_EQ(b->WaveData().GetInnerAreaStartFrame(), 25);
    a->SetUseSyncPlay(0);
    b->SetUseSyncPlay(0);
}

// Renumbering after a close keeps the later document's data.
TEST_F(GraphDocument, RemovingAnEarlierDocumentRenumbersAndKeepsTheData) {
    ASSERT_NE(Open("one.wvb", 1, 100, 10), nullptr);
    CKDXGraphFrameWnd* second = Open("two.wvb", 1, 100, 10);
    ASSERT_NE(second, nullptr);
    main_->RemoveGraphFrame(1);
    ASSERT_EQ(main_->GetGraphFrameCount(), 1);
    EXPECT_EQ(second->GetWindowNo(), 1);
    EXPECT_TRUE(second->WaveData().IsData());
    EXPECT_EQ(second->windowTitle().toStdString(), " GRAPH No. 1 ( " + (env_ / "two.wvb").string() + " )");
}

}  // namespace
}  // namespace kdx::viewer

namespace kdx::viewer {
namespace {

// File > Open of the main window: a wave file chosen alone becomes a graph
// document and the viewer window that asked goes; chosen among other files
// it loads into that viewer's own recording.
TEST_F(GraphDocument, FileOpenHandsAWaveFileChosenAloneToAGraphDocument) {
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running_.app.SetFileDialogs(dialogs);
    const auto open = [&] {
        ASSERT_TRUE(main_->Router().Execute(cmd::kViewerOpen));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (const char* name : {"opened.wvb", "OPENED.WVB"}) {
        SCOPED_TRACE(name);
        WriteWave(env_ / name, 2, 300, 30, 1000, 100);
        dialogs->Answer((env_ / name).string());
        open();
        EXPECT_EQ(main_->GetViewerCount(), 0);
        ASSERT_EQ(main_->GetGraphFrameCount(), 1);
        auto* frame = dynamic_cast<CKDXGraphFrameWnd*>(main_->GetGraphFrame(1));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->windowTitle().toStdString(), " GRAPH No. 1 ( " + (env_ / name).string() + " )");
        EXPECT_EQ(Text(&frame->FormView(), L::IDC_SAMPLE), "Sample : 0  (offset : 0)");
        EXPECT_EQ(main_->GetControlBar()->GetData(), frame->GetRecording());
        EXPECT_EQ(main_->GetControlBar()->GetMode(), 3);
        main_->RemoveGraphFrame(1);
    }
    EXPECT_TRUE(running_.boxes->Boxes().empty());

    // Among several names the wave file is the viewer's own.
    dialogs->AnswerFiles({(env_ / "opened.wvb").string(), (env_ / "other.bmp").string()});
    open();
    EXPECT_EQ(main_->GetGraphFrameCount(), 0);
    ASSERT_EQ(main_->GetViewerCount(), 1);
    auto* viewer = dynamic_cast<CKDXViewerFrameWnd*>(main_->GetViewerFrame(1));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Recording().GetWaveDataInfo()->channels, 2);

    // A wave file that does not load leaves neither window.
    std::ofstream(env_ / "bad.wvb", std::ios::binary) << "WDV1.0";
    dialogs->Answer((env_ / "bad.wvb").string());
    open();
    EXPECT_EQ(main_->GetGraphFrameCount(), 0);
    EXPECT_EQ(main_->GetViewerCount(), 1);
}

}  // namespace
}  // namespace kdx::viewer
