/*
 * Shows the camera's conversion value as four radio buttons and two check boxes, and turns the
 * ticks back into one value on a click. Init decodes the flags into ticks; OnClicked goes the
 * other way through ValueFromTicks and hands the sum to ApplyParam. The widgets hold the state in
 * between, so the page keeps no copy of the value. Decoding and encoding use the same flag
 * constants and have to change together.
 */
#include "viewer/setup/prop_setup_geometric.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "image_core/orientation.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/control_id.h"

namespace kdx::viewer {

namespace {

constexpr int kParamGeometric = 26;
// The conversion value is a sum of flags: one rotation and the two
// mirrorings (16 is the top-bottom code).

}  // namespace

CKDXPropCameraSetupGeometric::CKDXPropCameraSetupGeometric(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent) {
    auto* group = new QGroupBox(tr("Geometric Conversion"), this);
    auto* box = new QVBoxLayout(group);
    normal_ = SetControlId(new QRadioButton(tr("Normal"), group), kNormal);
    rotate90_ = SetControlId(new QRadioButton(tr("Rotate 90"), group), kRotate90);
    rotate180_ = SetControlId(new QRadioButton(tr("Rotate 180"), group), kRotate180);
    rotate270_ = SetControlId(new QRadioButton(tr("Rotate 270"), group), kRotate270);
    mirrorH_ = SetControlId(new QCheckBox(tr("Horizontal Mirror"), group), kMirrorHorizontal);
    mirrorV_ = SetControlId(new QCheckBox(tr("Vertical Mirror"), group), kMirrorVertical);
    auto* rotations = new QButtonGroup(this);
    // The check boxes stay out of this group, so both mirrorings can be combined with one
    // rotation.
    for (QAbstractButton* b : {normal_, rotate90_, rotate180_, rotate270_}) rotations->addButton(b);
    for (QAbstractButton* b : {normal_, rotate90_, rotate180_, rotate270_, mirrorH_, mirrorV_}) {
        box->addWidget(b);
        // clicked comes from the user and not from setChecked, so filling the page in Init sends
        // nothing.
        connect(b, &QAbstractButton::clicked, this, [this] { OnClicked(); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);
}

int CKDXPropCameraSetupGeometric::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    const int m = camera->GetGeometricConvert();
    // The first rotation flag found wins; a value without one shows Normal.
    if (m & ORIENT_ROTATE90) rotate90_->setChecked(true);
    else if (m & ORIENT_ROTATE180) rotate180_->setChecked(true);
    else if (m & ORIENT_ROTATE270) rotate270_->setChecked(true);
    else normal_->setChecked(true);
    mirrorH_->setChecked((m & ORIENT_MIRROR_H) != 0);
    mirrorV_->setChecked((m & ORIENT_MIRROR_V_ALT) != 0);
    SetModified(false);
    SetChanged(0);
    return 1;
}

// Normal is not tested because it adds no flag: Normal without mirrorings gives 0.
int CKDXPropCameraSetupGeometric::ValueFromTicks() const {
    int value = 0;
    if (rotate90_->isChecked()) value |= ORIENT_ROTATE90;
    if (rotate180_->isChecked()) value |= ORIENT_ROTATE180;
    if (rotate270_->isChecked()) value |= ORIENT_ROTATE270;
    if (mirrorH_->isChecked()) value |= ORIENT_MIRROR_H;
    if (mirrorV_->isChecked()) value |= ORIENT_MIRROR_V_ALT;
    return value;
}

void CKDXPropCameraSetupGeometric::OnClicked() {
    if (!IsShown()) return;
    ApplyParam(kParamGeometric, ValueFromTicks());
}

}  // namespace kdx::viewer
