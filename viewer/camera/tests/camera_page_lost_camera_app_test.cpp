// The Camera page of the viewer started the way main() starts it, over two
// simulated network cameras found by their listed addresses, offscreen and
// in virtual time, after camera 2's server has ended and the camera window
// has marked it as not answering. With camera 2 chosen, Record, More...,
// Update, Snapshot, Live, Memory and the camera setup file are refused with
// a message naming the camera; nothing waits for it, no dialog opens and
// the page keeps showing what the window does (no armed-looking page, the
// display radios as they were, no picture headed as camera memory). With
// every camera shown, Record and Memory are refused and Update re-reads
// camera 1 and names camera 2 once. Camera 1 still moves and records, and
// an ending signal ends the viewer at once after Record was pressed on the
// lost camera.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include "camera_control/camera/camera_control.h"
#include "camera_control/tests/scripted_camera_fixture.h"
#include "modules/ethernet/net/eth_config.h"
#include "platform/clock.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_state_button.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/two_ethernet_cameras.h"
#include "viewer/shell/ui_services.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::RunVirtualTimeUntil;
using namespace kdx::viewer;
using namespace kdx::viewer::page_id;

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

// The shortest wait on the lost camera: an exchange with it is answered
// busy until the busy retry gives up, after more than kBusyRetryMs of the
// clock; a command the network module sent it waits out the command
// time-out, which is longer still. A command that asks the lost camera
// anything lets at least this much virtual time pass, however fast the
// machine. One that asks only the cameras that answer lets pass only its
// own short pauses (a busy retry on camera 1 while its live picture holds
// the module) and the clock's slow pace while it works (HeldMs): a slow
// machine adds real time, which that pace turns into little virtual time.
constexpr uint64_t kLostCameraWaitMs = kdx::zvc::kBusyRetryMs;
static_assert(kdx::eth::EthNetConfig{}.CommandTimeoutMs >= kLostCameraWaitMs);

class CameraPageLostCamera : public testing::Test {
protected:
    void SetUp() override { cameras_.Start(env_, true); }
    void TearDown() override { cameras_.Stop(); }

