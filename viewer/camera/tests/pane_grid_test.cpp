/*
 * Checks the arithmetic that divides a window into panes, with no window involved. A split mode
 * and a pane count give a grid, the grid and a pane number give a row and column, and the window
 * size and grid give the size of one pane. Counts and pane numbers start at 1, rows and columns at
 * 0.
 */
#include <gtest/gtest.h>

#include "viewer/camera/pane_grid.h"

namespace {

using namespace kdx::viewer;

// Mode 0 keeps the grid square or one column wider: 5 panes take 2 x 3 and 7 take 3 x 3. Mode 1
// stacks up to 16 rows before opening another column, so 17 panes take 16 x 2. Mode 2 is the same
// with rows and columns exchanged.
TEST(PaneGrid, GridSizesOfEverySplitMode) {
    struct {
        int mode, count, rows, columns;
    } cases[] = {
        {0, 1, 1, 1},   {0, 2, 1, 2},   {0, 3, 2, 2},   {0, 4, 2, 2},   {0, 5, 2, 3},   {0, 6, 2, 3},
        {0, 7, 3, 3},   {0, 9, 3, 3},   {0, 10, 3, 4},  {0, 12, 3, 4},  {0, 13, 4, 4},  {0, 16, 4, 4},
        {0, 17, 4, 5},  {0, 20, 4, 5},  {0, 21, 5, 5},  {0, 25, 5, 5},  {0, 26, 5, 6},  {0, 30, 5, 6},
        {0, 31, 6, 6},  {0, 36, 6, 6},  {0, 37, 6, 7},  {0, 42, 6, 7},  {0, 43, 7, 7},  {0, 49, 7, 7},
        {0, 50, 7, 8},  {0, 56, 7, 8},  {0, 57, 8, 8},  {0, 64, 8, 8},  {0, 256, 16, 16},
        {1, 1, 1, 1},   {1, 16, 16, 1}, {1, 17, 16, 2}, {1, 64, 16, 4},
        {2, 1, 1, 1},   {2, 16, 1, 16}, {2, 17, 2, 16}, {2, 64, 4, 16},
        {7, 5, 2, 3},  // another mode lays out as mode 0
    };
    for (const auto& c : cases) {
        GridSize grid;
        ASSERT_TRUE(GetGridSize(c.mode, c.count, &grid)) << c.mode << "/" << c.count;
        EXPECT_EQ(grid.rows, c.rows) << c.mode << "/" << c.count;
        EXPECT_EQ(grid.columns, c.columns) << c.mode << "/" << c.count;
    }
    GridSize grid;
    // A count below 1 or above 256 is refused; 256 itself still gives 16 x 16.
    EXPECT_FALSE(GetGridSize(0, 0, &grid));
    EXPECT_FALSE(GetGridSize(1, -1, &grid));
    EXPECT_FALSE(GetGridSize(0, 257, &grid));
}

// Modes 0 and 2 fill row by row, mode 1 column by column. Pane 5 of 5 in the 2 x 3 grid has index
// 4, hence row 4 / 3 = 1 and column 4 % 3 = 1. In mode 1, pane 17 starts the second column at row
// 0.
TEST(PaneGrid, PanePositions) {
    struct {
        int mode, count, n, row, column;
    } cases[] = {
        {0, 5, 5, 1, 1}, {0, 5, 1, 0, 0}, {0, 5, 3, 0, 2}, {0, 2, 2, 0, 1},  {0, 64, 64, 7, 7},
        {1, 17, 17, 0, 1}, {1, 17, 16, 15, 0}, {2, 17, 17, 1, 0}, {2, 17, 16, 0, 15},
    };
    for (const auto& c : cases) {
        PanePosition p;
        ASSERT_TRUE(GetPanePosition(c.mode, c.count, c.n, &p)) << c.mode << "/" << c.count << "/" << c.n;
        EXPECT_EQ(p.row, c.row) << c.mode << "/" << c.count << "/" << c.n;
        EXPECT_EQ(p.column, c.column) << c.mode << "/" << c.count << "/" << c.n;
    }
    PanePosition p;
    EXPECT_FALSE(GetPanePosition(0, 5, 0, &p));
    EXPECT_FALSE(GetPanePosition(0, 5, 6, &p));
}

TEST(PaneGrid, PaneSizes) {
    EXPECT_EQ(GetPaneSize(800, 600, {1, 1}).width, 800);
    EXPECT_EQ(GetPaneSize(800, 600, {1, 1}).height, 600);
    // A single pane takes the whole window, but in a larger grid each pane gives up 6 pixels each
    // way: 800 / 2 - 6 = 394 and 600 - 6 = 594.
    PaneSize two = GetPaneSize(800, 600, {1, 2});
    EXPECT_EQ(two.width, 394);
    EXPECT_EQ(two.height, 594);
    // 10 / 8 - 6 would be negative, so both sides are held at 1.
    PaneSize tiny = GetPaneSize(10, 10, {8, 8});
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
}

}  // namespace
