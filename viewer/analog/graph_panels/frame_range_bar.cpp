/*
 * Draws the range bar and passes its pointer, edit and spin input to FrameRangeBarLogic, which
 * holds the selection. Pointer positions reach the logic in this widget's coordinates, so PlaceBar
 * must have told it the bar's present place for hit tests to fit the picture. A drag or timer step
 * writes both edits back from the display numbers, while a typed number or a spin step goes
 * through ApplyEdit. Two flags, editGuard_ and spinChanged_, tell the resulting text changes
 * apart.
 */
#include "viewer/analog/graph_panels/frame_range_bar.h"

#include <QCursor>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "viewer/shell/control_id.h"

namespace kdx::viewer {

namespace {

// COLORREF values are 0x00BBGGRR.
QColor Ref(unsigned colorref) {
    // The low byte is red: Ref(0xFF8200) gives red 0, green 0x82 and blue 0xFF.
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

// The bar's static control: paints the logic's state and hands the pointer
// to the owning component.
class RangeBarControl : public QWidget {
public:
    RangeBarControl(CKDXFrameRangeBar* owner, FrameRangeBarLogic& logic)
        : QWidget(owner), owner_(owner), logic_(logic) {
        // Without tracking, Qt sends moves only while a button is down, and the markers would not
        // light up under the pointer.
        setMouseTracking(true);
        setMinimumHeight(60);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override { owner_->BarMouse(e); }
    void mouseMoveEvent(QMouseEvent* e) override { owner_->BarMouse(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { owner_->BarMouse(e); }

private:
    CKDXFrameRangeBar* owner_;
    FrameRangeBarLogic& logic_;
};

// Works in the control's own pixels. The marker positions from the logic already contain the 13
// pixel margin, so they are used as they are.
void RangeBarControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int left = 13, top = 0, right = width() - 13, bottom = height();
    const QPen black(Qt::black, 1);
    const QColor grey = Ref(0x969696);
    if (!logic_.DataAvailable()) {
        p.setPen(black);
        p.setBrush(grey);
        p.drawRect(QRect(QPoint(left - 1, top + 20), QPoint(right, bottom - 9)));
        return;
    }
    const int fw = logic_.FrameWidth();
    const int hd = fw / 2;
    const int sx = logic_.StartX(), ex = logic_.EndX();
    p.setPen(black);
    p.setBrush(Qt::white);
    p.drawRect(QRect(QPoint(left - 1, top + 20), QPoint(right, bottom - 9)));
    p.setPen(QPen(Ref(0xFF8200), 2));
    p.setBrush(Ref(0xA06400));
    // The end frame belongs to the selection, so the box covers its full width: with ex = 213 and
    // fw = 10 the right edge is at pixel 222.
    p.drawRect(QRect(QPoint(sx, top + 23), QPoint(ex + fw - 1, bottom - 11)));

    const int mode = logic_.GetMode();
    // A marker is red while dragged, yellow under the pointer and grey otherwise. The mode names
    // one part at a time, so the two markers never light up together.
    auto markerColours = [&](int dragged, int over) {
        if (mode == dragged) {
            p.setPen(QPen(Ref(0x3200C8), 2));
            p.setBrush(Ref(0x6400FF));
        } else if (mode == over) {
            p.setPen(QPen(Ref(0x00B4B4), 2));
            p.setBrush(Ref(0x00FFFF));
        } else {
            p.setPen(black);
            p.setBrush(Ref(0x646464));
        }
    };
    const int middle = (top + bottom + 10) / 2;
    markerColours(FrameRangeBarLogic::kDragStart, FrameRangeBarLogic::kOverStart);
    p.drawPolygon(QPolygon({QPoint(sx - 7, top + 21), QPoint(sx - 1, middle), QPoint(sx - 7, bottom - 11)}));
    const int w = ex + fw;
    markerColours(FrameRangeBarLogic::kDragEnd, FrameRangeBarLogic::kOverEnd);
    p.drawPolygon(QPolygon({QPoint(w + 6, top + 21), QPoint(w, middle), QPoint(w + 6, bottom - 11)}));

    const int tx = logic_.TriggerX() + hd, kx = logic_.KeyX() + hd;
    const bool keyed = logic_.UseKeyFrame() != 0;
    // The dotted line joins the trigger and key marks when they fall on different pixels.
    if (keyed && tx != kx) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawLine(tx + 1, bottom - 4, kx + 1, bottom - 4);
    }
    p.setPen(black);
    // Colour shows which frame the display numbers count from: with a key frame in use its mark is
    // cyan and the trigger's grey, otherwise the trigger's is yellow and the key's grey.
    if (kx + 1 < width()) {
        p.setBrush(keyed ? Ref(0xFFFF00) : grey);
        p.drawRoundedRect(QRect(QPoint(kx - 1, bottom - 6), QPoint(kx + 3, bottom - 2)), 2.5, 2.5);
    }
    if (tx + 1 < width()) {
        p.setBrush(keyed ? grey : Ref(0x00FFFF));
        p.drawRoundedRect(QRect(QPoint(tx - 2, bottom - 7), QPoint(tx + 4, bottom - 2)), 3.5, 3);
    }

    const QString label = QString::asprintf("%4.6fs (%d)", logic_.SelectionSeconds(),
                                            logic_.SelectionFrames());
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    // The width is estimated at 6 pixels a character: the 14 characters of "0.500000s (50)" give
    // 88.
    const int textWidth = static_cast<int>(label.size()) * 6 + 4;
    // The label is centred over the selection but kept inside the bar; if the bar is too narrow
    // for it, the left edge wins.
    const int lx = std::max(left, std::min((sx + ex) / 2 - textWidth / 2, right - textWidth));
    p.drawText(QRect(lx, top + 6, textWidth, 12), Qt::AlignCenter, label);
    if (ex - sx > textWidth + 8) {
        const int re = ex + fw - 1;
        p.drawLine(sx, top + 20, sx, top + 11);
        p.drawLine(re, top + 20, re, top + 11);
        p.drawLine(sx, top + 11, std::max(sx, lx - 4), top + 11);
        p.drawLine(std::min(re, lx + textWidth + 4), top + 11, re, top + 11);
    }
}

}  // namespace

FrameRangeSpin::FrameRangeSpin(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
    layout->addWidget(up);
    layout->addWidget(down);
}

void FrameRangeSpin::Step(int delta) {
    if (onStep) onStep(delta);
}

CKDXFrameRangeBar::CKDXFrameRangeBar(QWidget* parent, FrameRangeNumbering numbering)
    : QWidget(parent), logic_(std::move(numbering)) {
    auto* layout = new QGridLayout(this);
    bar_ = SetControlId(new RangeBarControl(this, logic_), IDC_RANGE_BAR);
    layout->addWidget(bar_, 0, 0, 1, 4);
    startEdit_ = SetControlId(new QLineEdit(this), IDC_START_EDIT);
    endEdit_ = SetControlId(new QLineEdit(this), IDC_END_EDIT);
    auto* startSpin = SetControlId(new FrameRangeSpin(this), IDC_START_SPIN);
    auto* endSpin = SetControlId(new FrameRangeSpin(this), IDC_END_SPIN);
    for (QLineEdit* edit : {startEdit_, endEdit_}) edit->setValidator(new QIntValidator(edit));
    layout->addWidget(startEdit_, 1, 0);
    layout->addWidget(startSpin, 1, 1);
    layout->addWidget(endEdit_, 1, 2);
    layout->addWidget(endSpin, 1, 3);
    startSpin->onStep = [this](int d) { SpinStep(true, d); };
    endSpin->onStep = [this](int d) { SpinStep(false, d); };
    for (const bool start : {true, false}) {
        QLineEdit* edit = start ? startEdit_ : endEdit_;
        connect(edit, &QLineEdit::editingFinished, this, [this, start] { ApplyEdit(start); });
        // A setText from SpinStep raises textChanged too, and only that change is applied at once.
        // Typing waits for editingFinished, so a half-typed number is not corrected under the
        // cursor. The flag is cleared first because ApplyEdit writes the edit again, which comes
        // back here.
        connect(edit, &QLineEdit::textChanged, this, [this, start] {
            if (!spinChanged_) return;
            spinChanged_ = false;
            ApplyEdit(start);
        });
    }
}

void CKDXFrameRangeBar::PlaceBar() {
    logic_.SetGeometry(bar_->x(), bar_->y(), bar_->width(), bar_->height());
}

void CKDXFrameRangeBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceBar();
    bar_->update();
}

void CKDXFrameRangeBar::SetDataAvailable(bool on) {
    logic_.SetDataAvailable(on);
    if (enableControls) enableControls();
    bar_->update();
}

void CKDXFrameRangeBar::BindRecording(const FRAME_PARAMS* inner, const MOVIE_PARAMS& movie,
                                      int useKeyFrame) {
    // The place comes first, since Bind derives the frames per pixel from the bar's width.
    PlaceBar();
    logic_.Bind(inner, movie, useKeyFrame);
    if (logic_.DataAvailable()) {
        const FRAME_PARAMS& d = logic_.DisplayFrames();
        WriteEdit(startEdit_, d.AreaStart);
        WriteEdit(endEdit_, d.AreaEnd);
    }
    if (enableControls) enableControls();
    bar_->update();
}

void CKDXFrameRangeBar::WriteEdit(QLineEdit* edit, int value) {
    // setText raises textChanged before it returns. While the guard is up ApplyEdit ignores the
    // change, so a number that came from the logic is not fed back as typed input.
    editGuard_ = true;
    edit->setText(QString::number(value));
    editGuard_ = false;
}

void CKDXFrameRangeBar::ApplyEdit(bool start) {
    if (!logic_.DataAvailable() || editGuard_) return;
    QLineEdit* edit = start ? startEdit_ : endEdit_;
    bool ok = false;
    const int typed = edit->text().toInt(&ok);
    // Empty text or a lone minus sign is no number and leaves the selection alone.
    if (!ok) return;
    const auto written = start ? logic_.ApplyStartEdit(typed) : logic_.ApplyEndEdit(typed);
    if (!written) return;
    WriteEdit(edit, *written);
    bar_->update();
}

// Only changes the text; the textChanged handler then applies it. At display frame 1, in a
// recording that starts below it, a step down writes 0, which the logic corrects to -1.
void CKDXFrameRangeBar::SpinStep(bool start, int delta) {
    if (!logic_.DataAvailable()) return;
    QLineEdit* edit = start ? startEdit_ : endEdit_;
    const FRAME_PARAMS& d = logic_.DisplayFrames();
    const int now = start ? d.AreaStart : d.AreaEnd;
    spinChanged_ = true;
    edit->setText(QString::number(std::clamp(now + delta, d.Start, d.End)));
    // At a limit the clamped text stays the same and no signal comes, so the flag is cleared after
    // the call as well. Left set, it would apply the next typed character at once.
    spinChanged_ = false;
}

void CKDXFrameRangeBar::BarMouse(QMouseEvent* event) {
    const QPoint at = bar_->mapTo(this, event->position().toPoint());
    bool repaint = false;
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton) {
        repaint = logic_.ButtonDown(at.x(), at.y());
        // The grab keeps moves and the release coming to the bar when the pointer leaves it during
        // a drag.
        if (repaint) bar_->grabMouse();
    } else if (event->type() == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton) {
        repaint = logic_.ButtonUp(at.x());
        bar_->releaseMouse();
    } else if (event->type() == QEvent::MouseMove) {
        repaint = logic_.MouseMove(at.x(), at.y());
    }
    if (!repaint) return;
    WriteEdit(startEdit_, logic_.DisplayFrames().AreaStart);
    WriteEdit(endEdit_, logic_.DisplayFrames().AreaEnd);
    bar_->update();
}

void CKDXFrameRangeBar::OnTimer() {
    // No event carries a position here, so the cursor is asked for it. The logic moves the
    // selection only if a drag is under way.
    logic_.Timer(mapFromGlobal(QCursor::pos()).x());
    if (logic_.DataAvailable()) {
        WriteEdit(startEdit_, logic_.DisplayFrames().AreaStart);
        WriteEdit(endEdit_, logic_.DisplayFrames().AreaEnd);
    }
    bar_->update();
}

}  // namespace kdx::viewer