    // Starts the viewer with both cameras live side by side, then ends
    // camera 2's server and waits until the window has told its loss.
    CMainFrame* StartAndLoseCameraTwo(CKDXApp& app) {
        CMainFrame* main = kdx::viewer::test::TwoEthernetCameras::StartLiveViewer(app, boxes_, modal_);
        if (!main) {
            ADD_FAILURE() << "the viewer did not show both cameras live";
            return nullptr;
        }
        CKDXCameraFrame* frame = main->GetCameraFrame();
        page_ = main->GetControlBar()->GetCameraPage();
        cameras_.Lose(2);
        if (!RunVirtualTimeUntil([this] { return Boxes("No answer from camera 2.") == 1; })) {
            ADD_FAILURE() << "the loss of camera 2 was told " << Boxes("No answer from camera 2.") << " times";
            return nullptr;
        }
        if (!frame->GetCameraPane(2)->HasNoAnswerNotice()) {
            ADD_FAILURE() << "camera 2's pane shows no notice of its loss";
            return nullptr;
        }
        return main;
    }
    static void Exit(CKDXApp& app) {
        camtest::VirtualClockDriver clock;
        app.ExitInstance();
    }
    // The boxes whose text begins with `start`.
    int Boxes(const std::string& start) const {
        int count = 0;
        for (const auto& box : boxes_->Boxes())
            if (box.text.rfind(start, 0) == 0) ++count;
        return count;
    }
    // Chooses an entry of the camera list as the user does (0 all cameras).
    void Choose(int index) {
        auto* list = FindControl<QComboBox>(page_, kCameraList);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    QAbstractButton* Button(int id) const { return FindControl<QAbstractButton>(page_, id); }
    // Whether the idle pass brings the display radios to the view mode.
    bool RadiosShow(int viewMode) {
        return RunVirtualTimeUntil([this, viewMode] {
            return Button(kSnapshot)->isChecked() == (viewMode == kViewSnapshot) &&
                   Button(kLive)->isChecked() == (viewMode == kViewLive) &&
                   Button(kMemory)->isChecked() == (viewMode == kViewMemory);
        });
    }
    // Lets `ms` of virtual time pass with the window thread at work.
    static bool LetTimePass(uint64_t ms) {
        const uint64_t since = kdx::Clock::Instance().NowMs();
        return RunVirtualTimeUntil([since, ms] { return kdx::Clock::Instance().NowMs() - since >= ms; });
    }
    // Virtual time that passes while the window thread carries out `act`.
    // The clock moves on by itself meanwhile, 1 ms for every 20 ms of real
    // time, so that a timed wait on the lost camera ends and shows whole;
    // the window thread's own work would have to take more than 100 s of
    // real time to come to kLostCameraWaitMs that way.
    static uint64_t HeldMs(const std::function<void()>& act) {
        camtest::VirtualClockDriver clock(1, std::chrono::milliseconds(20));
        const uint64_t start = kdx::Clock::Instance().NowMs();
        act();
        return kdx::Clock::Instance().NowMs() - start;
    }
    // What the page shows of the window's state: the radios, the Record
    // and Cancel buttons and whether the settings can be changed.
    struct PageState {
        bool snapshot, live, memory, cancel, settings, list;
        std::string record;
        int recordMark;
        bool operator==(const PageState&) const = default;
    };
    PageState State(CMainFrame* main) const {
        return {Button(kSnapshot)->isChecked(),
                Button(kLive)->isChecked(),
                Button(kMemory)->isChecked(),
                Button(kCancel)->isEnabled(),
                Button(kFrameRate)->isEnabled() && Button(kMore)->isEnabled(),
                FindControl<QComboBox>(page_, kCameraList)->isEnabled(),
                FindControl<StateTextButton>(page_, kRecord)->text().toStdString(),
                main->GetControlBar()->recordMark};
    }

    AppEnvironment env_;
    kdx::viewer::test::TwoEthernetCameras cameras_;
    std::shared_ptr<ScriptedMessageBox> boxes_ = std::make_shared<ScriptedMessageBox>();
    std::shared_ptr<ScriptedModalRunner> modal_ = std::make_shared<ScriptedModalRunner>();
    CKDXPropCamera* page_ = nullptr;
};

// Camera 2 chosen after its loss: every command that would ask it is
// refused at once with a message naming it, no dialog opens, and the page
// stays as it was, also after the recording timers would have ticked.
// Camera 1 then still moves and records a whole recording. Before the
// refusal, Record left an armed-looking page that kept asking the lost
// camera, More... opened nothing and said nothing, and Snapshot and Live
// changed the radio alone.
TEST_F(CameraPageLostCamera, CommandsOnTheLostCameraAreRefusedAndCameraOneStillRecords) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartAndLoseCameraTwo(app);
    ASSERT_TRUE(main);
    CKDXCameraFrame* frame = main->GetCameraFrame();
    Choose(2);
    ASSERT_EQ(frame->IsMultiDisplay(), 0);
    ASSERT_EQ(frame->GetCameraNo(), 2);
    const int viewMode = frame->GetViewMode();
    ASSERT_TRUE(RadiosShow(viewMode));
    const PageState before = State(main);
    ASSERT_EQ(before.record, "Record");
    ASSERT_EQ(before.recordMark, 0);
    ASSERT_TRUE(before.settings);

