// The camera window's mouse tools, toolbar commands and pop-up menus
// through the real window: mouse events on the offscreen panes, scripted
// cameras behind the real plug-in loader (their call log shows what reached
// each camera), a scripted toolbar and pop-up menu service.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_menu_model.h"
#include "viewer/camera/tests/support/camera_apply_fixture.h"
#include "viewer/playback/zoom_view.h"

namespace {

using namespace kdx::viewer;
using kdx::viewer::test::CameraApplyTest;

// Adds mouse input and direct access to the panes. Tests either send real mouse events to a pane
// or hand the window a finished tool result, then compare the pane, the recording object and the
// scripted camera.
class CameraToolsTest : public CameraApplyTest {
protected:
    // Gives null when the pane is missing or is not a zoom view, so the cameras must be opened
    // before a test uses the result.
    CKDXZoomView* View(int row, int column) { return dynamic_cast<CKDXZoomView*>(Frame().GetPane(row, column)); }
    static void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        // The pane has handled the event when this returns, so tests can check the effect on the
        // next line.
        QCoreApplication::sendEvent(w, &event);
    }
    static void Press(QWidget* w, QPoint at, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(w, QEvent::MouseButtonPress, at, b, b);
    }
    // A move is caused by no button, while the left one stays held; that held state is what makes
    // it a drag.
    static void Move(QWidget* w, QPoint at) { Mouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    static void Release(QWidget* w, QPoint at) {
        Mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // Multi display of two cameras with multi lock on and `tool` chosen.
    void MultiLockTool(UINT command) {
        // The order matters: cameras first, then multi display, the lock and the tool. A failed
        // ASSERT ends only this helper.
        ASSERT_NO_FATAL_FAILURE(OpenScripted(2));
        ASSERT_EQ(Frame().IsMultiDisplay(), 1);
        Frame().SetViewMode(kViewSnapshot);
        ASSERT_TRUE(Frame().OnCommand(kCmdMultiLock));
        ASSERT_TRUE(Frame().OnCommand(command));
    }
};

TEST_F(CameraToolsTest, LutPlaneStepsSkipThreeAndSetTheToolbarImage) {
    OpenScripted(2, [] {
        // The script makes both cameras colour ones with three bytes per pixel, the case in which
        // the plane command is enabled.
        for (int n : {1, 2}) scripted::Camera(n).Property(CP_COLOR, 1).BytesPerPixel(3);
    });
    ASSERT_EQ(Frame().GetLutPlane(), 4);
    std::vector<int> planes;
    // Five steps are one full round of the four planes and one more to show that it starts again.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Frame().OnCommand(kCmdLutPlane));
        planes.push_back(Frame().GetLutPlane());
        EXPECT_EQ(View(0, 0)->GetLutPlane(), Frame().GetLutPlane());
        EXPECT_EQ(View(0, 1)->GetLutPlane(), Frame().GetLutPlane());
    }
    EXPECT_EQ(planes, (std::vector<int>{0, 1, 2, 4, 0}));
    // Images run on without a gap although the planes skip 3: planes 0, 1 and 2 use 13, 14 and 15,
    // and plane 4 uses 16.
    EXPECT_EQ(toolbar_.images, (std::vector<std::pair<int, int>>{{10, 13}, {10, 14}, {10, 15}, {10, 16}, {10, 13}}));
    CommandUiState state;
    ASSERT_TRUE(Frame().OnUpdateCommand(kCmdLutPlane, state));
    EXPECT_TRUE(state.enabled) << "a colour camera is shown";
}

TEST_F(CameraToolsTest, ChoosingAToolSetsEveryPaneAndTheToolbar) {
    MultiLockTool(kCmdLutGamma);
    EXPECT_EQ(Frame().GetToolMode(), kToolLutGamma);
    for (auto* view : {View(0, 0), View(0, 1)}) {
        EXPECT_EQ(view->GetToolMode(), kToolLutGamma);
        EXPECT_EQ(view->GetMultiLock(), 1);
    }
    // The tools exclude each other, so zoom is unchecked once gamma is chosen, but the lock is a
    // separate switch and stays checked beside either.
    EXPECT_TRUE(toolbar_.states[kCmdLutGamma].checked);
    EXPECT_FALSE(toolbar_.states[kCmdLinearZoom].checked);
    EXPECT_TRUE(toolbar_.states[kCmdMultiLock].checked);
    EXPECT_TRUE(toolbar_.states[kCmdMultiLock].enabled);
    // Resetting the zoom also ends the current tool, in the window, the panes and the toolbar.
    ASSERT_TRUE(Frame().OnCommand(kCmdResetZoom));
    EXPECT_EQ(Frame().GetToolMode(), kToolNone);
    EXPECT_EQ(View(0, 1)->GetToolMode(), kToolNone);
    EXPECT_FALSE(toolbar_.states[kCmdLutGamma].checked);
}

TEST_F(CameraToolsTest, MultiLockGammaDragMovesEveryCameraWithinItsRange) {
    MultiLockTool(kCmdLutGamma);
    CKDXZoomView* view = View(0, 1);
    // The drag starts on the second pane, so the change seen in camera 1 can only come through the
    // lock.
    Press(view, QPoint(10, 50));
    Move(view, QPoint(10, 10));  // 40 up: + 0.2
    for (int n : {1, 2}) EXPECT_NEAR(host_->GetCamera(n)->GetLutGamma(4), 1.2, 1e-9) << n;
    // Inside the throttle interval (2 cameras: 60 ms) a move is dropped.
    Move(view, QPoint(10, 0));
    EXPECT_NEAR(host_->GetCamera(1)->GetLutGamma(4), 1.2, 1e-9);
    // The test moves the clock itself, so exactly the interval of 60 ms passes and the next move
    // counts again.
    kdx::Clock::Instance().AdvanceMs(60);
    Move(view, QPoint(10, -400));  // far up: stops at 2.0
    for (int n : {1, 2}) EXPECT_NEAR(host_->GetCamera(n)->GetLutGamma(4), 2.0, 1e-9) << n;
    kdx::Clock::Instance().AdvanceMs(60);
    Move(view, QPoint(10, 1000));  // far down: stops at 0.1
    for (int n : {1, 2}) EXPECT_NEAR(host_->GetCamera(n)->GetLutGamma(4), 0.1, 1e-9) << n;
    // Dragging gamma also switches the table on, in the camera that follows as well as in the one
    // dragged.
    EXPECT_EQ(host_->GetCamera(2)->GetUseLut(), 1);
}

TEST_F(CameraToolsTest, MultiLockLinearZoomStopsAtTheSmallestRate) {
    MultiLockTool(kCmdLinearZoom);
    // 0.15 is close to the limit, so a short drag down would go below 0.1 and has to stop there.
    for (auto* view : {View(0, 0), View(0, 1)}) view->SetZoomRate(0.15);
    Press(View(0, 0), QPoint(10, 10));
    Move(View(0, 0), QPoint(10, 40));  // 30 down
    for (auto* view : {View(0, 0), View(0, 1)}) EXPECT_DOUBLE_EQ(view->GetZoomRate(), 0.1);
    EXPECT_DOUBLE_EQ(host_->GetCamera(2)->GetZoomRate(), 0.1);
    // The rate is kept in three places, the pane, the recording object and the window's remembered
    // rate, and the drag must leave the same value in each.
    EXPECT_DOUBLE_EQ(Frame().GetRememberedZoomRate(2), 0.1);
}

TEST_F(CameraToolsTest, DragsWithoutMultiLockChangeOnlyTheDraggedCamera) {
    // The pane runs the tool itself; the window spreads nothing.
    ASSERT_NO_FATAL_FAILURE(OpenScripted(2));
    ASSERT_TRUE(Frame().OnCommand(kCmdLutGamma));
    Press(View(0, 0), QPoint(10, 50));
    Move(View(0, 0), QPoint(10, 10));
    EXPECT_NEAR(host_->GetCamera(1)->GetLutGamma(4), 1.2, 1e-9);
    // Camera 2 keeps its starting gamma 1.0, while the same 40 pixels give the dragged camera 1.2.
    EXPECT_DOUBLE_EQ(host_->GetCamera(2)->GetLutGamma(4), 1.0);
}

TEST_F(CameraToolsTest, RubberBandInTheRateAreaToolEndsInItsDialog) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(1));
    CKDXZoomView* view = View(0, 0);
    // At rate 1.0 a point in the pane is the same point in the picture, so the numbers below need
    // no conversion.
    ASSERT_EQ(view->GetZoomRate(), 1.0);
    Frame().BeginVariableRateArea(1);
    EXPECT_EQ(view->GetToolMode(), kToolVariableRateArea);
    // The area lies on the sensor grid: the start on 64 x 8, the size at
    // least 128 x 16; the window keeps it inside the 64 x 32 picture.
    Press(view, QPoint(5, 4));
    // The start (5, 4) goes back to the grid point (0, 0), and the size of 15 x 11 grows to the
    // least allowed, 128 x 16.
    Move(view, QPoint(20, 15));
    ASSERT_TRUE(view->IsDragging());
    const RECT band = view->GetDragRect();
    // While it is dragged the band still reaches 128, beyond the 64 pixels of the picture; the
    // limit comes with the result.
    EXPECT_EQ((std::array<int, 4>{band.left, band.top, band.right, band.bottom}), (std::array<int, 4>{0, 0, 128, 16}));
    Release(view, QPoint(20, 15));
    EXPECT_EQ(page_.calls, std::vector<std::string>{"rate area"});
    // The right edge 128 becomes 63, the last column, while 16 is already within the 32 rows and
    // stays.
    EXPECT_EQ(page_.area, (std::array<int, 4>{0, 0, 63, 16}));
    EXPECT_EQ(Frame().GetToolMode(), kToolNone);
    EXPECT_EQ(view->GetToolMode(), kToolNone);
}

