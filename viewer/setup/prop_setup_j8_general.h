// CKDXPropCameraSetupJ8G1 and CKDXPropCameraSetupLYNG1: the General pages of
// the J8 and LYN cameras. Live-view resolution, chroma mode, locked shutter
// and the camera's shading calibration, whose save and load run inside the
// camera behind the camera wait box; the J8 page adds the dual slope
// shutter.
#pragma once

#include "viewer/setup/prop_camera_setup.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace kdx::viewer {

class DataComboBox;

class CKDXPropCameraSetupJ8G1 : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 219;
    enum ControlId : int {
        kLiveResolution = 1048,
        kChroma = 1197,
        kDualSlope = 1198,
        kCalibrate = 1217,
        kUpdate = 1070,
        kShutterGroup = 1321,
        kLockedShutter = 1320,
    };

    explicit CKDXPropCameraSetupJ8G1(const SetupContext& ctx, QWidget* parent = nullptr)
        : CKDXPropCameraSetupJ8G1(kTemplateId, true, ctx, parent) {}
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

protected:
    CKDXPropCameraSetupJ8G1(int templateId, bool dualSlope, const SetupContext& ctx, QWidget* parent);

private:
    void OnCalibrate();

    DataComboBox* liveResolution_;
    DataComboBox* chroma_;
    DataComboBox* dualSlope_ = nullptr;
    DataComboBox* calibrate_;
    QPushButton* update_;
    QGroupBox* shutterGroup_;
    QCheckBox* lockedShutter_;
};

// The LYN cameras' General page: the J8 page without the dual slope shutter.
class CKDXPropCameraSetupLYNG1 : public CKDXPropCameraSetupJ8G1 {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 238;
    explicit CKDXPropCameraSetupLYNG1(const SetupContext& ctx, QWidget* parent = nullptr)
        : CKDXPropCameraSetupJ8G1(kTemplateId, false, ctx, parent) {}
};

}  // namespace kdx::viewer
