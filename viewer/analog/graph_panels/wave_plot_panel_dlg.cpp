/*
 * Builds and runs two dialogs that share one layout, the channel dialog being the offset dialog
 * with a grid of check boxes above it. The caller fills choice, then OnInitDialog copies it into
 * the controls; accept reads them back, and the caller takes choice afterwards. While a dialog is
 * open, the edit field holds the offset that counts: spin steps and both buttons write into it,
 * and accept reads the number from there alone.
 */
#include "viewer/analog/graph_panels/wave_plot_panel_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cstdint>

#include "viewer/shell/control_id.h"

namespace kdx::viewer {

CKDXSampleOffsetDlg::CKDXSampleOffsetDlg(QWidget* parent)
    : CKDXSampleOffsetDlg(parent, kTemplateId, false) {}

CKDXSampleOffsetDlg::CKDXSampleOffsetDlg(QWidget* parent, int templateId, bool channelBoxes)
    : QDialog(parent) {
    setObjectName(QString::number(templateId));
    auto* layout = new QGridLayout(this);
    int row = 0;
    if (channelBoxes) {
        auto* box = new QGroupBox(QStringLiteral("Select source"), this);
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < kWaveMaxChannels; ++i) {
            auto* check = new QCheckBox(QString::asprintf("%02dch", i + 1), box);
            // Channel i gets control id 1265 + i, eight boxes to a row: i = 9 is "10ch" with id
            // 1274 in row 1, column 1.
            grid->addWidget(SetControlId(check, CKDXWaveChannelDlg::IDC_FIRST_CHANNEL + i), i / 8,
                            i % 8);
        }
        layout->addWidget(box, row++, 0, 1, 3);
    }
    auto* offset = new QGroupBox(QStringLiteral("Sample offset"), this);
    auto* offsetRow = new QGridLayout(offset);
    offsetRow->addWidget(SetControlId(new QLineEdit(offset), IDC_OFFSET), 0, 0);
    auto* spin = SetControlId(new QSpinBox(offset), IDC_SPIN);
    offsetRow->addWidget(spin, 0, 1);
    auto* current = SetControlId(new QPushButton(QStringLiteral("Current"), offset), IDC_CURRENT);
    auto* clear = SetControlId(new QPushButton(QStringLiteral("Clear"), offset), IDC_CLEAR);
    offsetRow->addWidget(current, 0, 2);
    offsetRow->addWidget(clear, 0, 3);
    offsetRow->addWidget(new QLabel(QStringLiteral("Trigger Frame = "), offset), 1, 0, 1, 4);
    layout->addWidget(offset, row++, 0, 1, 3);
    auto* ok = SetControlId(new QPushButton(QStringLiteral("OK"), this), 1);
    ok->setDefault(true);
    layout->addWidget(ok, row, 2);

    // The spin control is the edit's buddy: its steps show in the edit.
    connect(spin, &QSpinBox::valueChanged, this, [this](int v) {
        FindControl<QLineEdit>(this, IDC_OFFSET)->setText(QString::number(v));
    });
    connect(current, &QPushButton::clicked, this, [this] { OnCurrent(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    // accept is virtual, so OK in the channel dialog runs the override, which stores the ticks
    // before the dialog closes.
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
}

void CKDXSampleOffsetDlg::ShowValue() {
    FindControl<QLineEdit>(this, IDC_OFFSET)->setText(QString::number(choice.value));
}

void CKDXSampleOffsetDlg::OnInitDialog() {
    // The spin control holds 16-bit values.
    auto to16 = [](int v) { return std::clamp(v, int{INT16_MIN}, int{INT16_MAX}); };
    auto* spin = FindControl<QSpinBox>(this, IDC_SPIN);
    const QSignalBlocker quiet(spin);
    // With no samples the panel passes bounds 0 and -1; taking the smaller one as the low end
    // gives the range -1 to -1 instead of a reversed one.
    spin->setRange(to16(std::min(choice.lower, choice.upper)), to16(choice.upper));
    spin->setValue(to16(choice.value));
    // Written from the full value, not from the spin control: an offset of 40000 shows as 40000
    // although the spin control can hold at most 32767.
    ShowValue();
}

void CKDXSampleOffsetDlg::OnCurrent() {
    // Not bounded here; accept applies lower and upper when OK is pressed.
    choice.value = choice.current;
    ShowValue();
}

void CKDXSampleOffsetDlg::OnClear() {
    choice.value = 0;
    ShowValue();
}

void CKDXSampleOffsetDlg::accept() {
    // A signed number; what is not one reads as 0. Numbers beyond int are
    // held at its ends before the bounds apply.
    const long long typed = FindControl<QLineEdit>(this, IDC_OFFSET)->text().trimmed().toLongLong();
    // Clamped before narrowing, because a plain cast would turn 4294967297 into 1. With bounds 0
    // to 999 that entry ends as 999.
    int v = static_cast<int>(std::clamp<long long>(typed, INT32_MIN, INT32_MAX));
    if (v < choice.lower)
        v = choice.lower;
    else if (v > choice.upper)
        v = choice.upper;
    choice.value = v;
    QDialog::accept();
}

CKDXWaveChannelDlg::CKDXWaveChannelDlg(QWidget* parent)
    : CKDXSampleOffsetDlg(parent, kTemplateId, true) {}

void CKDXWaveChannelDlg::OnInitDialog() {
    for (int i = 0; i < kWaveMaxChannels; ++i) {
        auto* check = FindControl<QCheckBox>(this, IDC_FIRST_CHANNEL + i);
        check->setEnabled(choice.enabled[static_cast<size_t>(i)] != 0);
        check->setChecked(choice.ticked[static_cast<size_t>(i)] != 0);
    }
    CKDXSampleOffsetDlg::OnInitDialog();
}

void CKDXWaveChannelDlg::accept() {
    for (int i = 0; i < kWaveMaxChannels; ++i)
        choice.ticked[static_cast<size_t>(i)] =
            FindControl<QCheckBox>(this, IDC_FIRST_CHANNEL + i)->isChecked() ? 1 : 0;
    CKDXSampleOffsetDlg::accept();
}

}  // namespace kdx::viewer
