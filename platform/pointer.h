// The mouse pointer and reading a window's pixels back: where the cursor is
// on the screen, a screen point in a window's client coordinates, and the
// colour a window shows at a client point.
//
// The pointer comes from a source the program installs: the viewer's Qt
// layer installs one that asks Qt; without one, a headless pointer stands
// in that stays where SetCursorPos put it and places every window's client
// area at the screen origin of its drawing surface. A window's pixels are
// those of the drawing surface bound to its id (draw_surface.h); a window
// id stands for its device context here.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

using COLORREF = uint32_t;  // 0x00BBGGRR
// What a pixel read answers when it cannot be made.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

namespace kdx {

class PointerSource {
public:
    virtual ~PointerSource();
    // The cursor in screen coordinates.
    virtual bool CursorPos(POINT& screen) = 0;
    virtual bool SetCursorPos(POINT screen) = 0;
    // A screen point in the window's client coordinates; false for a
    // window the source does not know.
    virtual bool ScreenToClient(HWND window, POINT& point) = 0;
};

// Installs the process's pointer source; null goes back to the headless one.
void SetPointerSource(std::shared_ptr<PointerSource> source);

// The headless pointer's mapping, which a source of a user interface falls
// back on for windows it does not show: the window's client area starts at
// its drawing surface's screen origin; a window with no surface is known
// only while its id is bound, at the screen origin.
bool ScreenToClientBySurface(HWND window, POINT& point);

}  // namespace kdx

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
BOOL ScreenToClient(HWND window, POINT* point);
// The colour at a client point of the window, CLR_INVALID when the window
// has no drawing surface or the point lies outside it.
COLORREF GetPixel(HWND window, int x, int y);

KDX_PLATFORM_API_END
