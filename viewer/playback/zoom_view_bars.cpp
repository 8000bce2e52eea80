// The zoom view's scroll bars: which bars the zoomed size needs in the
// view, their ranges and pages kept in step with the scroll position, and
// the user's scrolling through them.
#include <algorithm>

#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include "viewer/playback/zoom_view_base.h"

namespace kdx::viewer {

namespace {

// A needed bar scrolls 0 .. total - 1 with a page of the client extent, so
// its position runs 0 .. total - page; an unneeded one has range 0 .. 0.
void SetBar(QScrollBar* bar, bool needed, int total, int page, int line, int position) {
    const QSignalBlocker quiet(bar);
    bar->setRange(0, needed ? std::max(0, total - page) : 0);
    bar->setPageStep(std::max(1, page));
    bar->setSingleStep(std::max(1, line));
    bar->setValue(position);
    bar->setVisible(needed);
}

}  // namespace

void CZoomView::CreateBars() {
    hBar_ = new QScrollBar(Qt::Horizontal, this);  // owned by the view
    vBar_ = new QScrollBar(Qt::Vertical, this);
    hBar_->setObjectName("horizontal scroll bar");
    vBar_->setObjectName("vertical scroll bar");
    hBar_->hide();
    vBar_->hide();
    connect(hBar_, &QScrollBar::valueChanged, this,
            [this](int v) { OnScrollBy(SIZE{v - GetScrollPosition().x, 0}, TRUE); });
    connect(vBar_, &QScrollBar::valueChanged, this,
            [this](int v) { OnScrollBy(SIZE{0, v - GetScrollPosition().y}, TRUE); });
}

int CZoomView::BarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

SIZE CZoomView::ClientSize() const {
    const int bar = BarExtent();
    return SIZE{std::max(0, width() - (vBar_->isHidden() ? 0 : bar)),
                std::max(0, height() - (hBar_->isHidden() ? 0 : bar))};
}

// The bars follow the platform's scroll view: a bar is needed when the
// zoomed size exceeds the client, the client being narrower (lower) by a
// bar that the other axis needs. While the bars are not to be shown, both
// stay hidden and the position is only kept within the zoomed size.
void CZoomView::UpdateBars() {
    if (updatingBars_) return;
    updatingBars_ = true;
    const POINT before = scroll_;
    bool needH = false, needV = false;
    SIZE client{};
    SIZE bars{};
    if (m_bShowScrollBars && GetTrueClientSize(client, bars)) {
        needH = totalDevice_.cx > client.cx;
        needV = totalDevice_.cy > client.cy;
        if (needV && !needH) needH = totalDevice_.cx > client.cx - bars.cx;
        if (needH && !needV) needV = totalDevice_.cy > client.cy - bars.cy;
    }
    hBar_->setVisible(needH);
    vBar_->setVisible(needV);
    const int bar = BarExtent();
    const SIZE inside = ClientSize();
    hBar_->setGeometry(0, height() - bar, inside.cx, bar);
    vBar_->setGeometry(width() - bar, 0, bar, inside.cy);
    ClampScroll();
    SetBar(hBar_, needH, totalDevice_.cx, inside.cx, lineDevice_.cx, scroll_.x);
    SetBar(vBar_, needV, totalDevice_.cy, inside.cy, lineDevice_.cy, scroll_.y);
    updatingBars_ = false;
    if (before.x != scroll_.x || before.y != scroll_.y) update();
}

BOOL CZoomView::GetTrueClientSize(SIZE& client, SIZE& scrollBars) const {
    // The client as it would be without the bars, and the room a bar takes.
    client = SIZE{width(), height()};
    scrollBars = m_bShowScrollBars ? SIZE{BarExtent(), BarExtent()} : SIZE{0, 0};
    return client.cx > scrollBars.cx && client.cy > scrollBars.cy;
}

void CZoomView::SyncBarPositions() {
    const QSignalBlocker quietH(hBar_);
    const QSignalBlocker quietV(vBar_);
    hBar_->setValue(scroll_.x);
    vBar_->setValue(scroll_.y);
}

}  // namespace kdx::viewer
