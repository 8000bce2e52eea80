// CKDXPropCameraSetupTauPCI and CKDXPropCameraSetupRhoPCI: the General pages
// of two PCI-board cameras. The TauPCI page holds the earlier external port
// block, the sensor output bit selection and random reset; the RhoPCI page
// the synchronisation and output block with random reset, and the pixel
// gain.
#pragma once

#include "viewer/setup/prop_camera_setup.h"

class QCheckBox;

namespace kdx::viewer {

class DataComboBox;
class ExternalPortBlock;
class PixelGainBlock;
class SyncOutputBlock;

class CKDXPropCameraSetupTauPCI : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 208;
    enum ControlId : int {
        kBitSelect = 1047,
        kRandomReset = 1084,
    };

    explicit CKDXPropCameraSetupTauPCI(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

private:
    ExternalPortBlock* ports_;
    DataComboBox* bits_;
    QCheckBox* randomReset_;
};

class CKDXPropCameraSetupRhoPCI : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 252;

    explicit CKDXPropCameraSetupRhoPCI(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

private:
    SyncOutputBlock* sync_;
    PixelGainBlock* gain_;
};

}  // namespace kdx::viewer
