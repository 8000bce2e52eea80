/*
 * Builds a modal dialog for picking a board kind and editing its device names, and hands the
 * result to the application on OK. The names live in the model, not in the widgets: a handler
 * changes the model, then refills the list and recomputes which controls are enabled. Widgets are
 * looked up by control id instead of being kept as members. After construction OnInitDialog has to
 * run before the dialog is shown, because the kinds are filled in there.
 */
#include "viewer/analog/analog_open_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

// Creates and connects the widgets but leaves the kind box and the list empty. The settings are
// copied, so cancelling leaves the application's own untouched.
CKDXAnalogBoardOpenDlg::CKDXAnalogBoardOpenDlg(QWidget* parent, const KdxSettings& initial)
    : QDialog(parent), settings(initial) {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QStringLiteral("Analog Board Open"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Device"), this), 0, 0);
    auto* kind = SetControlId(new QComboBox(this), IDC_BOARD_KIND);
    layout->addWidget(kind, 0, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Device Name"), this), 1, 0);
    auto* list = SetControlId(new QListWidget(this), IDC_DEVICE_LIST);
    layout->addWidget(list, 2, 0, 3, 2);
    auto* add = SetControlId(new QPushButton(QStringLiteral("Add Board"), this), IDC_ADD_BOARD);
    auto* remove = SetControlId(new QPushButton(QStringLiteral("Delete Board"), this), IDC_DELETE_BOARD);
    layout->addWidget(add, 2, 2);
    layout->addWidget(remove, 3, 2);
    auto* edit = SetControlId(new QLineEdit(this), IDC_DEVICE_NAME);
    // A starting text; FillList replaces it with the first listed name when there is one.
    edit->setText(QStringLiteral("FBIAD1"));
    auto* rename = SetControlId(new QPushButton(QStringLiteral("rename"), this), IDC_RENAME);
    layout->addWidget(edit, 5, 0, 1, 2);
    layout->addWidget(rename, 5, 2);
    // The ids 1 and 2 are the Windows values of IDOK and IDCANCEL; RunAnalogBoardOpenDlg compares
    // the modal result with IDOK.
    auto* ok = SetControlId(new QPushButton(QStringLiteral("OK"), this), 1);
    ok->setDefault(true);
    auto* cancel = SetControlId(new QPushButton(QStringLiteral("CANCEL"), this), 2);
    layout->addWidget(ok, 6, 1);
    layout->addWidget(cancel, 6, 2);

    connect(kind, &QComboBox::currentIndexChanged, this, [this] { OnKindChanged(); });
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAddBoard(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeleteBoard(); });
    connect(rename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(ok, &QPushButton::clicked, this, &CKDXAnalogBoardOpenDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKDXAnalogBoardOpenDlg::reject);
}

void CKDXAnalogBoardOpenDlg::OnInitDialog() {
    auto* kind = FindControl<QComboBox>(this, IDC_BOARD_KIND);
    // Init comes first because the kinds, the names and the button states below are read from the
    // model it fills.
    const int first = model_.Init(settings.AvailableAnalogBoards, settings.OpendAnalogBoard);
    {
        // Filling the box would emit currentIndexChanged and run OnKindChanged on a half-built
        // list. With the signals held back, the list and buttons are refreshed once, at the end.
        const QSignalBlocker quiet(kind);
        kind->clear();
        for (const AnalogBoardKindEntry& entry : model_.Kinds())
            kind->addItem(QString::fromLatin1(entry.text), entry.kind);
        // With no kinds on offer the index is -1, which leaves the box without a selection.
        kind->setCurrentIndex(first);
    }
    FindControl<QPushButton>(this, IDC_ADD_BOARD)->setVisible(model_.OffersInterface());
    FindControl<QPushButton>(this, IDC_DELETE_BOARD)->setVisible(model_.OffersInterface());
    FillList();
    UpdateButtons();
}

int CKDXAnalogBoardOpenDlg::CurrentKind() const {
    auto* kind = FindControl<QComboBox>(this, IDC_BOARD_KIND);
    // 0 stands for no selection. It matches no board kind, so the name list comes out empty, the
    // add and delete buttons are disabled, and accept keeps the kind opened last.
    return kind->currentIndex() < 0 ? 0 : kind->currentData().toInt();
}

void CKDXAnalogBoardOpenDlg::FillList() {
    auto* list = FindControl<QListWidget>(this, IDC_DEVICE_LIST);
    const std::vector<std::string> names = model_.Names(CurrentKind());
    {
        // Clearing a list with a selected row would call OnSelectionChanged in the middle of the
        // refill. As that call is suppressed, callers run UpdateButtons afterwards to notice that
        // the selection is gone.
        const QSignalBlocker quiet(list);
        list->clear();
        for (const std::string& name : names) list->addItem(QString::fromStdString(name));
    }
    // The edit shows the first name although no row is selected yet. It stays disabled until the
    // user picks a row.
    if (!names.empty()) FindControl<QLineEdit>(this, IDC_DEVICE_NAME)->setText(QString::fromStdString(names.front()));
}

void CKDXAnalogBoardOpenDlg::UpdateButtons() {
    const int kind = CurrentKind();
    FindControl<QPushButton>(this, IDC_ADD_BOARD)->setEnabled(model_.CanAdd(kind));
    FindControl<QPushButton>(this, IDC_DELETE_BOARD)->setEnabled(model_.CanDelete(kind));
    const bool selected = !FindControl<QListWidget>(this, IDC_DEVICE_LIST)->selectedItems().isEmpty();
    FindControl<QLineEdit>(this, IDC_DEVICE_NAME)->setEnabled(selected);
    FindControl<QPushButton>(this, IDC_RENAME)->setEnabled(selected);
}

void CKDXAnalogBoardOpenDlg::OnKindChanged() {
    FillList();
    UpdateButtons();
}

void CKDXAnalogBoardOpenDlg::OnSelectionChanged() {
    auto* list = FindControl<QListWidget>(this, IDC_DEVICE_LIST);
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // When the selection is cleared the text stays, and UpdateButtons just disables the edit and
    // the rename button.
    if (!selected.isEmpty())
        FindControl<QLineEdit>(this, IDC_DEVICE_NAME)->setText(selected.front()->text());
    UpdateButtons();
}

void CKDXAnalogBoardOpenDlg::OnAddBoard() {
    model_.AddBoard();
    FillList();
    UpdateButtons();
}

void CKDXAnalogBoardOpenDlg::OnDeleteBoard() {
    // Takes away the last listed board, whichever row is selected.
    model_.DeleteBoard();
    FillList();
    UpdateButtons();
}

void CKDXAnalogBoardOpenDlg::OnRename() {
    auto* list = FindControl<QListWidget>(this, IDC_DEVICE_LIST);
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty()) return;
    const std::string text = FindControl<QLineEdit>(this, IDC_DEVICE_NAME)->text().toStdString();
    // The list row can serve as the model's index because FillList adds the items in the order of
    // Names.
    if (!model_.Rename(CurrentKind(), list->row(selected.front()), text)) return;
    // The refill shows the name as the model kept it, which may be shorter than what was typed. It
    // also drops the selection, so a row must be picked again before the next rename.
    FillList();
    UpdateButtons();
}

void CKDXAnalogBoardOpenDlg::accept() {
    const int kind = CurrentKind();
    // The names come from the model, so text typed into the edit without pressing rename is not
    // part of the choice.
    choice = model_.Choice(kind);
    if (kind != 0) settings.OpendAnalogBoard = kind;
    QDialog::accept();
}

bool RunAnalogBoardOpenDlg(QWidget* parent, ModalRunner& modal, CKDXApp& app, AnalogBoardChoice& choice) {
    CKDXAnalogBoardOpenDlg dialog(parent, app.GetSettings());
    dialog.OnInitDialog();
    // Both the runner's answer and the dialog's own result must say OK. Otherwise the
    // application's settings and the caller's choice stay as they were.
    if (modal.RunModal(dialog) != IDOK || dialog.result() != QDialog::Accepted) return false;
    // Hands back the whole copy taken when the dialog was built, not just the kind opened last.
    app.SetSettings(dialog.settings);
    choice = dialog.choice;
    return true;
}

}  // namespace kdx::viewer
