/*
 * Works out pane layouts by integer arithmetic, with no stored state. GetPanePosition calls
 * GetGridSize first, so both agree on which counts are valid, and the outputs are written only on
 * success.
 */
#include "viewer/camera/pane_grid.h"

#include <algorithm>

namespace kdx::viewer {

bool GetGridSize(int splitMode, int count, GridSize* grid) {
    if (count < 1 || !grid) return false;
    switch (splitMode) {
    // The column count rounds up: 17 panes give 16 rows and 2 columns.
    case 1:
        *grid = GridSize{std::min(count, kMaxPaneRowsOrColumns), (count - 1) / kMaxPaneRowsOrColumns + 1};
        return true;
    case 2:
        *grid = GridSize{(count - 1) / kMaxPaneRowsOrColumns + 1, std::min(count, kMaxPaneRowsOrColumns)};
        return true;
    default: {
        // For 5 panes the grid grows 1x1, 1x2, 2x2, 2x3 and stops at 6 cells.
        GridSize g{1, 1};
        while (g.rows * g.columns < count) {
            if (g.columns == g.rows)
                ++g.columns;
            else
                ++g.rows;
            if (g.rows > kMaxPaneRowsOrColumns || g.columns > kMaxPaneRowsOrColumns) return false;
        }
        *grid = g;
        return true;
    }
    }
}

bool GetPanePosition(int splitMode, int count, int n, PanePosition* position) {
    GridSize grid;
    if (n < 1 || n > count || !position || !GetGridSize(splitMode, count, &grid)) return false;
    switch (splitMode) {
    case 1: *position = PanePosition{(n - 1) % kMaxPaneRowsOrColumns, (n - 1) / kMaxPaneRowsOrColumns}; break;
    case 2: *position = PanePosition{(n - 1) / kMaxPaneRowsOrColumns, (n - 1) % kMaxPaneRowsOrColumns}; break;
    // Pane 5 of 5 in a 2x3 grid lands in row 1, column 1, both counted from 0.
    default: *position = PanePosition{(n - 1) / grid.columns, (n - 1) % grid.columns}; break;
    }
    return true;
}

PaneSize GetPaneSize(int clientWidth, int clientHeight, GridSize grid) {
    if (grid.rows <= 1 && grid.columns <= 1) return PaneSize{clientWidth, clientHeight};
    // Keeps a zero row or column count from dividing by zero.
    int rows = std::max(grid.rows, 1);
    int columns = std::max(grid.columns, 1);
    return PaneSize{std::max(clientWidth / columns - 6, 1), std::max(clientHeight / rows - 6, 1)};
}

}  // namespace kdx::viewer
