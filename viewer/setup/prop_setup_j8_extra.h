// CKDXPropCameraSetupJ8G2 and CKDXPropCameraSetupJ83KG2: the Extra pages of
// the J8 and LYN cameras. The J8 page shows the camera's heads and takes the
// head the camera is to work with; the new head goes to the camera after the
// sheet closed with OK, and the application then ends. The 3K page sets the
// edge enhancement. Both carry the pixel-gain block.
#pragma once

#include "viewer/setup/prop_camera_setup.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;

namespace kdx::viewer {

class DataComboBox;
class PixelGainBlock;

class CKDXPropCameraSetupJ8G2 : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 220;
    static constexpr int kHeadCount = 3;
    static constexpr int kHeadNameLength = 64;
    static constexpr int kHeadIds[kHeadCount] = {1353, 1354, 1355};
    static constexpr int kHeadNameIds[kHeadCount] = {1356, 1357, 1358};

    explicit CKDXPropCameraSetupJ8G2(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

    // The head change the sheet carries back to the camera window.
    int IsExitRequired() const { return exitRequested_; }
    int IsRestartRequired() const { return restartRequested_; }
    int GetRestartSetting() const { return newHead_; }
    int GetHeadChoice() const { return headChoice_; }

private:
    void OnHead(int k);
    void ShowHeadChoice();

    int exitRequested_ = 0;
    int restartRequested_ = 0;
    int newHead_ = 0;
    int headChoice_ = -1;
    QAbstractButton* heads_[kHeadCount];
    QLineEdit* names_[kHeadCount];
    QButtonGroup* headGroup_;
    PixelGainBlock* gain_;
};

class CKDXPropCameraSetupJ83KG2 : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 284;
    static constexpr int kEdge = 1397;

    explicit CKDXPropCameraSetupJ83KG2(const SetupContext& ctx, QWidget* parent = nullptr)
        : CKDXPropCameraSetupJ83KG2(kTemplateId, ctx, parent) {}
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

protected:
    // The edge enhancement and pixel gain of another template.
    CKDXPropCameraSetupJ83KG2(int templateId, const SetupContext& ctx, QWidget* parent);

private:
    DataComboBox* edge_;
    PixelGainBlock* gain_;
};

}  // namespace kdx::viewer