    const std::string refused = "Camera 2 does not answer.\n";
    int refusals = 0;
    auto* pane = dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 0));
    ASSERT_TRUE(pane);
    for (int id : {kRecord, kMore, kUpdate, kSnapshot, kLive, kOption, kMemory}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(Button(id)->isEnabled());
        const uint64_t ms = HeldMs([&] { Button(id)->click(); });
        EXPECT_LT(ms, kLostCameraWaitMs) << "the command waited for the lost camera";
        EXPECT_EQ(Boxes(refused), ++refusals) << "the refusal is told";
        EXPECT_TRUE(modal_->Runs().empty()) << "a dialog opened: " << modal_->Runs().front();
        // Whatever the recording timers would do next has happened.
        ASSERT_TRUE(LetTimePass(1000));
        EXPECT_EQ(State(main), before) << "the page shows a state the window is not in";
        ASSERT_EQ(frame->GetViewMode(), viewMode) << "the display changed";
        EXPECT_EQ(frame->GetCameraNo(), 2);
        EXPECT_TRUE(pane->HasNoAnswerNotice());
        EXPECT_NE(pane->GetInfoMode(), 1) << "its last picture is headed as a picture of its memory";
    }
    for (const auto& box : boxes_->Boxes())
        if (box.text.rfind(refused, 0) == 0) {
            EXPECT_EQ(box.caption, "KDX");
            EXPECT_EQ(box.style, static_cast<UINT>(kdx::viewer::MB_OK | kdx::viewer::MB_ICONEXCLAMATION));
        }
    EXPECT_EQ(Boxes("No answer from camera 2."), 1) << "the loss is told once";

    // Camera 1 moves beside it.
    Choose(0);
    auto* first = dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 0));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->GetCameraNo(), 1);
    EXPECT_TRUE(kdx::test::RunVirtualTimeUntilPictureChanges([first] { return first->Image(); }, 5));

    // Camera 1 records: armed, triggered, and the recording ends by itself.
    Choose(1);
    ASSERT_EQ(frame->GetCameraNo(), 1);
    auto* record = FindControl<StateTextButton>(page_, kRecord);
    record->click();
    ASSERT_TRUE(RunVirtualTimeUntil([record] { return record->text() == "Trigger In"; })) << "camera 1 armed";
    record->click();
    ASSERT_TRUE(RunVirtualTimeUntil([main, record] {
        return main->GetControlBar()->recordMark == 0 && record->text() == "Record";
    })) << "camera 1's recording ended";
    EXPECT_GT(app.GetCamera(1)->GetCameraParams().MaxFrame, 0);
    EXPECT_EQ(Boxes(refused), refusals) << "camera 1 was refused";
    EXPECT_EQ(Boxes("No answer from camera 1."), 0);
    Exit(app);
}

// Record and Memory with every camera shown and camera 2 lost are refused
// too: a recording of every camera would arm camera 2, and the memory
// display of every camera would head camera 2's last live picture as a
// picture of its memory. Before the refusal Memory switched every pane to
// camera memory and said nothing.
TEST_F(CameraPageLostCamera, RecordAndMemoryOfEveryCameraAreRefusedWhileOneIsLost) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartAndLoseCameraTwo(app);
    ASSERT_TRUE(main);
    CKDXCameraFrame* frame = main->GetCameraFrame();
    ASSERT_EQ(frame->IsMultiDisplay(), 1);
    const int viewMode = frame->GetViewMode();
    ASSERT_TRUE(RadiosShow(viewMode));
    const PageState before = State(main);
    auto* second = dynamic_cast<CKDXZoomView*>(frame->GetCameraPane(2));
    ASSERT_TRUE(second);
    int refusals = 0;
    for (int id : {kRecord, kMemory}) {
        SCOPED_TRACE(id);
        const uint64_t ms = HeldMs([&] { Button(id)->click(); });
        EXPECT_LT(ms, kLostCameraWaitMs) << "the command waited for the lost camera";
        EXPECT_EQ(Boxes("Camera 2 does not answer.\n"), ++refusals);
        ASSERT_TRUE(LetTimePass(1000));
        EXPECT_EQ(State(main), before);
        EXPECT_EQ(frame->GetViewMode(), viewMode);
        EXPECT_NE(second->GetInfoMode(), 1);
    }
    Exit(app);
}

