// The pixel-defects tool in the running application over a scripted camera:
// opened by its command, the list read from and written to the camera, the
// correction switch set, and the list kept for the next opening.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <cstring>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "tests/support/temp_folder.h"
#include "viewer/setup/pixel_defects_dlg.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

class PixelDefectsAppTest : public camtest::ScriptedModuleTest {
protected:
    AppEnvironment env_;
};

// The open tool's window (a top-level window of its own).
QWidget* Tool() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Pixel Defects Setup Tool" && w->isVisible()) return w;
    return nullptr;
}

std::vector<uint8_t> CountBytes(int32_t count) {
    std::vector<uint8_t> bytes(sizeof count);
    std::memcpy(bytes.data(), &count, sizeof count);
    return bytes;
}

TEST_F(PixelDefectsAppTest, ListAndCorrectionReachTheCamera) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    // Correction on: binding reads the camera's list, whose count is far
    // more than the tool holds.
    scripted::Camera(1)
        .Property(CP_DEFECT_CORRECTION, 1)
        .Fill(DP_GET_DEFECT_PIXEL_LIST, 0, CountBytes(100000));
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));

    ASSERT_TRUE(main->Router().Execute(cmd::kPixelDefects));
    ASSERT_TRUE(main->IsPixelToolActive());
    auto* list = FindControl<QTreeWidget>(Tool(), kIdPdList);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(scripted::CallsOf(DP_GET_DEFECT_PIXEL_LIST).empty());
    EXPECT_EQ(list->topLevelItemCount(), kMaxDefectPoints);
    EXPECT_TRUE(FindControl<QCheckBox>(Tool(), kIdPdEnable)->isChecked());

    // "Reg Read" reads it again and opens the list for editing.
    FindControl<QPushButton>(Tool(), kIdPdRegRead)->click();
    EXPECT_EQ(running.boxes->Boxes().back().text, "Data Read OK.");
    EXPECT_TRUE(FindControl<QPushButton>(Tool(), kIdPdDeleteAll)->isEnabled());

    // Emptied, one point added at the cursor the camera window fed, and
    // written to the camera.
    FindControl<QPushButton>(Tool(), kIdPdDeleteAll)->click();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(FindControl<QPushButton>(Tool(), kIdPdDelete)->isEnabled());
    EXPECT_EQ(main->PixelToolShowCursorImage(12, 7), 1);
    FindControl<QPushButton>(Tool(), kIdPdAdd)->click();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "00001");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "( 12, 7 )");
    scripted::ClearCalls();
    FindControl<QPushButton>(Tool(), kIdPdRegWrite)->click();
    const auto writes = scripted::CallsOf(DP_SET_DEFECT_PIXEL_LIST);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].a, 1);
    EXPECT_EQ(running.boxes->Boxes().back().text, "Data Wrote OK.");

    FindControl<QCheckBox>(Tool(), kIdPdEnable)->click();
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_DEFECT_CORRECTION), 0);

    // Closed and opened again: correction is off now, the list stays.
    ASSERT_TRUE(main->Router().Execute(cmd::kPixelDefects));
    EXPECT_FALSE(main->IsPixelToolActive());
    ASSERT_TRUE(ProcessEventsUntil([main] { return Tool() == nullptr; }));
    ASSERT_TRUE(main->Router().Execute(cmd::kPixelDefects));
    list = FindControl<QTreeWidget>(Tool(), kIdPdList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

}  // namespace
