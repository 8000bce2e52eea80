// The camera window over real camera recordings: the Qlox1394 plug-in and
// simulated IEEE 1394 cameras brought up by a hardware file, in virtual
// time, offscreen. The monochrome camera's live picture moves (its seed is
// the live frame count), so a pane's picture tells which live frame it is
// and whether it was copied whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/device_registry.h"
#include "platform/window_messages.h"
#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_messages.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "tests/support/temp_folder.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_window.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/ui_services.h"

namespace {

using namespace kdx::viewer;

constexpr int kWidth = 64;
constexpr int kHeight = 32;

// A main window and application for the camera window: real camera
// recordings, a settings record, and a record of what the window asked.
class TestHost : public CameraWindowHost {
public:
    explicit TestHost(std::string appDir) : appDir_(std::move(appDir)) {}
    ~TestHost() override { CloseCameras(); }

    bool OpenCameras(int count) {
        for (int n = 1; n <= count; ++n) {
            auto camera = std::make_unique<CZvcDataFromCamera>(IT_IEEE1394);
            if (camera->Init(owner_.Hwnd(), owner_.Hwnd()) != 1 || camera->InitCamera(n) != 1) return false;
            cameras_.push_back(std::move(camera));
        }
        return true;
    }
    void CloseCameras() {
        for (auto& c : cameras_) c->Exit();
        cameras_.clear();
    }

    int GetCameraCount() const override { return static_cast<int>(cameras_.size()); }
    CZvcDataFromCamera* GetCamera(int n) override {
        return n >= 1 && n <= GetCameraCount() ? cameras_[n - 1].get() : nullptr;
    }
    uint32_t GetDeviceType() const override {
        return cameras_.empty() ? 0 : static_cast<uint32_t>(cameras_[0]->GetDeviceType());
    }
    KdxSettings GetSettings() const override { return settings; }
    void SetSettings(const KdxSettings& s) override { settings = s; }
    std::string GetAppDirectory() const override { return appDir_; }
    MessageBoxService& MessageBoxes() override { return boxes; }
    TimerService& Timers() override { return timers; }
    bool HasMainWindow() const override { return true; }
    void AttachCameraFrame(CKDXCameraFrame* f) override { frame = f; }
    void DetachCameraFrame() override {
        frame = nullptr;
        ++detached;
    }
    void OnCurrentFrame(WPARAM f) override { currentFrames.push_back(static_cast<int>(f)); }
    void OnSelectPage(WPARAM page, LPARAM) override { pages.push_back(static_cast<int>(page)); }
    bool HasControlBar() const override { return true; }
    int GetControlBarMode() const override { return barMode; }
    void SetControlBarMode(int mode) override { barMode = mode; }
    void SetControlBarData(CZvcData* r, int) override { barRecording = r; }
    void SetControlBarPlayArea(int s, int e, int c) override { area = {s, e, c}; }
    void GetControlBarPlayArea(int* s, int* e, int* c) const override {
        *s = area[0];
        *e = area[1];
        *c = area[2];
    }
    void SetControlBarEditNumber(int) override {}
    void ShowIIBar(int, bool show) override { iiBarShown = show; }
    void SetPiezoBarState(int state) override { piezoState = state; }
    void CloseGraphWindows() override {}

    KdxSettings settings;
    ScriptedMessageBox boxes;
    ManualTimers timers;
    CKDXCameraFrame* frame = nullptr;
    int detached = 0;
    std::vector<int> currentFrames;
    std::vector<int> pages;
    int barMode = 0;
    CZvcData* barRecording = nullptr;
    std::array<int, 3> area{};
    bool iiBarShown = false;
    int piezoState = 0;

private:
    std::string appDir_;
    kdx::WindowBinding owner_{std::make_shared<kdx::RecordingMessageSink>()};
    std::vector<std::unique_ptr<CZvcDataFromCamera>> cameras_;
};

// The seed s of a pane's monochrome picture when every row is the moving
// pattern ((x + y + s) & 1023) >> 2 of one and the same s; none when a row
// fits no seed or two rows fit different seeds (a torn copy).
std::optional<int> SeedOf(const QImage& image) {
    if (image.isNull() || image.format() != QImage::Format_Indexed8) return std::nullopt;
    std::optional<int> seed;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        std::optional<int> rowSeed;
        for (int s = 0; s < 1024 && !rowSeed; ++s) {
            bool fits = true;
            for (int x = 0; x < image.width() && fits; ++x) fits = row[x] == (((x + y + s) & 1023) >> 2);
            if (fits) rowSeed = s;
        }
        if (!rowSeed || (seed && *seed != *rowSeed)) return std::nullopt;
        seed = rowSeed;
    }
    return seed;
}

class CameraWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KDX_REGISTRY_DIR", (dir_.Path() / "registry").c_str(), 1);
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        area_.resize(800, 600);
        area_.show();
        host_ = std::make_unique<TestHost>(dir_.Path().string());
    }
    void TearDown() override {
        if (window_) window_->close();
        Pump();
        host_.reset();
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }

    // The cameras of the hardware file, at unity channel gain so that an
    // 8-bit pixel is the 10-bit pattern / 4.
    void Bring(const std::string& cameras, int count) {
        const auto hardware = dir_.Path() / "hardware.json";
        std::ofstream(hardware) << R"({ "ieee1394": [ )" << cameras << " ] }";
        setenv("KDX_HARDWARE", hardware.c_str(), 1);
        kdx::DeviceInterfaceList list(kdx::sim::kIeee1394CameraClass);
        ASSERT_EQ(list.Count(), static_cast<size_t>(count));
        for (size_t i = 0; i < list.Count(); ++i) {
            std::string path;
            ASSERT_TRUE(list.Path(i, path));
            auto camera =
                std::dynamic_pointer_cast<kdx::sim::Ieee1394Camera>(kdx::DeviceRegistry::Instance().Find(path));
            ASSERT_TRUE(camera);
            for (uint32_t ch = 1; ch <= 64; ++ch) camera->Head().SetChannelGain(ch, 512);
        }
        ASSERT_TRUE(host_->OpenCameras(count));
    }
    static std::string Mono(bool moving = true) {
        return std::string(R"({ "identity": "0x5036", "kind": 21, "width": 64, "height": 32, "color": false,
            "memory_frames": 100, "moving_live": )") +
               (moving ? "true" : "false") + " }";
    }
    static std::string Colour() {
        return R"({ "identity": "0x5036", "kind": 20, "width": 64, "height": 32, "color": true,
            "memory_frames": 100 })";
    }

    void Open() {
        window_ = OpenCameraWindow(&area_, *host_);
        ASSERT_TRUE(window_);
        ASSERT_TRUE(host_->frame);
        Pump();
    }
    static void Pump() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CKDXZoomView* View(int row, int column) {
        return dynamic_cast<CKDXZoomView*>(host_->frame->GetPane(row, column));
    }
    // Lets the live threads run in virtual time until `done` holds.
    template <class Done>
    bool LiveUntil(Done done) {
        for (int i = 0; i < 2000; ++i) {
            kdx::Clock::Instance().AdvanceMs(40);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Pump();
            if (done()) return true;
        }
        return false;
    }
    // Seeds of successive pictures of a pane, each whole.
    std::vector<int> Seeds(CKDXZoomView* view, int count) {
        std::vector<int> seeds;
        LiveUntil([&] {
            if (view->Image().isNull()) return false;  // no live frame drawn yet
            const std::optional<int> s = SeedOf(view->Image());
            EXPECT_TRUE(s) << "a pane picture is not one live frame";
            if (s && (seeds.empty() || seeds.back() != *s)) seeds.push_back(*s);
            return !s || static_cast<int>(seeds.size()) >= count;
        });
        return seeds;
    }

    kdx::test::TempFolder dir_;
    QMdiArea area_;
    std::unique_ptr<TestHost> host_;
    QPointer<QMdiSubWindow> window_;
};