TEST_F(CameraToolsTest, AreaToolPointsStayInsideTheImage) {
    // A result beyond the 64 x 32 picture is clamped to it.
    ASSERT_NO_FATAL_FAILURE(OpenScripted(1));
    Frame().BeginAeArea(1);
    int area[4] = {-20, 5, 500, 300};
    // The message carries a pointer to four numbers, left, top, right and bottom. The call is
    // direct, so the local array is still alive while they are read.
    Frame().DefWindowProc(WM_KDX_ZOOM_RESULT, 1, reinterpret_cast<LPARAM>(area));
    // -20 becomes 0, 500 becomes 63 and 300 becomes 31; 5 lies inside and stays.
    EXPECT_EQ(page_.area, (std::array<int, 4>{0, 5, 63, 31}));
}

TEST_F(CameraToolsTest, WhiteBalanceOverAnAreaGivesTheGainsOfItsMeans) {
    OpenScripted(1, [] { scripted::Camera(1).Property(CP_COLOR, 1).BytesPerPixel(3); });
    Frame().SetViewMode(kViewSnapshot);
    CZvcDataFromCamera* camera = host_->GetCamera(1);
    ASSERT_EQ(camera->GetBmpInfo()->bmiHeader.biBitCount, 24);
    // Starting the tool sends neutral gains (a snapshot is taken after
    // each); the picture it then measures:
    Frame().BeginWhiteBalanceArea(2, 0);
    EXPECT_EQ(Frame().GetToolMode(), kToolWhiteBalance);
    // every pixel B 50, G 100, R 200.
    BYTE* bits = camera->GetImageBuff();
    ASSERT_TRUE(bits);
    // Guards the loop, which writes 64 * 32 * 3 = 6144 bytes. A row takes 192 bytes, a multiple of
    // 4, so bitmap rows have no padding and one flat loop fills every pixel.
    ASSERT_GE(camera->GetImageBufferSize(), 64 * 32 * 3);
    for (int i = 0; i < 64 * 32 * 3; i += 3) {
        bits[i] = 50;
        bits[i + 1] = 100;
        bits[i + 2] = 200;
    }
    // Starting the tool already sent gains, so the log is emptied to leave only those computed
    // from the picture.
    scripted::ClearCalls();
    int area[4] = {10, 5, 40, 25};
    Frame().DefWindowProc(WM_KDX_ZOOM_RESULT, 1, reinterpret_cast<LPARAM>(area));
    // R = 16 / (200 / 100) + 0.5 = 8, B = 16 / (50 / 100) + 0.5 = 32.
    std::vector<int> balances;
    for (const scripted::Call& c : scripted::CallsOf(DP_SET_PROPERTY, CP_COLOR_TEMPERATURE))
        balances.push_back(static_cast<int>(c.b));
    // One value carries all gains: R 8 in bits 16 to 23, the neutral 0x10 for G in bits 8 to 15
    // and B 32 in the lowest byte. Comparing the whole list also shows that it was sent once.
    EXPECT_EQ(balances, std::vector<int>{(2 << 24) | (8 << 16) | (0x10 << 8) | 32});
}

