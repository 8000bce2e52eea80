// Messages an image view sends to the window that holds it, and the mouse
// record that comes with the drag and click messages.
#pragma once

#include "platform/win_types.h"

namespace kdx::viewer {

constexpr UINT WM_KDX_CURSOR_POS = 1145;    // x, y of the cross cursor (image)
constexpr UINT WM_KDX_CURSOR_VALUE = 1146;  // pixel value under the cross cursor
// wParam: camera of the view; lParam: four ints: the area of a tool (x1, y1,
// x2, y2 in image coordinates) in tool modes 10-15, or the screen point of
// a right click (x, y) in tool mode 0.
constexpr UINT WM_KDX_ZOOM_RESULT = 2034;
constexpr UINT WM_KDX_VIEW_DRAG = 3024;     // key state, const ViewMouse*
constexpr UINT WM_KDX_VIEW_CLICK = 3025;    // key state, const ViewMouse*
constexpr UINT WM_KDX_VIEW_DBLCLK = 3029;   // camera of the view

// Key state bits of the drag and click messages.
constexpr WPARAM MK_LBUTTON = 0x1;
constexpr WPARAM MK_RBUTTON = 0x2;
constexpr WPARAM MK_SHIFT = 0x4;
constexpr WPARAM MK_CONTROL = 0x8;

// The mouse point in the view's client coordinates and the view's camera
// (the window uses it in place of asking which view lies under the cursor).
struct ViewMouse {
    POINT client;
    int camera;
};

}  // namespace kdx::viewer