TEST_F(CameraWindowTest, TwoCamerasShowLiveInAOneByTwoGridWithWholeAdvancingFrames) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono() + "," + Colour(), 2));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXCameraFrame& frame = *host_->frame;
    EXPECT_EQ(frame.IsMultiDisplay(), 1);
    EXPECT_EQ(frame.GetLayoutCameraCount(), 2);
    CKDXZoomView* mono = View(0, 0);
    CKDXZoomView* colour = View(0, 1);
    ASSERT_TRUE(mono && colour);
    EXPECT_EQ(mono->GetCameraNo(), 1);
    EXPECT_EQ(colour->GetCameraNo(), 2);
    EXPECT_TRUE(mono->isVisible() && colour->isVisible());
    EXPECT_EQ(mono->y(), colour->y()) << "one row";
    EXPECT_LT(mono->x(), colour->x()) << "two columns";

    ASSERT_EQ(frame.SetViewMode(kViewLive), 1);
    EXPECT_EQ(host_->GetCamera(1)->IsMultiLiveThread(), 1);
    EXPECT_EQ(host_->barRecording, host_->GetCamera(1));

    const std::vector<int> seeds = Seeds(mono, 3);
    ASSERT_EQ(seeds.size(), 3u);
    EXPECT_LT(seeds[0], seeds[1]);
    EXPECT_LT(seeds[1], seeds[2]);
    // The colour pane gets its pictures too, at the camera's size.
    ASSERT_TRUE(LiveUntil([&] { return !colour->Image().isNull(); }));
    EXPECT_EQ(colour->Image().size(), QSize(kWidth, kHeight));
    EXPECT_EQ(colour->Image().format(), QImage::Format_BGR888);
    // Every drawn live frame is reported to the main window as -1.
    ASSERT_FALSE(host_->currentFrames.empty());
    EXPECT_EQ(host_->currentFrames.back(), -1);

    // A repaint draws the pane's own copy, not the recording's buffer.
    const QImage painted = mono->grab(QRect(0, 0, kWidth, kHeight)).toImage();
    const QImage copy = mono->Image().convertToFormat(painted.format());
    EXPECT_EQ(painted, copy);
}

TEST_F(CameraWindowTest, ASingleCameraGoesLiveThenSnapshotStopsTheThreadAndKeepsOneFrame) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono(), 1));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXCameraFrame& frame = *host_->frame;
    EXPECT_EQ(frame.IsMultiDisplay(), 0);
    EXPECT_EQ(frame.GetCameraNo(), 1);
    EXPECT_FALSE(View(0, 1)->isVisible()) << "one camera: one pane";
    CZvcDataFromCamera* camera = host_->GetCamera(1);

    ASSERT_EQ(frame.SetViewMode(kViewLive), 1);
    EXPECT_EQ(camera->IsLiveThread(), 1);
    EXPECT_EQ(Seeds(View(0, 0), 2).size(), 2u);

    ASSERT_EQ(frame.SetViewMode(kViewSnapshot), 1);
    EXPECT_EQ(camera->IsLiveThread(), 0);
    const std::optional<int> still = SeedOf(View(0, 0)->Image());
    ASSERT_TRUE(still) << "the snapshot is drawn at once";
    kdx::Clock::Instance().AdvanceMs(500);
    Pump();
    EXPECT_EQ(SeedOf(View(0, 0)->Image()), still);

    ASSERT_EQ(frame.SetViewMode(kViewMemory), 1);
    EXPECT_EQ(camera->IsLive(), 0);
    EXPECT_EQ(host_->barMode, 1);
    EXPECT_EQ(host_->piezoState, 2);
    // Unknown modes are stored and change nothing else.
    EXPECT_EQ(frame.SetViewMode(5), 1);
    EXPECT_EQ(frame.GetViewMode(), 5);
}

TEST_F(CameraWindowTest, WithOnLiveTheFirstActivationEntersLiveView) {
    host_->settings.OnLive = 1;
    ASSERT_NO_FATAL_FAILURE(Bring(Mono(), 1));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(host_->frame->GetViewMode(), kViewLive);
    EXPECT_EQ(host_->GetCamera(1)->IsLiveThread(), 1);
    EXPECT_EQ(host_->pages, (std::vector<int>{0}));
    EXPECT_EQ(Seeds(View(0, 0), 2).size(), 2u);
}

TEST_F(CameraWindowTest, ClosingWhileLiveStopsTheLiveThreadAndWritesTheCaptionFile) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono() + "," + Colour(), 2));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(host_->frame->SetViewMode(kViewLive), 1);
    ASSERT_EQ(Seeds(View(0, 0), 2).size(), 2u);
    // Frames keep arriving while the window goes.
    kdx::Clock::Instance().AdvanceMs(200);
    window_->close();
    Pump();
    EXPECT_FALSE(window_) << "the window is deleted on close";
    EXPECT_EQ(host_->detached, 1);
    EXPECT_EQ(host_->frame, nullptr);
    EXPECT_EQ(host_->GetCamera(1)->IsMultiLiveThread(), 0);
    // Posts to the dead panes are dropped.
    kdx::Clock::Instance().AdvanceMs(200);
    Pump();
    std::ifstream captions(dir_.Path() / "CameraCaption.dat");
    std::string first;
    std::getline(captions, first);
    EXPECT_EQ(first, "CameraCaption\t2\r");
}

