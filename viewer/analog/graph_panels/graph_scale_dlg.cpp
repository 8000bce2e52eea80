/*
 * Moves a set of display choices between public members and controls that are looked up by numeric
 * id. The constructor only builds the widgets; OnInitDialog loads the members into them, and
 * accept writes them back before closing. A caller therefore fills the members, calls
 * OnInitDialog, runs the dialog and reads the members afterwards. Closing by reject leaves them as
 * they were.
 */
#include "viewer/analog/graph_panels/graph_scale_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>

#include "viewer/shell/control_id.h"

namespace kdx::viewer {

namespace {

struct CheckRow {
    int id;
    const char* text;
    BOOL GraphScaleChoices::*member;
};
// One row drives creation, loading and storing of a check box, so a new channel needs only a row
// here. Row order is the order on screen.
constexpr CheckRow kChecks[] = {
    {CKDXGraphScaleDlg::IDC_ANALOG_A, "Analog Ach", &GraphScaleChoices::showA},
    {CKDXGraphScaleDlg::IDC_ANALOG_B, "Analog Bch", &GraphScaleChoices::showB},
    {CKDXGraphScaleDlg::IDC_ANALOG_C, "Analog Cch", &GraphScaleChoices::showC},
    {CKDXGraphScaleDlg::IDC_ANALOG_D, "Analog Dch", &GraphScaleChoices::showD},
    {CKDXGraphScaleDlg::IDC_DIGITAL, "Digital", &GraphScaleChoices::showDigital},
};

}  // namespace

CKDXGraphScaleDlg::CKDXGraphScaleDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kTemplateId));
    auto* layout = new QGridLayout(this);
    int row = 0;
    for (const CheckRow& check : kChecks)
        layout->addWidget(SetControlId(new QCheckBox(QString::fromLatin1(check.text), this), check.id),
                          row++, 0);
    auto* vScale = SetControlId(new QComboBox(this), IDC_V_SCALE);
    // The item's index is what vScaleSel holds, so reordering the texts changes what a stored
    // selection means.
    vScale->addItems({"-10 to +10 [v]", "-100 to +100 [v]", "-1000 to +1000 [v]"});
    auto* hScale = SetControlId(new QComboBox(this), IDC_H_SCALE);
    hScale->addItems({"sec [s]", "msec [ms]", "frame [f]", "sample [sa]"});
    layout->addWidget(vScale, 0, 1);
    layout->addWidget(hScale, 1, 1);
    auto* ok = SetControlId(new QPushButton(QStringLiteral("OK"), this), 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CKDXGraphScaleDlg::accept);
    // After the loop row equals the number of check boxes, 5, which puts OK one grid row below the
    // last of them.
    layout->addWidget(ok, row, 1);
}

void CKDXGraphScaleDlg::OnInitDialog() {
    for (const CheckRow& check : kChecks)
        FindControl<QCheckBox>(this, check.id)->setChecked(choices.*check.member != 0);
    FindControl<QComboBox>(this, IDC_V_SCALE)->setCurrentIndex(vScaleSel);
    FindControl<QComboBox>(this, IDC_H_SCALE)->setCurrentIndex(hScaleSel);
}

void CKDXGraphScaleDlg::accept() {
    for (const CheckRow& check : kChecks)
        choices.*check.member = FindControl<QCheckBox>(this, check.id)->isChecked() ? 1 : 0;
    vScaleSel = FindControl<QComboBox>(this, IDC_V_SCALE)->currentIndex();
    hScaleSel = FindControl<QComboBox>(this, IDC_H_SCALE)->currentIndex();
    // Runs last, so the members are already up to date when the dialog reports that it was
    // accepted.
    QDialog::accept();
}

}  // namespace kdx::viewer