TEST_F(CameraToolsTest, WhiteBalanceNeedsMoreThanOnePixel) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(1, [] { scripted::Camera(1).Property(CP_COLOR, 1).BytesPerPixel(3); }));
    Frame().BeginWhiteBalanceArea(2, 0);
    scripted::ClearCalls();
    // 20 rows high but only 1 across from 10 to 11, which is too narrow, so no gains may be sent.
    int area[4] = {10, 5, 11, 25};
    Frame().DefWindowProc(WM_KDX_ZOOM_RESULT, 1, reinterpret_cast<LPARAM>(area));
    EXPECT_TRUE(scripted::CallsOf(DP_SET_PROPERTY, CP_COLOR_TEMPERATURE).empty());
}

TEST_F(CameraToolsTest, SafetyAreaPickIsStoredShownAndReopensTheOptions) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(1));
    Frame().BeginSafetyAreaPick(1);
    EXPECT_EQ(Frame().GetToolMode(), kToolSafetyArea);
    // Dragged right to left along one row: ordered and one pixel high.
    int area[4] = {30, 20, 10, 20};
    Frame().DefWindowProc(WM_KDX_ZOOM_RESULT, 1, reinterpret_cast<LPARAM>(area));
    const RECT stored = host_->settings.AreaRect[0];
    // The ends are swapped to give left 10 and right 30, and the bottom becomes 20 + 1 = 21 so
    // that the area is not empty. Index 0 belongs to camera 1.
    EXPECT_EQ(stored.left, 10);
    EXPECT_EQ(stored.top, 20);
    EXPECT_EQ(stored.right, 30);
    EXPECT_EQ(stored.bottom, 21);
    // The offset is the left edge plus the sensor position, here 10 + 0.
    EXPECT_EQ(host_->settings.AreaOffset[0].x, 10) << "sensor position 0, 0";
    EXPECT_TRUE(View(0, 0)->m_bShowSafetyArea);
    const RECT shown = View(0, 0)->m_rcSafetyArea;
    EXPECT_EQ((std::array<int, 4>{shown.left, shown.top, shown.right, shown.bottom}),
              (std::array<int, 4>{10, 20, 30, 21}));
    EXPECT_EQ(iiBar_.options, 1);
    // The flag is spent: a second pick does not reopen the options.
    Frame().BeginSafetyLinePick(0);
    Frame().DefWindowProc(WM_KDX_ZOOM_RESULT, 1, reinterpret_cast<LPARAM>(area));
    EXPECT_EQ(iiBar_.options, 1);
}

