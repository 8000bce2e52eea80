// CKDXPropCameraSetupPCI and CKDXPropCameraSetupPCI2: the General pages of
// the cameras on the first PCI board and on the second-revision PCI board.
// Both carry their external signal controls and the record-rate
// restriction; the PCI2 page also random reset, and its Ext Sync In choice
// refreshes the restriction.
#pragma once

#include "viewer/setup/prop_camera_setup.h"

namespace kdx::viewer {

class ExternalPortBlock;
class RestrictionBlock;
class SyncOutputBlock;

class CKDXPropCameraSetupPCI : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 214;

    explicit CKDXPropCameraSetupPCI(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

private:
    ExternalPortBlock* ports_;
    RestrictionBlock* restriction_;
};

class CKDXPropCameraSetupPCI2 : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 247;

    explicit CKDXPropCameraSetupPCI2(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

private:
    SyncOutputBlock* sync_;
    RestrictionBlock* restriction_;
};

}  // namespace kdx::viewer
