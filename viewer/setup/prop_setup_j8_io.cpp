/*
 * Connects the camera's signal ports, auxiliary inputs, video standard and IRIG offset to the
 * controls of one page. Init takes the sync and general ports from the camera data, guarded by its
 * Have calls, and the remaining values from ReadExtra; what is not available is disabled. Picks
 * and clicks are applied immediately. The IRIG offset differs: typing sends nothing, and the
 * number goes out when Write is pressed and TakeOffset accepts it. The member irigOffset_ holds
 * the last value read or accepted.
 */
#include "viewer/setup/prop_setup_j8_io.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_window.h"
#include "viewer/setup/j8_setup_logic.h"
#include "viewer/setup/setup_combo.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Setting and reading use separate numbers: the monitor output is set with 12 and read with 1, and
// 20 means TRVA when setting but IRIG when reading.
constexpr int kParamExternalIn = 10;
constexpr int kParamExternalOut = 11;
constexpr int kParamMonitorOut = 12;
constexpr int kParamTrva = 20;
constexpr int kParamIrig = 21;
constexpr int kParamSyncIn = 32;
constexpr int kParamSyncOut = 33;
constexpr int kParamIrigOffset = 45;
constexpr uint32_t kReadMonitorOut = 1;
constexpr uint32_t kReadTrva = 18;
constexpr uint32_t kReadIrig = 20;
constexpr uint32_t kReadIrigOffset = 60;
// The same two values are sent by the radio buttons and compared with the camera's value in Init.
constexpr int kNtscValue = 1;
constexpr int kPalValue = 2;

// The offset typed into the edit; false, with the prompt shown, when it is
// not a whole number inside the offset's bounds.
bool TakeOffset(const QString& text, MessageBoxService* boxes, int* offset) {
    bool ok = false;
    // Parsing into 64 bits keeps an overlong number apart from text that is no number: 5000000000
    // parses and gets the message about the bounds, while 12.5 does not parse and gets the one
    // asking for an integer.
    const long long value = text.trimmed().toLongLong(&ok);
    // The caller's offset is written on success only, so a refused text leaves irigOffset_
    // unchanged.
    if (ok && value >= kIrigOffsetMin && value <= kIrigOffsetMax) {
        *offset = static_cast<int>(value);
        return true;
    }
    // Without a message service the text is refused silently.
    if (boxes)
        boxes->Show(ok ? "Please enter an integer between -999999 and 999999." : "Please enter an integer.", "",
                    MB_OK | MB_ICONEXCLAMATION);
    return false;
}

}  // namespace

CKDXPropCameraSetupJ8IO::CKDXPropCameraSetupJ8IO(int templateId, bool irigReset, const SetupContext& ctx,
                                                 QWidget* parent)
    : CKDXPropCameraSetup(templateId, ctx, parent) {
    auto* ports = new QGroupBox(tr("External Signal I/O Port"), this);
    // Item data are the camera's codes, listed in display order: Expose pos is 6 but stands first.
    // The camera's mode is therefore looked up by data in Init.
    generalOut_ = MakeDataCombo(ports, kGeneralOut,
                                {{"Expose pos", 6}, {"Expose neg", 7}, {"Rec pos", 2}, {"Rec neg", 3},
                                 {"Trigger pos", 4}, {"Trigger neg", 5}, {"Ready pos", 8}, {"Ready neg", 9}});
    // The two IRIG reset signals are offered on request of the constructor's caller. They are
    // appended, so the positions of the other items stay the same on both kinds of page.
    if (irigReset) {
        generalOut_->AddString(QStringLiteral("IRIG reset pos"), 10);
        generalOut_->AddString(QStringLiteral("IRIG reset neg"), 11);
    }
    generalIn_ = MakeDataCombo(ports, kGeneralIn,
                               {{"Event pos", 5}, {"Event neg", 6}, {"Trigger pos", 7}, {"Trigger neg", 8},
                                {"Ready pos", 9}, {"Ready neg", 10}});
    syncOut_ = MakeDataCombo(ports, kSyncOut, {{"V-Sync pos", 1}, {"V-Sync neg", 2}});
    syncIn_ = MakeDataCombo(ports, kSyncIn,
                            {{"Disable", 0}, {"Cam Sync pos", 1}, {"Cam Sync neg", 2}, {"Others pos", 3},
                             {"Others neg", 4}});
    auto* hint = SetControlId(new QLabel(tr("( Cannot choose in the simultaneous mode )"), ports), kHint);
    hint->hide();
    auto* grid = new QGridLayout(ports);
    int row = 0;
    for (auto [label, combo] : {std::pair{tr("General Out"), generalOut_}, std::pair{tr("General In"), generalIn_},
                                std::pair{tr("Ext Sync Out"), syncOut_}, std::pair{tr("Ext Sync In"), syncIn_}}) {
        grid->addWidget(new QLabel(label, ports), row, 0);
        // row moves on after the combo is placed, so label and combo share a row. After four pairs
        // it is 4, the row the hint takes across both columns.
        grid->addWidget(combo, row++, 1);
    }
    grid->addWidget(hint, row, 0, 1, 2);

    auto* aux = new QGroupBox(tr("Aux. In"), this);
    auto* auxBox = new QHBoxLayout(aux);
    trva_ = SetControlId(new QCheckBox(tr("TRVA"), aux), kTrva);
    irig_ = SetControlId(new QCheckBox(tr("IRIG"), aux), kIrig);
    auxBox->addWidget(trva_);
    auxBox->addWidget(irig_);

    auto* video = new QGroupBox(tr("Video Out"), this);
    auto* videoBox = new QHBoxLayout(video);
    // The two buttons exclude each other because they share a parent; a radio button is
    // auto-exclusive among its siblings, so no button group is needed.
    ntsc_ = SetControlId(new QRadioButton(tr("NTSC"), video), kNtsc);
    pal_ = SetControlId(new QRadioButton(tr("PAL"), video), kPal);
    videoBox->addWidget(ntsc_);
    videoBox->addWidget(pal_);

    auto* irigOffset = new QGroupBox(tr("IRIG Offset"), this);
    auto* offsetBox = new QHBoxLayout(irigOffset);
    offset_ = SetControlId(new QLineEdit(irigOffset), kIrigOffset);
    write_ = SetControlId(new QPushButton(tr("Write"), irigOffset), kWrite);
    offsetBox->addWidget(offset_);
    offsetBox->addWidget(new QLabel(tr("microsec"), irigOffset));
    offsetBox->addWidget(write_);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(ports), static_cast<QWidget*>(aux), static_cast<QWidget*>(video),
                       static_cast<QWidget*>(irigOffset)})
        layout->addWidget(w);
    layout->addStretch(1);

    // activated and clicked report user actions only, so the selections and ticks set in Init do
    // not send the values back to the camera.
    connect(syncIn_, &QComboBox::activated, this, [this] { ApplySelected(*this, syncIn_, kParamSyncIn); });
    connect(syncOut_, &QComboBox::activated, this, [this] { ApplySelected(*this, syncOut_, kParamSyncOut); });
    // Port 0 in the second byte: the low byte goes out alone.
    connect(generalIn_, &QComboBox::activated, this, [this] {
        if (int data = 0; SelectedData(generalIn_, &data)) ApplyParam(kParamExternalIn, data & 0xFF);
    });
    connect(generalOut_, &QComboBox::activated, this, [this] {
        if (int data = 0; SelectedData(generalOut_, &data)) ApplyParam(kParamExternalOut, data & 0xFF);
    });
    // Each button sends its own fixed value, so clicking the one already ticked passes the same
    // value to ApplyParam again.
    connect(ntsc_, &QAbstractButton::clicked, this, [this] { ApplyParam(kParamMonitorOut, kNtscValue); });
    connect(pal_, &QAbstractButton::clicked, this, [this] { ApplyParam(kParamMonitorOut, kPalValue); });
    connect(trva_, &QCheckBox::clicked, this, [this](bool ticked) { ApplyParam(kParamTrva, ticked ? 1 : 0); });
    connect(irig_, &QCheckBox::clicked, this, [this](bool ticked) { ApplyParam(kParamIrig, ticked ? 1 : 0); });
    connect(write_, &QPushButton::clicked, this, [this] { OnWrite(); });
}

