// CKDXPropCameraSetupColortemp: the Color page of the Detailed Setup sheet.
// It chooses the camera's colour temperature preset or the user white
// balance of three gains (each a slider, a number box and a spin), resets
// the balance, and starts the camera window's automatic white balance,
// which closes the sheet.
#pragma once

#include <array>

#include "viewer/setup/balance_gain_rows.h"
#include "viewer/setup/prop_camera_setup.h"

class CKDXNumEdit;
class QCheckBox;
class QLabel;
class QPushButton;

namespace kdx::viewer {

class DataComboBox;
class ScrollSlider;
class UpDownControl;

class CKDXPropCameraSetupColortemp : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 209;
    enum ControlId : int {
        kMode = 1023,
        kAuto = 1064,
        kReset = 1063,
        kGreenLabel = 1108,
        kBayerSave = 1180,
    };
    // Slider, edit and spin of red, green and blue.
    static constexpr std::array<int, 3> kSliderIds = BalanceGainRows::kSliderIds;
    static constexpr std::array<int, 3> kEditIds = BalanceGainRows::kEditIds;
    static constexpr std::array<int, 3> kSpinIds = BalanceGainRows::kSpinIds;

    explicit CKDXPropCameraSetupColortemp(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

    // Read by the sheet after it closed.
    int IsAutoRequested() const { return autoRequested_; }
    int GetRed() const { return rows_->Gain(0); }
    int GetGreen() const { return rows_->Gain(1); }
    int GetBlue() const { return rows_->Gain(2); }
    int IsGreenEnabled() const { return greenEnabled_; }

private:
    void OnModeChanged(int item);
    void OnReset();
    void OnAuto();
    void EnableBalance(bool user);
    void SendBalance();

    DataComboBox* mode_;
    QPushButton* auto_;
    QPushButton* reset_;
    QLabel* greenLabel_;
    QCheckBox* bayerSave_;
    BalanceGainRows* rows_;

    int greenEnabled_ = 1;
    int autoRequested_ = 0;
};

}  // namespace kdx::viewer
