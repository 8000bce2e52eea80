// The Camera page's calls into the main window's bars, in the running
// viewer over a scripted camera with an image intensifier and the simulated
// D/A board of the piezo stage: Record checks and arms the piezo board and
// stops the I.I. focus-mode timer; Cancel resets the board and starts the
// timer again.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "platform/module_loader.h"
#include "simulated/da_board/h781_sim_controls.h"
#include "viewer/camera/camera_page.h"
#include "viewer/setup/ii_control_bar.h"
#include "viewer/setup/piezo_bar.h"
#include "viewer/setup/tests/aux_device_app_support.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scoped_env.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

class CameraPageHooksAppTest : public camtest::ScriptedModuleTest {
protected:
    kdx::test::AppEnvironment env_;
    kdx::test::ScopedEnv modules_{"KDX_MODULE_PATH", kdx::test::DaBoardModulePath()};
};

QString Status(CKDXPiezoBar* bar) { return FindControl<QLineEdit>(bar, kIdPiezoStatus)->text(); }

TEST_F(CameraPageHooksAppTest, RecordAndCancelReachThePiezoBarAndTheFocusTimer) {
    HMODULE board = LoadLibraryA("H781_2K.dll");
    ASSERT_NE(board, nullptr);
    reinterpret_cast<H781SimResetFn>(GetProcAddress(board, "H781SimReset"))();

    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptIntensifierCamera(1)
        .Property(CP_RECORD_RATE, 1000)
        .Property(CP_MAX_FRAME, 4096)
        .Property(CP_RANDOM_TRIGGER_NUMBER, 100);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    ASSERT_TRUE(page);

    // The intensifier powered with the focus-mode time-out on: its timer runs.
    running.app.StoredValues().focusModeTimeOut.Enable = 1;
    CKDXIIControlBar* ii = main->GetIIControlBar();
    main->ShowIIBar(1, true);
    FindControl<QPushButton>(ii, kIdIIPower)->click();
    ASSERT_TRUE(ii->PowerOn());
    ii->ApplyFocusModeSetting();
    ASSERT_TRUE(ii->Logic().FocusTimerRunning());

    // Piezo control on: the bar has its board open.
    CKDXPiezoBar* piezo = main->GetPiezoBar();
    piezo->SetState(1);
    FindControl<QPushButton>(piezo, kIdPiezoOnOff)->click();
    ASSERT_TRUE(piezo->Logic().BoardOpen());
    ASSERT_NE(Status(piezo), "WAITING TRIGGER");

    auto* record = FindControl<QPushButton>(page, 1168);
    record->click();
    EXPECT_EQ(main->GetControlBar()->recordMark, 1);
    EXPECT_EQ(Status(piezo), "WAITING TRIGGER") << "the board was checked and armed before the camera";
    EXPECT_FALSE(ii->Logic().FocusTimerRunning()) << "no focus time-out while recording";

    FindControl<QPushButton>(page, 1169)->click();
    EXPECT_EQ(main->GetControlBar()->recordMark, 0);
    EXPECT_EQ(Status(piezo), "STOP") << "the board is reset when the recording stops";
    EXPECT_TRUE(ii->Logic().FocusTimerRunning()) << "back to live display";

    FindControl<QPushButton>(piezo, kIdPiezoOnOff)->click();
    FreeLibrary(board);
}

}  // namespace
