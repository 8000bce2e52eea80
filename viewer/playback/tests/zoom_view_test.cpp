// The image view offscreen with a recording window stand-in: what it tells
// its window, the cross-hair drawn and read out, the mouse tools, the
// safety-area move and the shot information in its text panes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include "recording_container/zvc_messages.h"
#include "viewer/playback/tests/view_test_support.h"
#include "viewer/playback/text_overlay_wnd.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/ui_labels.h"

namespace {

using namespace kdx::viewer;
using namespace kdx::viewer::test;

// Pixel (x, y): red x, green y, blue 0x40.
uint32_t Pattern(int x, int y) { return static_cast<uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40); }

class ImageViewTest : public ::testing::Test {
protected:
    ImageViewTest() : dib_(200, 160, 24, Pattern) {}
    void SetUp() override {
        SetUiLabelsEnglish();
        view_.resize(400, 300);
        view_.SetHost(&host_);
        view_.SetForward([this](UINT m, WPARAM w, LPARAM l) { return frame_(m, w, l); });
        view_.SetImageSize(200, 160);
        view_.SetDibData(dib_.bits.data(), &dib_.info);
        view_.show();
    }
    StandInHost host_;
    RecordingFrame frame_;
    TestDib dib_;
    CKDXZoomView view_;
};

TEST_F(ImageViewTest, CrossHairAtZoomAfterAScrollSitsOnTheCursorPixel) {
    host_.settings.CrossCursorView = 1;
    host_.settings.CursorColorNormal = 0x00FF00;  // green
    ASSERT_TRUE(view_.SetZoomRate(2.5));
    view_.SetScrollPos(POINT{37, 53});
    Hover(&view_, QPoint(101, 77));
    // Image pixel (trunc(138 / 2.5), trunc(130 / 2.5)) = (55, 52).
    ASSERT_EQ(frame_.Of(WM_KDX_CURSOR_POS).size(), 1u);
    EXPECT_EQ(frame_.Of(WM_KDX_CURSOR_POS)[0].wParam, 55u);
    EXPECT_EQ(frame_.Of(WM_KDX_CURSOR_POS)[0].lParam, 52);
    EXPECT_EQ(frame_.Of(WM_KDX_CURSOR_VALUE).back().wParam, Pattern(55, 52));
    const QImage drawn = view_.grab().toImage();
    // Lines at client x 101 (137.5 - 37 rounded half up) and 103 (+ rate),
    // y 77 and 79; the pixels between show the picture.
    const QRgb green = qRgb(0, 255, 0);
    for (int x : {101, 103}) EXPECT_EQ(drawn.pixel(x, 200), green) << x;
    for (int y : {77, 79}) EXPECT_EQ(drawn.pixel(300, y), green) << y;
    EXPECT_NE(drawn.pixel(102, 200), green);
    EXPECT_NE(drawn.pixel(300, 78), green);
    EXPECT_EQ(host_.status, "X:0055  Y:0052  R:055  G:052  B:064");
}

TEST_F(ImageViewTest, LeftClickLocksTheCrossHairAndTheNextOneMovesIt) {
    host_.settings.CrossCursorView = 1;
    Press(&view_, QPoint(10, 20));
    EXPECT_TRUE(view_.GetCursorLock());
    Hover(&view_, QPoint(30, 40));
    EXPECT_EQ(view_.GetCursorPoint().x, 10) << "locked: stays";
    EXPECT_EQ(frame_.Of(WM_KDX_CURSOR_VALUE).back().wParam, Pattern(10, 20)) << "still read out";
    Press(&view_, QPoint(50, 60));
    EXPECT_FALSE(view_.GetCursorLock());
    EXPECT_EQ(view_.GetCursorPoint().x, 50);
    EXPECT_EQ(view_.GetCursorPoint().y, 60);
}

