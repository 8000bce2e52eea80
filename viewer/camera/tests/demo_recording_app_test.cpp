// The main job of the suite in the started viewer, as a user does it with
// the demo cameras: one camera chosen on the Camera page in live (or
// snapshot) display, Record arms it, Record starts it (and, in the modes
// that record until a trigger, Record again is the trigger), the recording
// ends by itself on the camera's clock, the camera window then plays the
// camera's memory with the trigger where the trigger mode puts it, the
// Data Save page writes the recording as AVI and as a BMP sequence, and
// the File Viewer opens both. Everything below the page is real: the recording container,
// the Qlox1394 plug-in and the simulated camera on its bus.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "recording_container/zvc_data_from_camera.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/camera_page_services.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/camera/tests/support/two_camera_viewer_fixture.h"
#include "viewer/playback/file_save_page.h"
#include "viewer/playback/file_save_page_logic.h"
#include "viewer/playback/file_viewer_page.h"
#include "viewer/playback/file_viewer_page_logic.h"
#include "viewer/playback/save_engine.h"
#include "viewer/playback/text_overlay_wnd.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_state_button.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/prop_sheet.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/tests/app_test_support.h"

namespace {

using namespace kdx::viewer;

constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr int kFrames = 100;

// One trigger mode as the user records in it: the presses of Record after
// the one that arms, and where the trigger frame lies in the memory.
struct ModeCase {
    const char* name;
    int mode;
    int presses;  // start group 1; endless group 2 (start, trigger); random: one a burst
    int trigger;  // inner trigger frame after the recording
    std::function<void(CZvcDataFromCamera&)> setUp = {};
    int burst = 0;  // random: frames a trigger records (a trigger during a burst is lost)
};

// One recording in each trigger-mode group.
std::vector<ModeCase> EveryModeGroup() {
    return {
        {"start", 0, 1, 0},
        {"random, two bursts of 50", 0x3000000, 2, 0,
         [](CZvcDataFromCamera& c) {
             ASSERT_EQ(c.SetRandomTriggerNumber(50), 1);
             ASSERT_EQ(c.SetTriggerMode(0x3000000), 1);
         },
         50},
        {"two-stage 1/2", 0x8000001, 1, 0},
        {"end", 0x2000000, 2, kFrames - 1},
        {"centre", 0x1000000, 2, kFrames / 2},
        {"manual at 30", 0x4000000, 2, 30,
         [](CZvcDataFromCamera& c) { ASSERT_EQ(c.SetManualTriggerPosition(30), 1); }},
    };
}

class DemoRecordingAppTest : public test::TwoCameraViewerTest {
protected:
    // The viewer with its message boxes, modal dialogs and file choosers
    // scripted; after a recording the window shows camera memory (no
    // automatic download, no direct start, no trigger-waiting window), and
    // saves go under plain names.
    CMainFrame* StartScriptedViewer(CKDXApp& app) {
        CMainFrame* main = StartViewer(app);
        if (!main || !RunUntil([main] { return main->GetCameraFrame()->IsReady() != 0; })) return nullptr;
        app.SetMessageBoxes(boxes_);
        main->SetModalRunner(modal_);
        app.SetFileDialogs(dialogs_);
        KdxSettings s = app.GetSettings();
        s.RecordedFunc = 1;
        s.DirectStart = 0;
        s.SignalOfTriggerWaiting = 0;
        s.LoopRec = 0;
        s.SaveAlert = 0;
        s.CreateSubfolder = 0;
        s.CaptionAddOnFilename = 0;
        s.FilenameAddSequenceNumber = 0;
        s.SaveStepOnOff = 0;
        app.SetSettings(s);
        return main;
    }
    // Camera n alone on the Camera page, in live display (with its own live
    // thread) or in snapshot display.
    static bool ShowCamera(CMainFrame* main, int n, bool live) {
        main->GetControlBar()->SetActivePage(CKDXPropSheet::kCameraPage);
        ShowCameraAlone(main->GetControlBar()->GetCameraPage(), n, live ? page_id::kLive : page_id::kSnapshot);
        CKDXCameraFrame* frame = main->GetCameraFrame();
        const int mode = live ? kViewLive : kViewSnapshot;
        return RunUntil([frame, n, mode] { return frame->GetViewMode() == mode && frame->GetCameraNo() == n; });
    }
    // Whether the recording's picture is the camera's recorded frame that
    // is `device` frames from the trigger (1 the trigger frame) in
    // partition 1, at 8 bits.
    static ::testing::AssertionResult ShowsDeviceFrame(CZvcDataFromCamera& r, uint32_t device) {
        const uint32_t seed = kdx::sim::RecordedFrameSeed(device, 1u << 24);
        const BYTE* bits = r.GetImageBuff();
        if (!bits) return ::testing::AssertionFailure() << "no picture";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int expected = kdx::sim::FramePatternPixel(x, y, seed) >> 2;
                if (bits[y * kWidth + x] != expected)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is "
                                                         << int(bits[y * kWidth + x]) << ", camera frame " << device
                                                         << " has " << expected;
            }
        return ::testing::AssertionSuccess();
    }

