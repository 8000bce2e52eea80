// The pixel-defects tool in the running application over a scripted camera:
// opened by its command, the list read from and written to the camera, the
// correction switch set, the list kept for the next opening, and the
// magnifiers and centre readout drawn from the camera's picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <cstring>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "recording_container/zvc_data_from_camera.h"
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

// Lets the virtual clock pass the magnifier's 60 ms.
void PassMagnifierInterval() {
    const uint64_t since = kdx::Clock::Instance().NowMs();
    ASSERT_TRUE(ProcessEventsUntil([since] { return kdx::Clock::Instance().NowMs() - since > 60; }));
}

QImage Box(int id) {
    auto* label = FindControl<QLabel>(Tool(), id);
    return label ? label->pixmap().toImage() : QImage();
}

TEST_F(PixelDefectsAppTest, MagnifiersShowTheCamerasPictureAroundTheCursorAndTheCentre) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    scripted::Camera(1).Property(CP_DEFECT_CORRECTION, 0).Answer(DP_PIXEL_ACCESS, 513);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
    CZvcDataFromCamera* camera = running.app.GetCamera(1);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([camera] { return camera->GetWindowsImage(nullptr, nullptr) != nullptr; }));
    // The picture held still: the live thread stopped.
    camera->OnLiveThread(0, -1);
    const BITMAPINFOHEADER h = camera->GetBmpInfo()->bmiHeader;
    ASSERT_EQ(h.biBitCount, 8);
    const int w = h.biWidth, height = h.biHeight;
    ASSERT_GE(w, 15);
    ASSERT_GE(height, 15);
    const uint8_t* bits = camera->GetWindowsImage(nullptr, nullptr);
    const size_t stride = DisplayPicture::Stride(w, 8);
    const std::vector<uint8_t> picture(bits, bits + stride * static_cast<size_t>(height));
    const auto grey = [&](int x, int y) {
        const int v = picture[static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x)];
        return qRgb(v, v, v);
    };

    ASSERT_TRUE(main->Router().Execute(cmd::kPixelDefects));
    ASSERT_NE(Tool(), nullptr);
    EXPECT_EQ(main->PixelToolShowCursorImage(20, 10), 1);
    QImage cursor = Box(kIdPdCursorBox);
    ASSERT_EQ(cursor.size(), QSize(kMagnifierSize, kMagnifierSize));
    EXPECT_EQ(cursor.pixel(44, 44), grey(20, 10)) << "the cursor's cell";
    EXPECT_EQ(cursor.pixel(2, 2), grey(13, 3));
    EXPECT_EQ(cursor.pixel(41, 2) & 0xFFFFFFu, ~(kCursorPen | (grey(19, 3) & 0xFFFFFFu)) & 0xFFFFFFu) << "guide line";
    EXPECT_EQ(FindControl<QLabel>(Tool(), kIdPdCursorPoint)->text(), "( 20, 10 )");
    const int cx = w / 2, cy = height / 2;
    EXPECT_EQ(FindControl<QLabel>(Tool(), kIdPdCenterPoint)->text().toStdString(),
              PixelDefectsLogic::PointText(cx, cy));
    EXPECT_EQ(FindControl<QLabel>(Tool(), kIdPdCenterValue)->text().toStdString(),
              PixelDefectsLogic::ValueText(grey(cx, cy) & 0xFFFFFFu));
    const QImage centre = Box(kIdPdCenterBox);
    ASSERT_EQ(centre.size(), QSize(kMagnifierSize, kMagnifierSize));
    EXPECT_EQ(centre.pixel(44, 44), grey(cx, cy));
    EXPECT_EQ(centre.pixel(48, 2) & 0xFFFFFFu, ~(kCentrePen | (grey(cx + 1, cy - 7) & 0xFFFFFFu)) & 0xFFFFFFu);

    // Every move shows its point, drawn or not.
    main->PixelToolShowCursorImage(0, 0);
    EXPECT_EQ(FindControl<QLabel>(Tool(), kIdPdCursorPoint)->text(), "( 0, 0 )");
    PassMagnifierInterval();
    // The last pixel: the window ends at the picture's corner.
    main->PixelToolShowCursorImage(w - 1, height - 1);
    cursor = Box(kIdPdCursorBox);
    EXPECT_EQ(cursor.pixel(86, 86), grey(w - 1, height - 1));
    EXPECT_EQ(cursor.pixel(2, 2), grey(w - 15, height - 15));

    // The raw path reads the centre from the camera: 10 bits, monochrome.
    scripted::ClearCalls();
    main->PixelToolShowCursorImageRaw(5, 5);
    EXPECT_EQ(FindControl<QLabel>(Tool(), kIdPdCenterValue)->text(), "R:0513 G:0513 B:0513");
    const auto reads = scripted::CallsOf(DP_PIXEL_ACCESS);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].a, 0);
    EXPECT_EQ(reads[0].b, cx);
    EXPECT_EQ(reads[0].c, cy);
}

}  // namespace