TEST_F(ImageViewTest, CursorReportsAndTheToolCursor) {
    view_.SetCursorPos(3, 4);
    EXPECT_TRUE(frame_.sent.empty()) << "tool cursor hidden";
    view_.NotifyCursorPos(3, 4);
    ASSERT_EQ(frame_.sent.size(), 2u);
    EXPECT_EQ(frame_.sent[0].msg, WM_KDX_CURSOR_POS);
    EXPECT_EQ(frame_.sent[1].msg, WM_KDX_CURSOR_VALUE);
    EXPECT_EQ(frame_.sent[1].wParam, Pattern(3, 4));
    view_.m_bShowToolCursor = TRUE;
    view_.m_bToolCursorFollows = TRUE;
    view_.SetCursorPos(7, 8);
    EXPECT_TRUE(view_.m_bToolCursorLocked);
    // A locked tool cursor stays on moves; a click releases it at the click.
    Hover(&view_, QPoint(100, 100));
    EXPECT_EQ(view_.GetCursorPoint().x, 7);
    Press(&view_, QPoint(20, 30));
    EXPECT_FALSE(view_.m_bToolCursorLocked);
    EXPECT_EQ(view_.GetCursorPoint().x, 20);
    // Every notification of the recording reports it again.
    frame_.sent.clear();
    view_.DefWindowProc(WM_ZVC_NEWFRAME, 0, 0);
    EXPECT_TRUE(frame_.sent.empty()) << "a file view has no recording: nothing";
}

TEST_F(ImageViewTest, NotificationsAndTheImageSize) {
    // A file view (camera 0) without a recording answers -1, sends nothing.
    EXPECT_EQ(view_.DefWindowProc(WM_ZVC_NEWFRAME, 3, 0), -1);
    EXPECT_EQ(view_.DefWindowProc(WM_ZVC_PLAYPAUSED, 3, 0), -1);
    EXPECT_TRUE(frame_.sent.empty());
    ASSERT_TRUE(view_.SetZoomRate(2.0));
    EXPECT_EQ(view_.DefWindowProc(WM_ZVC_IMAGESIZE, 512, 256), 1);
    EXPECT_EQ(view_.m_dZoomRate, 2.0);
    EXPECT_EQ(view_.GetTotalSize().cx, 1024);
    EXPECT_EQ(view_.GetTotalSize().cy, 512);
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, -1}, std::pair{-3, 7}}) {
        EXPECT_EQ(view_.DefWindowProc(WM_ZVC_IMAGESIZE, static_cast<WPARAM>(w), h), 1);
        EXPECT_EQ(view_.GetTotalLogicalSize().cx, 512);
        EXPECT_EQ(view_.GetTotalLogicalSize().cy, 256);
    }
}

TEST_F(ImageViewTest, CameraNumbersAndDefectLists) {
    EXPECT_FALSE(view_.SetCameraNo(0));
    EXPECT_FALSE(view_.SetCameraNo(3));
    EXPECT_EQ(view_.GetCameraNo(), 0);
    EXPECT_TRUE(view_.SetCameraNo(2));
    EXPECT_EQ(view_.GetCameraNo(), 2);
    std::vector<DWORD> points(70000, (5u << 16) | 6u);
    view_.SetDefectPoints(70000, points.data());
    EXPECT_EQ(view_.GetDefectCount(), CKDXZoomView::kMaxDefectPoints);
    view_.SetDefectPoints(-1, points.data());
    EXPECT_EQ(view_.GetDefectCount(), 0);
    // Marks of the whole list are drawn without reading past it.
    view_.SetDefectPoints(65536, points.data());
    view_.m_bShowDefects = TRUE;
    const QImage drawn = view_.grab().toImage();
    EXPECT_FALSE(drawn.isNull());
}

