/*
 * Offers a list of data sources as a bit mask filtered into combo box entries, and answers with
 * the bit of the chosen entry. RunSelectDeviceDlg shows the order needed: set offeredSources, call
 * OnInitDialog, run the dialog, then read selectedSource, which accept takes from the entry's item
 * data.
 */
#include "viewer/analog/graph_panels/select_device_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>

#include "viewer/analog/graph_panels/select_device_dlg_logic.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

CKDXSelectDeviceDlg::CKDXSelectDeviceDlg(QWidget* parent, std::optional<int> mainFrameSources)
    : QDialog(parent), mainFrameSources_(mainFrameSources) {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QStringLiteral("Select Device"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(SetControlId(new QComboBox(this), IDC_DEVICE_LIST), 0, 0, 1, 2);
    auto* ok = SetControlId(new QPushButton(QStringLiteral("OK"), this), 1);
    ok->setDefault(true);
    auto* cancel = SetControlId(new QPushButton(QStringLiteral("Cancel"), this), 2);
    connect(ok, &QPushButton::clicked, this, &CKDXSelectDeviceDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKDXSelectDeviceDlg::reject);
    layout->addWidget(ok, 1, 0);
    layout->addWidget(cancel, 1, 1);
}

void CKDXSelectDeviceDlg::OnInitDialog() {
    auto* list = FindControl<QComboBox>(this, IDC_DEVICE_LIST);
    list->clear();
    // Without a main frame the list stays empty even if offeredSources is set, so accepting then
    // stores -1.
    if (!mainFrameSources_) return;
    if (offeredSources == 0) offeredSources = *mainFrameSources_;
    for (const SelectDeviceEntry& entry : SelectDeviceEntries(offeredSources))
        list->addItem(QString::fromLatin1(entry.text), entry.source);
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

void CKDXSelectDeviceDlg::accept() {
    auto* list = FindControl<QComboBox>(this, IDC_DEVICE_LIST);
    selectedSource = list->currentIndex() < 0 ? -1 : list->currentData().toInt();
    QDialog::accept();
}

int RunSelectDeviceDlg(QWidget* parent, ModalRunner& modal, int sources, int& source) {
    CKDXSelectDeviceDlg dlg(parent, sources);
    dlg.offeredSources = sources;
    dlg.OnInitDialog();
    const int result = modal.RunModal(dlg);
    // The caller's source is overwritten only by an accepted, positive choice. An OK on an empty
    // list leaves selectedSource at -1, and the function then returns IDCANCEL instead of IDOK.
    if (result == IDOK && dlg.selectedSource > 0) source = dlg.selectedSource;
    return dlg.selectedSource > 0 ? result : IDCANCEL;
}

}  // namespace kdx::viewer
