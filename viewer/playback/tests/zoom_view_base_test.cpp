// The zoom view offscreen: zoom limits and steps, fit and area zoom, the
// coordinate conversions, pixel reading, the move tool and the drawn
// picture at a zoom rate after a scroll.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QScrollBar>
#include <QStyle>

#include "viewer/playback/tests/view_test_support.h"
#include "viewer/playback/zoom_view_base.h"

namespace {

using namespace kdx::viewer;
using namespace kdx::viewer::test;

class ZoomViewBaseTest : public ::testing::Test {
protected:
    // A view of clientWidth x clientHeight showing a width x height image.
    void Make(int clientWidth, int clientHeight, int width, int height) {
        view_.resize(clientWidth, clientHeight);
        view_.OnInitialUpdate();
        view_.SetImageSize(width, height);
    }
    CZoomView view_;
};

TEST_F(ZoomViewBaseTest, ZoomOperationsWaitForTheInitialUpdate) {
    view_.resize(300, 200);
    const POINT p{10, 10};
    const RECT r{0, 0, 10, 10};
    EXPECT_FALSE(view_.SetZoomRate(2.0));
    EXPECT_FALSE(view_.ZoomIn(&p, 1.25));
    EXPECT_FALSE(view_.ZoomOut(nullptr, 1.25));
    EXPECT_FALSE(view_.ZoomToFit());
    EXPECT_FALSE(view_.ZoomToRect(&r));
    EXPECT_EQ(view_.m_dZoomRate, 1.0);
}

TEST_F(ZoomViewBaseTest, ZoomRateLimitsAndWholeZoomedWidths) {
    Make(400, 300, 640, 480);
    ASSERT_TRUE(view_.SetZoomRate(2.0));
    view_.ScrollToPosition(POINT{100, 50});
    const POINT scroll = view_.GetScrollPosition();
    for (double refused : {30.0001, 0.0999, 0.0, -1.0}) {
        EXPECT_FALSE(view_.SetZoomRate(refused)) << refused;
        EXPECT_EQ(view_.m_dZoomRate, 2.0);
        EXPECT_EQ(view_.GetScrollPosition().x, scroll.x);
        EXPECT_EQ(view_.GetScrollPosition().y, scroll.y);
    }
    struct Case {
        double asked, stored;
        int width;
    } cases[] = {{30.0, 30.0, 19200}, {0.1, 0.1, 64}, {1.33, 851.0 / 640, 851}, {1.0, 1.0, 640}};
    for (const Case& c : cases) {
        ASSERT_TRUE(view_.SetZoomRate(c.asked)) << c.asked;
        EXPECT_DOUBLE_EQ(view_.m_dZoomRate, c.stored) << c.asked;
        EXPECT_EQ(view_.GetTotalSize().cx, c.width) << c.asked;
        EXPECT_EQ(view_.GetTotalSize().cy, static_cast<int>(480 * c.stored)) << c.asked;
    }
}

TEST_F(ZoomViewBaseTest, ZoomClicksStepByAQuarterUpToTheLimits) {
    Make(400, 300, 640, 480);
    std::vector<double> rates;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(view_.ZoomIn(nullptr, 1.25));
        rates.push_back(view_.m_dZoomRate);
    }
    EXPECT_EQ(rates, (std::vector<double>{1.25, 1.5625, 1.953125, 2.44140625, 3.0517578125}));
    EXPECT_EQ(view_.GetTotalSize().cx, static_cast<int>(640 * 3.0517578125));
    ASSERT_TRUE(view_.SetZoomRate(25.0));
    view_.ZoomIn(nullptr, 1.25);
    EXPECT_EQ(view_.m_dZoomRate, 30.0);
    ASSERT_TRUE(view_.SetZoomRate(0.11));
    view_.ZoomOut(nullptr, 1.25);
    EXPECT_EQ(view_.m_dZoomRate, 0.1);
}