TEST_F(CameraToolsTest, DoubleClickSwitchesDisplaysOnlyWithTwoCameras) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(1));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(View(0, 0), &dbl);
    EXPECT_EQ(Frame().IsMultiDisplay(), 0);
    // Starts again with a fresh fixture inside the same test. SetUp has to follow, because
    // GoogleTest calls TearDown once more when the test ends.
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenScripted(2));
    ASSERT_EQ(Frame().IsMultiDisplay(), 1);
    // Not while the control bar's record mark is set.
    host_->recordMark = true;
    QCoreApplication::sendEvent(View(0, 1), &dbl);
    EXPECT_EQ(Frame().IsMultiDisplay(), 1);
    host_->recordMark = false;
    QCoreApplication::sendEvent(View(0, 1), &dbl);
    EXPECT_EQ(Frame().IsMultiDisplay(), 0);
    EXPECT_EQ(Frame().GetCameraNo(), 2) << "the clicked camera";
    // In single display the shown camera fills the first pane, so the click that goes back is sent
    // to (0, 0) although camera 2 is shown.
    QCoreApplication::sendEvent(View(0, 0), &dbl);
    EXPECT_EQ(Frame().IsMultiDisplay(), 1);
}

// ---- Pop-up menus ----

const MenuItem* SubMenu(const MenuItems& menu, const std::string& text) {
    // Looks at the top level only and gives null when no text matches. The result points into the
    // menu passed in, so that menu must outlive it.
    for (const MenuItem& item : menu)
        if (item.text == text) return &item;
    return nullptr;
}

