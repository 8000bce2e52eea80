// The camera window's apply path over real camera recordings: the camera
// window offscreen, its cameras behind the scripted camera plug-in (whose
// call log shows what reached each camera), or behind the simulated IEEE
// 1394 cameras where a live picture is needed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "scripted_camera.h"
#include "tests/support/temp_folder.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_window.h"
#include "viewer/camera/tests/support/camera_apply_fixture.h"
#include "viewer/camera/tests/support/moving_pattern.h"
#include "viewer/camera/tests/support/scripted_apply_services.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/playback/zoom_view.h"

namespace {

using namespace kdx::viewer;
using kdx::viewer::test::CameraApplyTest;

TEST_F(CameraApplyTest, RecordRateItemsWithAndWithoutTheVariableEntry) {
    // Kind 41 offers the Variable entry first; kind 21 does not.
    struct Case {
        int kind;
        int value;
        std::optional<int> rate;  // none: FALSE and nothing sent
    };
    // With kind 41, value 0 is the Variable entry and the rates start at 1, so 5 picks the fifth
    // rate, 1000, and 6 is past the end. With kind 21 the rates start at 0, so the same rate is
    // value 4 and 5 is already past the end.
    const Case cases[] = {
        {41, 1, 50}, {41, 5, 1000}, {41, 6, std::nullopt}, {41, -1, std::nullopt},
        {21, 0, 50}, {21, 4, 1000}, {21, 5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " value " << c.value);
        // The fixture is restarted by hand for each case, since the framework runs SetUp once per
        // test. Every case then has its own window and scripted camera.
        TearDown();
        SetUp();
        OpenScripted(1, [&] {
            scripted::Camera(1).Property(CP_DEVICE_TYPE, c.kind).Property(CP_RECORD_RATE, 250)
                .List(DP_GET_RECORD_RATE_LIST, {50, 100, 250, 500, 1000});
        });
        EXPECT_EQ(Frame().ApplyCameraParameter(1, 2, c.value), c.rate ? TRUE : FALSE);
        EXPECT_EQ(Values(CP_RECORD_RATE), c.rate ? std::vector<int>{*c.rate} : std::vector<int>{});
        EXPECT_TRUE(page_.calls.empty());
    }
}

TEST_F(CameraApplyTest, VariableEntryLimitsTheRateAndBindsTheDialog) {
    OpenScripted(1, [] {
        // The rate starts at 2000, above what the Variable entry allows, so that choosing the
        // entry has to send a lower one.
        scripted::Camera(1).Property(CP_DEVICE_TYPE, 41).Property(CP_RECORD_RATE, 2000)
            .List(DP_GET_RECORD_RATE_LIST, {50, 100, 2000});
    });
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 2, 0), TRUE);
    EXPECT_EQ(Values(CP_RECORD_RATE), std::vector<int>{1000}) << "types 41 and 42 stop at 1000 frames/s";
    EXPECT_EQ(page_.calls, std::vector<std::string>{"rate 1"});
    page_.calls.clear();
    // Entry 0 of the resolution menu is the variable one as well: it opens the resolution dialog
    // for camera 1 in the same way.
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 4, 0), TRUE);
    EXPECT_EQ(page_.calls, std::vector<std::string>{"resolution 1"});
}

TEST_F(CameraApplyTest, ShutterAndResolutionItemsBeyondTheirListsSendNothing) {
    OpenScripted(1);
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 3, 2), TRUE);
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 3, 6), FALSE);
    // Values holds everything that was sent, so a single 250 proves both that entry 2 went out and
    // that entry 6 sent nothing.
    EXPECT_EQ(Values(CP_SHUTTER_SPEED), std::vector<int>{250});
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 4, 1), TRUE);
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 4, 2), FALSE);
    // A resolution travels as one number, 32 in the upper 16 bits and 16 in the lower, which makes
    // 0x200010.
    EXPECT_EQ(Values(CP_RESOLUTION), std::vector<int>{(32 << 16) | 16});
}

