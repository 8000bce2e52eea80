// The viewer over a simulated camera as the machine goes to sleep and wakes
// up: the platform's power notices reach the main window. On suspend the
// camera window leaves live display for a snapshot, the camera armed for a
// recording stays armed (record-ready on), every viewer pauses and the main
// window holds the machine for two seconds; on resume the snapshot stays.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QWidget>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "platform/testing/power_events.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/shell/child_frames.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::viewer::CKDXCameraFrame;

int g_powerArgc = 1;
char g_powerName[] = "KDX";
char* g_powerArgv[] = {g_powerName, nullptr};

// A viewer window that plays until it is told to pause.
class PlayingViewer : public QWidget, public kdx::viewer::CKDXViewerFrame {
public:
    QWidget* Widget() override { return this; }
    void SetWindowNo(int n) override { number_ = n; }
    int GetWindowNo() const override { return number_; }
    void SetUseSyncPlay(int) override {}
    void OnFileOpen() override {}
    int DispatchPlayCommand(int code, int, int, int) override {
        if (code == kdx::viewer::kPlayPause) playing = false;
        if (code == 0) playing = true;
        return 1;
    }
    CZvcData* GetRecording() override { return nullptr; }
    bool playing = false;

private:
    int number_ = 0;
};

class KdxAppPower : public testing::Test {
protected:
    void SetUp() override {
        // A box the test does not expect (a camera's time-out on a loaded
        // machine while the clock is moved on) is answered and logged, not
        // left waiting for a click.
        setenv("KDX_ANSWER_MESSAGE_BOXES", "1", 1);
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        const std::string mono = R"({ "identity": "0x5036", "kind": 21, "width": 64, "height": 32,
            "color": false, "memory_frames": 100, "moving_live": true })";
        ASSERT_TRUE(kdx::viewer::test::BringIeee1394Cameras(env_ / "hardware.json", mono, 1));
    }
    void TearDown() override {
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        unsetenv("KDX_ANSWER_MESSAGE_BOXES");
        kdx::DeviceRegistry::Instance().Clear();
    }
    AppEnvironment env_;
};

TEST_F(KdxAppPower, SuspendLeavesLiveForASnapshotKeepsRecordReadyArmedAndPausesTheViewers) {
    CKDXApp app(g_powerArgc, g_powerArgv);
    {
        camtest::VirtualClockDriver clock;
        ASSERT_TRUE(app.Start());
    }
    CMainFrame* main = app.GetMainFrame();
    ASSERT_TRUE(kdx::test::RunVirtualTimeUntil([main] { return main->GetCameraFrame() != nullptr; }));
    CKDXCameraFrame* frame = main->GetCameraFrame();
    CZvcDataFromCamera* camera = app.GetCamera(1);
    ASSERT_TRUE(kdx::test::RunVirtualTimeUntil([camera] { return camera->IsLiveThread() != 0; }));
    ASSERT_EQ(frame->GetViewMode(), kdx::viewer::kViewLive);
    ASSERT_EQ(camera->OnRecordReady(1), 1);
    ASSERT_EQ(camera->IsRecordReady(), 1);

    std::vector<PlayingViewer*> viewers;
    main->SetViewerFrameFactory([&viewers]() -> std::unique_ptr<kdx::viewer::CKDXViewerFrame> {
        auto viewer = std::make_unique<PlayingViewer>();
        viewers.push_back(viewer.get());
        return viewer;
    });
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(main->NewViewerFrame(FALSE));
    ASSERT_EQ(viewers.size(), 2u);
    for (PlayingViewer* v : viewers) v->DispatchPlayCommand(0, 0, 0, 0);

    kdx::Clock& clock = kdx::Clock::Instance();
    const uint64_t before = clock.NowMs();
    kdx::testing::InjectSuspend();
    EXPECT_GE(clock.NowMs() - before, 2000u) << "the machine is held for two seconds";
    EXPECT_NE(frame->GetViewMode(), kdx::viewer::kViewLive);
    EXPECT_EQ(camera->IsLiveThread(), 0);
    // The window left live display for the snapshot at once, so recording
    // and record-ready are left as stopping live leaves them for this kind
    // of camera: armed, as the camera itself keeps it.
    EXPECT_EQ(camera->IsRecordReady(), 1);
    for (PlayingViewer* v : viewers) EXPECT_FALSE(v->playing);

    // The window left live display for the snapshot: the resume restarts a
    // live thread only in live view mode, so the snapshot stays.
    kdx::testing::InjectResume();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->GetViewMode(), kdx::viewer::kViewSnapshot);
    EXPECT_EQ(camera->IsLiveThread(), 0);
    // Live display chosen again runs as before the sleep.
    ASSERT_EQ(frame->SetViewMode(kdx::viewer::kViewLive), 1);
    EXPECT_TRUE(kdx::test::RunVirtualTimeUntil([camera] { return camera->IsLiveThread() != 0; }));

    camtest::VirtualClockDriver driver;
    app.ExitInstance();
}

}  // namespace
