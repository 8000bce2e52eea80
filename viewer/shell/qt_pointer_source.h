// The platform's mouse pointer in the viewer: the cursor is Qt's. A window
// id maps screen points into its client area through its drawing surface,
// as the platform's headless pointer does.
#pragma once

#include "platform/pointer.h"

namespace kdx::viewer {

class QtPointerSource : public kdx::PointerSource {
public:
    bool CursorPos(POINT& screen) override;
    bool SetCursorPos(POINT screen) override;
    bool ScreenToClient(HWND window, POINT& point) override;
};

}  // namespace kdx::viewer
