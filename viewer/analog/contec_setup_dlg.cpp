// The CONTEC board setup window: its controls in groups, each user action
// handed to the model, the model's values and states shown afterwards.
#include "viewer/analog/contec_setup_dlg.h"

#include <string>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_labels.h"

namespace kdx::viewer {

namespace {

// Builds the setup form and keeps it in step with a model that holds the rules. The constructor
// creates the controls, lets the model read its starting values, fills the lists that depend on
// them and only then connects the signals. From then on a connected action other than Cancel goes
// through Handle: Pull copies the controls into the model's record, the model's handler runs, and
// Push shows the resulting values and enabled states. MakeContecSetupDialog wraps the form in a
// callable that copies out the model's results once the form is accepted.
template <size_t N>
QComboBox* Combo(const char* const (&entries)[N]) {
    auto* combo = new QComboBox;
    for (const char* entry : entries) combo->addItem(QString::fromUtf8(entry));
    return combo;
}

// An index at or past the end becomes -1, which Qt shows as no selection: a list of 5 entries
// given 7 goes blank.
void SetCombo(QComboBox* combo, int index) { combo->setCurrentIndex(index < combo->count() ? index : -1); }

// The edits and lists that mirror one field of the controls record each,
// read back by Pull and shown by Push (the input method is shown only).
const std::pair<int, std::string ContecSetupControls::*> kTextFields[] = {
    {kIdContecFreqEdit, &ContecSetupControls::freqText},
    {kIdContecSamplingNum, &ContecSetupControls::samplingNumText},
    {kIdContecRepeat, &ContecSetupControls::repeatText},
    {kIdContecPostDelay, &ContecSetupControls::postDelayText},
    {kIdContecStartLevel, &ContecSetupControls::startLevelText},
    {kIdContecStopLevel, &ContecSetupControls::stopLevelText},
    {kIdContecExternalFreq, &ContecSetupControls::externalFreqText},
    {kIdContecInputMethod, &ContecSetupControls::inputMethodText},
};
// Pull and Push both walk this table, so a combo box added here is carried both ways. The
// frequency list is not in it; both methods handle that one by name.
const std::pair<int, int ContecSetupControls::*> kComboFields[] = {
    {kIdContecClockType, &ContecSetupControls::clockSel},
    {kIdContecMemoryType, &ContecSetupControls::memorySel},
    {kIdContecRange, &ContecSetupControls::rangeSel},
    {kIdContecStartMode, &ContecSetupControls::startModeSel},
    {kIdContecStopMode, &ContecSetupControls::stopModeSel},
    {kIdContecStartChannel, &ContecSetupControls::startChannelSel},
    {kIdContecStopChannel, &ContecSetupControls::stopChannelSel},
};

}  // namespace

// Tags the control with its id for FindControl and records it in controls_, through which Push
// enables it without knowing its widget type. Returning the typed pointer lets the call stand
// inside a layout call.
template <class T>
T* CKDXContecSetupDlg::Add(T* control, int id) {
    SetControlId(control, id);
    controls_[id] = control;
    return control;
}

// The handler sees the record as the user just left it. A signal raised while Push is writing
// returns at once; otherwise a changed check state would come back here through itemChanged, and
// Pull would overwrite the record from half-updated controls.
template <class F>
void CKDXContecSetupDlg::Handle(F handler) {
    if (pushing_) return;
    Pull();
    handler();
    Push();
}

CKDXContecSetupDlg::CKDXContecSetupDlg(CKDXContecBoard& board, int16_t deviceId, AnalogBoardHost& host,
                                       QWidget* parent)
    : QDialog(parent), model_(board, deviceId, host) {
    setWindowTitle("Analog Board Setup");
    auto* layout = new QVBoxLayout(this);

    auto* sampling = new QGroupBox("Sampling");
    auto* grid = new QGridLayout(sampling);
    int row = 0;
    // Captures row by reference, so each call fills the current row and leaves row at the next
    // free one.
    const auto line = [&](const char* label, QWidget* control, const char* unit = nullptr) {
        grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(control, row, 1);
        if (unit) grid->addWidget(new QLabel(unit), row, 2);
        ++row;
    };
    line("Sampling Frequency", Add(new QComboBox, kIdContecFreqList));
    line("", Add(new QLineEdit, kIdContecFreqEdit), "[Hz]");
    line("Number of Sampling", Add(new QLineEdit, kIdContecSamplingNum));
    line("Clock Type", Add(Combo(kContecClockTypes), kIdContecClockType));
    line("Input Range", Add(new QComboBox, kIdContecRange));
    line("Memory Type", Add(Combo(kContecMemoryTypes), kIdContecMemoryType));
    line("Repeat", Add(new QLineEdit, kIdContecRepeat));
    auto* method = Add(new QLineEdit, kIdContecInputMethod);
    method->setReadOnly(true);
    line("Input Method", method);
    // Laid out without line() because these two labels need ids, by which Push enables and
    // disables them.
    grid->addWidget(Add(new QLabel("External Freq"), kIdContecExternalLabel1), row, 0);
    grid->addWidget(Add(new QLineEdit, kIdContecExternalFreq), row, 1);
    grid->addWidget(Add(new QLabel("[Hz]"), kIdContecExternalLabel2), row, 2);
    ++row;
    grid->addWidget(Add(new QCheckBox("Sync Camera V-Sync"), kIdContecSync), row++, 1);
    layout->addWidget(sampling);

    auto* channels = new QGroupBox(QString::fromUtf8(UiLabel(UI_CHANNEL)));
    auto* channelLayout = new QGridLayout(channels);
    auto* list = Add(new QListWidget, kIdContecChannels);
    list->setFixedWidth(90 + 24);
    channelLayout->addWidget(list, 0, 0, 1, 2);
    channelLayout->addWidget(Add(new QPushButton("Select All"), kIdContecSelectAll), 1, 0);
    channelLayout->addWidget(Add(new QPushButton("Delete All"), kIdContecDeleteAll), 1, 1);
    layout->addWidget(channels);

    auto* trigger = new QGroupBox("Trigger");
    auto* triggerGrid = new QGridLayout(trigger);
    triggerGrid->addWidget(new QLabel("Start"), 0, 0);
    triggerGrid->addWidget(Add(Combo(kContecStartModes), kIdContecStartMode), 0, 1);
    triggerGrid->addWidget(Add(new QLineEdit, kIdContecStartLevel), 0, 2);
    triggerGrid->addWidget(new QLabel("[V]"), 0, 3);
    triggerGrid->addWidget(Add(new QComboBox, kIdContecStartChannel), 0, 4);
    triggerGrid->addWidget(new QLabel("Stop"), 1, 0);
    triggerGrid->addWidget(Add(Combo(kContecStopModes), kIdContecStopMode), 1, 1);
    triggerGrid->addWidget(Add(new QLineEdit, kIdContecStopLevel), 1, 2);
    triggerGrid->addWidget(new QLabel("[V]"), 1, 3);
    triggerGrid->addWidget(Add(new QComboBox, kIdContecStopChannel), 1, 4);
    triggerGrid->addWidget(new QLabel("Post Trigger Delay"), 2, 0);
    triggerGrid->addWidget(Add(new QLineEdit, kIdContecPostDelay), 2, 1);
    layout->addWidget(trigger);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add(new QPushButton("Auto Setup"), kIdContecAutoSetup));
    buttons->addStretch();
    auto* ok = Add(new QPushButton("OK"), kIdContecOk);
    // Enter presses OK, unless another push button has the focus and takes the key itself.
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(Add(new QPushButton("CANCEL"), kIdContecCancel));
    buttons->addWidget(Add(new QPushButton("Apply"), kIdContecApply));
    layout->addLayout(buttons);