TEST_F(ZoomViewBaseTest, FitToWindowKeepsTheAspectRatio) {
    struct Case {
        int width, height;
        double rate;
        int fittedWidth, fittedHeight;
    } cases[] = {
        {1024, 1024, 300.0 / 1024, 300, 300},  // height-limited
        {100, 50, 5.0, 500, 250},              // width-limited
        {10000, 10000, 0.1, 300, 300},         // raised to the smallest rate
        {10, 5, 50.0, 500, 250},               // no upper limit
    };
    for (const Case& c : cases) {
        CZoomView view;
        view.resize(500, 300);
        view.OnInitialUpdate();
        view.SetImageSize(c.width, c.height);
        ASSERT_TRUE(view.ZoomToFit());
        EXPECT_DOUBLE_EQ(view.m_dZoomRate, c.rate) << c.width;
        EXPECT_EQ(view.GetTotalSize().cx, c.fittedWidth) << c.width;
        EXPECT_EQ(view.GetTotalSize().cy, c.fittedHeight) << c.width;
    }
}

TEST_F(ZoomViewBaseTest, AreaZoomFillsTheWindowWithTheArea) {
    Make(400, 300, 640, 480);
    // The client is the view less the scroll bars the image needs.
    const SIZE client = view_.ClientSize();
    const RECT area{200, 100, 100, 50};  // dragged right to left
    ASSERT_TRUE(view_.ZoomToRect(&area));
    // min((client width + 1) / 100, (client height + 1) / 50), made a whole
    // zoomed width.
    const double z = std::min((client.cx + 1) / 100.0, (client.cy + 1) / 50.0);
    EXPECT_DOUBLE_EQ(view_.m_dZoomRate, static_cast<int>(640 * z) / 640.0);
    // The area's centre (150, 75) lies near the client centre.
    POINT centre{client.cx / 2, client.cy / 2};
    view_.ClientToImage(&centre, TRUE);
    EXPECT_NEAR(centre.x, 150, 2);
    EXPECT_NEAR(centre.y, 75, 2);
}

TEST_F(ZoomViewBaseTest, ClientAndImageCoordinates) {
    Make(400, 300, 640, 480);
    ASSERT_TRUE(view_.SetZoomRate(2.5));
    view_.ScrollToPosition(POINT{0, 0});
    struct Case {
        int client;
        int truncated, roundedUp;
    } cases[] = {{5, 2, 2}, {6, 2, 3}, {0, 0, 0}, {7, 2, 3}, {10, 4, 4}};
    for (const Case& c : cases) {
        POINT t{c.client, c.client};
        POINT u{c.client, c.client};
        view_.ClientToImage(&t, TRUE);
        view_.ClientToImage(&u, FALSE);
        EXPECT_EQ(t.x, c.truncated) << c.client;
        EXPECT_EQ(u.x, c.roundedUp) << c.client;
    }
    view_.ScrollToPosition(POINT{37, 53});
    POINT p{55, 52};
    view_.ImageToClient(&p, FALSE);
    EXPECT_EQ(p.x, 101);  // 137.5 - 37 rounds half up
    EXPECT_EQ(p.y, 77);
    RECT r{10, 10, 11, 11};
    view_.ImageRectToClient(&r, FALSE);
    EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int, 4>{-12, -28, -9, -25}));
}

TEST_F(ZoomViewBaseTest, PixelValuesUseThePaddedRowLength) {
    // 130 grey pixels make 132-byte rows.
    TestDib dib(130, 3, 8, [](int x, int y) { return static_cast<uint32_t>((x + y * 7) & 0xFF); });
    Make(200, 100, 130, 3);
    view_.SetDibData(dib.bits.data(), &dib.info);
    EXPECT_EQ(view_.GetPixelValue(129, 2), 143u * 0x10101u);
    EXPECT_EQ(view_.GetPixelValue(0, 1), 7u * 0x10101u);
    for (const POINT p : {POINT{-1, 0}, POINT{130, 0}, POINT{0, 3}, POINT{0, -1}}) EXPECT_EQ(view_.GetPixelValue(p.x, p.y), 0u);
    TestDib colour(5, 2, 24, [](int x, int y) { return 0x0A141Eu + static_cast<uint32_t>(x + y); });
    view_.SetDibData(colour.bits.data(), &colour.info);
    EXPECT_EQ(view_.GetPixelValue(0, 0), 0x0A141Eu);
    EXPECT_EQ(view_.GetPixelValue(4, 1), 0x0A1423u);
    view_.ClearImage();
    EXPECT_EQ(view_.GetPixelValue(0, 0), 0u);
}

