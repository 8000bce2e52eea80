// CKDXPropCameraSetupB1024 and CKDXPropCameraSetupBSE: the General pages of
// the two Brenta-line cameras. The B1024 page sets external sync input and
// output, the video monitor output and the auxiliary inputs (TRVA and IRIG
// recording); the BSE page sets the external output and sync and starts
// the camera's calibration.
#pragma once

#include "viewer/setup/prop_camera_setup.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kdx::viewer {

class DataComboBox;

class CKDXPropCameraSetupB1024 : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 216;
    enum ControlId : int {
        kExtOut = 1045,
        kSyncIn = 1084,
        kHint = 1088,
        kAuxIn = 1135,
        kTrva = 1152,
        kIrig = 1124,
        kVga = 1056,
        kVideo = 1057,
    };

    explicit CKDXPropCameraSetupB1024(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

private:
    void InitMonitor(CZvcDataFromCamera* camera);
    void ProbeIrig();

    DataComboBox* extOut_;
    DataComboBox* syncIn_;
    QCheckBox* trva_;
    QCheckBox* irig_;
    QRadioButton* vga_;
    QRadioButton* video_;
};

class CKDXPropCameraSetupBSE : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 217;
    enum ControlId : int {
        kExtOut = 1045,
        kSyncIn = 1083,
        kHint = 1088,
        kBegin = 1070,
    };

    explicit CKDXPropCameraSetupBSE(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

private:
    void OnSyncIn(bool ticked);

    DataComboBox* extOut_;
    QCheckBox* syncIn_;
};

}  // namespace kdx::viewer
