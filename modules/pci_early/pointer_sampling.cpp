// The pointer-sampling exports of QloxPci: the cursor position in a
// window's client coordinates, and the colour shown at a point of a board's
// display window (the handle the caller registered with SetWindowHandle).
#include "driver_api/driver_proc.h"
#include "modules/pci_early/early_module.h"
#include "platform/pointer.h"

namespace {

constexpr int kRefused = -1;

bool BoardRecord(int b) { return b >= 0 && b < early::kBoardRecords; }

// The colour at (x, y) of the board's display handle, split into bytes; a
// failed read gives the colour of a failed read, all bits set.
int SampleDisplay(int b, int x, int y, uint8_t* red, uint8_t* green, uint8_t* blue) {
    const COLORREF colour = GetPixel(early::Module().displayHandles[b], x, y);
    const auto r = static_cast<uint8_t>(colour);
    const auto g = static_cast<uint8_t>(colour >> 8);
    const auto bl = static_cast<uint8_t>(colour >> 16);
    if (red) *red = r;
    if (green) *green = g;
    if (blue) *blue = bl;
    return bl;
}

// The cursor in the window's client coordinates (left as the screen
// position when the window is unknown).
POINT ClientCursor(HWND window) {
    POINT point{0, 0};
    GetCursorPos(&point);
    ScreenToClient(window, &point);
    return point;
}

}  // namespace

KDX_DRIVER_EXPORT int GetMousePoint(int, HWND window, int* x, int* y) {
    const POINT point = ClientCursor(window);
    if (x) *x = point.x;
    if (y) *y = point.y;
    return point.y;
}

KDX_DRIVER_EXPORT int GetMousePointPixel(int b, HWND window, int* x, int* y, uint8_t* red, uint8_t* green,
                                         uint8_t* blue) {
    if (!BoardRecord(b)) return kRefused;
    const POINT point = ClientCursor(window);
    if (x) *x = point.x;
    if (y) *y = point.y;
    return SampleDisplay(b, point.x, point.y, red, green, blue);
}

KDX_DRIVER_EXPORT int GetPixelValue(int b, int, int x, int y, uint8_t* red, uint8_t* green, uint8_t* blue) {
    if (!BoardRecord(b)) return kRefused;
    return SampleDisplay(b, x, y, red, green, blue);
}