TEST_F(CameraApplyTest, ColourBalanceBelowIndexTwoSendsNothing) {
    OpenScripted(1);
    // The top byte is the index, 0 and 1 here, and the lower three bytes are the colour. Both
    // calls still succeed, as having nothing to send is not a refusal.
    for (int value : {0x00102030, 0x01102030}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Frame().ApplyCameraParameter(1, 9, value), TRUE);
    }
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY).empty());
}

TEST_F(CameraApplyTest, TriggerListExpandsRandomNumbers) {
    OpenScripted(1, [] {
        scripted::Camera(1).List(DP_GET_TRIGGER_MODE_LIST,
                                 {TRIGGER_START, TRIGGER_CENTER, TRIGGER_RANDOM + 10, TRIGGER_RANDOM + 20});
    });
    // Entries are applied from the last to the first, so the sent values show that each index
    // found its own mode. A random mode carries its number in the low bits: entry 3 is random with
    // 20, that is 0x3000000 + 0x14 = 0x3000014.
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 5, 3), TRUE);
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 5, 2), TRUE);
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 5, 1), TRUE);
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 5, 4), FALSE) << "beyond the expanded list";
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 5, -1), FALSE);
    EXPECT_EQ(Values(CP_TRIGGER_MODE), (std::vector<int>{0x3000014, 0x300000A, 0x1000000}));
    EXPECT_TRUE(page_.calls.empty()) << "random with numbers opens no dialog";
}

TEST_F(CameraApplyTest, DialogTriggerModesSendTheModeAndOpenTheirDialog) {
    // The default list: Start Centre End Manual Random(1, 2, 4) RandomManual,
    // expanded to eight entries.
    struct Case {
        int value;
        int mode;
        const char* dialog;
    };
    OpenScripted(1);
    // Random's three numbers take entries 4, 5 and 6, after Manual at 3, which puts RandomManual
    // at 7.
    for (const Case& c : {Case{3, TRIGGER_MANUAL, "manual dialog"}, Case{7, TRIGGER_RANDOM_MANUAL, "position dialog"}}) {
        SCOPED_TRACE(c.value);
        page_.calls.clear();
        scripted::ClearCalls();
        EXPECT_EQ(Frame().ApplyCameraParameter(1, 5, c.value), TRUE);
        const std::vector<int> sent = Values(CP_TRIGGER_MODE);
        ASSERT_EQ(sent.size(), 1u);
        // Only the top byte, the mode itself, is compared; the test leaves open what the lower
        // bits carry.
        EXPECT_EQ(sent[0] & static_cast<int>(0xFF000000u), c.mode);
        EXPECT_EQ(page_.calls, std::vector<std::string>{c.dialog});
    }
}

TEST_F(CameraApplyTest, SyncInRefusedByAType17CameraShowsTheMessage) {
    for (const bool refuses : {true, false}) {
        SCOPED_TRACE(refuses);
        TearDown();
        SetUp();
        OpenScripted(1, [&] {
            scripted::Camera(1).Property(CP_DEVICE_TYPE, 17).Property(CP_EXTERNAL_SYNC_MODE, 0);
            // A refusing camera is scripted to answer 0 when asked for its sync mode. The mode 3
            // is sent in both passes, so the refusal shows in what the camera answers and not in a
            // missing call.
            if (refuses) scripted::Camera(1).GetAnswer(CP_EXTERNAL_SYNC_MODE, 0);
        });
        // Emptied after opening, so the single page activation checked at the end belongs to this
        // apply.
        host_->pages.clear();
        EXPECT_EQ(Frame().ApplyCameraParameter(1, 32, 3), refuses ? FALSE : TRUE);
        EXPECT_EQ(Values(CP_EXTERNAL_SYNC_MODE), std::vector<int>{3});
        ASSERT_EQ(host_->boxes.Boxes().size(), refuses ? 1u : 0u);
        if (refuses) {
            EXPECT_EQ(host_->boxes.Boxes()[0].text,
                      "Couldn't do setup 'Others Sync Mode'.\nInput signal frequency was too high !");
            EXPECT_EQ(host_->boxes.Boxes()[0].style & kdx::viewer::MB_ICONMASK, kdx::viewer::MB_ICONEXCLAMATION);
        }
        EXPECT_EQ(host_->pages, std::vector<int>{0}) << "the camera page is re-activated";
    }
}

