// CKDXPropCameraSetupJ8IO and CKDXPropCameraSetupJ83KIO: the I/O pages of
// the J8 and LYN cameras. The external signal ports (general out and in,
// sync out and in), the per-frame TRVA and IRIG recording, the video-out
// standard and the IRIG time offset, written with its own button. The 3K
// page offers two more general-output choices.
#pragma once

#include "viewer/setup/prop_camera_setup.h"

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kdx::viewer {

class DataComboBox;

class CKDXPropCameraSetupJ8IO : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 231;
    enum ControlId : int {
        kGeneralOut = 1209,
        kGeneralIn = 1205,
        kSyncOut = 1208,
        kSyncIn = 1207,
        kHint = 1088,
        kTrva = 1152,
        kIrig = 1124,
        kNtsc = 1057,
        kPal = 1206,
        kIrigOffset = 1288,
        kWrite = 1289,
    };

    explicit CKDXPropCameraSetupJ8IO(const SetupContext& ctx, QWidget* parent = nullptr)
        : CKDXPropCameraSetupJ8IO(kTemplateId, false, ctx, parent) {}
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;
    // These pages write nothing on the sheet's OK or Apply.
    bool OnApply() override;

    int GetIrigOffset() const { return irigOffset_; }

protected:
    CKDXPropCameraSetupJ8IO(int templateId, bool irigReset, const SetupContext& ctx, QWidget* parent);

private:
    void OnWrite();

    int irigOffset_ = 0;
    DataComboBox* generalOut_;
    DataComboBox* generalIn_;
    DataComboBox* syncOut_;
    DataComboBox* syncIn_;
    QCheckBox* trva_;
    QCheckBox* irig_;
    QAbstractButton* ntsc_;
    QAbstractButton* pal_;
    QLineEdit* offset_;
    QPushButton* write_;
};

class CKDXPropCameraSetupJ83KIO : public CKDXPropCameraSetupJ8IO {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 287;
    explicit CKDXPropCameraSetupJ83KIO(const SetupContext& ctx, QWidget* parent = nullptr)
        : CKDXPropCameraSetupJ8IO(kTemplateId, true, ctx, parent) {}
};

}  // namespace kdx::viewer
