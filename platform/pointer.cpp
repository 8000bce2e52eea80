/*
 * Answers the Win32-style cursor and pixel calls. The cursor calls go to the installed pointer
 * source, or to the headless one when none is installed; GetPixel goes round the source and reads
 * the window's drawing surface itself. The choice of source sits in one mutex-guarded table.
 */
#include "platform/pointer.h"

#include <mutex>

#include "platform/draw_surface.h"
#include "platform/window_messages.h"

namespace kdx {

PointerSource::~PointerSource() = default;

namespace {

// The pointer of a process with no user interface: it stays where it was put.
class HeadlessPointer : public PointerSource {
public:
    bool CursorPos(POINT& screen) override {
        std::lock_guard<std::mutex> lock(mutex_);
        screen = position_;
        return true;
    }
    bool SetCursorPos(POINT screen) override {
        std::lock_guard<std::mutex> lock(mutex_);
        position_ = screen;
        return true;
    }
    bool ScreenToClient(HWND window, POINT& point) override { return ScreenToClientBySurface(window, point); }

private:
    std::mutex mutex_;
    POINT position_{0, 0};
};

struct PointerTable {
    std::mutex mutex;
    std::shared_ptr<PointerSource> installed;
    std::shared_ptr<PointerSource> headless = std::make_shared<HeadlessPointer>();
};

PointerTable& Table() {
    static PointerTable table;
    return table;
}

// Hands out a shared reference and drops the table lock before the source is called, so a source
// replaced meanwhile lives until that call ends.
std::shared_ptr<PointerSource> Source() {
    PointerTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.installed ? table.installed : table.headless;
}

}  // namespace

void SetPointerSource(std::shared_ptr<PointerSource> source) {
    PointerTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // A replaced source that nobody else holds is destroyed here under the table lock, so its
    // destructor must not call back into Source.
    table.installed = std::move(source);
}

bool ScreenToClientBySurface(HWND window, POINT& point) {
    // With the surface at (100, 50), screen point (130, 70) becomes (30, 20).
    if (auto surface = FindDrawSurface(window)) {
        const POINT origin = surface->ScreenOrigin();
        point.x -= origin.x;
        point.y -= origin.y;
        return true;
    }
    return window != 0 && IsWindow(window);
}

}  // namespace kdx

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    return kdx::Source()->CursorPos(*point) ? TRUE : FALSE;
}

BOOL SetCursorPos(int x, int y) { return kdx::Source()->SetCursorPos(POINT{x, y}) ? TRUE : FALSE; }

BOOL ScreenToClient(HWND window, POINT* point) {
    if (!point) return FALSE;
    return kdx::Source()->ScreenToClient(window, *point) ? TRUE : FALSE;
}

COLORREF GetPixel(HWND window, int x, int y) {
    auto surface = kdx::FindDrawSurface(window);
    uint32_t rgb = 0;
    // No real colour equals CLR_INVALID, as the conversion below leaves the top byte zero:
    // 0x00112233 becomes 0x00332211.
    if (!surface || !surface->ReadPixel(x, y, rgb)) return CLR_INVALID;
    // The surface keeps 0x00RRGGBB; a colour reference is 0x00BBGGRR.
    return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}