TEST_F(ZoomViewBaseTest, MoveToolStopsOnePixelBeforeTheFarLimit) {
    Make(400, 300, 1000, 1000);
    view_.SetToolMode(1);
    view_.show();
    Press(&view_, QPoint(300, 200));
    EXPECT_TRUE(view_.IsMoving());
    Drag(&view_, QPoint(-5000, -5000));
    // The far limit is the zoomed size less the client (the view less its
    // scroll bars).
    const SIZE client = view_.ClientSize();
    EXPECT_EQ(view_.GetScrollPosition().x, 1000 - client.cx - 1);
    EXPECT_EQ(view_.GetScrollPosition().y, 1000 - client.cy - 1);
    Drag(&view_, QPoint(-4990, -4980));  // back by (10, 20)
    EXPECT_EQ(view_.GetScrollPosition().x, 1000 - client.cx - 11);
    EXPECT_EQ(view_.GetScrollPosition().y, 1000 - client.cy - 21);
    Release(&view_, QPoint(0, 0));
    EXPECT_FALSE(view_.IsMoving());
}

TEST_F(ZoomViewBaseTest, ZoomClickToolsAndTheAreaBand) {
    Make(400, 300, 640, 480);
    view_.show();
    view_.SetToolMode(5);
    Press(&view_, QPoint(200, 150));
    Release(&view_, QPoint(200, 150));
    EXPECT_EQ(view_.m_dZoomRate, 1.25);
    view_.SetToolMode(6);
    Press(&view_, QPoint(200, 150));
    Release(&view_, QPoint(200, 150));
    EXPECT_EQ(view_.m_dZoomRate, 1.0);
    // Tool 3: a band from the press to the cursor; the right button
    // cancels it.
    view_.SetToolMode(3);
    Press(&view_, QPoint(20, 30));
    Drag(&view_, QPoint(60, 90));
    ASSERT_TRUE(view_.IsDragging());
    POINT from{20, 30};
    POINT to{60, 90};
    view_.ClientToImage(&from, TRUE);
    view_.ClientToImage(&to, TRUE);
    const RECT band = view_.GetDragRect();
    EXPECT_EQ((std::array<int, 4>{band.left, band.top, band.right, band.bottom}),
              (std::array<int, 4>{from.x, from.y, to.x, to.y}));
    EXPECT_EQ(to.x - from.x, 40);
    Press(&view_, QPoint(60, 90), Qt::RightButton);
    EXPECT_FALSE(view_.IsDragging());
}

TEST_F(ZoomViewBaseTest, DrawsTheVisiblePartAtTheZoomRate) {
    // Pixel (x, y) is red x, green y: the drawn client pixel (i, j) must be
    // image pixel trunc((i + scroll) / rate).
    TestDib dib(200, 160, 24, [](int x, int y) { return static_cast<uint32_t>(x << 16 | y << 8 | 0x40); });
    Make(150, 100, 200, 160);
    view_.SetDibData(dib.bits.data(), &dib.info);
    ASSERT_TRUE(view_.SetZoomRate(2.5));
    view_.ScrollToPosition(POINT{37, 53});
    const QImage drawn = view_.grab().toImage();
    const QPoint last(view_.ClientSize().cx - 1, view_.ClientSize().cy - 1);  // before the scroll bars
    for (const QPoint c : {QPoint(0, 0), QPoint(1, 1), QPoint(63, 24), last, QPoint(75, 50)}) {
        const QRgb rgb = drawn.pixel(c);
        EXPECT_EQ(qRed(rgb), static_cast<int>((c.x() + 37) / 2.5)) << c.x() << "," << c.y();
        EXPECT_EQ(qGreen(rgb), static_cast<int>((c.y() + 53) / 2.5)) << c.x() << "," << c.y();
    }
}