TEST_F(ImageViewTest, RightClicksDoubleClicksAndMultiLock) {
    view_.SetCameraNo(1);
    Press(&view_, QPoint(12, 8), Qt::RightButton);
    ASSERT_EQ(frame_.Of(WM_KDX_ZOOM_RESULT).size(), 1u);
    const QPoint screen = view_.mapToGlobal(QPoint(12, 8));
    EXPECT_EQ(frame_.Of(WM_KDX_ZOOM_RESULT)[0].wParam, 1u);
    EXPECT_EQ(frame_.Of(WM_KDX_ZOOM_RESULT)[0].data[0], screen.x());
    EXPECT_EQ(frame_.Of(WM_KDX_ZOOM_RESULT)[0].data[1], screen.y());

    // Tool 13: the right button cancels the band and reports the safety
    // area unchanged.
    view_.m_rcSafetyArea = RECT{10, 20, 30, 40};
    view_.SetToolMode(13);
    Press(&view_, QPoint(50, 50));
    Drag(&view_, QPoint(80, 90));
    ASSERT_TRUE(view_.IsDragging());
    Press(&view_, QPoint(80, 90), Qt::RightButton);
    EXPECT_FALSE(view_.IsDragging());
    EXPECT_EQ(frame_.Of(WM_KDX_ZOOM_RESULT).back().data, (std::array<int, 4>{10, 20, 30, 40}));

    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 6), QPointF(5, 6), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&view_, &dbl);
    ASSERT_EQ(frame_.Of(WM_KDX_VIEW_DBLCLK).size(), 1u);
    EXPECT_EQ(frame_.Of(WM_KDX_VIEW_DBLCLK)[0].wParam, 1u) << "a camera view names its camera";
    EXPECT_EQ(frame_.Of(WM_KDX_VIEW_DBLCLK)[0].data[0], 5);

    // Under multi lock a left click in tool 3 still starts a band; in any
    // other tool it only tells the window.
    view_.SetMultiLock(1);
    view_.SetToolMode(7);
    Press(&view_, QPoint(40, 41));
    Drag(&view_, QPoint(40, 20));
    ASSERT_EQ(frame_.Of(WM_KDX_VIEW_CLICK).size(), 1u);
    EXPECT_EQ(frame_.Of(WM_KDX_VIEW_CLICK)[0].data[0], 40);
    EXPECT_EQ(frame_.Of(WM_KDX_VIEW_CLICK)[0].data[1], 41);
    EXPECT_EQ(frame_.Of(WM_KDX_VIEW_DRAG).back().wParam, MK_LBUTTON);
    EXPECT_EQ(frame_.Of(WM_KDX_VIEW_DRAG).back().data[1], 20);
    view_.SetToolMode(3);
    Press(&view_, QPoint(40, 41));
    EXPECT_TRUE(view_.IsDragging());
    EXPECT_EQ(frame_.Of(WM_KDX_VIEW_CLICK).size(), 1u);
}

TEST_F(ImageViewTest, AreaToolReportsTheSmallestSensorAreaForAClick) {
    view_.SetCameraNo(1);
    view_.SetToolMode(12);
    Press(&view_, QPoint(0, 0));
    Release(&view_, QPoint(0, 0));
    // No move: the band is the smallest area from its start, as the paint
    // outlines it from the button's press on.
    ASSERT_EQ(frame_.Of(WM_KDX_ZOOM_RESULT).size(), 1u);
    EXPECT_EQ(frame_.Of(WM_KDX_ZOOM_RESULT)[0].data, (std::array<int, 4>{0, 0, 128, 16}));
    Press(&view_, QPoint(0, 0));
    Drag(&view_, QPoint(0, 0));
    Release(&view_, QPoint(0, 0));
    EXPECT_EQ(frame_.Of(WM_KDX_ZOOM_RESULT).back().data, (std::array<int, 4>{0, 0, 128, 16}));
}

TEST_F(ImageViewTest, LinearZoomFollowsTheMouseWithinTheLimits) {
    view_.SetToolMode(4);
    Press(&view_, QPoint(50, 100));
    Drag(&view_, QPoint(50, 70));  // 30 up
    EXPECT_DOUBLE_EQ(view_.m_dZoomRate, 2.0);
    ASSERT_TRUE(view_.SetZoomRate(0.15));
    Drag(&view_, QPoint(50, 100));  // 30 down
    EXPECT_DOUBLE_EQ(view_.m_dZoomRate, 0.1);
    // Without exactly the left button nothing happens.
    Hover(&view_, QPoint(50, 0));
    EXPECT_DOUBLE_EQ(view_.m_dZoomRate, 0.1);
}

