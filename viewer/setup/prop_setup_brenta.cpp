/*
 * Builds two setup pages and moves values between their controls and the camera. Each constructor
 * creates the controls and connects the user's actions to ApplyParam or to the context's Apply;
 * Init later reads the camera and enables what it supports. Init must begin with BeginInit, which
 * stores the camera and number that ReadExtra, ProbeIrig and the handlers use. Output and sync
 * modes come from direct queries, the monitor mode under a camera lock, TRVA and IRIG through
 * extra commands.
 */
#include "viewer/setup/prop_setup_brenta.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "camera_control/camera/camera_control.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/setup/setup_combo.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"

namespace kdx::viewer {

namespace {

constexpr int kParamExternalOut = 11;
constexpr int kParamMonitorOut = 12;
constexpr int kParamCalibrate = 14;
constexpr int kParamTrva = 20;
constexpr int kParamIrig = 21;
constexpr int kParamSyncIn = 32;
// These codes belong to ExtraCommand and are numbered apart from the kParam values above: 20 is
// kParamTrva there and kReadIrig here.
constexpr uint32_t kReadTrva = 18;
constexpr uint32_t kSetIrig = 19;
constexpr uint32_t kReadIrig = 20;
constexpr int kControlSuccess = 1;

const char* const kHintText = "( Cannot choose in the simultaneous mode )";

// Output port 0 travels in the value's low byte.
int PortZero(const DataComboBox* combo, int item) { return static_cast<int>(combo->GetItemData(item) & 0xFF); }

QLabel* HiddenHint(QWidget* parent, int id) {
    auto* hint = SetControlId(new QLabel(QObject::tr(kHintText), parent), id);
    hint->hide();
    return hint;
}

}  // namespace

CKDXPropCameraSetupB1024::CKDXPropCameraSetupB1024(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent) {
    auto* ports = new QGroupBox(tr("External Signal I/O Port"), this);
    auto* grid = new QGridLayout(ports);
    // The number beside each text is the item's data, which PortZero masks and the page sends:
    // "Signal out in Rec pos" sends 2 & 0xFF = 2.
    extOut_ = MakeDataCombo(ports, kExtOut,
                            {{"V-Sync out pos", 0}, {"V-Sync out neg", 1}, {"Signal out in Rec pos", 2},
                             {"Signal out in Rec neg", 3}});
    syncIn_ = MakeDataCombo(ports, kSyncIn, {{"Disable", 0}, {"Ext Sync posi", 1}, {"Ext Sync nega", 2}});
    trva_ = SetControlId(new QCheckBox(tr("TRVA"), ports), kTrva);
    irig_ = SetControlId(new QCheckBox(tr("IRIG"), ports), kIrig);
    grid->addWidget(new QLabel(tr("Ext Out"), ports), 0, 0);
    grid->addWidget(extOut_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Ext Sync In"), ports), 1, 0);
    grid->addWidget(syncIn_, 1, 1, 1, 2);
    grid->addWidget(HiddenHint(ports, kHint), 2, 0, 1, 3);
    grid->addWidget(SetControlId(new QLabel(tr("Aux. In"), ports), kAuxIn), 3, 0);
    grid->addWidget(trva_, 3, 1);
    grid->addWidget(irig_, 3, 2);

    auto* monitor = new QGroupBox(tr("Monitor Output"), this);
    auto* monitorBox = new QVBoxLayout(monitor);
    vga_ = SetControlId(new QRadioButton(tr("VGA"), monitor), kVga);
    video_ = SetControlId(new QRadioButton(tr("VIDEO (NTSC/PAL)"), monitor), kVideo);
    monitorBox->addWidget(vga_);
    monitorBox->addWidget(video_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ports);
    layout->addWidget(monitor);
    layout->addStretch(1);

    // Qt's activated and clicked report the user's actions, not changes made by code, so Init can
    // fill the controls without sending settings back to the camera.
    connect(extOut_, &QComboBox::activated, this,
            [this](int item) { ApplyParam(kParamExternalOut, PortZero(extOut_, item)); });
    connect(syncIn_, &QComboBox::activated, this, [this] { ApplySelected(*this, syncIn_, kParamSyncIn); });
    connect(vga_, &QRadioButton::clicked, this, [this] { ApplyParam(kParamMonitorOut, 0); });
    connect(video_, &QRadioButton::clicked, this, [this] { ApplyParam(kParamMonitorOut, 1); });
    connect(trva_, &QCheckBox::clicked, this, [this](bool ticked) { ApplyParam(kParamTrva, ticked ? 1 : 0); });
    connect(irig_, &QCheckBox::clicked, this, [this](bool ticked) { ApplyParam(kParamIrig, ticked ? 1 : 0); });
}

// When BeginInit refuses, the result is 0 and the controls stay as they were. Support counts only
// if the camera answers exactly 1; otherwise the combo is disabled and the mode is not asked for.
int CKDXPropCameraSetupB1024::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    const bool sync = camera->HaveExternalSyncMode() == 1;
    syncIn_->setEnabled(sync);
    SelectOrFirst(syncIn_, sync ? camera->GetExternalSyncModeEx() : 0);
    const bool outputs = camera->HaveExternalOutput() == 1;
    extOut_->setEnabled(outputs);
    SelectOrFirst(extOut_, outputs ? camera->GetExternalOutMode(0) : 0);
    InitMonitor(camera);
    int trva = 0;
    const bool trvaRead = ReadExtra(kReadTrva, &trva);
    // A camera that refuses the read gets a disabled, cleared box; one that answers 0 keeps it
    // enabled but unticked.
    trva_->setEnabled(trvaRead);
    trva_->setChecked(trvaRead && trva != 0);
    ProbeIrig();
    return 1;
}

// The camera stays locked until the function returns, as long as control lives. Without a lock
// both buttons are disabled and keep the marks they had.
void CKDXPropCameraSetupB1024::InitMonitor(CZvcDataFromCamera* camera) {
    CZvcDataFromCamera::LockedCamera control = camera->LockCamera();
    if (!control) {
        vga_->setEnabled(false);
        video_->setEnabled(false);
        return;
    }
    // The starting -1 matches neither button, so a mode that is not filled in leaves both unset.
    int mode = -1, have = 0;
    control->GetMonitorOutMode(mode);
    if (control->HaveMonitorOutMode(have) != kControlSuccess) have = 0;
    // Neither button is set for a mode other than these two.
    vga_->setAutoExclusive(false);
    // Qt does not let setChecked(false) clear the checked button of an exclusive group, so
    // exclusivity is off while both marks are set. Mode 1 clears VGA and sets VIDEO; a mode of 5
    // would clear both.
    video_->setAutoExclusive(false);
    vga_->setChecked(mode == 0);
    video_->setChecked(mode == 1);
    vga_->setAutoExclusive(true);
    video_->setAutoExclusive(true);
    vga_->setEnabled(have != 0);
    video_->setEnabled(have != 0);
}

// Whether the camera can record IRIG shows only by switching it on: the
// probe does so and then puts the camera's own setting back.
void CKDXPropCameraSetupB1024::ProbeIrig() {
    // Needs no null test: only Init calls this, after BeginInit has accepted a camera.
    CZvcDataFromCamera* camera = CameraData();
    int was = 0;
    const bool read = ReadExtra(kReadIrig, &was);
    camera->ExtraCommand(kSetIrig, 1);
    int now = 0;
    // The read-back decides. A camera that was at 0 and now reads 1 can record: it gets 0 written
    // back, and the box ends up enabled and unticked.
    const bool canRecord = ReadExtra(kReadIrig, &now) && now != 0;
    if (canRecord) camera->ExtraCommand(kSetIrig, static_cast<uintptr_t>(was));
    // The first read must have succeeded too, or the box would show a setting the camera never
    // gave.
    const bool enabled = canRecord && read;
    irig_->setEnabled(enabled);
    irig_->setChecked(enabled && was != 0);
}

CKDXPropCameraSetupBSE::CKDXPropCameraSetupBSE(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent) {
    auto* ports = new QGroupBox(tr("External Signal I/O Port"), this);
    auto* grid = new QGridLayout(ports);
    // The same texts carry other numbers than on the B1024 page, so the lists cannot be shared:
    // "V-Sync out neg" is 3 here and 1 there.
    extOut_ = MakeDataCombo(ports, kExtOut,
                            {{"V-Sync out pos", 2}, {"V-Sync out neg", 3}, {"Signal out in Rec pos", 4},
                             {"Signal out in Rec neg", 5}});
    syncIn_ = SetControlId(new QCheckBox(tr("Enable"), ports), kSyncIn);
    grid->addWidget(new QLabel(tr("Ext Out"), ports), 0, 0);
    grid->addWidget(extOut_, 0, 1);
    grid->addWidget(new QLabel(tr("Ext Sync In"), ports), 1, 0);
    grid->addWidget(syncIn_, 1, 1);
    grid->addWidget(HiddenHint(ports, kHint), 2, 0, 1, 2);

    auto* calibrate = new QGroupBox(tr("Calibrate"), this);
    auto* calibrateBox = new QVBoxLayout(calibrate);
    auto* begin = SetControlId(new QPushButton(tr("Begin"), calibrate), kBegin);
    calibrateBox->addWidget(new QLabel(tr("\"Please follow a lens cap before beginning.\""), calibrate));
    calibrateBox->addWidget(begin);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ports);
    layout->addWidget(calibrate);
    layout->addStretch(1);

