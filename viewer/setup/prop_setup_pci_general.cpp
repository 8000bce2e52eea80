/*
 * Builds and fills the General pages of two PCI-board cameras, on top of the common setup page.
 * Each constructor creates the controls and wires user choices to the page's apply call. Init then
 * loads the camera's current state into them and must get past BeginInit before it touches a
 * control. One page drives its own bit-selection list and random reset check box beside a port
 * block, while the other only hands the camera on to two shared blocks that do their own reading
 * and applying.
 */
#include "viewer/setup/prop_setup_pci_general.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/setup/external_port_block.h"
#include "viewer/setup/pixel_gain_block.h"
#include "viewer/setup/setup_combo.h"
#include "viewer/setup/sync_output_block.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"

namespace kdx::viewer {

namespace {

// Settings are written and read back under separate number ranges: the bit selection is applied as
// parameter 22 but read with command 33.
constexpr int kParamBitSelect = 22;
constexpr int kParamRandomReset = 23;
constexpr uint32_t kReadBitSelect = 33;
constexpr uint32_t kReadRandomReset = 31;
// Above this record rate the sensor's higher eight bits can be chosen.
constexpr int kHigherBitsRate = 125;

// The child is moved from the page into the new group box, which then owns it through Qt's parent
// relation.
QGroupBox* Group(const QString& title, QWidget* child, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* box = new QVBoxLayout(group);
    child->setParent(group);
    box->addWidget(child);
    return group;
}

}  // namespace

CKDXPropCameraSetupTauPCI::CKDXPropCameraSetupTauPCI(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent) {
    ports_ = new ExternalPortBlock(*this, true, QStringLiteral("( Cannot choose in the\n simultaneous mode )"), this);
    // The list starts empty because its entries depend on the camera's record rate; Init fills it.
    bits_ = MakeDataCombo(this, kBitSelect, {});
    randomReset_ = SetControlId(new QCheckBox(tr("Enable"), this), kRandomReset);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ports_);
    layout->addWidget(Group(tr("Sensor Output ( Bit select )"), bits_, this));
    layout->addWidget(Group(tr("Random Reset Trigger"), randomReset_, this));
    layout->addStretch(1);
    // The activated and clicked signals come from user actions only, so the selections and ticks
    // that Init sets are not sent back to the camera.
    connect(bits_, &QComboBox::activated, this, [this] { ApplySelected(*this, bits_, kParamBitSelect); });
    connect(randomReset_, &QCheckBox::clicked, this,
            [this](bool ticked) { ApplyParam(kParamRandomReset, ticked ? 1 : 0); });
}

// Returns 0 with the controls untouched when BeginInit refuses the camera, otherwise 1 once the
// page is filled.
int CKDXPropCameraSetupTauPCI::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    ports_->Init(camera, cameraNo);
    // The list follows the record rate: at low rates the higher bits are
    // not offered and the entries start at the middle bits.
    const bool higher = camera->GetRecordRate() > kHigherBitsRate;
    // Clearing first lets Init run again, for instance after a rate change, without doubling the
    // entries.
    bits_->ResetContent();
    if (higher) bits_->AddString(QStringLiteral("Higher 8bit (default)"), 0);
    // The item data stays 1 for the middle bits in both lists, so the applied value does not
    // depend on the position. Only the "(default)" mark moves.
    bits_->AddString(higher ? QStringLiteral("Middle 8bit") : QStringLiteral("Middle 8bit (default)"), 1);
    bits_->AddString(QStringLiteral("Lower 8bit"), 2);
    int value = 0;
    const bool read = ReadExtra(kReadBitSelect, &value);
    bits_->setEnabled(read);
    // Turns the camera's value into a list position. With the higher bits offered the two are
    // equal; without them the list begins at value 1, so value 2 (lower bits) selects position 1.
    if (read) bits_->SetCurSel(higher ? value : value - 1);
    ReadExtra(kReadRandomReset, &value);
    randomReset_->setChecked(value != 0);
    randomReset_->setEnabled(true);
    // Filling the controls is not a user's change, so both marks are cleared as the last step.
    SetModified(false);
    SetChanged(0);
    return 1;
}

CKDXPropCameraSetupRhoPCI::CKDXPropCameraSetupRhoPCI(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent) {
    // False leaves the real-time expose signals out of the General Out list.
    sync_ = new SyncOutputBlock(*this, false, this);
    gain_ = new PixelGainBlock(*this, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sync_);
    layout->addWidget(gain_);
    layout->addStretch(1);
}

int CKDXPropCameraSetupRhoPCI::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    sync_->Init(camera);
    gain_->Init(camera, cameraNo);
    return 1;
}

}  // namespace kdx::viewer
