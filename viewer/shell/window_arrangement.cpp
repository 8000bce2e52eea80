/*
 * Computes window places by integer arithmetic on rectangles and touches no window. The grid takes
 * its shape and filling order from the camera window's pane functions, and the cascade of
 * rectangles reuses the corner sequence of the plain cascade.
 */
#include "viewer/shell/window_arrangement.h"

#include <algorithm>
#include <cstdint>

namespace kdx::viewer {

std::vector<RECT> GridCells(const RECT& area, int n, int mode) {
    std::vector<RECT> cells;
    GridSize grid;
    if (!GetGridSize(mode, n, &grid)) return cells;
    // Division drops the remainder, so a strip can stay uncovered at the right and bottom: 100
    // pixels in 3 columns give 33 each and leave 1.
    const int width = (area.right - area.left) / grid.columns;
    const int height = (area.bottom - area.top) / grid.rows;
    cells.reserve(static_cast<size_t>(n));
    // Panes are numbered from 1 here.
    for (int i = 1; i <= n; ++i) {
        PanePosition at;
        GetPanePosition(mode, n, i, &at);
        const LONG left = area.left + at.column * width;
        const LONG top = area.top + at.row * height;
        cells.push_back(RECT{left, top, left + width, top + height});
    }
    return cells;
}

Halves SplitHalves(const RECT& area, bool sideBySide) {
    Halves halves{area, area};
    if (sideBySide) {
        // An odd pixel goes to the second half: a width of 5 splits into 2 and 3.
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
    // A step of zero height would divide by zero, so each run then holds one window and the
    // cascade only moves right.
    const int perRun = step.y > 0 ? std::max(1, clientHeight / step.y) : 1;
    positions.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const int run = k / perRun;
        const int inRun = k % perRun;
        // With three windows per run, k = 4 is run 1, place 1: two steps right and one down.
        positions.push_back(POINT{start.x + step.x * (inRun + run), start.y + step.y * inRun});
    }
    return positions;
}

std::vector<RECT> CascadeRects(const RECT& area, int count, CascadeStep step) {
    std::vector<RECT> rects;
    if (count <= 0) return rects;
    const int areaWidth = std::max(0, static_cast<int>(area.right - area.left));
    const int areaHeight = std::max(0, static_cast<int>(area.bottom - area.top));
    const int64_t spread = static_cast<int64_t>(count) - 1;
    // For a width of 900 and a step of 20, 4 windows get 900 - 60 = 840; 20 windows would get 520,
    // so the two-thirds floor of 600 applies. The product is taken in 64 bits so that a large
    // count cannot overflow it.
    const int width = static_cast<int>(
        std::max<int64_t>(areaWidth - spread * std::max(step.x, 0), static_cast<int64_t>(areaWidth) * 2 / 3));
    const int height = static_cast<int>(
        std::max<int64_t>(areaHeight - spread * std::max(step.y, 0), static_cast<int64_t>(areaHeight) * 2 / 3));
    // A run holds the windows whose bottom edge stays inside the area.
    const std::vector<POINT> corners =
        CascadePositions(POINT{area.left, area.top}, count, areaHeight - height + step.y, step);
    rects.reserve(corners.size());
    for (const POINT& at : corners) rects.push_back(RECT{at.x, at.y, at.x + width, at.y + height});
    return rects;
}

POINT NewGraphWindowPosition(const RECT& area, int k, CascadeStep step) {
    int positions = step.y > 0 ? (area.bottom - area.top) / step.y : 0;
    if (positions >= 14) positions = 15;
    positions = std::max(positions, 3);
    // Places repeat once the column is used up: with 15 positions, window 15 lands on window 0's
    // corner.
    const int slot = k % positions;
    return POINT{area.left + step.x * (slot + 4), area.top + step.y * slot};
}

}  // namespace kdx::viewer
