#include "viewer/analog/graph_panels/wave_plot_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/modal_dialog.h"
#include "viewer/analog/graph_panels/wave_plot_panel_dlg.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

// A plain child window that paints one plot of the panel.
class CKDXWavePlotPanel::PlotWindow : public QWidget {
public:
    PlotWindow(WavePlotPanelLogic& logic, int index, QWidget* parent)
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
    WavePlotPanelLogic& logic_;
    int index_;
};

CKDXWavePlotPanel::CKDXWavePlotPanel(WavePlotPanelOwner* owner, ModalRunner& modal,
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

CKDXWavePlotPanel::~CKDXWavePlotPanel() = default;

void CKDXWavePlotPanel::Create() {
    if (logic_.Created()) return;
    logic_.OnInitDialog();
    hBar_->raise();
    vBar_->raise();
    PlaceScrollBars();
    logic_.OnSize();
}

void CKDXWavePlotPanel::Destroy() {
    if (logic_.Created()) logic_.OnDestroy();
}

void CKDXWavePlotPanel::MakeChildren(int count) {
    children_.clear();
    for (int i = 0; i < count; ++i) {
        children_.push_back(std::make_unique<PlotWindow>(logic_, i, this));
        children_.back()->installEventFilter(this);
        children_.back()->show();
    }
}

QWidget* CKDXWavePlotPanel::Child(int i) const {
    if (i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(i)].get();
}

bool CKDXWavePlotPanel::GetClientRect(RECT& rect) const {
    if (!logic_.Created() && children_.empty()) return false;
    // The bars count as shown by their own flag, also while the panel's
    // top-level window is not on screen yet.
    const int w = width() - (vBar_->isHidden() ? 0 : vBar_->sizeHint().width());
    const int h = height() - (hBar_->isHidden() ? 0 : hBar_->sizeHint().height());
    rect = RECT{0, 0, std::max(0, w), std::max(0, h)};
    return true;
}

void CKDXWavePlotPanel::PlaceScrollBars() {
    const int barW = vBar_->sizeHint().width();
    const int barH = hBar_->sizeHint().height();
    const bool hShown = !hBar_->isHidden();
    const bool vShown = !vBar_->isHidden();
    hBar_->setGeometry(0, height() - barH, width() - (vShown ? barW : 0), barH);
    vBar_->setGeometry(width() - barW, 0, barW, height() - (hShown ? barH : 0));
}

void CKDXWavePlotPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceScrollBars();
    if (logic_.Created()) logic_.OnSize();
}

void CKDXWavePlotPanel::ShowHScrollBar(bool show) {
    hBar_->setVisible(show);
    PlaceScrollBars();
}
void CKDXWavePlotPanel::SetHScrollRange(int low, int high) { hBar_->setRange(low, std::max(low, high)); }
void CKDXWavePlotPanel::SetHScrollPos(int position) { hBar_->setValue(position); }
int CKDXWavePlotPanel::GetHScrollPos() const { return hBar_->value(); }
void CKDXWavePlotPanel::ShowVScrollBar(bool show) {
    vBar_->setVisible(show);
    PlaceScrollBars();
}
void CKDXWavePlotPanel::SetVScrollRange(int low, int high) { vBar_->setRange(low, std::max(low, high)); }
void CKDXWavePlotPanel::SetVScrollPos(int position) { vBar_->setValue(position); }
int CKDXWavePlotPanel::GetVScrollPos() const { return vBar_->value(); }

void CKDXWavePlotPanel::PlaceChild(int child, int x, int y, int width, int height, bool show) {
    QWidget* window = Child(child);
    if (!window) return;
    window->setGeometry(x, y, width, height);
    window->setVisible(show);
}

void CKDXWavePlotPanel::ScrollChildren(int dy) {
    for (auto& child : children_) child->move(child->x(), child->y() + dy);
}

void CKDXWavePlotPanel::Invalidate() {
    update();
    for (auto& child : children_) child->update();
}

void CKDXWavePlotPanel::RunChannelDialog(WaveChannelChoice& choice) {
    CKDXWaveChannelDlg dialog(this);
    dialog.choice = choice;
    dialog.OnInitDialog();
    if (modal_.RunModal(dialog) == QDialog::Accepted) choice = dialog.choice;
}

void CKDXWavePlotPanel::RunSampleOffsetDialog(WaveOffsetChoice& choice) {
    CKDXSampleOffsetDlg dialog(this);
    static_cast<WaveOffsetChoice&>(dialog.choice) = choice;
    dialog.OnInitDialog();
    if (modal_.RunModal(dialog) == QDialog::Accepted) choice = dialog.choice;
}

void CKDXWavePlotPanel::OnScrollAction(QScrollBar* bar, int action) {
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

bool CKDXWavePlotPanel::HandleMouse(QEvent* event, bool overChild, QPoint panelPos) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonRelease) {
        if (mouse->button() == Qt::RightButton) return logic_.OnRightButtonUp(overChild);
        if (mouse->button() == Qt::LeftButton) logic_.OnLeftButtonUp(panelPos.x(), panelPos.y());
    } else if (event->type() == QEvent::MouseMove) {
        const bool leftOnly = mouse->buttons() == Qt::LeftButton &&
                              !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        logic_.OnMouseMove(leftOnly, panelPos.x(), panelPos.y());
    }
    return false;
}

bool CKDXWavePlotPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove) {
        auto* child = qobject_cast<QWidget*>(watched);
        if (child && child->parentWidget() == this) {
            const QPoint local = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (HandleMouse(event, true, child->mapToParent(local))) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CKDXWavePlotPanel::mouseMoveEvent(QMouseEvent* event) {
    HandleMouse(event, false, event->position().toPoint());
}

void CKDXWavePlotPanel::mouseReleaseEvent(QMouseEvent* event) {
    HandleMouse(event, false, event->position().toPoint());
}

}  // namespace kdx::viewer
