/*
 * Shows one row of controls per partition and lets the user change how many blocks each takes.
 * logic_ holds the block counts, and the controls mirror it. Typed values and spin steps both go
 * through ApplyRow, which writes an accepted value back to the controls and then calls Changed to
 * notify the parent window and repaint the bars. A new set of blocks throws the rows away and
 * builds them again.
 */
#include "viewer/camera/partition_block_rows.h"

#include <algorithm>

#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>

#include "platform/window_messages.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/ui_labels.h"

namespace kdx::viewer {

namespace {

constexpr int kRowHeight = 19;
constexpr int kAreaWidth = 320;

// A row's bar: the right-hand part, the row's share of all blocks, filled,
// and the row's length in frames written over it.
class PartitionBar : public QFrame {
public:
    // Keeps a reference to the logic and reads it at each paint, so a repaint is enough to show
    // new values; the logic has to outlive the bar.
    PartitionBar(const PartitionBlockRowsLogic& logic, int row, QWidget* parent)
        : QFrame(parent), logic_(logic), row_(row) {
        setFrameShape(QFrame::Box);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QRect client = contentsRect();
        painter.fillRect(client, palette().window());
        const int fill = logic_.BarFill(row_, client.width());
        // QRect::right is the last pixel inside, so the added 1 makes the filled part end flush
        // with the right edge.
        painter.fillRect(QRect(client.right() + 1 - fill, client.top(), fill, client.height()), QColor(0, 180, 220));
        painter.setFont(font());
        const QString text = QString(" %1 %2").arg(logic_.RowFrames(row_)).arg(UiLabel(UI_FRAMES));
        // drawText takes the baseline, hence the added ascent.
        painter.drawText(client.topLeft() + QPoint(5, 2 + painter.fontMetrics().ascent()), text);
    }

private:
    const PartitionBlockRowsLogic& logic_;
    int row_;
};

}  // namespace

CKDXPartitionBlockDlg::CKDXPartitionBlockDlg(HWND parentWindow, QWidget* parent)
    : QScrollArea(parent), parentWindow_(parentWindow), rowsArea_(new QWidget) {
    SetControlId(this, kTemplateId);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    rowsArea_->setFixedSize(kAreaWidth, 0);
    setWidget(rowsArea_);
    SetScrollSteps();
}

void CKDXPartitionBlockDlg::SetBlocks(const int* blocks, int count) {
    // The old rows go before the logic changes; if it refuses the blocks, no rows are built.
    DestroyRows();
    if (logic_.SetBlocks(blocks, count)) BuildRows();
    rowsArea_->setFixedSize(kAreaWidth, std::max(0, logic_.Count() * PartitionBlockRowsLogic::kRowPitch + 10));
    SetScrollSteps();
}

void CKDXPartitionBlockDlg::DestroyRows() {
    // A fresh area replaces the old one, which goes with all its rows.
    rows_.clear();
    rowsArea_ = new QWidget;
    rowsArea_->setFixedSize(kAreaWidth, 0);
    // setWidget deletes the previous area and its child controls; rows_ is emptied first so that
    // it holds no dangling pointers.
    setWidget(rowsArea_);
}

void CKDXPartitionBlockDlg::BuildRows() {
    const int count = logic_.Count();
    const bool editable = logic_.readOnly == 0;
    const int checked = logic_.CheckedRow();
    rows_.reserve(count);
    for (int r = 0; r < count; ++r) {
        const int top = PartitionBlockRowsLogic::kRowTop + PartitionBlockRowsLogic::kRowPitch * r;
        Row row{};
        row.radio = SetControlId(new QRadioButton(QString::asprintf("%03d", r + 1), rowsArea_), kRadioId);
        row.radio->setGeometry(10, top, 40, kRowHeight);
        row.radio->setChecked(r == checked);
        // setChecked does not emit clicked, so marking the initial row above sends no change to
        // the parent.
        connect(row.radio, &QRadioButton::clicked, this, [this, r] {
            logic_.selectedPartition = r + 1;
            Changed();
        });
        row.bar = SetControlId(new PartitionBar(logic_, r, rowsArea_), kBarId);
        row.bar->setGeometry(55, top, 165, kRowHeight);
        row.edit = SetControlId(new ApplyEdit(rowsArea_), kEditId);
        row.edit->SetDigitsOnly(true);
        row.edit->setAlignment(Qt::AlignRight);
        row.edit->setGeometry(220, top, 70, kRowHeight);
        row.edit->SetInt(logic_.Blocks(r));
        row.edit->setEnabled(editable);
        row.edit->SetOnApply([this, r](const QString& text) { ApplyRow(r, text.toInt()); });
        row.spin = SetControlId(new UpDownControl(rowsArea_), kSpinId);
        // The inner maximum keeps the range valid when the total is 0.
        row.spin->SetRange32(1, std::max(1, logic_.totalBlocks));
        row.spin->SetPos32(logic_.Blocks(r));
        row.spin->setGeometry(290, top, 20, kRowHeight);
        row.spin->setEnabled(editable);
        // A step writes the edit, which then applies like a typed value.
        row.spin->SetOnDeltaPos([this, r](int32_t, int32_t delta) {
            // The step is added to the stored count, not to the control's position: 12 with delta
            // -1 applies 11.
            ApplyRow(r, logic_.Blocks(r) + delta);
            return true;
        });
        // Children added to an area that is already visible stay hidden until shown.
        for (QWidget* w : {static_cast<QWidget*>(row.radio), row.bar, static_cast<QWidget*>(row.edit),
                           static_cast<QWidget*>(row.spin)})
            w->show();
        rows_.push_back(row);
    }
}

void CKDXPartitionBlockDlg::ApplyRow(int row, int typed) {
    if (row < 0 || row >= RowCount() || !logic_.ApplyRowValue(row, typed)) return;
    // Read back from the logic, so the controls show the value it holds, whatever was typed.
    const int b = logic_.Blocks(row);
    rows_[row].edit->SetInt(b);
    rows_[row].spin->SetPos32(b);
    Changed();
}

void CKDXPartitionBlockDlg::Changed() {
    ::SendMessage(parentWindow_, WM_KDX_PARTITION_CHANGED, 0, 0);
    // All bars are repainted, since each is filled by its row's share of all blocks.
    for (Row& r : rows_) r.bar->update();
}

void CKDXPartitionBlockDlg::SetScrollSteps() {
    verticalScrollBar()->setSingleStep(3);
    verticalScrollBar()->setPageStep(20);
}

void CKDXPartitionBlockDlg::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The base class recomputes the page step while resizing, so the fixed steps are set again
    // afterwards.
    SetScrollSteps();
}

}  // namespace kdx::viewer
