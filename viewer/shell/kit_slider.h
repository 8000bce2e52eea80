// A slider that reports how it moved, as scroll codes: while the thumb is
// dragged each move is a thumb-track; releasing it gives thumb-position and
// then end-of-scroll; a key or a click beside the thumb gives its line or
// page code and then end-of-scroll. Setting the position from code reports
// nothing.
#pragma once

#include <functional>

#include <QSlider>

namespace kdx::viewer {

enum ScrollCode : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

class ScrollSlider : public QSlider {
    Q_OBJECT
public:
    explicit ScrollSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    void SetOnScroll(std::function<void(int code, int pos)> onScroll) { onScroll_ = std::move(onScroll); }

signals:
    void scrolled(int code, int pos);

private:
    void Report(int code, int pos);

    std::function<void(int, int)> onScroll_;
    int pendingCode_ = -1;
};

}  // namespace kdx::viewer
