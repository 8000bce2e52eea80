// The camera window's live display: the cost of one drawn frame (the
// recording's display copy, the pane's own copy, the paint) for a
// 1024 x 1024 monochrome and colour camera at zoom 1 and zoomed to fit; and
// with 1 and 4 cameras live, frames drawn per second and process CPU time
// per drawn frame. Offscreen, over the plug-in and simulated cameras.
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "platform/device_registry.h"
#include "tests/support/temp_folder.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/playback/zoom_view.h"

namespace {

using kdx::viewer::CKDXCameraFrame;
using kdx::viewer::CKDXZoomView;

std::string Camera(bool colour) {
    return std::string(R"({ "identity": "0x5036", "kind": )") + (colour ? "20" : "21") +
           R"(, "width": 1024, "height": 1024, "memory_frames": 100, "moving_live": true, "color": )" +
           (colour ? "true" : "false") + " }";
}

// A camera window over `count` simulated cameras in an MDI area.
class LiveBench {
public:
    LiveBench(int count, bool colour) {
        setenv("KDX_REGISTRY_DIR", (dir_.Path() / "registry").c_str(), 1);
        kdx::DeviceRegistry::Instance().Clear();
        std::string cameras;
        for (int i = 0; i < count; ++i) cameras += (i ? "," : "") + Camera(colour);
        ok_ = kdx::viewer::test::BringIeee1394Cameras(dir_.Path() / "hardware.json", cameras, count);
        host_ = std::make_unique<kdx::viewer::test::ScriptedCameraHost>(dir_.Path().string());
        ok_ = ok_ && host_->OpenCameras(count);
        area_.resize(1280, 1024);
        area_.show();
        if (ok_) window_ = kdx::viewer::OpenCameraWindow(&area_, *host_);
        ok_ = ok_ && window_ && host_->frame;
        QCoreApplication::processEvents();
    }
    ~LiveBench() {
        if (window_) window_->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host_.reset();
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }
    bool Ok() const { return ok_; }
    CKDXCameraFrame& Frame() { return *host_->frame; }
    CKDXZoomView* View() { return dynamic_cast<CKDXZoomView*>(host_->frame->GetPane(0, 0)); }
    size_t DrawnFrames() const { return host_->currentFrames.size(); }
    kdx::viewer::test::ScriptedCameraHost& Host() { return *host_; }

private:
    kdx::test::TempFolder dir_;
    QMdiArea area_;
    std::unique_ptr<kdx::viewer::test::ScriptedCameraHost> host_;
    QPointer<QMdiSubWindow> window_;
    bool ok_ = false;
};

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One drawn frame: what the new-image handler does, then the paint.
void BM_DrawFrame(benchmark::State& state) {
    const bool colour = state.range(0) != 0;
    const bool fit = state.range(1) != 0;
    LiveBench bench(1, colour);
    if (!bench.Ok() || bench.Frame().SetViewMode(kdx::viewer::kViewSnapshot) != 1) {
        state.SkipWithError("camera window did not come up");
        return;
    }
    CKDXZoomView* view = bench.View();
    if (fit) view->ZoomToFit();
    else view->SetZoomRate(1.0);
    for (auto _ : state) {
        bench.Frame().RedrawCameraImage(1);
        view->repaint();
    }
    state.SetLabel(std::string(colour ? "colour" : "mono") + (fit ? " fit" : " zoom 1"));
    state.SetBytesProcessed(state.iterations() * int64_t{1024} * 1024 * (colour ? 3 : 1));
}
BENCHMARK(BM_DrawFrame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Counts the paints of the camera panes: one pane painted is one camera's
// picture drawn.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    size_t paints = 0;
};

// Cameras live for a while: pictures drawn per second (all panes, and per
// camera) and process CPU time per drawn picture. The window's new-image
// notifications are counted too: with several cameras one notification
// brings every camera's picture. The peer is the live period: one camera's
// own live thread refreshes at most once every live rate (12 ms unless the
// second argument sets another), the all-cameras thread once every 33 ms.
// With a live rate of 5 ms the period no longer limits, and the camera's
// own rate (BM_CameraOwnRate) is the peer.
void BM_CamerasLive(benchmark::State& state) {
    const int cameras = static_cast<int>(state.range(0));
    const int liveRateMs = static_cast<int>(state.range(1));
    LiveBench bench(cameras, false);
    if (liveRateMs > 0 && bench.Ok()) {
        // The live thread takes its period when it starts: the window
        // leaves live view while the period changes.
        bench.Frame().SetViewMode(kdx::viewer::kViewSnapshot);
        for (int n = 1; n <= cameras; ++n)
            if (CZvcDataFromCamera* camera = bench.Host().GetCamera(n)) camera->SetLiveRate(liveRateMs);
    }
    if (!bench.Ok() || bench.Frame().SetViewMode(kdx::viewer::kViewLive) != 1) {
        state.SkipWithError("camera window did not come up");
        return;
    }
    PaintCounter counter;
    for (int n = 1; n <= cameras; ++n) {
        kdx::viewer::CameraPane* pane = cameras == 1 ? bench.Frame().GetPane(0, 0) : bench.Frame().GetCameraPane(n);
        if (auto* view = dynamic_cast<CKDXZoomView*>(pane)) view->installEventFilter(&counter);
    }
    CZvcDataFromCamera* first = bench.Host().GetCamera(1);
    const double periodMs = cameras == 1 && first ? first->GetLiveRate() : 33.0;
    size_t frames = 0;
    size_t notices = 0;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const size_t before = counter.paints;
        const size_t noticesBefore = bench.DrawnFrames();
        const double cpuBefore = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // The viewer's own event loop: it sleeps until a frame message or
        // a paint comes, as the program does.
        QEventLoop loop;
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ProcessCpuSeconds() - cpuBefore;
        frames += counter.paints - before;
        notices += bench.DrawnFrames() - noticesBefore;
    }
    state.counters["drawn_per_s"] = frames / std::max(wall, 1e-9);
    state.counters["drawn_per_s_per_camera"] = frames / std::max(wall, 1e-9) / cameras;
    state.counters["notices_per_s"] = notices / std::max(wall, 1e-9);
    state.counters["period_limit_per_s"] = 1000.0 / periodMs;
    state.counters["cpu_ms_per_drawn"] = frames ? 1000.0 * cpu / frames : 0.0;
    state.SetLabel(std::to_string(cameras) + " camera(s) live, 1024 x 1024 mono, live rate " +
                   std::to_string(static_cast<int>(periodMs)) + " ms");
}
BENCHMARK(BM_CamerasLive)
    ->Args({1, 0})
    ->Args({1, 5})
    ->Args({4, 0})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

// The peer of the live display: the simulated camera's own live rate, its
// live picture fetched back to back into the recording (what a live thread
// does without a period and without a window), with the process CPU time
// each picture takes.
void BM_CameraOwnRate(benchmark::State& state) {
    LiveBench bench(1, false);
    CZvcDataFromCamera* camera = bench.Ok() ? bench.Host().GetCamera(1) : nullptr;
    if (!camera || camera->OnLive(1) != 1) {
        state.SkipWithError("camera did not come up");
        return;
    }
    int64_t pictures = 0;
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!camera->UpdateLiveImage()) {
            state.SkipWithError("live picture failed");
            return;
        }
        ++pictures;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["pictures_per_s"] = pictures / std::max(wall, 1e-9);
    state.counters["cpu_ms_per_picture"] = pictures ? 1000.0 * (ProcessCpuSeconds() - cpuBefore) / pictures : 0.0;
    state.SetLabel("1 camera, 1024 x 1024 mono, fetched back to back");
}
BENCHMARK(BM_CameraOwnRate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