TEST_F(CameraToolsTest, RightClickMenuChoiceChangesTheRate) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(1));
    // Stands in for the user's choice: the returned id is the first rate's id plus 2, so the third
    // entry is picked.
    popup_.choose = [](const MenuItems&) { return UINT{kMenuFrameRate + 2}; };
    Press(View(0, 0), QPoint(12, 8), Qt::RightButton);
    ASSERT_EQ(popup_.menus.size(), 1u);
    const MenuItem* rates = SubMenu(popup_.menus[0], "Frame Rate");
    ASSERT_TRUE(rates);
    // Checked first because entries 2 and 4 are read below.
    ASSERT_EQ(rates->sub.size(), 6u);
    EXPECT_EQ(rates->sub[2].text, " 250 fps");
    // The menu was built before the choice took effect, so the old rate 1000 carries the mark
    // although the camera is at 250 by now.
    EXPECT_TRUE(rates->sub[4].checked) << "1000, the current rate";
    EXPECT_TRUE(SubMenu(popup_.menus[0], "More..."));
    EXPECT_EQ(host_->GetCamera(1)->GetRecordRate(), 250);
    // The new rate must reach the device itself as well as the recording object.
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_RECORD_RATE), 250);
}

TEST_F(CameraToolsTest, MenuOfAllCamerasAppliesToEachCamera) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(2));
    popup_.choose = [](const MenuItems&) { return UINT{kMenuShutter + 1}; };
    // Camera number 0 stands for all cameras, so the one choice has to arrive at both.
    Frame().ShowPopupMenu(0, kMenuShutter, 0, 0);
    for (int n : {1, 2}) EXPECT_EQ(scripted::Camera(n).PropertyValue(CP_SHUTTER_SPEED), 125) << n;
}

