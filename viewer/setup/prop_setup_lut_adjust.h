// LutAdjustPage: the Adjust page of the cameras with a look-up table (the
// J8 and LYN cameras, the RhoPCI and SigPCI cameras). The colour
// temperature with its user white balances and the automatic white
// balance, and the camera's look-up table: five presets or a user table
// shaped by gain, gamma, contrast and brightness. A floating tone-curve
// window beside the sheet shows the camera's table after every change.
// The models differ in their number of user balances and in whether the
// camera can store its table ("Write").
#pragma once

#include <array>

#include <QPointer>

#include "driver_api/lut_params.h"
#include "viewer/camera/lut_curve_widget.h"
#include "viewer/setup/lut_tone.h"
#include "viewer/setup/prop_camera_setup.h"

class CKDXNumEdit;
class QLabel;
class QPushButton;

namespace kdx::viewer {

class BalanceGainRows;
class DataComboBox;
class ScrollSlider;
class UpDownControl;

// What sets one model's Adjust page apart.
struct LutAdjustLayout {
    int templateId;
    int userBalances;  // "User1" (and "User2") after the two presets
    bool write;        // the camera can store its table
};

class LutAdjustPage : public CKDXPropCameraSetup {
    Q_OBJECT
public:
    static constexpr int kUserLut = 9;
    enum ControlId : int {
        kColourMode = 1023,
        kColourReset = 1063,
        kAuto = 1064,
        kLutMode = 1024,
        kLutReset = 1065,
        kWrite = 1066,
    };
    // Slider, edit and spin of gain, gamma, contrast and brightness.
    static constexpr std::array<int, 4> kToneSliderIds{1016, 1019, 1017, 1018};
    static constexpr std::array<int, 4> kToneEditIds{1088, 1090, 1092, 1030};
    static constexpr std::array<int, 4> kToneSpinIds{1089, 1091, 1093, 1031};

    LutAdjustPage(const LutAdjustLayout& model, const SetupContext& ctx, QWidget* parent = nullptr);
    ~LutAdjustPage() override;
    int Init(CZvcDataFromCamera* camera, int cameraNo) override;

    // Read by the sheet after it closed.
    int IsAutoRequested() const { return autoRequested_; }
    const LutParams& GetLutParams() const { return lut_; }
    int GetLutMode() const { return lutMode_; }
    // The tone-curve window, placed at the sheet's right edge.
    CKDXLutCurveDlg* CurveWindow() const { return curve_.data(); }
    void PlaceCurveWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnColourMode();
    void OnColourReset();
    void OnAuto();
    void SendBalance();
    void EnableBalance();
    void OnLutMode();
    void OnLutReset();
    void ToneFromEdit(int t);
    void ToneFromSlider(int t, int code);
    void ToneSpin(int t, int delta);
    void SendLut();
    void UpdateLutControls();
    void ShowTone(int t);
    void RefreshCurve();

    int userBalances_;
    int colourTemperature_ = 0;
    int colour_ = 0;
    int greenEnabled_ = 1;
    int spinPending_ = 0;
    int autoRequested_ = 0;
    int lutMode_ = 0;
    LutParams lut_{};
    bool updating_ = false;

    DataComboBox* colourMode_;
    QLabel* modeLabel_;
    QPushButton* colourReset_;
    QPushButton* auto_;
    BalanceGainRows* rows_;
    DataComboBox* lutCombo_;
    QPushButton* lutReset_;
    QPushButton* write_ = nullptr;  // none where the camera cannot store its table
    std::array<ScrollSlider*, 4> toneSliders_{};
    std::array<CKDXNumEdit*, 4> toneEdits_{};
    std::array<UpDownControl*, 4> toneSpins_{};
    QPointer<CKDXLutCurveDlg> curve_;
};

}  // namespace kdx::viewer