    model_.OnInitDialog();
    // Lists filled at run time.
    auto* freq = FindControl<QComboBox>(this, kIdContecFreqList);
    // The order must stay that of freqItems, since freqSel indexes both. The -1 at the end of the
    // model's list appears as "user".
    for (int item : model_.controls.freqItems)
        freq->addItem(item > 0 ? QString("%1 Hz").arg(item) : QString("user"), item);
    for (const char* range : kContecRanges)
        FindControl<QComboBox>(this, kIdContecRange)->addItem(QString::fromUtf8(range));
    // Row c stands for channel c in the list and in both trigger combos, so a row number can index
    // the model's checked flags directly.
    for (int c = 0; c < model_.BoardChannels(); ++c) {
        FindControl<QComboBox>(this, kIdContecStartChannel)->addItem(QString::number(c));
        FindControl<QComboBox>(this, kIdContecStopChannel)->addItem(QString::number(c));
        auto* item = new QListWidgetItem(QString(" CH%1").arg(c), list);
        item->setData(Qt::UserRole, c);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only for an item that has a check state, so the unchecked state is
        // set explicitly.
        item->setCheckState(Qt::Unchecked);
    }
    Push();

    // activated comes from user choices only, unlike currentIndexChanged, so the index set by Push
    // does not raise it.
    connect(freq, &QComboBox::activated, this, [this] { Handle([this] { model_.OnSelChangeSamplingFreq(); }); });
    // The clock type and the two trigger modes decide which other controls UpdateControlStates
    // enables.
    for (int id : {kIdContecClockType, kIdContecStartMode, kIdContecStopMode})
        connect(FindControl<QComboBox>(this, id), &QComboBox::activated, this,
                [this] { Handle([this] { model_.OnSelChangeMode(); }); });
    // editingFinished comes on Enter or on loss of focus, so a half-typed number is not handled at
    // each keystroke.
    connect(FindControl<QLineEdit>(this, kIdContecFreqEdit), &QLineEdit::editingFinished, this,
            [this] { Handle([this] { model_.OnKillFocusSamplingFreq(); }); });
    connect(FindControl<QLineEdit>(this, kIdContecExternalFreq), &QLineEdit::editingFinished, this,
            [this] { Handle([this] { model_.OnKillFocusExternalFreq(); }); });
    connect(list, &QListWidget::itemChanged, this, [this] { Handle([this] { model_.OnChannelItemChanged(); }); });
    // Push buttons and the check box are both reached as QAbstractButton. The handler is copied
    // into the connection because the argument is gone by the time of a click.
    const auto click = [this](int id, auto handler) {
        connect(FindControl<QAbstractButton>(this, id), &QAbstractButton::clicked, this,
                [this, handler] { Handle(handler); });
    };
    click(kIdContecSelectAll, [this] { model_.OnSelectAll(); });
    click(kIdContecDeleteAll, [this] { model_.OnDeleteAll(); });
    click(kIdContecAutoSetup, [this] { model_.OnAutoSetup(); });
    click(kIdContecApply, [this] { model_.OnApply(); });
    click(kIdContecSync, [this] { model_.OnSyncCameraVSync(); });
    // When OnOK returns false the form stays open, and the Push that follows shows the values the
    // model has reloaded.
    click(kIdContecOk, [this] {
        if (model_.OnOK()) accept();
    });
    // Cancel bypasses Handle, so the controls are not read. It undoes nothing: what an earlier
    // Apply sent to the board and the host remains.
    connect(FindControl<QPushButton>(this, kIdContecCancel), &QPushButton::clicked, this, &QDialog::reject);
}