// Scroll bars show while the zoomed image exceeds the view, the client
// being narrower (lower) by the bar the other axis needs; their ranges run
// to the zoomed size less the client, and moving them moves the drawn
// picture.
TEST_F(ZoomViewBaseTest, ScrollBarsFollowTheZoomedImage) {
    auto* hBar = view_.findChild<QScrollBar*>("horizontal scroll bar");
    auto* vBar = view_.findChild<QScrollBar*>("vertical scroll bar");
    ASSERT_TRUE(hBar && vBar);
    const int bar = view_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view_);
    ASSERT_GT(bar, 0);
    ASSERT_LT(bar, 40);
    struct Case {
        int width, height;
        double rate;
        bool h, v;
    } cases[] = {
        {160, 120, 1.0, false, false},
        {200, 150, 1.0, false, false},                // exactly the view
        {300, 100, 1.0, true, false},                 // too wide only
        {100, 300, 1.0, false, true},                 // too high only
        {300, 150 - bar / 2, 1.0, true, true},        // the wide image's bar makes it too high
        {160, 120, 2.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.rate);
        CZoomView view;
        view.resize(200, 150);
        view.OnInitialUpdate();
        view.SetImageSize(c.width, c.height);
        ASSERT_TRUE(view.SetZoomRate(c.rate));
        auto* h = view.findChild<QScrollBar*>("horizontal scroll bar");
        auto* v = view.findChild<QScrollBar*>("vertical scroll bar");
        EXPECT_EQ(!h->isHidden(), c.h);
        EXPECT_EQ(!v->isHidden(), c.v);
        const SIZE client = view.ClientSize();
        EXPECT_EQ(client.cx, 200 - (c.v ? bar : 0));
        EXPECT_EQ(client.cy, 150 - (c.h ? bar : 0));
        const SIZE total = view.GetTotalSize();
        EXPECT_EQ(h->maximum(), c.h ? total.cx - client.cx : 0);
        EXPECT_EQ(v->maximum(), c.v ? total.cy - client.cy : 0);
        if (c.h) {
            EXPECT_EQ(h->pageStep(), client.cx);
        }
        EXPECT_EQ(view.GetScrollLimit().x, std::max(0, static_cast<int>(total.cx - client.cx)));
    }

    // At rate 2 a 160 x 120 picture (red x, green y) is drawn from the bars'
    // positions.
    TestDib dib(160, 120, 24, [](int x, int y) { return static_cast<uint32_t>(x << 16 | y << 8 | 0x40); });
    Make(200, 150, 160, 120);
    view_.SetDibData(dib.bits.data(), &dib.info);
    ASSERT_TRUE(view_.SetZoomRate(2.0));
    view_.ScrollToPosition(POINT{0, 0});
    EXPECT_EQ(hBar->value(), 0);
    hBar->setValue(50);
    vBar->setValue(31);
    EXPECT_EQ(view_.GetScrollPosition().x, 50);
    EXPECT_EQ(view_.GetScrollPosition().y, 31);
    QImage drawn = view_.grab().toImage();
    EXPECT_EQ(qRed(drawn.pixel(0, 0)), 25);
    EXPECT_EQ(qGreen(drawn.pixel(0, 0)), 15);
    EXPECT_EQ(qRed(drawn.pixel(10, 10)), 30);
    // A page step moves by the client width, to the far limit at most.
    hBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view_.GetScrollPosition().x, std::min(50 + view_.ClientSize().cx, static_cast<int>(hBar->maximum())));
    hBar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(view_.GetScrollPosition().x, 320 - view_.ClientSize().cx);
    drawn = view_.grab().toImage();
    EXPECT_EQ(qRed(drawn.pixel(view_.ClientSize().cx - 1, 0)), 159) << "the last column at the client's edge";
    // Scrolling by the view moves the thumbs.
    view_.ScrollToPosition(POINT{12, 20});
    EXPECT_EQ(hBar->value(), 12);
    EXPECT_EQ(vBar->value(), 20);
    // Back at rate 1 the picture fits: no bars, no scroll.
    ASSERT_TRUE(view_.SetZoomRate(1.0));
    EXPECT_TRUE(hBar->isHidden());
    EXPECT_TRUE(vBar->isHidden());
    EXPECT_EQ(view_.GetScrollPosition().x, 0);

    // A view without scroll bars (a camera pane) still scrolls within the
    // zoomed size over its whole client.
    view_.m_bShowScrollBars = FALSE;
    view_.SetToolMode(1);
    ASSERT_TRUE(view_.SetZoomRate(2.0));
    EXPECT_TRUE(hBar->isHidden());
    EXPECT_TRUE(vBar->isHidden());
    EXPECT_EQ(view_.ClientSize().cx, 200);
    view_.ScrollToPosition(POINT{1000, 1000});
    EXPECT_EQ(view_.GetScrollPosition().x, 320 - 200);
    EXPECT_EQ(view_.GetScrollPosition().y, 240 - 150);
}

}  // namespace
