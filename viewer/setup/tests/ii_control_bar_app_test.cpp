// The image-intensifier bar in the running application over a scripted
// camera with an intensifier: shown for it, power and gain reaching the
// camera through the camera window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "viewer/setup/ii_control_bar.h"
#include "viewer/setup/ii_options_dlg.h"
#include "viewer/setup/tests/aux_device_app_support.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

class IIBarAppTest : public camtest::ScriptedModuleTest {
protected:
    // As a member of the derived fixture it is built after the ScriptedModuleTest part and
    // destroyed before it.
    AppEnvironment env_;
};

// Drives the real widgets and reads the outcome from the scripted camera, so each step covers the
// path from control through the bar and the application to the driver property.
TEST_F(IIBarAppTest, PowerGateModeAndGainReachTheCamera) {
    camtest::VirtualClockDriver clock;
    // The camera has to be scripted before the application starts, because the application picks
    // it up while starting. The returned object can be dropped: the later Camera(1) objects read
    // the same state through the camera number.
    scripted::Reset(1);
    kdx::test::ScriptIntensifierCamera(1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.app.GetMainFrame();
    // The camera window appears only while events are processed, so the test pumps them until it
    // is there.
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
    CKDXIIControlBar* bar = main->GetIIControlBar();
    ASSERT_NE(bar, nullptr);
    main->ShowIIBar(1, true);
    ASSERT_TRUE(bar->ControlsEnabled());
    EXPECT_FALSE(bar->PowerOn());
    auto* gain = FindControl<QLineEdit>(bar, kIdIIGain);
    ASSERT_NE(gain, nullptr);
    // The property holds hundredths: 200 is shown as 2.00, and 2.35 typed further down arrives as
    // 235.
    EXPECT_EQ(gain->text(), "2.00");

    FindControl<QPushButton>(bar, kIdIIPower)->click();
    EXPECT_TRUE(bar->PowerOn());
    // This property is 2 for on and 1 for off, not 1 and 0.
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_II_POWER), 2);
    EXPECT_EQ(FindControl<QPushButton>(bar, kIdIIPower)->text(), "ON");

    // GATING picked in the combo goes to the camera as mode 4.
    auto* mode = FindControl<QComboBox>(bar, kIdIIGateMode);
    mode->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the test emits it. The same goes for textEdited after setText below.
    emit mode->activated(2);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_II_GATE_MODE), 4);

    gain->setText("2.35");
    emit gain->textEdited("2.35");
    FindControl<QPushButton>(bar, kIdIIApply)->click();
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_II_GAIN), 235);

    // OPTION: the sheet opens on GATING; a width typed in us and OK reach
    // the powered camera and the bar.
    auto modal = std::make_shared<ScriptedModalRunner>();
    main->SetModalRunner(modal);
    // The lambda stands in for the user. It is queued before OPTION is clicked, because that click
    // runs the dialog to its end before it returns.
    modal->Then([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "I.I. Options");
        auto* unit = FindControl<QComboBox>(&d, kIdGateWidthUnit);
        unit->setCurrentIndex(1);
        emit unit->activated(1);
        auto* width = FindControl<QLineEdit>(&d, kIdGateWidth);
        // The conversion drops the remainder: 1500 / 1000 shows as 1.
        EXPECT_EQ(width->text(), "1");  // 1500 ns in us
        width->setText("2");
        emit static_cast<ApplyEdit*>(width)->applied("2");
        EXPECT_TRUE(FindControl<QPushButton>(&d, kIdIIOptPrev)->isEnabled());
        FindControl<QPushButton>(&d, IDOK)->click();
        return d.result();
    });
    FindControl<QPushButton>(bar, kIdIIOption)->click();
    EXPECT_EQ(modal->Runs().size(), 1u);
    // The 2 typed in microseconds is turned back into nanoseconds, 2 * 1000 = 2000, for the camera
    // and the bar alike.
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_II_GATE_WIDTH), 2000);
    EXPECT_EQ(bar->Logic().width, 2000u);

    FindControl<QPushButton>(bar, kIdIIPower)->click();
    EXPECT_FALSE(bar->PowerOn());
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_II_POWER), 1);
}

}  // namespace
