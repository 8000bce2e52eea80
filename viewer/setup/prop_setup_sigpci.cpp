/*
 * Builds the General and Extra pages of one camera family and keeps the dual-slope choice in step
 * with random reset and shutter speed. The General page delegates ports and random reset to a
 * shared block and registers a callback there, which runs once a random reset choice has been
 * applied and decides again whether dual slope can be chosen. Init makes the same decision from
 * the camera's state. The Extra page takes its working controls from its base class and adds only
 * disabled ones.
 */
#include "viewer/setup/prop_setup_sigpci.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/setup/setup_combo.h"
#include "viewer/setup/sync_output_block.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"

namespace kdx::viewer {

namespace {

constexpr int kParamCalibration = 14;
constexpr int kParamDualSlope = 31;
// Parameter numbers and read commands are separate ranges: 31 applies the dual slope as a
// parameter, but reads the random reset as a command.
constexpr uint32_t kReadRandomReset = 31;
constexpr uint32_t kReadDualSlope = 52;
constexpr uint32_t kReadCalibration = 56;
// The limit itself is excluded: a ShutterSpeed of 89999 still allows the dual slope, 90000 does
// not.
constexpr int32_t kDualSlopeShutterLimit = 90000;

// A camera whose shutter is short enough and whose random reset is off
// offers the dual-slope shutter.
bool OffersDualSlope(CZvcDataFromCamera* camera) {
    // A missing camera offers nothing, so callers may pass the result of a lookup unchecked.
    if (!camera) return false;
    int randomReset = 0;
    camera->ExtraCommand(kReadRandomReset, reinterpret_cast<uintptr_t>(&randomReset));
    return camera->GetCameraParams().ShutterSpeed < kDualSlopeShutterLimit && randomReset == 0;
}

// Places the children side by side in list order and makes the group their parent.
QGroupBox* Group(const QString& title, std::initializer_list<QWidget*> children, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* box = new QHBoxLayout(group);
    for (QWidget* child : children) {
        child->setParent(group);
        box->addWidget(child);
    }
    return group;
}

}  // namespace

CKDXPropCameraSetupSigPCIG1::CKDXPropCameraSetupSigPCIG1(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent) {
    sync_ = new SyncOutputBlock(*this, false, this);
    // The block calls this after applying the choice, so OnRandomReset reads the camera's new
    // random reset state and not the old one.
    sync_->SetAfterRandomReset([this] { OnRandomReset(); });
    dualSlope_ = MakeDataCombo(this, kDualSlope, {{"Off", 0}, {"Mode 1", 1}, {"Mode 2", 2}, {"Mode 3", 3}});
    // The item data is applied, not the position: "Save" is the third entry but sends 4, and
    // "Load" sends 5.
    calibrate_ = MakeDataCombo(this, kCalibrate, {{"Off", 0}, {"On", 1}, {"Save", 4}, {"Load", 5}});
    // The template's Default Load has no command.
    auto* defaultLoad = SetControlId(new QPushButton(tr("Default Load"), this), kDefaultLoad);
    defaultLoad->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sync_);
    layout->addWidget(Group(tr("Dual Slope Shutter"), {dualSlope_}, this));
    layout->addWidget(Group(tr("Calibrate"), {calibrate_, defaultLoad}, this));
    layout->addStretch(1);

    connect(dualSlope_, &QComboBox::activated, this, [this] { ApplySelected(*this, dualSlope_, kParamDualSlope); });
    connect(calibrate_, &QComboBox::activated, this, [this] {
        // Unlike the dual slope, calibration is sent through the page's ApplyInSnapshotView;
        // nothing is sent without a selection.
        if (int v = 0; SelectedData(calibrate_, &v)) ApplyInSnapshotView(kParamCalibration, v);
    });
}

int CKDXPropCameraSetupSigPCIG1::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    sync_->Init(camera);
    int value = 0;
    const bool calibration = ReadExtra(kReadCalibration, &value);
    // A camera that cannot report its calibration gets a disabled list, and the selection is left
    // alone.
    calibrate_->setEnabled(calibration);
    if (calibration) SelectOrFirst(calibrate_, value);
    const bool dualSlope = ReadExtra(kReadDualSlope, &value);
    if (dualSlope) SelectOrFirst(dualSlope_, value);
    // Two conditions must hold: the camera can report the setting, and its shutter and random
    // reset allow it. The reported mode is selected even when the list ends up disabled.
    dualSlope_->setEnabled(dualSlope && OffersDualSlope(camera));
    return 1;
}

// Decides again whether the dual slope can be chosen, then marks the page as changed.
void CKDXPropCameraSetupSigPCIG1::OnRandomReset() {
    bool offered = true;
    if (GetCameraNo() != 0) {
        offered = OffersDualSlope(Context().Camera(GetCameraNo()));
    } else {
        // Camera number 0 stands for all cameras, so each one must offer the dual slope. The loop
        // counts from 1 and stops at the first camera that does not.
        for (int n = 1; n <= Context().CameraCount() && offered; ++n) offered = OffersDualSlope(Context().Camera(n));
    }
    // Shown only; the camera's dual-slope setting is left as it is.
    if (!offered) dualSlope_->SetCurSel(0);
    dualSlope_->setEnabled(offered);
    SetModified(true);
    SetChanged(1);
}

CKDXPropCameraSetupSigPCIG2::CKDXPropCameraSetupSigPCIG2(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetupJ83KG2(kTemplateId, ctx, parent) {
    // Controls of the template that the page never enables.
    auto* defaultLoad = SetControlId(new QPushButton(tr("Default Load"), this), kDefaultLoad);
    auto* colour = SetControlId(new QGroupBox(tr("Color Enhancement"), this), kColourGroup);
    auto* colourBox = new QVBoxLayout(colour);
    colourBox->addWidget(SetControlId(new QCheckBox(tr("Enable"), colour), kColourEnhancement));
    // The list type is spelled out because the two pointers have different classes, from which a
    // plain braced list could not deduce one. Disabling the group box also disables the check box
    // inside it.
    for (QWidget* w : std::initializer_list<QWidget*>{defaultLoad, colour}) {
        w->setEnabled(false);
        // Appends to the layout the base class constructor has installed, so that layout must
        // exist by now.
        layout()->addWidget(w);
    }
}

}  // namespace kdx::viewer
