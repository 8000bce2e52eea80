/*
 * Keeps the safety area's rectangle in step with the picture when the sensor window moves, the
 * orientation changes or the user picks a new area. Rectangles exclude their right and bottom
 * edges. A change of orientation goes through sensor coordinates: the old turn is undone, then the
 * new one applied, so no table of mode pairs is needed. The results go into the caller's objects;
 * storing them is left to the caller.
 */
#include "viewer/camera/camera_safety_area.h"

#include <algorithm>

#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

bool FitSafetyAreaToSensor(KdxSettings& settings, int camera, int width, int height, int sx, int sy) {
    if (camera < 1 || camera > kKdxMaxCameras) return false;
    RECT& rect = settings.AreaRect[camera - 1];
    POINT& offset = settings.AreaOffset[camera - 1];
    const int rw = rect.right - rect.left;
    const int rh = rect.bottom - rect.top;
    const int ox = offset.x;
    const int oy = offset.y;
    // The offset places the area on the sensor, and (sx, sy) is the window's origin there. Offset
    // (100, 100), size 200 x 100 and a 640 x 480 window at (200, 50) overlap: the rectangle
    // becomes 0, 50, 100, 150 and the offset (200, 100). The part cut off is not remembered.
    if (ox < width + sx && oy < height + sy && ox + rw > sx && oy + rh > sy) {
        const int left = std::clamp(ox - sx, 0, width);
        const int top = std::clamp(oy - sy, 0, height);
        rect = RECT{left, top, std::clamp(ox - sx + rw, 0, width), std::clamp(oy - sy + rh, 0, height)};
        offset = POINT{sx + left, sy + top};
    } else {
        // No overlap is left: the area falls back to the whole window and its switch is cleared.
        offset = POINT{sx, sy};
        rect = RECT{0, 0, width, height};
        settings.Area[camera - 1] = 0;
    }
    return true;
}

namespace {

enum class Turn { kNone, kRotate90, kRotate180, kRotate270, kMirrorH, kMirrorV, kTranspose, kRotate90MirrorV, kUnknown };

// The orientation codes in pairs: both codes of a pair turn the image alike.
Turn TurnOf(int mode) {
    struct Pair {
        int first, second;
        Turn turn;
    };
    static constexpr Pair kPairs[] = {{1, 28, Turn::kRotate90},  {2, 24, Turn::kRotate180},
                                      {4, 25, Turn::kRotate270}, {8, 18, Turn::kMirrorH},
                                      {9, 20, Turn::kTranspose}, {10, 16, Turn::kMirrorV},
                                      {12, 17, Turn::kRotate90MirrorV}};
    if (mode == 0 || mode == 26) return Turn::kNone;
    for (const Pair& p : kPairs)
        if (mode == p.first || mode == p.second) return p.turn;
    // Kept apart from kNone so that RotateSafetyRect refuses the code and does not treat it as
    // unturned.
    return Turn::kUnknown;
}

bool Transposes(Turn t) {
    // These four turns swap width and height.
    return t == Turn::kRotate90 || t == Turn::kRotate270 || t == Turn::kTranspose || t == Turn::kRotate90MirrorV;
}

// The sensor pixel shown at image pixel (x, y); w x h is the sensor size.
POINT ToSensor(Turn t, int x, int y, int w, int h) {
    // Must stay the exact inverse of FromSensor. On a 640 x 480 sensor with kRotate90, image pixel
    // (0, 0) shows sensor pixel (0, 479), and FromSensor takes that back to (0, 0).
    switch (t) {
        case Turn::kRotate90: return {y, h - 1 - x};
        case Turn::kRotate180: return {w - 1 - x, h - 1 - y};
        case Turn::kRotate270: return {w - 1 - y, x};
        case Turn::kMirrorH: return {w - 1 - x, y};
        case Turn::kMirrorV: return {x, h - 1 - y};
        case Turn::kTranspose: return {y, x};
        case Turn::kRotate90MirrorV: return {w - 1 - y, h - 1 - x};
        default: return {x, y};
    }
}

// The image pixel that shows sensor pixel (x, y); w x h is the sensor size.
POINT FromSensor(Turn t, int x, int y, int w, int h) {
    switch (t) {
        case Turn::kRotate90: return {h - 1 - y, x};
        case Turn::kRotate180: return {w - 1 - x, h - 1 - y};
        case Turn::kRotate270: return {y, w - 1 - x};
        case Turn::kMirrorH: return {w - 1 - x, y};
        case Turn::kMirrorV: return {x, h - 1 - y};
        case Turn::kTranspose: return {y, x};
        case Turn::kRotate90MirrorV: return {h - 1 - y, w - 1 - x};
        default: return {x, y};
    }
}

// A rectangle through a pixel map, by its first and last pixel.
template <class Map>
RECT MapRect(const RECT& r, Map map) {
    const POINT a = map(r.left, r.top);
    // The edges are exclusive, so the last pixel is mapped and 1 added afterwards. A turn can swap
    // the corners, hence min and max.
    const POINT b = map(r.right - 1, r.bottom - 1);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

}  // namespace

bool RotateSafetyRect(RECT& rect, int width, int height, int oldMode, int newMode) {
    const Turn from = TurnOf(oldMode);
    const Turn to = TurnOf(newMode);
    // An empty rectangle has no last pixel to map. On refusal the rectangle stays as it was, and
    // false is also the answer for an unchanged one.
    if (from == Turn::kUnknown || to == Turn::kUnknown || rect.right <= rect.left || rect.bottom <= rect.top)
        return false;
    // Width and height are those of the image in the old orientation. From mode 1 to 0 on a 480 x
    // 640 image, 0, 0, 10, 20 becomes 0, 470, 20, 480.
    const int sw = Transposes(from) ? height : width;
    const int sh = Transposes(from) ? width : height;
    const RECT sensor = MapRect(rect, [&](int x, int y) { return ToSensor(from, x, y, sw, sh); });
    const RECT turned = MapRect(sensor, [&](int x, int y) { return FromSensor(to, x, y, sw, sh); });
    const bool changed = turned.left != rect.left || turned.top != rect.top || turned.right != rect.right ||
                         turned.bottom != rect.bottom;
    rect = turned;
    return changed;
}

RECT NormaliseSafetyPick(int x1, int y1, int x2, int y2, int width, int height) {
    // One axis: ordered, clamped to 0..size, at least one pixel wide.
    const auto axis = [](int a, int b, int size, LONG& lo, LONG& hi) {
        // std::clamp needs ordered bounds, so a negative size counts as 0.
        lo = std::clamp(std::min(a, b), 0, std::max(size, 0));
        hi = std::clamp(std::max(a, b), 0, std::max(size, 0));
        // A click without a drag grows to one pixel: 5 gives 5..6, while 100 at size 100 grows
        // backwards to 99..100. With size 0 the axis stays empty.
        if (hi == lo) {
            if (hi < size) ++hi;
            else if (lo > 0) --lo;
        }
    };
    RECT r{};
    axis(x1, x2, width, r.left, r.right);
    axis(y1, y2, height, r.top, r.bottom);
    return r;
}

}  // namespace kdx::viewer
