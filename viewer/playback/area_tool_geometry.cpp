/*
 * Turns a mouse drag into a rectangle on the sensor grid. A start function snaps the pressed
 * point, and ConstrainDragRect then takes that point with the current cursor pixel, rounds the
 * size to steps of 128 x 16, applies the limits of the mode and brings the far corner back inside.
 * Nothing is kept between calls, and the start is not snapped again, so the caller has to pass an
 * already snapped one.
 */
#include "viewer/playback/area_tool_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace kdx::viewer {

namespace {

constexpr int kWidthStep = 128;
constexpr int kHeightStep = 16;

int CeilSteps(int over, int step) { return (over + step - 1) / step * step; }

// Corner coordinate beyond the far edge `side`: pulled back by whole steps.
void PullBackFar(int& v, int& d, int side, int step) {
    // With a start of 960 and a width of 128 the corner is at 1088, 64 beyond 1024: one whole step
    // takes it back to 960 and d to 0. A further step then puts it at 832, left of the start, so
    // the rectangle never collapses.
    const int k = CeilSteps(v - side, step);
    v -= k;
    d -= k;
    if (d <= 0) v -= step;
}

void StepBackFar(int& v, int& d, int side, int step) {
    while (v > side) {
        v -= step;
        d -= step;
    }
    if (d <= 0) v -= step;
}

void StepBackNear(int& v, int& d, int bound, int step) {
    while (v < bound) {
        v += step;
        d -= step;
    }
    if (d <= 0) v += step;
}

}  // namespace

int RoundToStep(int value, int step) {
    if (step <= 0) return value;
    const int down = value / step * step;
    const int rest = value - down;
    // Division truncates, so negative values mirror positive ones: with step 128, 64 gives 0 and
    // 65 gives 128, while -64 gives 0 and -65 gives -128.
    if (rest > step / 2) return down + step;
    if (rest < -(step / 2)) return down - step;
    return down;
}

POINT VariableAreaStart(POINT p) {
    const int x = std::clamp(static_cast<int>(p.x), 0, kVariableSensorSide - kWidthStep);
    const int y = std::clamp(static_cast<int>(p.y), 0, kVariableSensorSide - kHeightStep);
    return POINT{RoundToStep(x, 64), RoundToStep(y, 8)};
}

POINT AeAreaStart(POINT p, int w, int h) {
    int x = std::clamp(static_cast<int>(p.x), 0, std::max(w - kWidthStep, 0));
    int y = std::clamp(static_cast<int>(p.y), 0, std::max(h - kHeightStep, 0));
    x = RoundToStep(x, w == kWidthStep ? kWidthStep : 64);
    y = RoundToStep(y, h == kHeightStep ? kHeightStep : 8);
    return POINT{std::clamp(x, 0, std::max(w, 0)), std::clamp(y, 0, std::max(h, 0))};
}

RECT ConstrainDragRect(int mode, POINT start, POINT c, AreaToolDialogs* dialogs, int aeW, int aeH) {
    int sx = start.x;
    int sy = start.y;
    if (mode != 11 && mode != 12 && mode != 15) return RECT{sx, sy, c.x, c.y};
    int dx = RoundToStep(std::abs(static_cast<int>(c.x) - sx), kWidthStep);
    int dy = RoundToStep(std::abs(static_cast<int>(c.y) - sy), kHeightStep);
    int maxW = mode == 15 ? aeW : kVariableSensorSide;
    int maxH = mode == 15 ? aeH : kVariableSensorSide;
    // The longer side is taken as given and sets the limit of the other; the dialog may also
    // tighten the limit of the longer side itself through the pointer.
    if (mode == 11 && dialogs) {
        if (dx >= dy) maxH = dialogs->GetMaxHeight(dx, &maxW);
        else maxW = dialogs->GetMaxWidth(dy, &maxH);
    }
    // The upper bound wins over the lower one.
    dx = std::min(std::max(dx, kWidthStep), maxW);
    dy = std::min(std::max(dy, kHeightStep), maxH);
    // A cursor level with the start counts as left or up. A click at 0 in mode 11 gives x = -128,
    // which the edge handling below turns into 128.
    int x = c.x > sx ? sx + dx : sx - dx;
    int y = c.y > sy ? sy + dy : sy - dy;
    if (mode == 15) {
        if (x > aeW) PullBackFar(x, dx, aeW, kWidthStep);
        else if (x < -1) StepBackNear(x, dx, -1, kWidthStep);
        if (y > aeH) StepBackFar(y, dy, aeH, kHeightStep);
        else if (y < -1) StepBackNear(y, dy, -1, kHeightStep);
        if (x == aeW) x = aeW - 1;
        if (sx == aeW) sx = aeW - 1;
        if (y == aeH) y = aeH - 1;
        if (sy == aeH) sy = aeH - 1;
        return RECT{sx, sy, x, y};
    }
    constexpr int side = kVariableSensorSide;
    if (dialogs && dialogs->IsOpticalCentred(mode)) {
        // Centring keeps only the size and drops the start point: a width of 512 runs from 256 to
        // 768.
        sx = (side - dx) / 2;
        x = sx + dx;
        sy = (side - dy) / 2;
        y = sy + dy;
    } else {
        if (x > side) {
            PullBackFar(x, dx, side, kWidthStep);
        } else if (x < 0) {
            const int k = CeilSteps(-x, kWidthStep);
            x += k;
            dx -= k;
            if (dx <= 0) x += kWidthStep;
        }
        if (y > side) StepBackFar(y, dy, side, kHeightStep);
        else if (y < 0) StepBackNear(y, dy, 0, kHeightStep);
    }
    for (int* v : {&sx, &sy, &x, &y})
        if (*v == side) *v = side - 1;
    return RECT{sx, sy, x, y};
}

}  // namespace kdx::viewer