int CKDXPropCameraSetupJ8IO::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    // The Have calls must return exactly 1; any other result disables the control and leaves its
    // selection alone.
    const bool syncIn = camera->HaveExternalSyncInMode() == 1;
    syncIn_->setEnabled(syncIn);
    if (syncIn) SelectOrFirst(syncIn_, camera->GetExternalSyncInMode());

    const bool syncOut = camera->HaveExternalSyncOutMode() == 1;
    syncOut_->setEnabled(syncOut);
    // Here the item is chosen by position: mode 2 selects V-Sync neg at index 1, and every other
    // mode shows V-Sync pos.
    if (syncOut) syncOut_->SetCurSel(camera->GetExternalSyncOutMode() == 2 ? 1 : 0);

    const bool inputs = camera->HaveExternalInput() == 1;
    generalIn_->setEnabled(inputs);
    // Port 0 is the one shown, matching the port that the handlers of the general combos set.
    if (inputs) SelectOrFirst(generalIn_, camera->GetExternalInMode(0));

    const bool outputs = camera->HaveExternalOutput() == 1;
    generalOut_->setEnabled(outputs);
    if (outputs) SelectOrFirst(generalOut_, camera->GetExternalOutMode(0));

    int value = 0;
    for (auto [box, code] : {std::pair{trva_, kReadTrva}, std::pair{irig_, kReadIrig}}) {
        const bool read = ReadExtra(code, &value);
        box->setEnabled(read);
        // value is shared by both passes, so the read result is tested first; otherwise a failed
        // IRIG read could show the TRVA state.
        box->setChecked(read && value != 0);
    }

    // Reads straight into the member, and the edit then shows it even when the read failed and the
    // field is disabled.
    const bool offset = ReadExtra(kReadIrigOffset, &irigOffset_);
    offset_->setEnabled(offset);
    write_->setEnabled(offset);
    offset_->setText(QString::number(irigOffset_));

    const bool monitor = ReadExtra(kReadMonitorOut, &value);
    ntsc_->setEnabled(monitor);
    pal_->setEnabled(monitor);
    // The ticks are changed only after a successful read.
    if (monitor) {
        ntsc_->setChecked(value == kNtscValue);
        pal_->setChecked(value == kPalValue);
    }

    SetModified(false);
    SetChanged(0);
    return 1;
}

// Calls PropertyPage directly, past CKDXPropCameraSetup. An offset typed but not yet written is
// not sent from here.
bool CKDXPropCameraSetupJ8IO::OnApply() { return PropertyPage::OnApply(); }

void CKDXPropCameraSetupJ8IO::OnWrite() {
    // A number the offset cannot take is not sent: the camera keeps its
    // offset and the edit keeps the text for correcting.
    MessageBoxService* boxes = Context().host ? &Context().host->MessageBoxes() : nullptr;
    if (!TakeOffset(offset_->text(), boxes, &irigOffset_)) return;
    ApplyParam(kParamIrigOffset, irigOffset_, nullptr, false);
    // The offset has gone out through its own button, so the page returns to the unmodified state
    // that Init leaves. A refused number returns earlier and does not touch these marks.
    SetModified(false);
    SetChanged(0);
}

}  // namespace kdx::viewer
