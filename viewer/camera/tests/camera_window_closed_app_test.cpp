// The viewer started the way main() starts it over the two demo cameras,
// offscreen: when the user closes the camera window with its close box,
// nothing that works on that window stays pressable. The Camera page's
// controls, Record and "Setup all cameras" among them, are disabled (and
// Record no longer shows its red label), and the control bar's play panel,
// which played the window's camera memory, is disabled on the Camera page
// and on the Data Save page alike.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "viewer/camera/tests/support/two_camera_viewer_fixture.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"

namespace {

using namespace kdx::viewer;

// The Camera page's controls that need the camera window.
constexpr int kPageControls[] = {1000, 1160, 1161, 1162, 1165, 1163, 1164, 1153, 1167, 1062, 1166,
                                 1066, 1323, 1154, 1110, 1052, 1009, 1010, 1097, 1168, 1169, 1398, 1399};
// The play panel's buttons.
constexpr int kPlayButtons[] = {CKDXControlBar::kGoStart, CKDXControlBar::kReversePlay, CKDXControlBar::kStop,
                                CKDXControlBar::kPlay,    CKDXControlBar::kGoEnd,       CKDXControlBar::kGoTrigger};

// Where the user is when the window is closed: the control sheet's page
// and, on the Camera page, the display radio pressed before.
struct ClosedFrom {
    const char* name;
    int page;
    int display;
};

class CameraWindowClosedTest : public test::TwoCameraViewerTest, public testing::WithParamInterface<ClosedFrom> {
protected:
    static QMdiSubWindow* CameraWindow(CMainFrame* main) {
        for (QMdiSubWindow* w : main->MdiArea()->subWindowList())
            if (w->windowTitle() == "Camera") return w;
        return nullptr;
    }
    // Whether the button's painted label carries the Record red.
    static bool ShowsRed(QWidget* button) {
        const QImage painted = button->grab().toImage();
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                const QColor c = painted.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return true;
            }
        return false;
    }
};

TEST_P(CameraWindowClosedTest, LeavesNothingPressableThatNeedsIt) {
    const ClosedFrom& from = GetParam();
    CKDXApp app(argc_, argv_);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    CKDXControlBar* bar = main->GetControlBar();
    CKDXPropCamera* page = bar->GetCameraPage();
    QWidget* record = FindControl<QWidget>(page, 1168);
    ASSERT_TRUE(record->isEnabled());
    ASSERT_TRUE(ShowsRed(record));
    if (from.display) FindControl<QAbstractButton>(page, from.display)->click();
    bar->SetActivePage(from.page);
    app.OnIdle();

    QMdiSubWindow* window = CameraWindow(main);
    ASSERT_TRUE(window);
    window->close();
    ASSERT_TRUE(RunUntil([main] { return main->GetCameraFrame() == nullptr; }));
    app.OnIdle();

    const auto enabledOn = [](QWidget* parent, const auto& ids) {
        std::vector<int> on;
        for (int id : ids)
            if (QWidget* w = FindControl<QWidget>(parent, id); w && w->isEnabled()) on.push_back(id);
        return on;
    };
    bar->SetActivePage(0);
    app.OnIdle();
    EXPECT_EQ(enabledOn(page, kPageControls), std::vector<int>{});
    EXPECT_FALSE(ShowsRed(record)) << "a disabled Record looks disabled";
    EXPECT_EQ(enabledOn(bar, kPlayButtons), std::vector<int>{});

    bar->SetActivePage(1);
    app.OnIdle();
    EXPECT_EQ(enabledOn(bar, kPlayButtons), std::vector<int>{}) << "Data Save page";

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Pages, CameraWindowClosedTest,
                         testing::Values(ClosedFrom{"CameraPageLive", 0, 1009},
                                         ClosedFrom{"CameraPageMemory", 0, 1010},
                                         ClosedFrom{"DataSavePage", 1, 0}),
                         [](const testing::TestParamInfo<ClosedFrom>& info) { return info.param.name; });

}  // namespace
