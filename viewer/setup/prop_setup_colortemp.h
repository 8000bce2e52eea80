// CKDXPropCameraSetupColortemp: the Color page of the Detailed Setup sheet.
// It chooses the camera's colour temperature preset or the user white
// balance of three gains (each a slider, a number box and a spin), resets
// the balance, and starts the camera window's automatic white balance,
// which closes the sheet.
#pragma once

#include <array>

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
    static constexpr std::array<int, 3> kSliderIds{1014, 1015, 1085};
    static constexpr std::array<int, 3> kEditIds{1026, 1028, 1086};
    static constexpr std::array<int, 3> kSpinIds{1027, 1029, 1087};

    explicit CKDXPropCameraSetupColortemp(const SetupContext& ctx, QWidget* parent = nullptr);
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

    // Read by the sheet after it closed.
    int IsAutoRequested() const { return autoRequested_; }
    int GetRed() const { return gain_[0]; }
    int GetGreen() const { return gain_[1]; }
    int GetBlue() const { return gain_[2]; }
    int IsGreenEnabled() const { return greenEnabled_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnModeChanged(int item);
    void ApplyGainFromEdit(int channel);
    void OnSliderScroll(int channel, int code);
    void OnSpin(int channel, int value);
    void OnReset();
    void OnAuto();
    void ShowGains(bool green);
    void ShowGain(int channel);
    void EnableBalance(bool user);
    void SendBalance();

    DataComboBox* mode_;
    QPushButton* auto_;
    QPushButton* reset_;
    QLabel* greenLabel_;
    QCheckBox* bayerSave_;
    std::array<ScrollSlider*, 3> sliders_{};
    std::array<CKDXNumEdit*, 3> edits_{};
    std::array<UpDownControl*, 3> spins_{};

    std::array<int, 3> gain_{};
    int greenEnabled_ = 1;
    int spinPending_ = 0;
    int autoRequested_ = 0;
    // Set while the page writes its own controls.
    bool updating_ = false;
};

}  // namespace kdx::viewer