// Texts are copied unparsed; the model's ReadControls turns them into numbers. A combo box without
// a selection arrives as -1.
void CKDXContecSetupDlg::Pull() {
    ContecSetupControls& c = model_.controls;
    c.freqSel = FindControl<QComboBox>(this, kIdContecFreqList)->currentIndex();
    for (const auto& [id, field] : kTextFields)
        if (id != kIdContecInputMethod) c.*field = FindControl<QLineEdit>(this, id)->text().toStdString();
    for (const auto& [id, field] : kComboFields) c.*field = FindControl<QComboBox>(this, id)->currentIndex();
    auto* list = FindControl<QListWidget>(this, kIdContecChannels);
    // Bounded by both sizes, so neither the list nor the record is indexed past its end if their
    // lengths differ.
    for (int i = 0; i < list->count() && i < static_cast<int>(c.checked.size()); ++i)
        c.checked[static_cast<size_t>(i)] = list->item(i)->checkState() == Qt::Checked;
    c.sync = FindControl<QCheckBox>(this, kIdContecSync)->isChecked();
}

// Enabled states are shown as the model last computed them, so a handler that changes a mode has
// to call UpdateControlStates before it returns.
void CKDXContecSetupDlg::Push() {
    pushing_ = true;
    const ContecSetupControls& c = model_.controls;
    SetCombo(FindControl<QComboBox>(this, kIdContecFreqList), c.freqSel);
    for (const auto& [id, field] : kTextFields)
        FindControl<QLineEdit>(this, id)->setText(QString::fromStdString(c.*field));
    for (const auto& [id, field] : kComboFields) SetCombo(FindControl<QComboBox>(this, id), c.*field);
    auto* list = FindControl<QListWidget>(this, kIdContecChannels);
    for (int i = 0; i < list->count() && i < static_cast<int>(c.checked.size()); ++i)
        list->item(i)->setCheckState(c.checked[static_cast<size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    FindControl<QCheckBox>(this, kIdContecSync)->setChecked(c.sync);

    const ContecSetupStates& s = model_.states;
    // The id must have gone through Add: operator[] on an unknown id would insert a null pointer
    // and the call would go through it.
    const auto enable = [this](int id, bool on) { controls_[id]->setEnabled(on); };
    enable(kIdContecFreqEdit, s.freqEdit);
    enable(kIdContecFreqList, s.freqList);
    enable(kIdContecExternalFreq, s.externalFreq);
    // While the rate follows the camera the edit stays enabled but locked, so its value remains
    // readable.
    FindControl<QLineEdit>(this, kIdContecExternalFreq)->setReadOnly(s.externalFreqReadOnly);
    enable(kIdContecSync, s.sync);
    enable(kIdContecExternalLabel1, s.externalLabels);
    enable(kIdContecExternalLabel2, s.externalLabels);
    enable(kIdContecStartLevel, s.startLevel);
    enable(kIdContecStartChannel, s.startChannel);
    enable(kIdContecStopLevel, s.stopLevel);
    enable(kIdContecStopChannel, s.stopChannel);
    pushing_ = false;
}

// The callable keeps a reference to host and plain pointers to parent and modal, so those objects
// must outlive it. Without a runner the form runs through exec().
ContecSetupDialog MakeContecSetupDialog(AnalogBoardHost& host, QWidget* parent, ModalRunner* modal) {
    return [&host, parent, modal](CKDXContecBoard& board, int16_t deviceId, ContecSetupResult& result) {
        CKDXContecSetupDlg dlg(board, deviceId, host, parent);
        if ((modal ? modal->RunModal(dlg) : dlg.exec()) != QDialog::Accepted) return false;
        // Copied while dlg still exists, since the model lives inside it. On a cancel, result
        // keeps what the caller put there.
        result.startTrigger = dlg.Model().StartTrigger();
        result.stopTrigger = dlg.Model().StopTrigger();
        result.settings = dlg.Model().Settings();
        return true;
    };
}

}  // namespace kdx::viewer
