/*
 * Builds both variable-setting dialogs in one constructor and ties their controls to the rules
 * object. An action that reaches the camera fetches a fresh CameraPopupPath, calls logic_ and,
 * unless it ends the dialog, copies the outcome back with Show or FillChannels. Widgets are not
 * kept as members but found again by control id, so both kinds share the same methods. The
 * constructor reads no camera and leaves the lists empty; OnInitDialog fills them. Both kinds end
 * through accept or reject, while Select and the drag button go straight to QDialog's versions.
 */
#include "viewer/camera/variable_setting_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/kit_updown.h"

namespace kdx::viewer {

namespace {

// The numbers by which later methods find their widgets, so a number must stay unique within the
// dialog.
enum : int {
    kIdRateList = 1357,
    kIdRate = 1358,
    kIdWidth = 1361,
    kIdHeight = 1362,
    kIdX = 1367,
    kIdY = 1368,
    kIdWidthSpin = 1384,
    kIdHeightSpin = 1385,
    kIdXSpin = 1386,
    kIdYSpin = 1387,
    kIdDrag = 1379,
    kIdCentred = 1294,
    kIdSetToList = 1364,
    kIdChannels = 1383,
    kIdSelect = 1363,
    kIdErase = 1365,
};

using Field = VariableSettingLogic::Field;

// Ties an edit and its spin to the field that the spin steps.
struct Value {
    int edit;
    int spin;
    Field field;
    const char* label;
};

// The order matters: the constructor places these in pairs, so Width and Height share one row, and
// X and Y another.
constexpr Value kValues[] = {
    {kIdWidth, kIdWidthSpin, Field::Width, "Width"},
    {kIdHeight, kIdHeightSpin, Field::Height, "x"},
    {kIdX, kIdXSpin, Field::X, "X :"},
    {kIdY, kIdYSpin, Field::Y, "Y :"},
};

}  // namespace

CKDXVariableSettingDlg::CKDXVariableSettingDlg(VariableSettingLogic::Kind kind, PathSource path, QWidget* parent)
    : QDialog(parent), path_(std::move(path)), logic_(kind) {
    const bool byRate = kind == VariableSettingLogic::Kind::Rate;
    SetControlId(this, byRate ? CKDXVariableRateDlg::kTemplateId : CKDXVariableResolutionDlg::kTemplateId);
    setWindowTitle(byRate ? "Variable Setting From Record Rate" : "Variable Setting From Resolution");
    auto* layout = new QGridLayout(this);

    auto* setting = new QGroupBox("Setting", this);
    auto* grid = new QGridLayout(setting);
    auto* rates = new QGroupBox(byRate ? "Record Rate" : "Available Record Rate", setting);
    auto* rateGrid = new QGridLayout(rates);
    if (byRate) {
        auto* rate = SetControlId(new ApplyEdit(rates), kIdRate);
        rate->setReadOnly(true);
        rateGrid->addWidget(rate, 0, 0);
        rateGrid->addWidget(new QLabel("fps", rates), 0, 1);
    }
    rateGrid->addWidget(new QLabel("Rate List", rates), 1, 0, 1, 2);
    auto* rateList = SetControlId(new QListWidget(rates), kIdRateList);
    rateGrid->addWidget(rateList, 2, 0, 1, 2);
    grid->addWidget(rates, 0, byRate ? 0 : 1, 2, 1);

    auto* size = new QGroupBox("Resolution", setting);
    auto* sizeGrid = new QGridLayout(size);
    auto* position = new QGroupBox("Position", setting);
    auto* positionGrid = new QGridLayout(position);
    int column = 0;
    for (const Value& v : kValues) {
        const bool isSize = v.field == Field::Width || v.field == Field::Height;
        QGroupBox* box = isSize ? size : position;
        QGridLayout* boxGrid = isSize ? sizeGrid : positionGrid;
        // A value takes three columns for label, edit and spin. Width and X (counts 0 and 2) start
        // at column 0, Height and Y (counts 1 and 3) at column 3.
        const int col = (column++ % 2) * 3;
        boxGrid->addWidget(new QLabel(v.label, box), 0, col);
        auto* edit = SetControlId(new ApplyEdit(box), v.edit);
        edit->setReadOnly(true);
        boxGrid->addWidget(edit, 0, col + 1);
        auto* spin = SetControlId(new UpDownControl(box), v.spin);
        spin->SetRange32(-1000000, 1000000);
        spin->setFixedWidth(20);
        // The step follows the dialog's rules, never the spin's own.
        spin->SetOnDeltaPos([this, field = v.field](int32_t, int32_t delta) {
            Step(field, delta > 0);
            return true;
        });
        boxGrid->addWidget(spin, 0, col + 2);
    }
    sizeGrid->addWidget(SetControlId(new QPushButton("Dragging with mouse", size), kIdDrag), 1, 0, 1, 6);
    positionGrid->addWidget(SetControlId(new QCheckBox("Optical Centered", position), kIdCentred), 1, 0, 1, 6);
    grid->addWidget(size, 0, byRate ? 1 : 0);
    grid->addWidget(position, 1, byRate ? 1 : 0);
    grid->addWidget(SetControlId(new QPushButton("Set to List", setting), kIdSetToList), 2, 1);
    layout->addWidget(setting, 0, 0);

    auto* channelBox = new QGroupBox("Channel", this);
    auto* channelGrid = new QGridLayout(channelBox);
    auto* channels = SetControlId(new DataListView(channelBox), kIdChannels);
    channels->InsertColumn("CH", 30);
    for (const char* title : {"FPS", "WIDTH", "HEIGHT", "X", "Y"}) channels->InsertColumn(title, 60);
    channelGrid->addWidget(channels, 0, 0, 3, 1);
    channelGrid->addWidget(SetControlId(new QPushButton("Select", channelBox), kIdSelect), 0, 1);
    channelGrid->addWidget(SetControlId(new QPushButton("Erase", channelBox), kIdErase), 1, 1);
    auto* close = SetControlId(new QPushButton("Close", channelBox), 1);
    close->setDefault(true);
    channelGrid->addWidget(close, 2, 1);
    layout->addWidget(channelBox, 1, 0);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    if (byRate) {
        // Only a double click takes a rate here, since it also replaces the size with the largest
        // one for that rate. Show comes before the repaint, so the edits already hold the new
        // area.
        connect(rateList, &QListWidget::itemDoubleClicked, this, [this, rateList] {
            CameraPopupPath path = path_();
            logic_.ChooseRate(rateList->currentRow(), path);
            Show();
            path.Repaint();
        });
    } else {
        // In this kind the selected rate is not stored in logic_; Set to List reads it from the
        // list when pressed. A new selection therefore only changes which buttons are enabled.
        connect(rateList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    }
    connect(FindControl<QCheckBox>(this, kIdCentred), &QCheckBox::toggled, this, [this](bool on) {
        logic_.SetOpticalCentred(on);
        Show();
        path_().Repaint();
    });
    connect(FindControl<QPushButton>(this, kIdSetToList), &QPushButton::clicked, this, [this] {
        CameraPopupPath path = path_();
        // Taken before the work starts, because FillChannels clears the list and its selection,
        // and the same row has to be selected again afterwards. With no row selected, -1 goes to
        // channel 1 in the logic and to the first row in FillChannels.
        const int row = SelectedRow();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (logic_.SetToList(row, SelectedRate(), path.MessageBoxes(), path)) FillChannels(row);
        QApplication::restoreOverrideCursor();
    });
    connect(FindControl<QPushButton>(this, kIdSelect), &QPushButton::clicked, this, [this] {
        CameraPopupPath path = path_();
        // Select has cleared the active flag itself, so the base accept is enough and the repaint
        // in this class's accept is left out.
        logic_.Select(SelectedRow(), path);
        QDialog::accept();
    });
    connect(FindControl<QPushButton>(this, kIdErase), &QPushButton::clicked, this, [this] {
        CameraPopupPath path = path_();
        // The table is filled again even when the user cancels, since the logic reads the channels
        // back in both cases. The buttons follow because the variable mode may have changed, and
        // Erase depends on it.
        logic_.Erase(SelectedRow(), path.MessageBoxes(), path);
        FillChannels(0);
        UpdateButtons();
    });
    connect(FindControl<QPushButton>(this, kIdDrag), &QPushButton::clicked, this, [this] {
        CameraPopupPath path = path_();
        // StartDrag hands over to the area tool and clears the active flag, so End is not needed
        // before closing.
        logic_.StartDrag(path);
        QDialog::reject();
    });
}

void CKDXVariableSettingDlg::OnInitDialog() {
    CameraPopupPath path = path_();
    // Without a camera the controls keep what they showed before.
    if (!logic_.Init(path)) return;
    FillRateList();
    FillChannels(0);
    Show();
    // setChecked would otherwise fire toggled, whose handler sets the centring again, refills the
    // edits and repaints the image while the dialog is only being filled.
    const QSignalBlocker block(FindControl<QCheckBox>(this, kIdCentred));
    FindControl<QCheckBox>(this, kIdCentred)->setChecked(logic_.OpticalCentred());
}

void CKDXVariableSettingDlg::FillRateList() {
    auto* list = FindControl<QListWidget>(this, kIdRateList);
    // Clearing and selecting would emit currentRowChanged and update the buttons from a
    // half-filled list. The callers run Show afterwards, which updates them once the list is
    // complete.
    const QSignalBlocker block(list);
    list->clear();
    for (int rate : logic_.Rates()) list->addItem(QString::number(rate));
    // A refill always goes back to the first rate, even if the user had chosen another. An empty
    // list leaves no selection, which SelectedRate reports as -1.
    if (list->count() > 0) list->setCurrentRow(0);
}

// Rewrites the whole table from the logic's copy of the channels. Row 0 is channel 1, so the first
// column shows row + 1 and the five values go into columns 1 to 5. A negative selectRow selects
// the first row.
void CKDXVariableSettingDlg::FillChannels(int selectRow) {
    auto* list = FindControl<DataListView>(this, kIdChannels);
    list->clear();
    int row = 0;
    for (const auto& c : logic_.Channels()) {
        const int r = list->InsertItem(row, QString::number(row + 1), row);
        const int values[] = {c.rate, c.width, c.height, c.x, c.y};
        for (int i = 0; i < 5; ++i) list->SetItemText(r, i + 1, QString::number(values[i]));
        ++row;
    }
    if (selectRow < 0) selectRow = 0;
    if (QTreeWidgetItem* item = list->topLevelItem(selectRow)) {
        // The old selection is cleared first so that a single row is selected, whatever the list's
        // selection mode allows.
        list->clearSelection();
        item->setSelected(true);
        list->setCurrentItem(item);
    }
}

void CKDXVariableSettingDlg::Show() {
    const auto& a = logic_.GetArea();
    FindControl<ApplyEdit>(this, kIdWidth)->SetInt(a.width);
    FindControl<ApplyEdit>(this, kIdHeight)->SetInt(a.height);
    FindControl<ApplyEdit>(this, kIdX)->SetInt(a.x);
    FindControl<ApplyEdit>(this, kIdY)->SetInt(a.y);
    // The rate edit exists only in the record-rate dialog, hence the null check that the other
    // four do without.
    if (auto* rate = FindControl<ApplyEdit>(this, kIdRate)) rate->SetInt(logic_.Rate());
    UpdateButtons();
}

// Must run after any change to the area, the rate, the variable mode or the rate selection, since
// the enabled states are worked out from these and nothing else refreshes them.
void CKDXVariableSettingDlg::UpdateButtons() {
    FindControl<QPushButton>(this, kIdSetToList)->setEnabled(logic_.SetToListEnabled(SelectedRate() >= 0));
    FindControl<QPushButton>(this, kIdSelect)->setEnabled(true);
    FindControl<QPushButton>(this, kIdErase)->setEnabled(logic_.EraseEnabled());
    const bool edits = logic_.EditsEnabled();
    for (int id : {kIdDrag, kIdWidth, kIdHeight, kIdX, kIdY}) FindControl<QWidget>(this, id)->setEnabled(edits);
}

int CKDXVariableSettingDlg::SelectedRow() const {
    const std::vector<int> rows = FindControl<DataListView>(this, kIdChannels)->GetSelectedRows();
    return rows.empty() ? -1 : rows.front();
}

int CKDXVariableSettingDlg::SelectedRate() const {
    auto* list = FindControl<QListWidget>(this, kIdRateList);
    // A list can have a current item that is not selected, and that counts as no rate chosen.
    return list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
}

void CKDXVariableSettingDlg::Step(Field field, bool up) {
    CameraPopupPath path = path_();
    logic_.Spin(field, up, path);
    // In the resolution dialog a new size changes which rates are allowed, and Spin has already
    // rebuilt them. The list is refilled before Show, because Show judges the Set to List button
    // by the selection in that list.
    if (logic_.GetKind() == VariableSettingLogic::Kind::Resolution && (field == Field::Width || field == Field::Height))
        FillRateList();
    Show();
    path.Repaint();
}

int CKDXVariableSettingDlg::GetMaxWidth(int height, int* maxHeight) {
    CameraPopupPath path = path_();
    return logic_.GetMaxWidth(height, maxHeight, path);
}

int CKDXVariableSettingDlg::GetMaxHeight(int width, int* maxWidth) {
    CameraPopupPath path = path_();
    return logic_.GetMaxHeight(width, maxWidth, path);
}

// Reached by the Close button, which is also the default one. It repaints the image before ending,
// unlike reject.
void CKDXVariableSettingDlg::accept() {
    path_().Repaint();
    logic_.End();
    QDialog::accept();
}

// Reached by Escape and by closing the window, where QDialog calls reject.
void CKDXVariableSettingDlg::reject() {
    logic_.End();
    QDialog::reject();
}

}  // namespace kdx::viewer
