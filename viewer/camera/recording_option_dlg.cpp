/*
 * Turns the recording options into check boxes and a camera list, and hands the ticks to
 * RecordingOptionLogic when the dialog is confirmed. The constructor only builds and connects the
 * controls; Prepare has to run before the dialog is shown, since it loads the logic and fills the
 * controls from it. While the dialog is open, OnCheck enables or disables dependent boxes, and
 * list changes go straight into the logic's selection. The settings are not written until accept.
 */
#include "viewer/camera/recording_option_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_list_view.h"

namespace kdx::viewer {

namespace {

enum : int {
    kIdLoop = 1322,
    kIdIncrement = 1124,
    kIdStopAfterLast = 1341,
    kIdAutoDownload = 1343,
    kIdAlert = 1306,
    kIdList = 1359,
    kIdDownload = 1360,
    kIdNot = 1361,
};

}  // namespace

CKDXRecordingOptionDlg::CKDXRecordingOptionDlg(PathSource path, QWidget* parent)
    : QDialog(parent), path_(std::move(path)) {
    SetControlId(this, kTemplateId);
    setWindowTitle("Recording Option");
    auto* layout = new QVBoxLayout(this);
    auto* after = new QGroupBox("After Record", this);
    auto* afterLayout = new QVBoxLayout(after);
    const std::pair<int, const char*> checks[] = {
        {kIdLoop, "Loop Record."},
        {kIdIncrement, "Auto Increment Partition."},
        {kIdStopAfterLast, "Stop Recording after Last Partition."},
        {kIdAutoDownload, "Auto Download."},
        {kIdAlert, "Alert of Auto Download."},
    };
    for (const auto& [id, label] : checks) {
        auto* box = SetControlId(new QCheckBox(label, after), id);
        afterLayout->addWidget(box);
        // The id is captured with an initializer because a structured binding cannot be captured
        // by its plain name before C++20.
        connect(box, &QCheckBox::toggled, this, [this, id = id] { OnCheck(id); });
    }
    layout->addWidget(after);

    auto* select = new QGroupBox("Select Download Camera", this);
    auto* selectLayout = new QGridLayout(select);
    selectLayout->addWidget(new QLabel("(multiple-camera only)", select), 0, 0, 1, 2);
    auto* list = SetControlId(new DataListView(select), kIdList);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->InsertColumn("Camera No", 90);
    list->InsertColumn("Select", 80);
    list->SetOnColumnClick([this](int column) { SortColumn(column); });
    selectLayout->addWidget(list, 1, 0, 1, 2);
    auto* download = SetControlId(new QPushButton("Download", select), kIdDownload);
    auto* notButton = SetControlId(new QPushButton("Not", select), kIdNot);
    connect(download, &QPushButton::clicked, this, [this] { SelectRows(1); });
    connect(notButton, &QPushButton::clicked, this, [this] { SelectRows(0); });
    selectLayout->addWidget(download, 2, 0);
    selectLayout->addWidget(notButton, 2, 1);
    layout->addWidget(select);

    auto* buttons = new QHBoxLayout;
    auto* ok = SetControlId(new QPushButton("OK", this), 1);
    ok->setDefault(true);
    auto* cancel = SetControlId(new QPushButton("Cancel", this), 2);
    // accept is virtual, so this runs the dialog's own override with its checks, not the base
    // version.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void CKDXRecordingOptionDlg::Prepare(int cameraNo) {
    CameraPopupPath path = path_();
    logic_.Prepare(cameraNo, path);
    const auto& initial = logic_.Initial();
    const std::pair<int, int> ticks[] = {
        {kIdLoop, initial.loopRecord},     {kIdIncrement, initial.autoIncrement}, {kIdStopAfterLast, initial.stopAfterLast},
        {kIdAutoDownload, initial.autoDownload}, {kIdAlert, initial.alert},
    };
    for (const auto& [id, on] : ticks) {
        auto* box = FindControl<QCheckBox>(this, id);
        // Blocked signals keep OnCheck from running while only some of the boxes hold their new
        // ticks. The enabled states are set below, once all five are in place.
        const QSignalBlocker block(box);
        box->setChecked(on != 0);
    }
    // A hidden box keeps the tick it got from the settings, and Ticks still reads it, so
    // confirming the dialog stores the same value again.
    FindControl<QCheckBox>(this, kIdAutoDownload)->setVisible(logic_.Permitted());
    FindControl<QCheckBox>(this, kIdAlert)->setVisible(logic_.Permitted());
    const auto c = Ticks();
    // At opening "Loop Record." follows the window's download state.
    FindControl<QCheckBox>(this, kIdLoop)->setEnabled(logic_.LoopEnabledAtStart());
    FindControl<QCheckBox>(this, kIdAlert)->setEnabled(logic_.AlertEnabled(c));
    FindControl<QCheckBox>(this, kIdIncrement)->setEnabled(logic_.AutoIncrementEnabled());
    FindControl<QCheckBox>(this, kIdStopAfterLast)->setEnabled(logic_.StopAfterLastEnabled(c));
    FillList();
    for (int id : {kIdList, kIdDownload, kIdNot}) FindControl<QWidget>(this, id)->setEnabled(logic_.ListEnabled());
}

RecordingOptionLogic::Checks CKDXRecordingOptionDlg::Ticks() const {
    auto on = [this](int id) { return FindControl<QCheckBox>(this, id)->isChecked() ? 1 : 0; };
    RecordingOptionLogic::Checks c;
    c.loopRecord = on(kIdLoop);
    c.autoIncrement = on(kIdIncrement);
    c.stopAfterLast = on(kIdStopAfterLast);
    c.autoDownload = on(kIdAutoDownload);
    c.alert = on(kIdAlert);
    return c;
}

// Stopping after the last partition needs both loop recording and auto increment, so either box
// updates it. Auto download drives its alert and, on a memory without partitions, whether loop
// recording can be chosen. Only enabled states change here: a box that becomes disabled keeps its
// tick.
void CKDXRecordingOptionDlg::OnCheck(int id) {
    const auto c = Ticks();
    if (id == kIdLoop || id == kIdIncrement)
        FindControl<QCheckBox>(this, kIdStopAfterLast)->setEnabled(logic_.StopAfterLastEnabled(c));
    if (id == kIdAutoDownload) {
        FindControl<QCheckBox>(this, kIdAlert)->setEnabled(logic_.AlertEnabled(c));
        FindControl<QCheckBox>(this, kIdLoop)->setEnabled(logic_.LoopEnabled(c));
    }
}

void CKDXRecordingOptionDlg::FillList() {
    auto* list = FindControl<DataListView>(this, kIdList);
    list->clear();
    const auto& selection = logic_.Selection();
    for (int i = 0; i < static_cast<int>(selection.size()); ++i) {
        const int row = list->InsertItem(i, QString::fromStdString(RecordingOptionLogic::RowName(i + 1)), i);
        list->SetItemText(row, 1, RecordingOptionLogic::SelectText(selection[static_cast<size_t>(i)]));
    }
}

void CKDXRecordingOptionDlg::SelectRows(int value) {
    auto* list = FindControl<DataListView>(this, kIdList);
    // After a sort the row position no longer tells the camera, so the logic finds it by the text
    // of column 0. With four cameras in descending order, row 0 reads Camera 004 and changes entry
    // 3.
    for (int row : list->GetSelectedRows()) {
        if (logic_.SetSelection(list->GetItemText(row, 0).toStdString(), value))
            list->SetItemText(row, 1, RecordingOptionLogic::SelectText(value));
    }
}

void CKDXRecordingOptionDlg::SortColumn(int column) {
    if (column < 0 || column > 1) return;
    auto* list = FindControl<DataListView>(this, kIdList);
    // Item data is renumbered to the current order before each sort, so after repeated sorting it
    // cannot serve as the camera index that FillList stored.
    for (int row = 0; row < list->GetItemCount(); ++row) list->SetItemData(row, row);
    // The list is filled in ascending camera order, so the first click on column 0 sorts it
    // descending; column 1 starts ascending. The zero-padded numbers make text order match camera
    // order.
    list->SortByColumnText(column, ascending_[column]);
    ascending_[column] = !ascending_[column];
}

void CKDXRecordingOptionDlg::accept() {
    CameraPopupPath path = path_();
    // A question answered with No, or a missing frame, leaves the dialog open with its ticks
    // unchanged.
    if (!logic_.Ok(Ticks(), path.MessageBoxes(), path)) return;
    QDialog::accept();
}

}  // namespace kdx::viewer