TEST_F(CameraApplyTest, IdsWithoutAnOperationRunOnlyTheClosingSteps) {
    OpenScripted(1);
    for (int id : {15, 16, 17, 18, 39, 54, 55, 57, 74, 200}) {
        SCOPED_TRACE(id);
        // Cleared before each id, because a pointer left by the previous id would make the later
        // check pass without any update.
        host_->barRecording = nullptr;
        scripted::ClearCalls();
        EXPECT_EQ(Frame().ApplyCameraParameter(1, id, 5), TRUE);
        EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY).empty());
        EXPECT_EQ(host_->barRecording, host_->GetCamera(1)) << "the control bar's range was updated";
    }
}

TEST_F(CameraApplyTest, RefusedOutsideTheLayoutAndWithoutAReadyFrame) {
    OpenScripted(1);
    // The layout holds one camera, so both 0 and 2 lie outside it; 0 does not mean all cameras in
    // this call.
    EXPECT_EQ(Frame().ApplyCameraParameter(0, 6, 2), FALSE);
    EXPECT_EQ(Frame().ApplyCameraParameter(2, 6, 2), FALSE);
    // Camera 1 itself is valid, so what makes the same call fail from here on is the stopped live
    // picture.
    Frame().StopLive();
    EXPECT_EQ(Frame().ApplyCameraParameter(1, 6, 2), FALSE);
    EXPECT_EQ(Frame().ApplyCameraParameterAll(6, 2), FALSE);
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY).empty());
}

TEST_F(CameraApplyTest, AllCamerasTakeCameraOnesEntryAndRateFirst) {
    OpenScripted(2, [] {
        // Camera 2's own list is too short to have an entry 4, so the test passes only if the
        // entry is looked up in camera 1's list and the resulting speed is sent to both.
        scripted::Camera(2).Property(CP_RECORD_RATE, 500).List(DP_GET_SHUTTER_SPEED_LIST, {1, 2, 3});
    });
    ASSERT_EQ(Frame().IsMultiDisplay(), 1);
    EXPECT_EQ(Frame().ApplyCameraParameterAll(3, 4), TRUE);
    // Camera 1's list entry 4 (1000) for both; camera 2 first takes
    // camera 1's rate.
    const std::vector<scripted::Call> calls = scripted::CallsOf(DP_SET_PROPERTY);
    std::vector<std::tuple<int, int, int>> seen;
    for (const scripted::Call& c : calls) seen.emplace_back(c.device, static_cast<int>(c.a), static_cast<int>(c.b));
    // The device numbers are not known beforehand, so they are taken from the log: the first call
    // belongs to camera 1 and the last to camera 2.
    const int d1 = calls.empty() ? 0 : calls.front().device;
    const int d2 = calls.empty() ? 0 : calls.back().device;
    EXPECT_NE(d1, d2);
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int>>{
                        {d1, CP_SHUTTER_SPEED, 1000}, {d2, CP_RECORD_RATE, 1000}, {d2, CP_SHUTTER_SPEED, 1000}}));
}

TEST_F(CameraApplyTest, AllCamerasVariableEntryChangesCameraOneAndBindsAllCameras) {
    OpenScripted(2, [] {
        for (int n : {1, 2}) scripted::Camera(n).Property(CP_DEVICE_TYPE, 41).Property(CP_RECORD_RATE, 2000);
    });
    EXPECT_EQ(Frame().ApplyCameraParameterAll(2, 0), TRUE);
    EXPECT_EQ(Sets(CP_RECORD_RATE).size(), 1u) << "camera 1 only";
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_RECORD_RATE), 1000);
    EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_RECORD_RATE), 2000);
    // The 0 stands for all cameras: the dialog is bound to every camera even though only camera
    // 1's rate was lowered, from 2000 to 1000.
    EXPECT_EQ(page_.calls, std::vector<std::string>{"rate 0"});
}

