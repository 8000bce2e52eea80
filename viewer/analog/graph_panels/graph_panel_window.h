// The window side shared by the graph panels: plain child windows that each
// paint one plot, the panel's own horizontal and vertical scroll bars, and
// the mouse messages of the panel and its windows, all handed to the
// panel's rules (Logic) through its view interface (View).
#pragma once

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/modal_dialog.h"
#include "viewer/shell/control_id.h"

namespace kdx::viewer {

// Passes the paint, scroll, resize and mouse events of a panel to Logic and carries out what Logic
// asks for through the View overrides. A scroll action goes from the bar to OnHScroll or
// OnVScroll, and the bar moves only if the rules set a position in return. Mouse events on a plot
// window meet the panel's event filter before the window's own handlers, those on the bare panel
// come through its handlers, and both end in HandleMouse. Logic is held by reference and must
// outlive the panel's use of it. GetClientRect answers false until MakeChildWindows has made a
// window.
template <class View, class Logic>
class GraphPanelWindow : public QWidget, protected View {
public:
    // Every plot window carries this same id; their index tells them apart.
    static constexpr int kChildId = 100000;

    QWidget* Child(int i) const {
        // A bad index gives null, on which PlaceChild does nothing.
        if (i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
        return children_[static_cast<size_t>(i)].get();
    }
    QScrollBar* HScrollBar() const { return hBar_; }
    QScrollBar* VScrollBar() const { return vBar_; }

protected:
    // A plain child window that paints one plot of the panel.
    class PlotWindow : public QWidget {
    public:
        PlotWindow(Logic& logic, int index, QWidget* parent)
            : QWidget(parent), logic_(logic), index_(index) {
            SetControlId(this, kChildId);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setClipRect(rect());
            painter.fillRect(rect(), Qt::white);
            logic_.DrawChild(index_, &painter);
        }
        // The panel sees the mouse first (its event filter); the window
        // keeps the messages, so they do not reach the panel a second time.
        void mousePressEvent(QMouseEvent* event) override { event->accept(); }
        void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
        void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

    private:
        Logic& logic_;
        int index_;
    };

    GraphPanelWindow(int templateId, Logic& logic, QWidget* parent)
        : QWidget(parent),
          logic_(logic),
          hBar_(new QScrollBar(Qt::Horizontal, this)),
          vBar_(new QScrollBar(Qt::Vertical, this)) {
        setObjectName(QString::number(templateId));
        // The bars start hidden and take no room from the client area until the rules show them.
        hBar_->hide();
        vBar_->hide();
        // actionTriggered comes while sliderPosition is already new and value still old, so the
        // rules can decide before the bar's value changes.
        connect(hBar_, &QScrollBar::actionTriggered, this,
                [this](int action) { OnScrollAction(hBar_, action); });
        connect(vBar_, &QScrollBar::actionTriggered, this,
                [this](int action) { OnScrollAction(vBar_, action); });
    }

    // Replaces the child windows by `count` new ones.
    void MakeChildWindows(int count) {
        // The old windows are destroyed here, so a pointer taken from Child does not survive this
        // call.
        children_.clear();
        for (int i = 0; i < count; ++i) {
            children_.push_back(std::make_unique<PlotWindow>(logic_, i, this));
            children_.back()->installEventFilter(this);
            children_.back()->show();
        }
        // New windows stack above their older siblings, so without this the plots would cover the
        // bars.
        hBar_->raise();
        vBar_->raise();
    }
    bool HasChildWindows() const { return !children_.empty(); }

    // View
    bool GetClientRect(RECT& rect) const override {
        if (children_.empty()) return false;
        // The bars count as shown by their own flag, also while the panel's
        // top-level window is not on screen yet.
        const int w = width() - (vBar_->isHidden() ? 0 : vBar_->sizeHint().width());
        const int h = height() - (hBar_->isHidden() ? 0 : hBar_->sizeHint().height());
        // With a width of 800 and a shown vertical bar 15 wide, the client width is 785. A panel
        // smaller than its bars gives 0 rather than a negative size.
        rect = RECT{0, 0, std::max(0, w), std::max(0, h)};
        return true;
    }
    void ShowHScrollBar(bool show) override {
        // The length of each bar depends on whether the other is shown, so both are placed again.
        hBar_->setVisible(show);
        PlaceScrollBars();
    }
    void SetHScrollRange(int low, int high) override { hBar_->setRange(low, std::max(low, high)); }
    // setValue does not raise actionTriggered, so a position set by the rules does not come back
    // to them as a scroll.
    void SetHScrollPos(int position) override { hBar_->setValue(position); }
    int GetHScrollPos() const override { return hBar_->value(); }
    void ShowVScrollBar(bool show) override {
        vBar_->setVisible(show);
        PlaceScrollBars();
    }
    void SetVScrollRange(int low, int high) override { vBar_->setRange(low, std::max(low, high)); }
    void SetVScrollPos(int position) override { vBar_->setValue(position); }
    int GetVScrollPos() const override { return vBar_->value(); }
    void PlaceChild(int child, int x, int y, int width, int height, bool show) override {
        QWidget* window = Child(child);
        if (!window) return;
        window->setGeometry(x, y, width, height);
        window->setVisible(show);
    }
    void ScrollChildren(int dy) override {
        for (auto& child : children_) child->move(child->x(), child->y() + dy);
    }
    void Invalidate() override {
        update();
        for (auto& child : children_) child->update();
    }

    void PlaceScrollBars() {
        const int barW = vBar_->sizeHint().width();
        const int barH = hBar_->sizeHint().height();
        const bool hShown = !hBar_->isHidden();
        const bool vShown = !vBar_->isHidden();
        // When both bars are shown, each stops short of the corner where they would overlap.
        hBar_->setGeometry(0, height() - barH, width() - (vShown ? barW : 0), barH);
        vBar_->setGeometry(width() - barW, 0, barW, height() - (hShown ? barH : 0));
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        PlaceScrollBars();
        // A resize can arrive before the rules report themselves created; it then only places the
        // bars.
        if (logic_.Created()) logic_.OnSize();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Presses go straight on to the plot window. The cast to QMouseEvent below relies on this
        // type test.
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove) {
            auto* child = qobject_cast<QWidget*>(watched);
            if (child && child->parentWidget() == this) {
                const QPoint local = static_cast<QMouseEvent*>(event)->position().toPoint();
                // The position is mapped to the panel, so the rules get one coordinate system for
                // all windows. Only a right button release that Logic takes gives true and is kept
                // from the plot window.
                if (HandleMouse(event, true, child->mapToParent(local))) return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        HandleMouse(event, false, event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        HandleMouse(event, false, event->position().toPoint());
    }

private:
    void OnScrollAction(QScrollBar* bar, int action) {
        int code = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        // An action without a code, such as SliderToMinimum, reaches no rule, and the reset at the
        // end of the method puts the slider back.
        default: break;
        }
        if (code >= 0) {
            if (bar == hBar_)
                logic_.OnHScroll(code, bar->sliderPosition());
            else
                logic_.OnVScroll(code, bar->sliderPosition());
        }
        // The rules have set the position; the bar keeps it.
        bar->setSliderPosition(bar->value());
    }

    // The mouse rules, for messages of the panel or of a child window.
    bool HandleMouse(QEvent* event, bool overChild, QPoint panelPos) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonRelease) {
            if (mouse->button() == Qt::RightButton) return logic_.OnRightButtonUp(overChild);
            if (mouse->button() == Qt::LeftButton) logic_.OnLeftButtonUp(panelPos.x(), panelPos.y());
        } else if (event->type() == QEvent::MouseMove) {
            // The left button must be the only one held, without Shift or Ctrl. Other moves are
            // still passed on, with leftOnly false.
            const bool leftOnly = mouse->buttons() == Qt::LeftButton &&
                                  !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
            logic_.OnMouseMove(leftOnly, panelPos.x(), panelPos.y());
        }
        return false;
    }

    Logic& logic_;
    QScrollBar* hBar_;
    QScrollBar* vBar_;
    // The panel is also the Qt parent of these windows. The vector is destroyed before the QWidget
    // base, and a destroyed widget leaves its parent's child list, so none is deleted twice.
    std::vector<std::unique_ptr<PlotWindow>> children_;
};

}  // namespace kdx::viewer
