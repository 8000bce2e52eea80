// Window sizes around File > Viewer Open in the running viewer, offscreen,
// over a scripted camera: from the start-up layout (the camera window
// maximised) a recording saved by the container opens in a viewer fitted
// to its picture inside the area while the camera window keeps filling it;
// a cancelled Open gives the camera window back whole; from a tiled layout
// a second viewer opens wholly inside the area.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "camera_control/files/cih.h"
#include "camera_control/tests/scripted_camera_fixture.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/playback/tests/viewer_window_test_support.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

// Rectangles print as corners and sizes in failure messages.
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

using kdx::test::ProcessEventsUntil;
using kdx::viewer::CKDXViewerFrameWnd;
namespace cmd = kdx::viewer::cmd;

// The running viewer with one scripted camera, its camera window up, and
// scripted file choosers.
class ViewerOpenWindows : public camtest::ScriptedModuleTest {
protected:
    void SetUp() override {
        scripted::Reset(1);
        running_ = std::make_unique<kdx::test::ScriptedApp>();
        ASSERT_TRUE(running_->started);
        main_ = running_->frame;
        running_->app.SetFileDialogs(dialogs_);
        ASSERT_TRUE(ProcessEventsUntil([this] { return main_->GetCameraFrame() && CameraWindow(); }));
        QCoreApplication::processEvents();
    }
    // The viewer ends before the camera module is let go.
    void TearDown() override {
        running_.reset();
        camtest::ScriptedModuleTest::TearDown();
    }

    // Saves a recording of three width x height frames as `title` in a
    // folder of its own, in a format; the file to open.
    std::filesystem::path Save(const std::string& title, int width, int height, int format) {
        zvctest::OwnerWindow owner;
        zvctest::TestRecording source;
        EXPECT_EQ(source.Init(owner.Hwnd()), 1);
        EXPECT_TRUE(source.SetFrames(3, width, height, 8));
        const std::filesystem::path dir = env_ / title;
        std::filesystem::create_directories(dir);
        EXPECT_EQ(source.Save(dir.c_str(), title.c_str(), 0, 2, 1, format, 0, nullptr, 1, 0, 0), 1);
        return dir / (title + (format == CIH_FORMAT_AVI ? ".avi" : ".cih"));
    }

    CKDXViewerFrameWnd* Open(const std::filesystem::path& path) {
        CKDXViewerFrameWnd* viewer = kdx::viewer::test::OpenThroughFileMenu(*main_, *dialogs_, path);
        QCoreApplication::processEvents();
        return viewer;
    }

    QMdiSubWindow* CameraWindow() const {
        for (QMdiSubWindow* window : main_->MdiArea()->subWindowList())
            if (window->windowTitle() == QStringLiteral("Camera")) return window;
        return nullptr;
    }
    static QMdiSubWindow* WindowOf(const CKDXViewerFrameWnd* viewer) {
        return qobject_cast<QMdiSubWindow*>(viewer->parentWidget());
    }
    QRect Area() const { return main_->MdiArea()->viewport()->rect(); }

    // The camera window as the start-up layout has it: maximised over the
    // whole area.
    void ExpectCameraWindowWhole() const {
        QMdiSubWindow* camera = CameraWindow();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->isMaximized());
        EXPECT_EQ(camera->geometry(), Area());
    }

    kdx::test::AppEnvironment env_;
    camtest::VirtualClockDriver clock_;
    std::unique_ptr<kdx::test::ScriptedApp> running_;
    std::shared_ptr<kdx::viewer::ScriptedFileDialogs> dialogs_ = std::make_shared<kdx::viewer::ScriptedFileDialogs>();
    CMainFrame* main_ = nullptr;
};

