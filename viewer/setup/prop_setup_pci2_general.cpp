/*
 * Builds two camera setup pages from ready-made blocks stacked in a column. The pages hold no
 * settings of their own: Init runs BeginInit and then passes the camera on to the blocks. The
 * second page also links its blocks, so that a new sync input runs the restriction block's Init
 * again.
 */
#include "viewer/setup/prop_setup_pci2_general.h"

#include <QVBoxLayout>

#include "viewer/setup/external_port_block.h"
#include "viewer/setup/restriction_block.h"
#include "viewer/setup/sync_output_block.h"

namespace kdx::viewer {

CKDXPropCameraSetupPCI::CKDXPropCameraSetupPCI(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent) {
    ports_ = new ExternalPortBlock(*this, true, QStringLiteral("( Cannot choose in the\r    simultaneous mode )"), this);
    restriction_ = new RestrictionBlock(*this, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ports_);
    layout->addWidget(restriction_);
    layout->addStretch(1);
}

int CKDXPropCameraSetupPCI::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    ports_->Init(camera, cameraNo);
    restriction_->Init(camera, cameraNo);
    return 1;
}

CKDXPropCameraSetupPCI2::CKDXPropCameraSetupPCI2(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent) {
    sync_ = new SyncOutputBlock(*this, true, this);
    restriction_ = new RestrictionBlock(*this, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sync_);
    layout->addWidget(restriction_);
    layout->addStretch(1);
    // A new sync input may change the record rate, and with it the limit.
    sync_->SetAfterSyncIn([this] { restriction_->Init(CameraData(), GetCameraNo()); });
}

// If BeginInit fails, neither block is touched and the result is 0. The sync block gets the camera
// alone, the restriction block the camera number as well.
int CKDXPropCameraSetupPCI2::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    sync_->Init(camera);
    restriction_->Init(camera, cameraNo);
    return 1;
}

}  // namespace kdx::viewer
