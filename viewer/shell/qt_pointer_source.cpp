#include "viewer/shell/qt_pointer_source.h"

#include <QCursor>
#include <QPoint>

namespace kdx::viewer {

bool QtPointerSource::CursorPos(POINT& screen) {
    const QPoint p = QCursor::pos();
    screen = POINT{p.x(), p.y()};
    return true;
}

bool QtPointerSource::SetCursorPos(POINT screen) {
    QCursor::setPos(screen.x, screen.y);
    return true;
}

bool QtPointerSource::ScreenToClient(HWND window, POINT& point) { return kdx::ScreenToClientBySurface(window, point); }

}  // namespace kdx::viewer