TEST_F(CameraToolsTest, ZoomMenuFromTheToolbarSetsThePaneAndShowsBelowTheButton) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(1));
    bool openWhileTracked = false;
    // Runs while the menu is open, the only moment at which the button can be seen checked and
    // disabled; the checks at the end expect the reverse once the menu has closed.
    popup_.choose = [&](const MenuItems& items) {
        CommandUiState state;
        Frame().OnUpdateCommand(kCmdSelectZoomRate, state);
        openWhileTracked = state.checked && !state.enabled;
        return items[6].id;  // 400%
    };
    ASSERT_TRUE(Frame().OnCommand(kCmdSelectZoomRate));
    EXPECT_TRUE(openWhileTracked);
    ASSERT_EQ(popup_.points.size(), 1u);
    // x is 100 + 4 * 24 = 196, and y is 40.
    EXPECT_EQ(popup_.points[0], std::make_pair(100 + 4 * 24, 40));
    EXPECT_DOUBLE_EQ(View(0, 0)->GetZoomRate(), 4.0);
    EXPECT_DOUBLE_EQ(host_->GetCamera(1)->GetZoomRate(), 4.0);
    CommandUiState state;
    Frame().OnUpdateCommand(kCmdSelectZoomRate, state);
    EXPECT_FALSE(state.checked);
    EXPECT_TRUE(state.enabled);
}

// Both cameras could hold 64 partitions; camera 1's memory is divided into
// three, camera 2's is not divided.
TEST_F(CameraToolsTest, PartitionMenuOffersThePartitionsTheMemoryIsDividedInto) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(2, [] {
        for (int n : {1, 2}) scripted::Camera(n).Outputs(DP_GET_PARTITION_INFO, {64, 8192, -1});
        // The three blocks give three menu entries, and the property value 3 puts the mark on the
        // third. The 64 in the partition information must not set the length.
        scripted::Camera(1).Property(CP_PARTITION, 3).List(DP_GET_PARTITION_BLOCK_LIST, {100, 100, 100});
        scripted::Camera(2).Property(CP_PARTITION, 1).List(DP_GET_PARTITION_BLOCK_LIST, {});
    }));
    const auto texts = [&](int camera) {
        // Emptied before each call so that exactly one menu belongs to it. With none or several
        // the result stays empty, and the comparison fails without reading a missing menu.
        popup_.menus.clear();
        Frame().ShowPopupMenu(camera, kMenuPartition, 0, 0);
        std::vector<std::pair<std::string, bool>> out;
        if (popup_.menus.size() == 1)
            for (const MenuItem& item : popup_.menus[0]) out.emplace_back(item.text, item.checked);
        return out;
    };
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(texts(1), (Items{{"Partition 001", false}, {"Partition 002", false}, {"Partition 003", true}}));
    // An empty block list still gives one entry, checked, since undivided memory counts as one
    // partition.
    EXPECT_EQ(texts(2), (Items{{"Partition 001", true}}));
}

TEST_F(CameraToolsTest, MenuCommandsBeyondTheirTablesDoNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenScripted(1));
    Frame().ShowPopupMenu(1, kMenuZoom, 0, 0);  // remembers camera 1
    // A rate other than the usual 1.0 shows up a command that falls back to a default instead of
    // doing nothing.
    View(0, 0)->SetZoomRate(2.0);
    for (UINT id : {UINT{kMenuZoom + 10}, UINT{kMenuZoom + 255}, UINT{kMenuLutGamma + 7},
                    UINT{kMenuLutContrast + 7}, UINT{kMenuLutBrightness + 200}}) {
        // Adds the id to any failure message, since the five ids share one check.
        SCOPED_TRACE(id);
        // The ids count as handled although no table entry belongs to them; the values below show
        // that nothing was changed.
        EXPECT_TRUE(Frame().OnMenuCommand(id));
    }
    EXPECT_DOUBLE_EQ(View(0, 0)->GetZoomRate(), 2.0);
    EXPECT_DOUBLE_EQ(host_->GetCamera(1)->GetLutGamma(4), 1.0);
    EXPECT_EQ(host_->GetCamera(1)->GetLutContrast(4), 0);
    EXPECT_EQ(host_->GetCamera(1)->GetLutBrightness(4), 0);
}

}  // namespace
