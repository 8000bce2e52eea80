/*
 * Lets the user choose a colour temperature and, in the user mode, set three balance gains.
 * BalanceGainRows holds the gains, and the page changes them in place through the reference that
 * Gains returns. Init fills the controls from the camera; later a mode change sends the mode and
 * then reloads the gains, while a changed row or a reset sends all three gains as one value. The
 * automatic balance is handed to the camera frame.
 */
#include "viewer/setup/prop_setup_colortemp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/setup/balance_gain_rows.h"
#include "viewer/setup/white_balance_value.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_num_edit.h"
#include "viewer/shell/kit_slider.h"
#include "viewer/shell/kit_updown.h"

namespace kdx::viewer {

namespace {

constexpr int kParamColourTemperature = 8;
constexpr int kParamWhiteBalance = 9;
constexpr int kParamBayerSave = 27;
constexpr int kResetGain = 16;

// Colour B1024 cameras set the green gain from this version on.
bool GreenGainByVersion(int deviceType) { return deviceType == 0x100000B || deviceType == 0x100010B; }
constexpr int kGreenGainVersion = 112;

}  // namespace

CKDXPropCameraSetupColortemp::CKDXPropCameraSetupColortemp(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent) {
    auto* group = new QGroupBox(tr("Color Temperature"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(tr("Mode"), group), 0, 0);
    mode_ = SetControlId(new DataComboBox(group), kMode);
    mode_->AddString(QStringLiteral("5100K"), 0);
    mode_->AddString(QStringLiteral("3100K"), 1);
    mode_->AddString(QStringLiteral("User"), 2);
    grid->addWidget(mode_, 0, 1, 1, 2);
    auto_ = SetControlId(new QPushButton(tr("Auto"), group), kAuto);
    reset_ = SetControlId(new QPushButton(tr("Reset"), group), kReset);
    grid->addWidget(auto_, 0, 3);
    grid->addWidget(reset_, 0, 4);
    // The callback ignores which row changed, because SendBalance sends all three gains each time.
    rows_ = new BalanceGainRows(group, grid, 1, [this](int) { SendBalance(); });
    greenLabel_ = rows_->Label(BalanceGainRows::kGreen);
    connect(mode_, &QComboBox::activated, this, [this](int item) { OnModeChanged(item); });
    connect(reset_, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(auto_, &QPushButton::clicked, this, [this] { OnAuto(); });

    auto* other = new QGroupBox(tr("Other"), this);
    auto* otherBox = new QVBoxLayout(other);
    bayerSave_ = SetControlId(new QCheckBox(tr("Raw bayer image save ( No color interpolation )"), other), kBayerSave);
    otherBox->addWidget(bayerSave_);
    bayerSave_->setEnabled(false);
    other->setEnabled(false);
    other->hide();
    connect(bayerSave_, &QCheckBox::clicked, this,
            [this](bool ticked) { ApplyParam(kParamBayerSave, ticked ? 1 : 0); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(other);
    layout->addStretch(1);
}

int CKDXPropCameraSetupColortemp::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    // Green is allowed unless one of the two device types above has too low a version: 112 allows
    // it, 111 does not.
    greenEnabled_ = 1;
    if (GreenGainByVersion(camera->GetDeviceType()))
        greenEnabled_ = camera->GetDeviceVersion() >= kGreenGainVersion ? 1 : 0;
    rows_->SetRanges();
    if (cameraNo != 0) {
        if (camera->HaveColorTemperature() == 1) {
            const int index = camera->GetColorTemperature();
            // Positions follow the order in which the constructor added the texts. An index that
            // is neither 1 nor the user mode selects item 0, "5100K".
            mode_->SetCurSel(index == 1 ? 1 : index == kUserColourTemperature ? 2 : 0);
            std::array<int, 3>& gain = rows_->Gains();
            camera->GetColorTempUser(index, gain[0], gain[1], gain[2]);
            rows_->ShowGains(true);
            mode_->setEnabled(true);
        } else {
            mode_->setEnabled(false);
        }
    } else {
        // One missing camera, or one without colour temperature, disables the mode, because a
        // choice here is applied to all of them. No entry is selected, as the cameras may differ.
        bool all = true;
        for (int n = 1; n <= Context().CameraCount(); ++n)
            if (CZvcDataFromCamera* c = Context().Camera(n); !c || c->HaveColorTemperature() != 1) all = false;
        mode_->setEnabled(all);
        mode_->SetCurSel(-1);
    }
    // On an all-cameras page too, the camera passed in decides whether the gains can be edited.
    EnableBalance(camera->GetColorTemperature() == kUserColourTemperature);
    bayerSave_->setChecked(camera->GetBayerSave() != 0);
    autoRequested_ = 0;
    // Comes last, so that a freshly filled page counts as unmodified and unchanged.
    SetModified(false);
    SetChanged(0);
    return 1;
}

void CKDXPropCameraSetupColortemp::EnableBalance(bool user) {
    rows_->Enable(user, greenEnabled_ != 0);
    reset_->setEnabled(user);
}

// The final false makes the page modified but leaves its changed mark as it is.
void CKDXPropCameraSetupColortemp::SendBalance() {
    ApplyParam(kParamWhiteBalance,
               WhiteBalanceValue(kUserColourTemperature, rows_->Gain(0), rows_->Gain(1), rows_->Gain(2)), nullptr,
               false);
}

void CKDXPropCameraSetupColortemp::OnModeChanged(int item) {
    const int index = static_cast<int>(mode_->GetItemData(item));
    ApplyParam(kParamColourTemperature, index);
    // Number 0 means all cameras and names none to read from, so camera 1 supplies the gains
    // shown.
    CZvcDataFromCamera* c = Context().Camera(GetCameraNo() != 0 ? GetCameraNo() : 1);
    std::array<int, 3>& gain = rows_->Gains();
    if (c) {
        c->GetColorTempUser(index, gain[0], gain[1], gain[2]);
        if (index == kUserColourTemperature) c->SetColorTempUser(index, gain[0], gain[1], gain[2]);
    }
    rows_->ShowGains(true);
    EnableBalance(index == kUserColourTemperature);
}

// Puts 16 in all three rows and sends the same three values, green included even where
// greenEnabled_ is 0.
void CKDXPropCameraSetupColortemp::OnReset() {
    rows_->Gains() = {kResetGain, kResetGain, kResetGain};
    rows_->ShowGains(greenEnabled_ != 0);
    ApplyParam(kParamWhiteBalance, WhiteBalanceValue(kUserColourTemperature, kResetGain, kResetGain, kResetGain),
               nullptr, false);
}

void CKDXPropCameraSetupColortemp::OnAuto() {
    // Set before the sheet closes, so that code run by the closing can already see the request.
    autoRequested_ = 1;
    // Without a sheet, window() may be the page itself, which is then not closed. The lines below
    // still use the page, so closing must not delete it at once.
    if (QWidget* sheet = window(); sheet && sheet != this) sheet->close();
    if (CKDXCameraFrame* frame = Context().frame) frame->BeginWhiteBalanceArea(kUserColourTemperature, 1);
    SetModified(true);
}

}  // namespace kdx::viewer