TEST_F(ImageViewTest, SafetyAreaMovesWithTheMouseAndStaysOnTheSensor) {
    CAMERA_PARAMS cp{};
    cp.Resolution = (200 << 16) | 160;
    view_.SetInfoText(0, cp, CAMERA_PARAMS_EX{}, FRAME_PARAMS{}, 0, 0);
    view_.SetCameraNo(1);
    view_.m_rcSafetyArea = RECT{10, 10, 50, 30};
    view_.SetToolMode(14);
    Press(&view_, QPoint(60, 20));  // outside: not picked up
    EXPECT_FALSE(view_.IsSafetyMoving());
    Press(&view_, QPoint(20, 20));
    ASSERT_TRUE(view_.IsSafetyMoving());
    Drag(&view_, QPoint(40, 25));
    EXPECT_EQ(view_.m_rcSafetyArea.left, 30);
    EXPECT_EQ(view_.m_rcSafetyArea.top, 15);
    Drag(&view_, QPoint(199, 25));  // the right edge stops at the sensor's
    EXPECT_EQ(view_.m_rcSafetyArea.right, 200);
    EXPECT_EQ(view_.m_rcSafetyArea.left, 160);
    Release(&view_, QPoint(199, 25));
    EXPECT_EQ(frame_.Of(WM_KDX_ZOOM_RESULT).back().data, (std::array<int, 4>{160, 15, 200, 35}));
    // Horizontal only: a move with the button held picks the area up
    // centred on the cursor, across only.
    view_.m_nSafetyAxis = 1;
    Drag(&view_, QPoint(100, 120));
    EXPECT_EQ(view_.m_rcSafetyArea.left, 80);
    EXPECT_EQ(view_.m_rcSafetyArea.right, 120);
    EXPECT_EQ(view_.m_rcSafetyArea.top, 15);
}

TEST_F(ImageViewTest, ShotInformationRowsOfTheThreeModes) {
    CAMERA_PARAMS cp{};
    cp.RecordRate = 500;
    cp.ShutterSpeed = 500;
    cp.Resolution = (200 << 16) | 160;
    cp.MaxFrame = 100;
    std::strcpy(cp.DeviceName, "KX-4");
    view_.SetInfoText(0, cp, CAMERA_PARAMS_EX{}, FRAME_PARAMS{}, 1, 0);
    view_.grab();  // the paint writes the rows
    CKDXTextOverlayWnd* info = view_.InfoPane();
    EXPECT_EQ(info->RowText(0), "Live Info.");
    EXPECT_TRUE(info->RowUnderlined(0));
    EXPECT_EQ(info->RowColour(0), 0x0000FFu);
    EXPECT_EQ(info->RowText(5), "100 frames");
    EXPECT_FALSE(view_.TimePane()->isVisible()) << "no time in live";
    // Panes at (5, 5), 20 x 12 fonts: rows 22 pixels, columns 14.
    EXPECT_EQ(info->geometry(), QRect(5, 5, 18 * 14, 6 * 22));
    EXPECT_EQ(view_.LutPane()->geometry(), QRect(5, 5, 22 * 14, 7 * 22));

    view_.SetInfoText(1, cp, CAMERA_PARAMS_EX{}, FRAME_PARAMS{}, 1, 1);
    view_.SetCurrentTime(12, -1.5);
    view_.grab();
    EXPECT_EQ(info->RowText(0), "Current Time");
    EXPECT_EQ(info->RowText(2), "Memory Info.");
    EXPECT_EQ(view_.TimePane()->RowText(1), "-00:00:01.500000");
    EXPECT_TRUE(view_.TimePane()->isVisible());
    EXPECT_EQ(view_.TimePane()->geometry(), QRect(5, 5, 16 * 12, 2 * 18)) << "small font 16 x 8";

    view_.m_bIrigTime = TRUE;
    view_.SetInfoText(2, cp, CAMERA_PARAMS_EX{}, FRAME_PARAMS{}, 1, 0);
    IRIGLIB_TIMECODE tc{};
    tc.dayOfYear = 200;
    tc.hour = 23;
    view_.SetIrigTimeCode(tc);
    view_.grab();
    EXPECT_EQ(info->RowText(0), "IRIG Time");
    EXPECT_EQ(info->RowText(3), "KX-4");
    EXPECT_EQ(info->RowText(5), "1/frame sec");
    EXPECT_EQ(view_.TimePane()->RowText(1), "200/23:00:00.000000");

    // Shown off: nothing written.
    view_.SetInfoText(1, cp, CAMERA_PARAMS_EX{}, FRAME_PARAMS{}, 0, 0);
    view_.grab();
    EXPECT_EQ(info->RowText(0), "");
    EXPECT_FALSE(view_.TimePane()->isVisible());
}