TEST_F(CameraWindowTest, WithoutCamerasTheWindowClosesItself) {
    ASSERT_NO_FATAL_FAILURE(Bring("", 0));
    window_ = OpenCameraWindow(&area_, *host_);
    for (int i = 0; i < 5 && window_; ++i) Pump();
    EXPECT_FALSE(window_);
    EXPECT_EQ(host_->pages, (std::vector<int>{2}));
    EXPECT_EQ(host_->frame, nullptr);
}

TEST_F(CameraWindowTest, DoubleClickSwitchesBetweenAllCamerasAndOneKeepingTheLiveDisplay) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono() + "," + Colour(), 2));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXCameraFrame& frame = *host_->frame;
    ASSERT_EQ(frame.SetViewMode(kViewLive), 1);

    EXPECT_EQ(frame.DefWindowProc(WM_KDX_VIEW_DBLCLK, 2, 0), 1);
    EXPECT_EQ(frame.IsMultiDisplay(), 0);
    EXPECT_EQ(frame.GetCameraNo(), 2);
    EXPECT_FALSE(View(0, 1)->isVisible());
    EXPECT_EQ(host_->GetCamera(2)->IsLiveThread(), 1) << "the multi-window live thread had run";
    EXPECT_EQ(host_->GetCamera(1)->IsMultiLiveThread(), 0);

    EXPECT_EQ(frame.DefWindowProc(WM_KDX_VIEW_DBLCLK, 2, 0), 1);
    EXPECT_EQ(frame.IsMultiDisplay(), 1);
    EXPECT_EQ(View(0, 0)->GetCameraNo(), 1);
    EXPECT_EQ(host_->GetCamera(2)->IsLiveThread(), 0);
    EXPECT_EQ(host_->GetCamera(1)->IsMultiLiveThread(), 1);
    EXPECT_EQ(Seeds(View(0, 0), 2).size(), 2u);
}

TEST_F(CameraWindowTest, APaneKeepsOneQueuedLiveNotification) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono(false), 1));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXZoomView* view = View(0, 0);
    ASSERT_EQ(host_->frame->SetViewMode(kViewSnapshot), 1);
    const size_t before = view->Binding().PendingCount();
    for (int i = 0; i < 5; ++i) PostMessage(view->Hwnd(), WM_ZVC_NEWFRAME, static_cast<WPARAM>(-1), -1);
    EXPECT_EQ(view->Binding().PendingCount(), before + 1);
    Pump();
    EXPECT_EQ(view->Binding().PendingCount(), 0u);
    // A live picture that does not move has seed 0.
    EXPECT_EQ(SeedOf(view->Image()), 0);
}

TEST_F(CameraWindowTest, LookUpTableValuesOutsideTheirRangesAreRefused) {
    ASSERT_NO_FATAL_FAILURE(Bring(Mono(false), 1));
    ASSERT_NO_FATAL_FAILURE(Open());
    CKDXCameraFrame& frame = *host_->frame;
    struct Case {
        double gamma;
        int accepted;
    } cases[] = {{0.05, 0}, {0.1, 1}, {1.0, 1}, {2.0, 1}, {2.05, 0}};
    for (const Case& c : cases) EXPECT_EQ(frame.SetLutGamma(1, c.gamma), c.accepted) << c.gamma;
    EXPECT_EQ(frame.SetLutGamma(2, 1.0), 0) << "no camera 2";
    EXPECT_EQ(frame.SetLutContrast(1, 128), 0);
    EXPECT_EQ(frame.SetLutContrast(1, -128), 1);
    EXPECT_EQ(frame.SetLutBrightness(1, 127), 1);
    EXPECT_EQ(frame.ResetLut(1), 1);
    EXPECT_DOUBLE_EQ(frame.GetLutGamma(1), 1.0);
}

}  // namespace
