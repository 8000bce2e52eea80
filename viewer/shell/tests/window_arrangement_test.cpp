// Tiling, cascading and placing the main window's child windows.
#include <gtest/gtest.h>

#include "viewer/shell/window_arrangement.h"

namespace {

using namespace kdx::viewer;

TEST(WindowArrangement, FiveWindowsTileTwoRowsOfThreeRowByRow) {
    const std::vector<RECT> cells = GridCells(RECT{0, 0, 900, 600}, 5, 0);
    ASSERT_EQ(cells.size(), 5u);
    // Row 1 full, row 2 holds two; the sixth cell stays empty.
    const LONG expected[5][4] = {
        {0, 0, 300, 300}, {300, 0, 600, 300}, {600, 0, 900, 300}, {0, 300, 300, 600}, {300, 300, 600, 600}};
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].left, expected[i][0]) << i;
        EXPECT_EQ(cells[i].top, expected[i][1]) << i;
        EXPECT_EQ(cells[i].right, expected[i][2]) << i;
        EXPECT_EQ(cells[i].bottom, expected[i][3]) << i;
    }
}

TEST(WindowArrangement, ColumnModeFillsColumnByColumnInsideItsArea) {
    EXPECT_TRUE(GridCells(RECT{0, 0, 10, 10}, 0, 1).empty());
    // 17 windows: a full column of 16, then one at the top of column 2.
    const std::vector<RECT> cells = GridCells(RECT{100, 50, 300, 370}, 17, 1);
    ASSERT_EQ(cells.size(), 17u);
    EXPECT_EQ(cells[15].left, 100);
    EXPECT_EQ(cells[15].top, 50 + 15 * 20);
    EXPECT_EQ(cells[16].left, 200);
    EXPECT_EQ(cells[16].top, 50);
    EXPECT_EQ(cells[16].bottom, 70);
}

TEST(WindowArrangement, HalvesFollowModeAndShape) {
    const RECT wide{0, 0, 800, 400};
    const RECT tall{0, 0, 300, 600};
    EXPECT_TRUE(SideBySide(1, tall));
    EXPECT_FALSE(SideBySide(2, wide));
    EXPECT_TRUE(SideBySide(0, wide));
    EXPECT_TRUE(SideBySide(0, RECT{0, 0, 500, 500}));
    EXPECT_FALSE(SideBySide(0, tall));

    const Halves side = SplitHalves(wide, true);
    EXPECT_EQ(side.first.right, 400);
    EXPECT_EQ(side.second.left, 400);
    EXPECT_EQ(side.second.right, 800);
    const Halves stacked = SplitHalves(tall, false);
    EXPECT_EQ(stacked.first.bottom, 300);
    EXPECT_EQ(stacked.second.top, 300);
    EXPECT_EQ(stacked.second.bottom, 600);
}

TEST(WindowArrangement, CascadeRunsWrapAtTheClientHeight) {
    // 100 pixels hold four steps of 23: window 4 starts the second run, one
    // step further right.
    const std::vector<POINT> at = CascadePositions(POINT{10, 20}, 5, 100, CascadeStep{21, 23});
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(at[0].x, 10);
    EXPECT_EQ(at[0].y, 20);
    EXPECT_EQ(at[3].x, 10 + 3 * 21);
    EXPECT_EQ(at[3].y, 20 + 3 * 23);
    EXPECT_EQ(at[4].x, 10 + 21);
    EXPECT_EQ(at[4].y, 20);
    // A client lower than one step still gives one window per run.
    const std::vector<POINT> low = CascadePositions(POINT{0, 0}, 2, 10, CascadeStep{21, 23});
    EXPECT_EQ(low[1].x, 21);
    EXPECT_EQ(low[1].y, 0);
}

// Cascaded child windows share one size: what the area leaves beside the
// last offset, but never below two thirds of the area; when that does not
// fit, the runs wrap at the area's height.
TEST(WindowArrangement, CascadedWindowsKeepAUsableSize) {
    const CascadeStep step{20, 25};
    const RECT area{10, 5, 910, 605};  // 900 x 600
    const std::vector<RECT> three = CascadeRects(area, 3, step);
    ASSERT_EQ(three.size(), 3u);
    for (size_t i = 0; i < three.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(three[i].left, 10 + static_cast<LONG>(i) * 20);
        EXPECT_EQ(three[i].top, 5 + static_cast<LONG>(i) * 25);
        EXPECT_EQ(three[i].right - three[i].left, 900 - 2 * 20);
        EXPECT_EQ(three[i].bottom - three[i].top, 600 - 2 * 25);
    }
    EXPECT_EQ(three[2].right, area.right);
    EXPECT_EQ(three[2].bottom, area.bottom);

    // Twenty windows: two thirds of the area each, nine per run (the ninth
    // ends on the area's bottom edge), the second run one step further right.
    const std::vector<RECT> many = CascadeRects(area, 20, step);
    ASSERT_EQ(many.size(), 20u);
    for (const RECT& r : many) {
        EXPECT_EQ(r.right - r.left, 600);
        EXPECT_EQ(r.bottom - r.top, 400);
    }
    EXPECT_LE(many[8].bottom, area.bottom);
    EXPECT_EQ(many[9].top, area.top);
    EXPECT_EQ(many[9].left, area.left + 20);

    EXPECT_TRUE(CascadeRects(area, 0, step).empty());
    const std::vector<RECT> one = CascadeRects(area, 1, step);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].right, area.right);
    EXPECT_EQ(one[0].bottom, area.bottom);
}

TEST(WindowArrangement, NewGraphWindowPositions) {
    const CascadeStep step{21, 23};
    struct Case {
        RECT area;
        int k;
        LONG x, y;
    };
    const Case cases[] = {
        // 150 / 23 = 6 positions per column.
        {RECT{0, 0, 250, 150}, 0, 4 * 21, 0},
        {RECT{0, 0, 250, 150}, 6, 4 * 21, 0},
        {RECT{0, 0, 250, 150}, 7, 5 * 21, 23},
        // 14 or more positions become 15.
        {RECT{5, 7, 900, 7 + 14 * 23}, 14, 5 + 18 * 21, 7 + 14 * 23},
        {RECT{5, 7, 900, 7 + 14 * 23}, 15, 5 + 4 * 21, 7},
        // At least 3.
        {RECT{0, 0, 100, 30}, 3, 4 * 21, 0},
    };
    for (const Case& c : cases) {
        const POINT at = NewGraphWindowPosition(c.area, c.k, step);
        EXPECT_EQ(at.x, c.x) << c.k;
        EXPECT_EQ(at.y, c.y) << c.k;
    }
}

}  // namespace
