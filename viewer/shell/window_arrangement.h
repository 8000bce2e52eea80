// Where the main window's child windows go, as plain rectangles: the grid
// that tiles n windows, cascading runs, the places of new graph windows and
// the halves a window shares with its graph windows. The main window applies
// the rectangles to its MDI children.
#pragma once

#include <vector>

#include "platform/win_types.h"
#include "viewer/camera/pane_grid.h"

namespace kdx::viewer {

// The first n cells of the grid of split mode `mode` (the camera window's
// pane grid) over `area`, equal shares, in the grid's filling order; empty
// when n has no grid.
std::vector<RECT> GridCells(const RECT& area, int n, int mode);

// An area split in two halves: left and right when sideBySide, else top
// and bottom. The first half is the window's own, the second its graph
// windows'.
struct Halves {
    RECT first;
    RECT second;
};
Halves SplitHalves(const RECT& area, bool sideBySide);

// Whether windows share their area side by side in mode m (1 side by side,
// 2 stacked, 0 side by side when the reference rectangle is at least as wide
// as high).
bool SideBySide(int mode, const RECT& reference);

// The step between cascaded or stacked graph windows.
struct CascadeStep {
    int x = 0;  // scroll-bar width + 5
    int y = 0;  // caption height + 3
};

// Top-left corners of `count` cascaded graph windows starting from the
// top left of `start` (the first there), each one step from the previous, as many per run as
// the client height holds (at least one), each run one step further right.
std::vector<POINT> CascadePositions(const POINT& start, int count, int clientHeight, CascadeStep step);

// The places of `count` cascaded child windows over `area`: each one step
// right and down from the previous, all of one size that keeps the window
// usable: what the area leaves beside the last window's offset, but never
// less than two thirds of the area each way. Runs wrap at the area's
// height as CascadePositions does.
std::vector<RECT> CascadeRects(const RECT& area, int count, CascadeStep step);

// Top-left corner of new graph window k (0-based) in `area`: positions per
// column = area height / step (15 from 14 on, at least 3).
POINT NewGraphWindowPosition(const RECT& area, int k, CascadeStep step);

}  // namespace kdx::viewer