    connect(extOut_, &QComboBox::activated, this,
            [this](int item) { ApplyParam(kParamExternalOut, PortZero(extOut_, item)); });
    connect(syncIn_, &QCheckBox::clicked, this, [this](bool ticked) { OnSyncIn(ticked); });
    // The camera's calibration; the sheet's modified state stays as it is.
    connect(begin, &QPushButton::clicked, this, [this] { Context().Apply(GetCameraNo(), kParamCalibrate, 0); });
}

int CKDXPropCameraSetupBSE::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    const bool outputs = camera->HaveExternalOutput() == 1;
    extOut_->setEnabled(outputs);
    SelectOrFirst(extOut_, outputs ? camera->GetExternalOutMode(0) : 0);
    const bool sync = camera->HaveExternalSyncMode() == 1;
    // Any sync mode other than 0 shows as a tick, since this page has a checkbox where the B1024
    // page has a list.
    syncIn_->setChecked(sync && camera->GetExternalSyncMode() != 0);
    syncIn_->setEnabled(sync);
    return 1;
}

// An all-cameras page only shows the choice: every camera keeps its own
// synchronisation.
void CKDXPropCameraSetupBSE::OnSyncIn(bool ticked) {
    // The context is called directly because ApplyParam with number 0 would set all cameras; the
    // two marks below are those ApplyParam would have set.
    if (GetCameraNo() != 0) Context().Apply(GetCameraNo(), kParamSyncIn, ticked ? 1 : 0);
    SetModified(true);
    SetChanged(1);
}

}  // namespace kdx::viewer
