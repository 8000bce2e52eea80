#include "viewer/analog/graph_panels/trva_plot_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/modal_dialog.h"
#include "viewer/analog/graph_panels/graph_scale_dlg.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

// A plain child window that paints one plot of the panel.
class CKDXTrvaPlotPanel::PlotWindow : public QWidget {
public:
    PlotWindow(TrvaPlotPanelLogic& logic, int index, QWidget* parent)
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
    // The panel sees the mouse first (its event filter); the window keeps
    // the messages, so they do not reach the panel a second time.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    TrvaPlotPanelLogic& logic_;
    int index_;
};

CKDXTrvaPlotPanel::CKDXTrvaPlotPanel(TrvaPlotPanelOwner* owner, ModalRunner& modal,
                                     QWidget* parent)
    : QWidget(parent),
      modal_(modal),
      logic_(*this, owner),
      hBar_(new QScrollBar(Qt::Horizontal, this)),
      vBar_(new QScrollBar(Qt::Vertical, this)) {
    setObjectName(QString::number(kTemplateId));
    hBar_->hide();
    vBar_->hide();
    connect(hBar_, &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollAction(hBar_, action); });
    connect(vBar_, &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollAction(vBar_, action); });
}

CKDXTrvaPlotPanel::~CKDXTrvaPlotPanel() = default;

void CKDXTrvaPlotPanel::Create() {
    if (children_[0]) return;
    for (int i = 0; i < TrvaPlotPanelLogic::kChildWindows; ++i) {
        children_[static_cast<size_t>(i)] = new PlotWindow(logic_, i, this);
        children_[static_cast<size_t>(i)]->installEventFilter(this);
    }
    hBar_->raise();
    vBar_->raise();
    logic_.OnInitDialog();
    PlaceScrollBars();
    logic_.OnSize();
}

void CKDXTrvaPlotPanel::Destroy() {
    for (PlotWindow*& child : children_) {
        delete child;
        child = nullptr;
    }
    logic_.OnDestroy();
}

QWidget* CKDXTrvaPlotPanel::Child(int i) const {
    if (i < 0 || i >= TrvaPlotPanelLogic::kChildWindows) return nullptr;
    return children_[static_cast<size_t>(i)];
}

bool CKDXTrvaPlotPanel::GetClientRect(RECT& rect) const {
    if (!children_[0]) return false;
    const int w = width() - (vBar_->isVisible() ? vBar_->sizeHint().width() : 0);
    const int h = height() - (hBar_->isVisible() ? hBar_->sizeHint().height() : 0);
    rect = RECT{0, 0, std::max(0, w), std::max(0, h)};
    return true;
}

void CKDXTrvaPlotPanel::PlaceScrollBars() {
    const int barW = vBar_->sizeHint().width();
    const int barH = hBar_->sizeHint().height();
    const bool hShown = !hBar_->isHidden();
    const bool vShown = !vBar_->isHidden();
    hBar_->setGeometry(0, height() - barH, width() - (vShown ? barW : 0), barH);
    vBar_->setGeometry(width() - barW, 0, barW, height() - (hShown ? barH : 0));
}

void CKDXTrvaPlotPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceScrollBars();
    if (logic_.Created()) logic_.OnSize();
}

void CKDXTrvaPlotPanel::ShowHScrollBar(bool show) {
    hBar_->setVisible(show);
    PlaceScrollBars();
}
void CKDXTrvaPlotPanel::SetHScrollRange(int low, int high) { hBar_->setRange(low, std::max(low, high)); }
void CKDXTrvaPlotPanel::SetHScrollPos(int position) { hBar_->setValue(position); }
int CKDXTrvaPlotPanel::GetHScrollPos() const { return hBar_->value(); }
void CKDXTrvaPlotPanel::ShowVScrollBar(bool show) {
    vBar_->setVisible(show);
    PlaceScrollBars();
}
void CKDXTrvaPlotPanel::SetVScrollRange(int low, int high) { vBar_->setRange(low, std::max(low, high)); }
void CKDXTrvaPlotPanel::SetVScrollPos(int position) { vBar_->setValue(position); }
int CKDXTrvaPlotPanel::GetVScrollPos() const { return vBar_->value(); }

void CKDXTrvaPlotPanel::PlaceChild(int child, int x, int y, int width, int height, bool show) {
    QWidget* window = Child(child);
    if (!window) return;
    window->setGeometry(x, y, width, height);
    window->setVisible(show);
}

void CKDXTrvaPlotPanel::ScrollChildren(int dy) {
    for (PlotWindow* child : children_)
        if (child) child->move(child->x(), child->y() + dy);
}

void CKDXTrvaPlotPanel::Invalidate() {
    update();
    for (PlotWindow* child : children_)
        if (child) child->update();
}

void CKDXTrvaPlotPanel::RunScaleDialog(GraphScaleChoices& choices) {
    CKDXGraphScaleDlg dialog(this);
    dialog.choices = choices;
    dialog.OnInitDialog();
    modal_.RunModal(dialog);
    choices = dialog.choices;
}

void CKDXTrvaPlotPanel::OnScrollAction(QScrollBar* bar, int action) {
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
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

bool CKDXTrvaPlotPanel::HandleMouse(QEvent* event, bool overChild, QPoint panelPos) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) return logic_.OnRightButtonUp(overChild);
        if (mouse->button() == Qt::LeftButton) logic_.OnLeftButtonUp(panelPos.x(), panelPos.y());
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool leftOnly = mouse->buttons() == Qt::LeftButton &&
                              !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        logic_.OnMouseMove(leftOnly, panelPos.x(), panelPos.y());
    }
    return false;
}

bool CKDXTrvaPlotPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove) {
        auto* child = qobject_cast<QWidget*>(watched);
        if (child && child->parentWidget() == this) {
            const QPoint local = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (HandleMouse(event, true, child->mapToParent(local))) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CKDXTrvaPlotPanel::mouseMoveEvent(QMouseEvent* event) {
    HandleMouse(event, false, event->position().toPoint());
}

void CKDXTrvaPlotPanel::mouseReleaseEvent(QMouseEvent* event) {
    HandleMouse(event, false, event->position().toPoint());
}

}  // namespace kdx::viewer