// Each recording opens from the start-up layout: the viewer shows its
// picture whole when it fits (larger ones take the area at most), lies
// wholly inside the area, and the camera window stays maximised. Closing
// the viewer gives the start-up layout back.
TEST_F(ViewerOpenWindows, FromTheStartUpLayoutTheViewerFitsItsPictureAndTheCameraWindowStaysWhole) {
    ExpectCameraWindowWhole();
    ASSERT_GT(Area().width(), 200);
    ASSERT_GT(Area().height(), 200);
    struct Case {
        const char* what;
        int width, height, format;
    } cases[] = {
        {"BMP sequence", 160, 120, CIH_FORMAT_BMP},
        {"AVI file", 160, 120, CIH_FORMAT_AVI},
        {"picture wider than the area", 640, 120, CIH_FORMAT_BMP},
        {"picture taller than the area", 120, 1024, CIH_FORMAT_AVI},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKDXViewerFrameWnd* viewer = Open(Save("rec" + std::to_string(++n), c.width, c.height, c.format));
        ASSERT_NE(viewer, nullptr);
        QMdiSubWindow* window = WindowOf(viewer);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->isMaximized());
        EXPECT_TRUE(Area().contains(window->geometry())) << "inside the area";
        // Its view shows the picture at its own size, or as much as the
        // area leaves.
        const QSize view = viewer->View()->size();
        if (c.width < Area().width() - 50) {
            EXPECT_EQ(view.width(), c.width);
        } else {
            EXPECT_EQ(window->width(), Area().width());
        }
        if (c.height < Area().height() - 50) {
            EXPECT_EQ(view.height(), c.height);
        } else {
            EXPECT_EQ(window->height(), Area().height());
        }
        ExpectCameraWindowWhole();

        viewer->OnClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(main_->GetViewerCount(), 0);
        ASSERT_TRUE(ProcessEventsUntil([this] { return main_->MdiArea()->activeSubWindow() == CameraWindow(); }));
        ExpectCameraWindowWhole();
    }

    // A cancelled Open closes the empty viewer; the camera window is whole.
    dialogs_->Cancel();
    ASSERT_TRUE(main_->Router().Execute(cmd::kViewerOpen));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(main_->GetViewerCount(), 0);
    ExpectCameraWindowWhole();
}

// After Auto Tile the first viewer fills the area; a second viewer opens
// fitted and wholly inside the area, the first keeps its place, and the
// camera window stays maximised behind them. Vertical Tile and Cascade then
// lay every window out inside the area at a usable size.
TEST_F(ViewerOpenWindows, FromATiledLayoutASecondViewerOpensInsideTheArea) {
    CKDXViewerFrameWnd* first = Open(Save("first", 160, 120, CIH_FORMAT_BMP));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(main_->Router().Execute(cmd::kAutoTile));
    QCoreApplication::processEvents();
    const QRect tiled = WindowOf(first)->geometry();
    EXPECT_EQ(tiled, Area());

    CKDXViewerFrameWnd* second = Open(Save("second", 200, 150, CIH_FORMAT_AVI));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(main_->GetViewerCount(), 2);
    QMdiSubWindow* window = WindowOf(second);
    EXPECT_FALSE(window->isMaximized());
    EXPECT_TRUE(Area().contains(window->geometry())) << "inside the area";
    EXPECT_EQ(second->View()->size(), QSize(200, 150));
    EXPECT_EQ(WindowOf(first)->geometry(), tiled);
    ExpectCameraWindowWhole();

    for (const UINT command : {cmd::kTileVertical, cmd::kCascade}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(main_->Router().Execute(command));
        QCoreApplication::processEvents();
        for (QMdiSubWindow* child : main_->MdiArea()->subWindowList()) {
            SCOPED_TRACE(child->windowTitle().toStdString());
            EXPECT_FALSE(child->isMinimized());
            EXPECT_GE(child->width(), child->minimumSizeHint().width());
            EXPECT_GE(child->height(), child->minimumSizeHint().height());
            EXPECT_GE(child->height(), 60) << "more than a title bar";
        }
    }
}

}  // namespace
