// The grid of panes of the camera window, and of windows the main window
// tiles: how many rows and columns a count of panes takes in each split
// mode, where pane n goes, and how big the cells are.
//
// Split mode 0 takes the first grid of 1x1, 1x2, 2x2, 2x3, 3x3 ... (a column
// added, then a row) that holds the count, filled row by row; mode 1 stacks
// at most 16 panes per column and fills column by column; mode 2 puts at most
// 16 panes in a row and fills row by row.
#pragma once

namespace kdx::viewer {

constexpr int kMaxPaneRowsOrColumns = 16;

struct GridSize {
    int rows = 0;
    int columns = 0;
};

struct PanePosition {
    int row = 0;
    int column = 0;
};

// false for a count below 1 (or beyond 16 x 16 in split mode 0).
bool GetGridSize(int splitMode, int count, GridSize* grid);
// The pane of number n (1-based) of `count`; false when n is outside
// 1..count or the count has no grid.
bool GetPanePosition(int splitMode, int count, int n, PanePosition* position);

// The size of each pane of a grid in a client area: for one pane the whole
// area; otherwise (client / rows) - 6 high and (client / columns) - 6 wide,
// at least 1.
struct PaneSize {
    int width = 0;
    int height = 0;
};
PaneSize GetPaneSize(int clientWidth, int clientHeight, GridSize grid);

}  // namespace kdx::viewer