TEST_F(ImageViewTest, TextPaneRowsAndSizes) {
    CKDXTextOverlayWnd pane(&view_, 5, 5, 0);
    EXPECT_EQ(pane.size(), QSize(13 * 7, 10 * 14));
    EXPECT_EQ(pane.DrawRowText("x", 11, FALSE, FALSE, FALSE, 0, 0), 0);
    EXPECT_EQ(pane.DrawRowText("x", 10, FALSE, FALSE, FALSE, 0, 0), 1);
    pane.SetRows(0, 5);
    pane.SetColumns(-1, 5);
    pane.SetFontHeight(0);
    pane.SetFontWidth(-2);
    EXPECT_EQ(pane.size(), QSize(13 * 7, 10 * 14)) << "nothing changes";
    pane.SetRows(3, 0);  // font height 12 + 4
    EXPECT_EQ(pane.GetRowHeight(), 16);
    pane.SetFontHeight(20);
    EXPECT_EQ(pane.GetRowHeight(), 22);
    EXPECT_EQ(pane.GetColumnWidth(), 7);
    EXPECT_EQ(pane.size(), QSize(13 * 7, 3 * 22));
    // A click on the pane reaches the view under it at the same point.
    EXPECT_TRUE(pane.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// What the screen shows of a still picture (the window's backing store),
// once every paint asked for has run.
QImage ShownOnScreen(QWidget& view) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(view.winId()).toImage();
}

// A cleared row is blanked in black only until the view paints its picture
// again: a still picture (camera memory, snapshot, a viewer window), with
// Show Info. on or off, keeps no black bar where the time and LUT rows
// were cleared.
TEST_F(ImageViewTest, AClearedRowIsBlankedOnlyUntilTheViewPaintsAgain) {
    // A picture that fills the view; none of its pixels is black (blue 0x40).
    TestDib large(400, 300, 24, Pattern);
    view_.SetImageSize(400, 300);
    view_.SetDibData(large.bits.data(), &large.info);
    // Rows 22 pixels high, columns 14 wide, from (5, 5); the top line of a
    // row holds no glyph. Row 1 of the time pane is cleared over 13
    // columns, the LUT row (row 8 in camera memory) over 17.
    const QPoint timeRow(5 + 13 * 14 - 2, 5 + 22);
    const QPoint lutRow(5 + 17 * 14 - 2, 5 + 8 * 22);
    CAMERA_PARAMS cp{};
    for (int showInfo : {1, 0}) {
        SCOPED_TRACE(showInfo);
        view_.SetInfoText(1, cp, CAMERA_PARAMS_EX{}, FRAME_PARAMS{}, showInfo, 0);
        view_.SetCurrentTime(0, 0.0);
        const QImage shown = ShownOnScreen(view_);
        EXPECT_EQ(qBlue(shown.pixel(lutRow)), 0x40) << "the picture under the LUT row";
        if (showInfo) {
            EXPECT_EQ(qBlue(shown.pixel(timeRow)), 0x40) << "the picture under the time row";
        }
        // Until the view paints again, the pane itself shows a cleared span
        // blanked.
        view_.UpdateLutText();
        EXPECT_EQ(view_.LutPane()->grab().toImage().pixel(lutRow - QPoint(5, 5)), qRgb(0, 0, 0));
    }
}

}  // namespace
