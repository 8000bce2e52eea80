/*
 * Builds the General page for both camera families and links its controls to numbered camera
 * parameters. Init reads the present values through ReadExtra and disables a control whose value
 * cannot be read; a user's pick then goes straight out through ApplySelected or ApplyParam.
 * Calibration takes a longer path through OnCalibrate, which asks before a save or load and then
 * waits for the camera. The dual slope combo exists only when the constructor is told to build it,
 * so code using it has to test the pointer first.
 */
#include "viewer/setup/prop_setup_j8_general.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_window.h"
#include "viewer/setup/j8_setup_logic.h"
#include "viewer/setup/setup_combo.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Parameters to set and values to read are numbered separately: chroma is set with 30 and read
// with 50, and 56 means the shutter lock when setting but the calibration when reading.
constexpr int kParamCalibration = 14;
constexpr int kParamLiveResolution = 28;
constexpr int kParamChroma = 30;
constexpr int kParamDualSlope = 31;
constexpr int kParamShutterLock = 56;
constexpr uint32_t kReadLiveResolution = 41;
constexpr uint32_t kReadChroma = 50;
constexpr uint32_t kReadDualSlope = 52;
constexpr uint32_t kReadCalibration = 56;
constexpr uint32_t kReadShutterLock = 67;
// Update, Save and Load share the calibration parameter with Off and On (0 and 1). Update has its
// own button and is not an item of the combo.
constexpr int kCalibrationUpdate = 6;
constexpr int kShadingSave = 4;
constexpr int kShadingLoad = 5;

QGroupBox* Group(const QString& title, QWidget* child, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* box = new QVBoxLayout(group);
    // Adding the child to the group's layout also makes the group its parent, so disabling the
    // group disables the child.
    box->addWidget(child);
    return group;
}

}  // namespace

CKDXPropCameraSetupJ8G1::CKDXPropCameraSetupJ8G1(int templateId, bool dualSlope, const SetupContext& ctx,
                                                 QWidget* parent)
    : CKDXPropCameraSetup(templateId, ctx, parent) {
    liveResolution_ = MakeDataCombo(this, kLiveResolution,
                            {{"Normal Mode", 0}, {"1/2 Height Mode", 2}, {"1/4 Height Mode", 4}, {"1/8 Height Mode", 8}});
    // The item data are the camera's codes and do not follow the list order: Chroma +1 is 8 and
    // Chroma +3 is 4. Selection therefore has to go by data and not by index.
    chroma_ = MakeDataCombo(this, kChroma, {{"Normal", 0}, {"Chroma +1", 8}, {"Chroma +2", 6}, {"Chroma +3", 4}});
    calibrate_ = MakeDataCombo(this, kCalibrate, {{"Off", 0}, {"On", 1}, {"Save", kShadingSave}, {"Load", kShadingLoad}});
    update_ = SetControlId(new QPushButton(tr("Update"), this), kUpdate);
    lockedShutter_ = SetControlId(new QCheckBox(tr("Locked Shutter Speed"), this), kLockedShutter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Group(tr("Live Resolution"), liveResolution_, this));
    layout->addWidget(Group(tr("Chroma Mode"), chroma_, this));
    if (dualSlope) {
        dualSlope_ = MakeDataCombo(this, kDualSlope, {{"Off", 0}, {"Mode 1", 1}, {"Mode 2", 2}, {"Mode 3", 3}});
        layout->addWidget(Group(tr("Dual Slope Shutter"), dualSlope_, this));
        // Connected inside the branch because dualSlope_ stays null on a page without this combo.
        connect(dualSlope_, &QComboBox::activated, this, [this] { ApplySelected(*this, dualSlope_, kParamDualSlope); });
    }
    auto* calibrateGroup = new QGroupBox(tr("Calibrate"), this);
    auto* calibrateBox = new QHBoxLayout(calibrateGroup);
    calibrateBox->addWidget(calibrate_);
    calibrateBox->addWidget(update_);
    layout->addWidget(calibrateGroup);
    shutterGroup_ = SetControlId(Group(tr("Shutter Mode"), lockedShutter_, this), kShutterGroup);
    layout->addWidget(shutterGroup_);
    layout->addStretch(1);

    connect(liveResolution_, &QComboBox::activated, this,
            [this] { ApplySelected(*this, liveResolution_, kParamLiveResolution); });
    connect(chroma_, &QComboBox::activated, this, [this] { ApplySelected(*this, chroma_, kParamChroma); });
    connect(calibrate_, &QComboBox::activated, this, [this] { OnCalibrate(); });
    // Update goes out at once, without the question and the wait box that OnCalibrate uses for
    // Save and Load.
    connect(update_, &QPushButton::clicked, this, [this] { ApplyParam(kParamCalibration, kCalibrationUpdate); });
    connect(lockedShutter_, &QCheckBox::clicked, this,
            [this](bool ticked) { ApplyParam(kParamShutterLock, ticked ? 1 : 0); });
}

