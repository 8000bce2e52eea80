#include "viewer/shell/window_arrangement.h"

#include <algorithm>

namespace kdx::viewer {

namespace {
constexpr int kMaxPerLine = 16;
}  // namespace

GridSize GridFor(int n, int mode) {
    if (n <= 0) return {};
    if (mode == 1) return {std::min(n, kMaxPerLine), (n - 1) / kMaxPerLine + 1};
    if (mode == 2) return {(n - 1) / kMaxPerLine + 1, std::min(n, kMaxPerLine)};
    GridSize grid{1, 1};
    while (grid.rows * grid.columns < n) {
        if (grid.columns == grid.rows)
            ++grid.columns;
        else
            ++grid.rows;
    }
    return grid;
}

std::vector<RECT> GridCells(const RECT& area, int n, int mode) {
    std::vector<RECT> cells;
    const GridSize grid = GridFor(n, mode);
    if (n <= 0) return cells;
    const int width = (area.right - area.left) / grid.columns;
    const int height = (area.bottom - area.top) / grid.rows;
    cells.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int row = mode == 1 ? i % grid.rows : i / grid.columns;
        const int column = mode == 1 ? i / grid.rows : i % grid.columns;
        const LONG left = area.left + column * width;
        const LONG top = area.top + row * height;
        cells.push_back(RECT{left, top, left + width, top + height});
    }
    return cells;
}

Halves SplitHalves(const RECT& area, bool sideBySide) {
    Halves halves{area, area};
    if (sideBySide) {
        const LONG middle = area.left + (area.right - area.left) / 2;
        halves.first.right = middle;
        halves.second.left = middle;
    } else {
        const LONG middle = area.top + (area.bottom - area.top) / 2;
        halves.first.bottom = middle;
        halves.second.top = middle;
    }
    return halves;
}

bool SideBySide(int mode, const RECT& reference) {
    if (mode == 1) return true;
    if (mode == 2) return false;
    return reference.right - reference.left >= reference.bottom - reference.top;
}

std::vector<POINT> CascadePositions(const POINT& start, int count, int clientHeight, CascadeStep step) {
    std::vector<POINT> positions;
    if (count <= 0) return positions;
    const int perRun = step.y > 0 ? std::max(1, clientHeight / step.y) : 1;
    positions.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int run = k / perRun;
        const int inRun = k % perRun;
        positions.push_back(POINT{start.x + step.x * (inRun + run), start.y + step.y * inRun});
    }
    return positions;
}

POINT NewGraphWindowPosition(const RECT& area, int k, CascadeStep step) {
    int positions = step.y > 0 ? (area.bottom - area.top) / step.y : 0;
    if (positions >= 14) positions = 15;
    positions = std::max(positions, 3);
    const int slot = k % positions;
    return POINT{area.left + step.x * (slot + 4), area.top + step.y * slot};
}

}  // namespace kdx::viewer