    // Records one recording in the mode from the Camera page and lets it
    // end by itself; the window then shows camera memory.
    void RecordInMode(CMainFrame* main, CKDXApp& app, const ModeCase& c, bool live = true) {
        CZvcDataFromCamera* camera = app.GetCamera(1);
        const auto head = test::SimulatedIeee1394Cameras().at(0);
        CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
        ASSERT_TRUE(ShowCamera(main, 1, live));
        ASSERT_EQ(camera->SetTriggerMode(c.mode), 1);
        if (c.setUp) c.setUp(*camera);
        auto* record = FindControl<StateTextButton>(page, 1168);
        CKDXControlBar* bar = main->GetControlBar();
        CKDXCameraFrame* frame = main->GetCameraFrame();

        record->click();
        ASSERT_TRUE(RunUntil([record] { return record->text() == "Trigger In"; })) << "armed";
        if (live) {
            ASSERT_NE(camera->IsLiveThread(), 0) << "the live picture goes on while armed";
        }
        for (int press = 0; press < c.presses; ++press) {
            // Each press reaches the camera while it waits for it.
            ASSERT_EQ(bar->recordMark, 1) << "press " << press;
            record->click();
            if (press + 1 < c.presses) {
                // The camera records (endlessly, or its burst) until the next press.
                const uint64_t burstEnd = static_cast<uint64_t>(c.burst) * static_cast<uint64_t>(press + 1);
                ASSERT_TRUE(RunUntil([camera, head, burstEnd] {
                    const int mode = camera->GetCameraMode();
                    return mode != -1 && (mode & 4) != 0 && head->Head().Recording().FramesWritten() >= burstEnd;
                }));
                for (int tick = 0; tick < 5; ++tick) QCoreApplication::processEvents();
            }
        }
        // The recording ends by itself; the window then plays camera memory.
        ASSERT_TRUE(RunUntil([bar, record, frame] {
            return bar->recordMark == 0 && record->text() == "Record" && frame->GetViewMode() == kViewMemory;
        })) << "the recording ended";
        EXPECT_TRUE(boxes_->Boxes().empty()) << boxes_->Boxes().back().text;
        EXPECT_EQ(camera->GetInnerTriggerFrame(), c.trigger);
        // The trigger frame is shown: the camera's first frame counted from
        // the trigger; a step forward shows the next.
        ASSERT_EQ(camera->GoAnyFrame(c.trigger), 1);
        ASSERT_TRUE(RunUntil([camera, c] { return camera->GetInnerCurrentFrame() == c.trigger; }));
        EXPECT_TRUE(ShowsDeviceFrame(*camera, 1));
        const int next = (c.trigger + 1) % kFrames;
        ASSERT_EQ(camera->GoAnyFrame(next), 1);
        ASSERT_TRUE(RunUntil([camera, next] { return camera->GetInnerCurrentFrame() == next; }));
        EXPECT_TRUE(ShowsDeviceFrame(*camera, 2));
    }

