// The Detailed Setup sheet of all cameras in the viewer started the way
// main() starts it, over two simulated network cameras found by their listed
// addresses, offscreen and in virtual time, after one camera's server has
// stopped. The sheet still closes on OK and on Cancel, its settings reach
// the camera that answers, and the camera that does not answer holds
// nothing up: every exchange with it would wait out the network module's
// whole command time-out.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QPushButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "image_core/orientation.h"
#include "modules/ethernet/net/eth_socket.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "platform/registry.h"
#include "recording_container/zvc_data_from_camera.h"
#include "simulated/ethernet_camera/ethernet_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/setup/more_setup_dlg.h"
#include "viewer/setup/prop_setup_geometric.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/settings_registry.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/two_ethernet_cameras.h"
#include "viewer/shell/ui_services.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::RunVirtualTimeUntil;
using namespace kdx::viewer;

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

// How long the network module waits for one camera exchange.
constexpr uint32_t kCommandTimeoutMs = 20000;

class SetupLostCamera : public testing::Test {
protected:
    void SetUp() override { cameras_.Start(env_, false); }
    void TearDown() override { cameras_.Stop(); }

    // Starts the viewer with both cameras shown live side by side; the
    // message boxes and the modal runs are the test's.
    CMainFrame* StartViewer(CKDXApp& app) {
        return kdx::viewer::test::TwoEthernetCameras::StartLiveViewer(app, boxes_, modal_);
    }
    static void Exit(CKDXApp& app) {
        camtest::VirtualClockDriver clock;
        app.ExitInstance();
    }
    // The "No answer" boxes that named camera n.
    int NoAnswerBoxes(int n) const {
        const std::string text = "No answer from camera " + std::to_string(n) + ".";
        int count = 0;
        for (const auto& box : boxes_->Boxes())
            if (box.text.rfind(text, 0) == 0) ++count;
        return count;
    }
    static CKDXPropCameraSetup* GeometricPage(QDialog& d) {
        auto& sheet = static_cast<CKDXMoreSetupDlg&>(d);
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (sheet.GetSetupPage(i) == sheet.FindPage(SetupPage::kGeometric)) sheet.Sheet()->SetActivePage(i);
        return sheet.FindPage(SetupPage::kGeometric);
    }
    static QAbstractButton* Radio(QWidget* page, int id) { return FindControl<QAbstractButton>(page, id); }
    // Presses More... on the Camera page; the sheet runs `script`.
    void RunSheet(CMainFrame* main, std::function<int(QDialog&)> script) {
        modal_->Then(std::move(script));
        CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
        FindControl<QAbstractButton>(page, 1167)->click();
    }
    // The sheet's OK or Cancel, pressed as the user does; the answer the
    // sheet's own modal run would give.
    static int Press(QDialog& d, int button) {
        FindControl<QPushButton>(&d, button)->click();
        return d.result() == QDialog::Accepted ? kdx::viewer::IDOK : kdx::viewer::IDCANCEL;
    }

    AppEnvironment env_;
    kdx::viewer::test::TwoEthernetCameras cameras_;
    std::shared_ptr<ScriptedMessageBox> boxes_ = std::make_shared<ScriptedMessageBox>();
    std::shared_ptr<ScriptedModalRunner> modal_ = std::make_shared<ScriptedModalRunner>();
};

// What the sheet ends with, what camera 1 keeps and the Image page's radio
// that then shows it.
struct SheetEnd {
    int button;
    int kept;
    int radio;
};

class SetupLostCameraSheet : public SetupLostCamera, public testing::WithParamInterface<SheetEnd> {};

