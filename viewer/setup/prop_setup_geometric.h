// CKDXPropCameraSetupGeometric: the Image page of the Detailed Setup sheet.
// Radio buttons choose the rotation of the camera image, two check boxes
// its mirroring; every click applies the whole conversion value at once.
#pragma once

#include "viewer/setup/prop_camera_setup.h"

class QAbstractButton;

namespace kdx::viewer {

class CKDXPropCameraSetupGeometric : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 215;
    enum ControlId : int {
        kNormal = 1174,
        kRotate90 = 1177,
        kRotate180 = 1178,
        kRotate270 = 1179,
        kMirrorHorizontal = 1176,
        kMirrorVertical = 1175,
    };

    explicit CKDXPropCameraSetupGeometric(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

private:
    void OnClicked();
    int ValueFromTicks() const;

    QAbstractButton* normal_;
    QAbstractButton* rotate90_;
    QAbstractButton* rotate180_;
    QAbstractButton* rotate270_;
    QAbstractButton* mirrorH_;
    QAbstractButton* mirrorV_;
};

}  // namespace kdx::viewer
