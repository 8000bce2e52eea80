/*
 * Ties a slider, a number box and a spin per colour to one held gain. A change by the user passes
 * through TakeGain, and if that accepts it, ShowGain writes the held gain to all three controls
 * and the owner's callback runs. The spin takes nothing itself: it sets spinPending_ and writes
 * its box, whose text change does the taking. The updating_ flag, shared by the rows, keeps values
 * written by the code from coming back as input. The constructor sets neither ranges nor values,
 * so the owner calls SetRanges and ShowGains.
 */
#include "viewer/setup/balance_gain_rows.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

#include "viewer/setup/white_balance_value.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_num_edit.h"
#include "viewer/shell/kit_slider.h"
#include "viewer/shell/kit_updown.h"

namespace kdx::viewer {

BalanceGainRows::BalanceGainRows(QWidget* parent, QGridLayout* grid, int firstRow,
                                 std::function<void(int channel)> taken)
    : QObject(parent), taken_(std::move(taken)) {
    const QString names[3] = {tr("Red"), tr("Green"), tr("Blue")};
    for (int c = 0; c < 3; ++c) {
        labels_[c] = SetControlId(new QLabel(names[c], parent), kLabelIds[c]);
        sliders_[c] = SetControlId(new ScrollSlider(Qt::Horizontal, parent), kSliderIds[c]);
        edits_[c] = SetControlId(new CKDXNumEdit(parent), kEditIds[c]);
        spins_[c] = SetControlId(new UpDownControl(parent), kSpinIds[c]);
        edits_[c]->setMaximumWidth(48);
        edits_[c]->installEventFilter(this);
        const int row = firstRow + c;
        grid->addWidget(labels_[c], row, 0);
        grid->addWidget(sliders_[c], row, 1, 1, 2);
        grid->addWidget(edits_[c], row, 3);
        grid->addWidget(spins_[c], row, 4);
        connect(sliders_[c], &ScrollSlider::scrolled, this, [this, c](int code, int) { OnSliderScroll(c, code); });
        connect(edits_[c], &CKDXNumEdit::entered, this, [this, c] { TakeFromEdit(c); });
        connect(edits_[c], &CKDXNumEdit::focusLost, this, [this, c] { TakeFromEdit(c); });
        connect(edits_[c], &QLineEdit::textChanged, this, [this, c] {
            // Typing also changes the text, but without spinPending_ it waits for Enter or the
            // loss of focus; otherwise the 4 of a typed 45 would be taken.
            if (updating_ || !spinPending_) return;
            spinPending_ = 0;
            TakeFromEdit(c);
        });
        connect(spins_[c], &QSpinBox::valueChanged, this, [this, c](int value) {
            if (updating_) return;
            // The spin moves its number box, whose change then applies.
            spinPending_ = 1;
            edits_[c]->SetInt(value);
        });
    }
}

void BalanceGainRows::SetRanges() {
    // Setting a range can move a control's value and raise its signal. The former flag is
    // restored, not cleared, so nested calls stay silent.
    const bool old = updating_;
    updating_ = true;
    for (int c = 0; c < 3; ++c) {
        sliders_[c]->setRange(kGainMin, kGainMax);
        sliders_[c]->setPageStep(8);
        spins_[c]->SetRange32(kGainMin, kGainMax);
    }
    updating_ = old;
}

void BalanceGainRows::ShowGain(int channel) {
    const bool old = updating_;
    updating_ = true;
    edits_[channel]->SetInt(gain_[channel]);
    sliders_[channel]->setValue(gain_[channel]);
    spins_[channel]->SetPos32(gain_[channel]);
    updating_ = old;
}

void BalanceGainRows::ShowGains(bool green) {
    for (int c = 0; c < 3; ++c)
        if (c != kGreen || green) ShowGain(c);
}

void BalanceGainRows::Enable(bool user, bool green) {
    for (int c = 0; c < 3; ++c) {
        const bool on = user && (c != kGreen || green);
        sliders_[c]->setEnabled(on);
        edits_[c]->setEnabled(on);
        spins_[c]->setEnabled(on);
    }
    // The label follows green alone, so it can stay enabled while the row's controls are off.
    labels_[kGreen]->setEnabled(green);
}

void BalanceGainRows::EnableAll(bool on) {
    for (int c = 0; c < 3; ++c)
        for (QWidget* w : std::initializer_list<QWidget*>{labels_[c], sliders_[c], edits_[c], spins_[c]})
            w->setEnabled(on);
}

void BalanceGainRows::TakeFromEdit(int channel) {
    if (updating_ || !edits_[channel]->isEnabled()) return;
    bool ok = false;
    const int entered = edits_[channel]->text().trimmed().toInt(&ok);
    // Text that is no number, or a value TakeGain turns down, leaves the held gain and the box as
    // they are.
    if (!ok || !TakeGain(entered, gain_[channel])) return;
    ShowGain(channel);
    taken_(channel);
}

void BalanceGainRows::OnSliderScroll(int channel, int code) {
    // Other scroll codes are ignored; their gain is taken when the end-of-scroll code arrives.
    if (updating_ || (code != SB_THUMBTRACK && code != SB_ENDSCROLL)) return;
    if (!TakeGain(sliders_[channel]->value(), gain_[channel])) return;
    ShowGain(channel);
    taken_(channel);
}

bool BalanceGainRows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            for (int c = 0; c < 3; ++c)
                if (watched == edits_[c]) {
                    // Enter in a gain box applies it and keeps the sheet open.
                    TakeFromEdit(c);
                    spinPending_ = 0;
                    // Returning true keeps the key from the box and its parents, even if the text
                    // was not accepted.
                    return true;
                }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kdx::viewer