TEST_F(CameraApplyTest, AllCamerasTriggerDialogOpensOnce) {
    OpenScripted(2);
    // Entry 3 is Manual. Both cameras must get the mode, but the dialog must not open once per
    // camera.
    EXPECT_EQ(Frame().ApplyCameraParameterAll(5, 3), TRUE);
    const std::vector<std::pair<int, int>> sent = Sets(CP_TRIGGER_MODE);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].first, sent[1].first) << "each camera";
    for (const auto& [device, mode] : sent) EXPECT_EQ(mode & static_cast<int>(0xFF000000u), TRIGGER_MANUAL);
    EXPECT_EQ(page_.calls, std::vector<std::string>{"manual dialog"});
}

TEST_F(CameraApplyTest, AllCamerasColourBalanceSendsTheTemperatureFirst) {
    OpenScripted(2, [] {
        for (int n : {1, 2}) scripted::Camera(n).Property(CP_COLOR, 1).BytesPerPixel(3);
    });
    EXPECT_EQ(Frame().ApplyCameraParameterAll(9, 0x01102030), TRUE);
    // Index 1 sends no user balance, but each camera takes the index.
    const std::vector<std::pair<int, int>> sent = Sets(CP_COLOR_TEMPERATURE);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].first, sent[1].first);
    // The test asks that both cameras get the same temperature rather than a particular one.
    EXPECT_EQ(sent[0].second, sent[1].second);
}

TEST_F(CameraApplyTest, AllCamerasDetailedSetupNeedsCamerasThatFitTogether) {
    struct Case {
        int first, second;
        bool fits;
    };
    // Types 16 and 17 fit together, and so do 41 and 42. A pair taken across those groups does
    // not, nor does 10 with 16.
    for (const Case& c : {Case{16, 41, false}, Case{16, 17, true}, Case{41, 42, true}, Case{10, 16, false}}) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        TearDown();
        SetUp();
        // Resets the run count, so that one run, or none, refers to this case alone.
        setup_.record = {};
        OpenScripted(2, [&] {
            scripted::Camera(1).Property(CP_DEVICE_TYPE, c.first);
            scripted::Camera(2).Property(CP_DEVICE_TYPE, c.second);
        });
        EXPECT_EQ(Frame().ApplyCameraParameterAll(0, 0), c.fits ? TRUE : FALSE);
        if (c.fits) {
            EXPECT_TRUE(host_->boxes.Boxes().empty());
            EXPECT_EQ(setup_.record.runs, 1);
            EXPECT_EQ(setup_.record.cameraNo, 0) << "one sheet for all cameras";
        } else {
            ASSERT_EQ(host_->boxes.Boxes().size(), 1u);
            EXPECT_EQ(host_->boxes.Boxes()[0].text,
                      "Two or more kinds of different cameras are connected.\nCannot show detailed setup dialog.");
            EXPECT_EQ(setup_.record.runs, 0);
        }
    }
}

TEST_F(CameraApplyTest, PickedAreaGoesToItsDialogOnceForAllCameras) {
    OpenScripted(2);
    int rect[4] = {1, 2, 30, 20};
    // The area travels in the rectangle argument and the value is 0. With two cameras open, one
    // entry in the page's log shows that the area was handed over once.
    EXPECT_EQ(Frame().ApplyCameraParameterAll(59, 0, rect), TRUE);
    EXPECT_EQ(page_.calls, std::vector<std::string>{"rate area"});
    EXPECT_EQ(page_.area, (std::array<int, 4>{1, 2, 30, 20}));
    page_.calls.clear();
    EXPECT_EQ(Frame().ApplyCameraParameter(2, 63, 0, rect), TRUE);
    EXPECT_EQ(page_.calls, std::vector<std::string>{"ae area"});
}

