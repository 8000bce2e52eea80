// CKDXPropCameraSetupSigPCIG1 and CKDXPropCameraSetupSigPCIG2: the General
// and Extra pages of the SigPCI camera. The General page holds the external
// signal ports, random reset, the sensor calibration and the dual-slope
// shutter, which random reset and long shutters rule out; the Extra page
// the edge enhancement and the pixel gain.
#pragma once

#include "viewer/setup/prop_camera_setup.h"
#include "viewer/setup/prop_setup_j8_extra.h"

namespace kdx::viewer {

class DataComboBox;
class SyncOutputBlock;

class CKDXPropCameraSetupSigPCIG1 : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 292;
    enum ControlId : int {
        kDualSlope = 1198,
        kCalibrate = 1217,
        kDefaultLoad = 1399,
    };

    explicit CKDXPropCameraSetupSigPCIG1(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

private:
    void OnRandomReset();

    SyncOutputBlock* sync_;
    DataComboBox* dualSlope_;
    DataComboBox* calibrate_;
};

class CKDXPropCameraSetupSigPCIG2 : public CKDXPropCameraSetupJ83KG2 {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 295;
    enum ControlId : int {
        kDefaultLoad = 1198,
        kColourGroup = 1475,
        kColourEnhancement = 1398,
    };

    explicit CKDXPropCameraSetupSigPCIG2(const SetupContext& ctx, QWidget* parent = nullptr);
};

}  // namespace kdx::viewer
