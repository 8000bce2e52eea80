// The Detailed Setup sheet in the running application: the camera window
// the main window opens runs the real sheet, and the camera wait box of a
// shading save or load, through the main window's modal runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QRadioButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_wait_dlg.h"
#include "viewer/setup/more_setup_dlg.h"
#include "viewer/setup/prop_setup_geometric.h"
#include "viewer/setup/prop_setup_j8_general.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

// gtest builds a new fixture object for a test, so env_ exists before the test body starts and is
// destroyed after the body's locals, the running application among them.
class SetupAppTest : public camtest::ScriptedModuleTest {
protected:
    AppEnvironment env_;
};

TEST_F(SetupAppTest, CameraWindowOpensTheSheetForAllCameras) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    // Both cameras start with a geometric conversion of 0, so a 1 read at the end comes from the
    // sheet. Their sync modes differ: n - 1 gives 0 for camera 1 and 1 for camera 2.
    for (int n : {1, 2})
        scripted::Camera(n).Property(CP_DEVICE_TYPE, 21).Property(CP_GEOMETRIC_CONVERT, 0)
            .Property(CP_EXTERNAL_SYNC_MODE, n - 1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.app.GetMainFrame();
    // The camera window may not exist yet when the application has started, so events run until it
    // does. The assert stops the test here because the window is dereferenced further down.
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
    auto modal = std::make_shared<ScriptedModalRunner>();
    main->SetModalRunner(modal);
    std::string title;
    // The step plays the user while the sheet is open: it gets the dialog, and its return value
    // ends the run as if OK had been pressed.
    modal->Then([&](QDialog& d) {
        title = d.windowTitle().toStdString();
        if (auto* b = FindControl<QRadioButton>(&d, CKDXPropCameraSetupGeometric::kRotate90)) b->click();
        return IDOK;
    });
    // Camera number 0 addresses all cameras, as the title shows, so one click on the rotate button
    // has to reach both scripted cameras.
    main->GetCameraFrame()->ApplyCameraParameterAll(0, 0);
    EXPECT_EQ(modal->Runs(), std::vector<std::string>{"DetailedSetup"});
    EXPECT_EQ(title, "All cameras Detailed Setup");
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_GEOMETRIC_CONVERT), 1);
    EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_GEOMETRIC_CONVERT), 1);
}

TEST_F(SetupAppTest, ShadingSaveAndLoadWaitInTheCameraWaitBox) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    scripted::Camera(1).Property(CP_DEVICE_TYPE, 21).Property(CP_SHADING_MODE, 1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
    auto modal = std::make_shared<ScriptedModalRunner>();
    main->SetModalRunner(modal);
    struct Wait {
        std::string caption, text;
        bool owned;
    };
    std::vector<Wait> waits;
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so it
    // is emitted by hand. A failed assert returns from the lambda, not from the test.
    const auto choose = [](QWidget* page, int64_t data) {
        auto* combo = FindControl<DataComboBox>(page, CKDXPropCameraSetupJ8G1::kCalibrate);
        ASSERT_NE(combo, nullptr);
        const int item = combo->FindItemData(data);
        ASSERT_GE(item, 0);
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    };
    modal->Then([&](QDialog& d) {
        auto* sheet = dynamic_cast<CKDXMoreSetupDlg*>(&d);
        if (!sheet) return IDCANCEL;
        // Save and load each ask first, so two Yes answers are queued before choose() runs. Data 4
        // is the save and 5 the load, as the texts of the two waits show.
        running.boxes->Answer(IDYES);
        running.boxes->Answer(IDYES);
        choose(sheet->GetSetupPage(0), 4);
        choose(sheet->GetSetupPage(0), 5);
        return IDOK;
    });
    // These steps run nested: a wait box opens inside choose(), before the sheet's own step has
    // returned. That makes three runs: the sheet, the save wait and the load wait.
    for (int i = 0; i < 2; ++i)
        modal->Then([&](QDialog& d) {
            auto* text = FindControl<QPlainTextEdit>(&d, CKDXCameraWaitDlg::kIdText);
            waits.push_back({d.windowTitle().toStdString(), text ? text->toPlainText().toStdString() : std::string(),
                             d.parentWidget() != nullptr});
            return IDOK;
        });
    main->GetCameraFrame()->ApplyCameraParameter(1, 0, 0);
    EXPECT_EQ(modal->Runs().size(), 3u);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].caption, "Shading Compensation Data");
    EXPECT_EQ(waits[0].text, "Shading data saving...\n\nPlease wait about 2minutes");
    EXPECT_EQ(waits[1].text, "Shading data loading...\n\nPlease wait about 1minute");
    EXPECT_FALSE(waits[0].owned) << "the box has no owner";
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_SHADING_MODE), 5);
}

}  // namespace