// Update with every camera shown and camera 2 lost: camera 1 is re-read
// from the camera and its live display goes on; the user is told once that
// camera 2 did not answer, and nothing waits for it. Before, Update said
// nothing.
TEST_F(CameraPageLostCamera, UpdateOfEveryCameraRereadsTheOtherAndNamesTheLostOneOnce) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartAndLoseCameraTwo(app);
    ASSERT_TRUE(main);
    CKDXCameraFrame* frame = main->GetCameraFrame();
    ASSERT_EQ(frame->IsMultiDisplay(), 1);
    ASSERT_EQ(frame->GetViewMode(), kViewLive);
    // What camera 1 is asked while its live display runs, then what Update
    // asks it.
    kdx::sim::SimEthernetCamera& server = cameras_.Camera(1);
    const auto codesSince = [&server](size_t from) {
        std::set<int> codes;
        const std::vector<kdx::sim::SimCommandRecord> asked = server.Commands();
        for (size_t i = from; i < asked.size(); ++i) codes.insert(asked[i].command.Code);
        return codes;
    };
    const size_t liveFrom = server.Commands().size();
    ASSERT_TRUE(LetTimePass(2000));
    const std::set<int> live = codesSince(liveFrom);
    const size_t updateFrom = server.Commands().size();
    const uint64_t ms = HeldMs([&] { Button(kUpdate)->click(); });
    std::set<int> reread;
    for (int code : codesSince(updateFrom))
        if (!live.count(code)) reread.insert(code);
    EXPECT_LT(ms, kLostCameraWaitMs) << "Update waited for the lost camera";
    EXPECT_EQ(Boxes("Camera 2 does not answer.\n"), 1) << "the lost camera is named once";
    EXPECT_EQ(boxes_->Boxes().size(), 2u) << "the loss and the one refusal";
    EXPECT_TRUE(modal_->Runs().empty());
    EXPECT_FALSE(reread.empty()) << "camera 1 was asked nothing beyond its live pictures";
    EXPECT_EQ(frame->GetViewMode(), kViewLive);
    EXPECT_TRUE(RadiosShow(kViewLive));
    auto* first = dynamic_cast<CKDXZoomView*>(frame->GetCameraPane(1));
    ASSERT_TRUE(first);
    EXPECT_TRUE(kdx::test::RunVirtualTimeUntilPictureChanges([first] { return first->Image(); }, 5));
    EXPECT_FALSE(first->HasNoAnswerNotice());
    Exit(app);
}

// Camera 1 alone in camera-memory display, then camera 2 chosen: the
// display mode stays, but camera 2's pane keeps its last live picture with
// its mark and is never headed as a picture of its memory; Memory is
// refused on it.
TEST_F(CameraPageLostCamera, TheLostCameraChosenInMemoryDisplayIsNotShownAsMemory) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartAndLoseCameraTwo(app);
    ASSERT_TRUE(main);
    CKDXCameraFrame* frame = main->GetCameraFrame();
    Choose(1);
    ASSERT_EQ(frame->GetCameraNo(), 1);
    Button(kMemory)->click();
    ASSERT_EQ(frame->GetViewMode(), kViewMemory);
    auto* pane = dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 0));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->GetInfoMode(), 1) << "camera 1's memory";
    const uint64_t ms = HeldMs([&] { Choose(2); });
    EXPECT_LT(ms, kLostCameraWaitMs) << "choosing the camera waited for it";
    ASSERT_EQ(frame->GetCameraNo(), 2);
    EXPECT_TRUE(pane->HasNoAnswerNotice());
    EXPECT_NE(pane->GetInfoMode(), 1) << "camera 2's last picture is headed as a picture of its memory";
    Button(kMemory)->click();
    EXPECT_EQ(Boxes("Camera 2 does not answer.\n"), 1);
    EXPECT_NE(pane->GetInfoMode(), 1);
    Exit(app);
}

// Record pressed on the lost camera, then a logout's SIGTERM: the loop ends
// as File > Exit ends it, without waiting for the camera. Before the
// refusal the armed page's timers kept the window thread in exchanges with
// the lost camera and the signal went unseen for more than 10 s.
TEST_F(CameraPageLostCamera, ASignalEndsTheViewerAtOnceAfterRecordOnTheLostCamera) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartAndLoseCameraTwo(app);
    ASSERT_TRUE(main);
    Choose(2);
    ASSERT_EQ(main->GetCameraFrame()->GetCameraNo(), 2);
    Button(kRecord)->click();
    ASSERT_TRUE(LetTimePass(500));

    int code = -1;
    const uint64_t ms = HeldMs([&] {
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QTimer::singleShot(10000, [] { QApplication::exit(99); });
        code = app.Run();
    });
    EXPECT_EQ(code, 0) << "the signal did not end the loop";
    EXPECT_LT(ms, kLostCameraWaitMs) << "ending waited for the lost camera";
    EXPECT_FALSE(main->isVisible());
    const uint64_t exitMs = HeldMs([&] { app.ExitInstance(); });
    // Closing may give a camera that does not answer a short grace (half a
    // second for its picture under way, as much for its close), never the
    // wait on it.
    EXPECT_LT(exitMs, kLostCameraWaitMs) << "closing the cameras waited for the lost camera";
}

}  // namespace