// The window thread's own calls on the camera (here the monitor output,
// which rewrites the camera's cached parameter records) while the
// all-cameras live thread copies the same records for every picture: both
// sides take the camera record lock. The thread checker's build reports a
// race here when one side does not; in every build each change reaches its
// camera and the live pictures go on.
TEST_F(CameraApplyTest, MonitorOutputChangesRunBesideTheLiveThread) {
    OpenScripted(2, [] {
        for (int n : {1, 2}) scripted::Camera(n).Property(CP_DEVICE_TYPE, 11).Property(CP_MONITOR_OUT_MODE, 0);
    });
    ASSERT_EQ(Frame().IsMultiDisplay(), 1);
    ASSERT_EQ(Frame().SetViewMode(kViewLive), 1);
    ASSERT_EQ(host_->GetCamera(1)->IsMultiLiveThread(), 1);
    scripted::ClearCalls();
    // Time runs on by itself, so the live thread refreshes while the window
    // thread applies.
    std::atomic<bool> stop{false};
    // The clock moves 33 ms for about every 100 microseconds of real time, so the live thread
    // finds a new picture due again and again while the loop below runs.
    std::thread clock([&] {
        while (!stop) {
            kdx::Clock::Instance().AdvanceMs(33);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    int applied = 0;
    // Runs for at least 200 changes and until 50 frames were transferred, so both threads really
    // overlap. The cap of 5000 ends the test if the live thread stalls. Cameras alternate: camera
    // 1 is sent 0 and camera 2 is sent 1, and repeated values must still go out, as the count
    // below shows.
    for (; applied < 5000 && (applied < 200 || scripted::CallsOf(DP_TRANSFER_FRAME).size() < 50); ++applied)
        if (Frame().ApplyCameraParameter(1 + applied % 2, 12, applied % 2) != TRUE) break;
    stop = true;
    // The clock thread has to be joined before the test returns, because destroying a thread that
    // is still joinable ends the whole program.
    clock.join();
    Frame().SetViewMode(kViewSnapshot);
    EXPECT_EQ(Values(CP_MONITOR_OUT_MODE).size(), static_cast<size_t>(applied));
    EXPECT_GE(applied, 200);
    EXPECT_GE(scripted::CallsOf(DP_TRANSFER_FRAME).size(), 50u) << "live pictures meanwhile";
}

// Snapshot view: a change takes a new live frame and draws it.
class CameraApplySnapshotTest : public CameraApplyTest {};

TEST_F(CameraApplySnapshotTest, AChangeRedrawsThePaneWithANewFrame) {
    // Time stands still unless it is advanced, so the pictures do not depend on how fast the test
    // runs.
    kdx::Clock::Instance().UseVirtualTime(true, 1000);
    ASSERT_TRUE(kdx::viewer::test::BringIeee1394Cameras(
        dir_.Path() / "hardware.json",
        R"({ "identity": "0x5036", "kind": 21, "width": 64, "height": 32, "color": false,
             "memory_frames": 100, "moving_live": true })",
        1));
    ASSERT_NO_FATAL_FAILURE(OpenWindow(1));
    Frame().SetViewMode(kViewSnapshot);
    ASSERT_EQ(host_->GetCamera(1)->IsLiveThread(), 0);
    auto* view = dynamic_cast<CKDXZoomView*>(Frame().GetPane(0, 0));
    ASSERT_TRUE(view);
    // Id 15 has no operation of its own, so the new picture comes from the closing steps that
    // follow every accepted change.
    ASSERT_EQ(Frame().ApplyCameraParameter(1, 15, 0), TRUE);
    ASSERT_FALSE(view->Image().isNull());
    // The moving pattern carries a number that can be read back from the drawn image, and a higher
    // one means a later frame. The same picture drawn twice would give equal numbers and fail the
    // last check.
    const std::optional<int> first = kdx::viewer::test::SeedOf(view->Image());
    ASSERT_TRUE(first);
    ASSERT_EQ(Frame().ApplyCameraParameter(1, 15, 0), TRUE);
    const std::optional<int> second = kdx::viewer::test::SeedOf(view->Image());
    ASSERT_TRUE(second);
    EXPECT_GT(*second, *first) << "a newer live frame";
}

}  // namespace