    std::shared_ptr<ScriptedMessageBox> boxes_ = std::make_shared<ScriptedMessageBox>();
    std::shared_ptr<ScriptedModalRunner> modal_ = std::make_shared<ScriptedModalRunner>();
    std::shared_ptr<ScriptedFileDialogs> dialogs_ = std::make_shared<ScriptedFileDialogs>();
};

// In every trigger-mode group the recording started from live display ends
// by itself and the memory shows its frames around the trigger.
TEST_F(DemoRecordingAppTest, RecordsInEveryTriggerModeGroupFromLiveDisplay) {
    CKDXApp app(argc_, argv_);
    CMainFrame* main = StartScriptedViewer(app);
    ASSERT_TRUE(main);
    const std::vector<ModeCase> cases = EveryModeGroup();
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(RecordInMode(main, app, c));
    }
    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// In snapshot display (no live thread) the recordings of every group end
// by themselves too.
TEST_F(DemoRecordingAppTest, RecordsInSnapshotDisplay) {
    CKDXApp app(argc_, argv_);
    CMainFrame* main = StartScriptedViewer(app);
    ASSERT_TRUE(main);
    for (const ModeCase& c : EveryModeGroup()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(RecordInMode(main, app, c, false));
    }
    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// A recording made in live display is saved from the Data Save page as an
// AVI and as a BMP sequence with its header, and the File Viewer opens
// both with every frame.
TEST_F(DemoRecordingAppTest, RecordingIsSavedAsAviAndBmpAndOpensInTheFileViewer) {
    CKDXApp app(argc_, argv_);
    CMainFrame* main = StartScriptedViewer(app);
    ASSERT_TRUE(main);
    ASSERT_NO_FATAL_FAILURE(RecordInMode(main, app, {"centre", 0x1000000, 2, kFrames / 2}));

    CKDXControlBar* bar = main->GetControlBar();
    CKDXPropFileSave* save = bar->GetFileSavePage();
    bar->SetActivePage(CKDXPropSheet::kDataSavePage);
    QCoreApplication::processEvents();
    const auto saveAs = [&](int format, const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        KdxSettings s = app.GetSettings();
        s.SavePath = folder.string();
        app.SetSettings(s);
        save->UpdateCameraSettings();
        auto* formats = save->findChild<DataComboBox*>(QString::number(file_save::kFormatList));
        ASSERT_NE(formats, nullptr);
        formats->setCurrentIndex(formats->FindItemData(format));
        ASSERT_EQ(app.StoredValues().FileFormat, format);
        const size_t shown = boxes_->Boxes().size();
        save->findChild<QPushButton*>(QString::number(file_save::kSave))->click();
        ASSERT_TRUE(RunUntil([this, shown] { return boxes_->Boxes().size() > shown; }));
        EXPECT_EQ(boxes_->Boxes().back().text, "File save completed.   ");
    };
    const std::filesystem::path aviFolder = env_ / "avi";
    const std::filesystem::path bmpFolder = env_ / "bmp";
    ASSERT_NO_FATAL_FAILURE(saveAs(kFormatAvi, aviFolder));
    ASSERT_NO_FATAL_FAILURE(saveAs(kFormatBmp, bmpFolder));

    std::vector<std::filesystem::path> avis, bmps;
    for (const auto& e : std::filesystem::directory_iterator(aviFolder))
        if (e.path().extension() == ".avi") avis.push_back(e.path());
    for (const auto& e : std::filesystem::directory_iterator(bmpFolder))
        if (e.path().extension() == ".bmp") bmps.push_back(e.path());
    ASSERT_EQ(avis.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(bmpFolder / "C001S0001.cih"));
    ASSERT_EQ(bmps.size(), static_cast<size_t>(kFrames));
    for (const auto& path : bmps) {
        const QImage image(QString::fromStdString(path.string()));
        ASSERT_FALSE(image.isNull()) << path;
        EXPECT_EQ(image.width(), kWidth);
        EXPECT_EQ(image.height(), kHeight);
    }

    // The File Viewer opens both, each in a viewer window of its own: the
    // AVI by itself and through its header, the BMP files through theirs.
    // Through a header the timeline spans the recording's time and the last
    // frame shows its time from the trigger, both at the camera's record
    // rate; the AVI by itself has no header to tell and plays its frames at
    // 30 a second.
    std::filesystem::path aviHeader;
    for (const auto& e : std::filesystem::directory_iterator(aviFolder))
        if (e.path().extension() == ".cih") aviHeader = e.path();
    ASSERT_FALSE(aviHeader.empty()) << "the AVI is saved with its header";
    const int rate = app.GetCamera(1)->GetCameraParams().RecordRate;
    ASSERT_GT(rate, 30);
    const auto seconds = [](double s) { return QString::asprintf("%4.6fs (%d)", s, kFrames).toStdString(); };
    const double lastTime = static_cast<double>(kFrames - 1 - kFrames / 2) / rate;
    const std::string lastTimeText =
        QString::asprintf("+00:00:%02d.%06d", static_cast<int>(lastTime),
                          static_cast<int>((lastTime - static_cast<int>(lastTime)) * 1e6 + 0.5))
            .toStdString();
    struct Opened {
        std::filesystem::path path;
        std::string timeline;
        std::string lastTime;  // empty: no time shown
    };
    const Opened opened[] = {
        {avis.front(), seconds(kFrames / 30.0), ""},
        {aviHeader, seconds(static_cast<double>(kFrames) / rate), lastTimeText},
        {bmpFolder / "C001S0001.cih", seconds(static_cast<double>(kFrames) / rate), lastTimeText},
    };
    CKDXPropFileOpen* open = bar->GetFileOpenPage();
    bar->SetActivePage(CKDXPropSheet::kFileViewerPage);
    QCoreApplication::processEvents();
    auto* total = open->findChild<QLabel*>(QString::number(file_viewer::kTotalFrames));
    ASSERT_NE(total, nullptr);
    const QString all = QStringLiteral("%1 frames").arg(kFrames);
    for (const Opened& o : opened) {
        SCOPED_TRACE(o.path.string());
        const int before = main->GetViewerCount();
        dialogs_->Answer(o.path.string());
        open->findChild<QPushButton*>(QString::number(file_viewer::kOpen))->click();
        ASSERT_EQ(main->GetViewerCount(), before + 1);
        ASSERT_TRUE(RunUntil([total, all] { return total->text() == all; })) << total->text().toStdString();
        ASSERT_TRUE(RunUntil([bar, &o] { return bar->Timeline().LabelText() == o.timeline; }))
            << bar->Timeline().LabelText();
        auto* viewer = dynamic_cast<CKDXViewerFrameWnd*>(main->GetViewerFrame(before + 1));
        ASSERT_NE(viewer, nullptr);
        ASSERT_EQ(viewer->DispatchPlayCommand(6, 0, 0, 0), 1);
        ASSERT_TRUE(RunUntil([viewer] { return viewer->GetRecording()->GetInnerCurrentFrame() == kFrames - 1; }));
        CKDXTextOverlayWnd* time = viewer->View()->TimePane();
        if (o.lastTime.empty()) {
            EXPECT_EQ(time->RowText(1), "");
        } else {
            EXPECT_TRUE(RunUntil([time, &o] { return time->RowText(1) == o.lastTime; })) << time->RowText(1);
        }
    }

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

}  // namespace