int CKDXPropCameraSetupJ8G1::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    int value = 0;
    const bool resolution = ReadExtra(kReadLiveResolution, &value);
    liveResolution_->setEnabled(resolution);
    if (resolution) SelectOrFirst(liveResolution_, value);

    // The colour test comes first, so a monochrome camera is not asked for its chroma mode.
    const bool chroma = camera->IsColor() && ReadExtra(kReadChroma, &value);
    chroma_->setEnabled(chroma);
    // A chroma value without a matching item clears the selection, so that no wrong mode is shown.
    if (chroma && !chroma_->SelectItemData(ChromaItemOf(value))) chroma_->SetCurSel(-1);

    if (dualSlope_) {
        const CAMERA_PARAMS params = camera->GetCameraParams();
        // A readable value is not enough: device type, version, trigger mode and shutter speed
        // must also allow the dual slope. They are looked at here only, so a later change of
        // trigger or shutter shows after the next Init.
        const bool offered = ReadExtra(kReadDualSlope, &value) &&
                             DualSlopeOffered(params.DeviceType, params.DeviceVersion, params.TriggerMode,
                                              params.ShutterSpeed);
        dualSlope_->setEnabled(offered);
        if (offered) SelectOrFirst(dualSlope_, value);
        else dualSlope_->SetCurSel(-1);
    }

    const bool calibration = ReadExtra(kReadCalibration, &value);
    calibrate_->setEnabled(calibration);
    if (calibration) SelectOrFirst(calibrate_, value);

    const bool locked = ReadExtra(kReadShutterLock, &value);
    shutterGroup_->setEnabled(locked);
    lockedShutter_->setEnabled(locked);
    // A failed read shows the box unticked, whatever value still holds from the reads above.
    lockedShutter_->setChecked(locked && value != 0);

    SetModified(false);
    SetChanged(0);
    return 1;
}

void CKDXPropCameraSetupJ8G1::OnCalibrate() {
    int v = 0;
    if (!SelectedData(calibrate_, &v)) return;
    // Save and Load take minutes inside the camera; Off and On skip both the question and the
    // wait.
    const bool inCamera = v == kShadingSave || v == kShadingLoad;
    const SetupContext& ctx = Context();
    if (inCamera) {
        // Without a host the question cannot be asked, so Save and Load are not started, while Off
        // and On still go out.
        if (!ctx.host) return;
        const int answer = ctx.host->MessageBoxes().Show(
            "On the occasion of execution, it takes the time for several minutes.\r\n\r\nDo you want to continue?",
            "", MB_YESNO | MB_ICONINFORMATION);
        if (answer != IDYES) return;
    }
    // The callback captures v, inCamera and ctx by reference, so it has to run before OnCalibrate
    // returns. For Off and On it does nothing; for Save and Load it opens the wait with the
    // matching text, if a wait function was supplied.
    ApplyInSnapshotView(kParamCalibration, v, [&] {
        if (inCamera && ctx.waitForCamera)
            ctx.waitForCamera("Shading Compensation Data",
                              v == kShadingSave ? "Shading data saving...\r\n\r\nPlease wait about 2minutes"
                                                : "Shading data loading...\r\n\r\nPlease wait about 1minute",
                              CameraData(), GetCameraNo());
    });
}

}  // namespace kdx::viewer
