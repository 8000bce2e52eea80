// The Auto Exposure dialog over the real camera window and simulated
// IEEE 1394 cameras: OK goes through the window's apply path to every
// camera, and the drag button's area tool hands the dragged rectangle back
// to the dialog through the camera page.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QCheckBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "recording_container/zvc_data_from_camera.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "viewer/camera/ae_dialog.h"
#include "viewer/camera/ae_frame_apply_path.h"
#include "viewer/camera/tests/support/camera_apply_fixture.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"

namespace {

using namespace kdx::viewer;
using kdx::sim::HeadCommand;

// The camera page as far as the dialog needs it: a picked area goes to the
// dialog, which is shown again with it.
class AeHostPage : public test::ScriptedCameraPage {
public:
    void SetAeArea(const int* a) override {
        test::ScriptedCameraPage::SetAeArea(a);
        if (!dialog) return;
        dialog->SetAreaFromRect(RECT{a[0], a[1], a[2], a[3]});
        dialog->OnInitDialog();
        dialog->show();
    }
    CKDXAutoExposureDlg* dialog = nullptr;
};

class AeDialogWindowTest : public test::CameraApplyTest {
protected:
    void TearDown() override {
        dlg_.reset();
        CameraApplyTest::TearDown();
    }
    // `count` auto-exposure cameras of 512 x 256 under the camera window,
    // and the dialog over the window's apply path.
    void Open(int count) {
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        std::string cameras;
        for (int n = 0; n < count; ++n)
            cameras += std::string(n ? "," : "") +
                       R"({ "identity": "0x5036", "kind": 33, "firmware": 108, "width": 512, "height": 256,
                            "memory_frames": 4 })";
        ASSERT_TRUE(test::BringIeee1394Cameras(dir_.Path() / "hardware.json", cameras, count));
        ASSERT_NO_FATAL_FAILURE(OpenWindow(count));
        services_.page = &hostPage_;
        Frame().SetApplyServices(services_);
        path_ = std::make_unique<CameraFrameAeApplyPath>(Frame());
        CKDXAutoExposureDlg::Services dlgServices;
        dlgServices.getCamera = [this](int n) { return host_->GetCamera(n); };
        dlgServices.applyPath = path_.get();
        dlg_ = std::make_unique<CKDXAutoExposureDlg>(dlgServices);
        hostPage_.dialog = dlg_.get();
    }
    // The auto-exposure commands a camera was sent: area and parameter
    // words (97), shutter limit (99), switch (98).
    static std::vector<HeadCommand> AeCommands(kdx::sim::Ieee1394Camera& camera) {
        std::vector<HeadCommand> out;
        for (const HeadCommand& c : camera.Head().Log())
            if (c.code >= 97 && c.code <= 99) out.push_back(c);
        return out;
    }
    ApplyEdit* Edit(int id) { return FindControl<ApplyEdit>(dlg_.get(), id); }

    AeHostPage hostPage_;
    std::unique_ptr<CameraFrameAeApplyPath> path_;
    std::unique_ptr<CKDXAutoExposureDlg> dlg_;
};

TEST_F(AeDialogWindowTest, OkInMultiDisplaySendsTheNineSettingsToEachCamera) {
    ASSERT_NO_FATAL_FAILURE(Open(2));
    ASSERT_EQ(Frame().IsMultiDisplay(), 1);
    const auto cameras = test::SimulatedIeee1394Cameras();
    ASSERT_EQ(cameras.size(), 2u);
    dlg_->SetCameraNo(1);
    ASSERT_EQ(dlg_->OnInitDialog(), 1);
    int ox = 0, oy = 0;
    dlg_->GetImageOffset(ox, oy);
    Edit(1460)->SetInt(256);
    Edit(1461)->SetInt(32);
    Edit(1462)->SetInt(ox + 128);
    Edit(1463)->SetInt(oy + 16);
    Edit(1467)->SetInt(100);
    Edit(1468)->SetInt(20);
    FindControl<QCheckBox>(dlg_.get(), 1294)->toggle();
    auto* list = FindControl<QListWidget>(dlg_.get(), 1473);
    ASSERT_GT(list->count(), 1);
    list->setCurrentRow(list->count() - 1);
    for (auto& c : cameras) c->Head().ClearLog();
    FindControl<QPushButton>(dlg_.get(), 1)->click();
    const AeSettings sent = dlg_->Logic().Settings();
    ASSERT_EQ(sent.limit, dlg_->Logic().ShutterList().back());

    // Each camera took the four area and parameter words, then the limit,
    // then the switch (98 carries 0 for on).
    for (size_t i = 0; i < cameras.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<HeadCommand> got = AeCommands(*cameras[i]);
        ASSERT_EQ(got.size(), 6u);
        for (uint32_t w = 0; w < 4; ++w) {
            EXPECT_EQ(got[w].code, 97);
            EXPECT_EQ(got[w].a, w);
        }
        EXPECT_EQ(got[4], (HeadCommand{99, static_cast<uint32_t>(sent.limit), 0}));
        EXPECT_EQ(got[5], (HeadCommand{98, sent.on ? 0u : 1u, 0}));
    }
    // Read back from each camera, the settings are the ones sent.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        AeDialogLogic readBack;
        readBack.SetCameraNo(n);
        CZvcDataFromCamera::LockedCamera control = host_->GetCamera(n)->LockCamera();
        ASSERT_TRUE(control);
        ASSERT_EQ(readBack.Init(&*control), 1);
        EXPECT_EQ(readBack.Originals(), sent);
    }
}

TEST_F(AeDialogWindowTest, ADragOnThePaneComesBackAsTheDialogsArea) {
    ASSERT_NO_FATAL_FAILURE(Open(1));
    ASSERT_TRUE(Frame().OnCommand(kCmdResetZoom));
    auto* view = dynamic_cast<CKDXZoomView*>(Frame().GetPane(0, 0));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->GetZoomRate(), 1.0);
    ASSERT_EQ(dlg_->OnInitDialog(), 1);
    dlg_->show();
    FindControl<QPushButton>(dlg_.get(), 1464)->click();
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_EQ(Frame().GetToolMode(), kToolAeArea);
    EXPECT_EQ(view->GetToolMode(), kToolAeArea);

    const auto mouse = [view](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    mouse(QEvent::MouseButtonPress, QPoint(70, 13), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(170, 23), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(170, 23), Qt::LeftButton, Qt::NoButton);

    EXPECT_EQ(Frame().GetToolMode(), kToolNone);
    EXPECT_TRUE(dlg_->isVisible()) << "shown again with the dragged area";
    int ox = 0, oy = 0;
    dlg_->GetImageOffset(ox, oy);
    EXPECT_EQ(Edit(1460)->GetInt(), 128);
    EXPECT_EQ(Edit(1461)->GetInt(), 16);
    EXPECT_EQ(Edit(1462)->GetInt(), ox + 64);
    // The pane puts the start on the 64 x 8 grid of the 512 x 256 sensor:
    // (70, 13) becomes (64, 16).
    EXPECT_EQ(Edit(1463)->GetInt(), oy + 16);
}

}  // namespace