// As the user met it: both cameras live, camera 2's server stops, its pane
// is marked and its box comes; Detailed Setup, Image page, Rotate 90, then
// OK or Cancel. The sheet closes both ways, and camera 1 keeps the turn
// (OK) or has it undone (Cancel), which the sheet shows when opened again.
TEST_P(SetupLostCameraSheet, ClosesWithACameraLost) {
    const SheetEnd& c = GetParam();
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    CKDXCameraFrame* frame = main->GetCameraFrame();
    cameras_.Lose(2);
    ASSERT_TRUE(RunVirtualTimeUntil([&] { return NoAnswerBoxes(2) == 1; }));
    ASSERT_TRUE(frame->GetCameraPane(2)->HasNoAnswerNotice());

    bool closed = false;
    RunSheet(main, [&](QDialog& d) {
        Radio(GeometricPage(d), CKDXPropCameraSetupGeometric::kRotate90)->click();
        const int answer = Press(d, c.button);
        closed = !d.isVisible();
        return answer;
    });
    ASSERT_EQ(modal_->Runs().size(), 1u);
    EXPECT_TRUE(closed);
    EXPECT_EQ(app.GetCamera(1)->GetGeometricConvert(), c.kept);

    // Opened again, the Image page shows what camera 1 kept.
    bool shown = false;
    RunSheet(main, [&](QDialog& d) {
        shown = Radio(GeometricPage(d), c.radio)->isChecked();
        return Press(d, kdx::viewer::IDCANCEL);
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(NoAnswerBoxes(2), 1) << "the loss is told once";
    Exit(app);
}

INSTANTIATE_TEST_SUITE_P(
    OkAndCancel, SetupLostCameraSheet,
    testing::Values(SheetEnd{kdx::viewer::IDOK, ORIENT_ROTATE90, CKDXPropCameraSetupGeometric::kRotate90},
                    SheetEnd{kdx::viewer::IDCANCEL, ORIENT_NONE, CKDXPropCameraSetupGeometric::kNormal}));

// In snapshot display (no live thread talks to the cameras) camera 1
// stops answering unnoticed. A setting for all cameras still reaches
// camera 2, though the result says that not every camera took it; camera 1
// is then marked and told once. From then on it is left out: neither a
// further setting nor the sheet (built on the camera that answers) waits
// for it, and Cancel undoes the sheet's change on camera 2.
TEST_F(SetupLostCamera, SettingsReachTheCameraThatAnswersWithoutWaitingForTheLostOne) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    CKDXCameraFrame* frame = main->GetCameraFrame();
    FindControl<QAbstractButton>(main->GetControlBar()->GetCameraPage(), 1052)->click();
    ASSERT_EQ(frame->GetViewMode(), kViewSnapshot);
    cameras_.Lose(1);

    EXPECT_EQ(frame->ApplyCameraParameterAll(26, ORIENT_ROTATE90), FALSE);
    EXPECT_EQ(app.GetCamera(2)->GetGeometricConvert(), ORIENT_ROTATE90);
    ASSERT_TRUE(RunVirtualTimeUntil([&] { return NoAnswerBoxes(1) == 1; }));
    EXPECT_TRUE(frame->GetCameraPane(1)->HasNoAnswerNotice());

    const uint32_t start = GetTickCount();
    EXPECT_EQ(frame->ApplyCameraParameterAll(26, ORIENT_ROTATE180), FALSE);
    EXPECT_EQ(app.GetCamera(2)->GetGeometricConvert(), ORIENT_ROTATE180);
    std::string title;
    bool showsCamera2 = false;
    RunSheet(main, [&](QDialog& d) {
        title = d.windowTitle().toStdString();
        CKDXPropCameraSetup* page = GeometricPage(d);
        showsCamera2 = Radio(page, CKDXPropCameraSetupGeometric::kRotate180)->isChecked();
        Radio(page, CKDXPropCameraSetupGeometric::kRotate90)->click();
        return Press(d, kdx::viewer::IDCANCEL);
    });
    EXPECT_LT(GetTickCount() - start, kCommandTimeoutMs) << "nothing waited for the lost camera";
    ASSERT_EQ(modal_->Runs().size(), 1u);
    EXPECT_EQ(title, "All cameras Detailed Setup");
    EXPECT_TRUE(showsCamera2) << "the sheet reads the camera that answers";
    EXPECT_EQ(app.GetCamera(2)->GetGeometricConvert(), ORIENT_ROTATE180) << "Cancel undid the turn";
    EXPECT_EQ(NoAnswerBoxes(1), 1);
    Exit(app);
}

}  // namespace
