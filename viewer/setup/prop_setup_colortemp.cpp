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
constexpr int kGreen = 1;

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
    const QString names[3] = {tr("Red"), tr("Green"), tr("Blue")};
    for (int c = 0; c < 3; ++c) {
        auto* label = new QLabel(names[c], group);
        if (c == kGreen) greenLabel_ = SetControlId(label, kGreenLabel);
        sliders_[c] = SetControlId(new ScrollSlider(Qt::Horizontal, group), kSliderIds[c]);
        edits_[c] = SetControlId(new CKDXNumEdit(group), kEditIds[c]);
        spins_[c] = SetControlId(new UpDownControl(group), kSpinIds[c]);
        edits_[c]->setMaximumWidth(48);
        edits_[c]->installEventFilter(this);
        grid->addWidget(label, c + 1, 0);
        grid->addWidget(sliders_[c], c + 1, 1, 1, 2);
        grid->addWidget(edits_[c], c + 1, 3);
        grid->addWidget(spins_[c], c + 1, 4);
        connect(sliders_[c], &ScrollSlider::scrolled, this, [this, c](int code, int) { OnSliderScroll(c, code); });
        connect(edits_[c], &CKDXNumEdit::entered, this, [this, c] { ApplyGainFromEdit(c); });
        connect(edits_[c], &CKDXNumEdit::focusLost, this, [this, c] { ApplyGainFromEdit(c); });
        connect(edits_[c], &QLineEdit::textChanged, this, [this, c] {
            if (updating_ || !spinPending_) return;
            spinPending_ = 0;
            ApplyGainFromEdit(c);
        });
        connect(spins_[c], &QSpinBox::valueChanged, this, [this, c](int value) { OnSpin(c, value); });
    }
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
    updating_ = true;
    greenEnabled_ = 1;
    if (GreenGainByVersion(camera->GetDeviceType()))
        greenEnabled_ = camera->GetDeviceVersion() >= kGreenGainVersion ? 1 : 0;
    for (int c = 0; c < 3; ++c) {
        sliders_[c]->setRange(kGainMin, kGainMax);
        sliders_[c]->setPageStep(8);
        spins_[c]->SetRange32(kGainMin, kGainMax);
    }
    if (cameraNo != 0) {
        if (camera->HaveColorTemperature() == 1) {
            const int index = camera->GetColorTemperature();
            mode_->SetCurSel(index == 1 ? 1 : index == kUserColourTemperature ? 2 : 0);
            camera->GetColorTempUser(index, gain_[0], gain_[1], gain_[2]);
            ShowGains(true);
            mode_->setEnabled(true);
        } else {
            mode_->setEnabled(false);
        }
    } else {
        bool all = true;
        for (int n = 1; n <= Context().CameraCount(); ++n)
            if (CZvcDataFromCamera* c = Context().Camera(n); !c || c->HaveColorTemperature() != 1) all = false;
        mode_->setEnabled(all);
        mode_->SetCurSel(-1);
    }
    EnableBalance(camera->GetColorTemperature() == kUserColourTemperature);
    bayerSave_->setChecked(camera->GetBayerSave() != 0);
    updating_ = false;
    autoRequested_ = 0;
    SetModified(false);
    SetChanged(0);
    return 1;
}

void CKDXPropCameraSetupColortemp::ShowGain(int channel) {
    const bool old = updating_;
    updating_ = true;
    edits_[channel]->SetInt(gain_[channel]);
    sliders_[channel]->setValue(gain_[channel]);
    spins_[channel]->SetPos32(gain_[channel]);
    updating_ = old;
}

void CKDXPropCameraSetupColortemp::ShowGains(bool green) {
    for (int c = 0; c < 3; ++c)
        if (c != kGreen || green) ShowGain(c);
}

void CKDXPropCameraSetupColortemp::EnableBalance(bool user) {
    for (int c = 0; c < 3; ++c) {
        const bool on = user && (c != kGreen || greenEnabled_);
        sliders_[c]->setEnabled(on);
        edits_[c]->setEnabled(on);
        spins_[c]->setEnabled(on);
    }
    reset_->setEnabled(user);
    greenLabel_->setEnabled(greenEnabled_ != 0);
}

void CKDXPropCameraSetupColortemp::SendBalance() {
    ApplyParam(kParamWhiteBalance, WhiteBalanceValue(kUserColourTemperature, gain_[0], gain_[1], gain_[2]), nullptr,
               false);
}

void CKDXPropCameraSetupColortemp::OnModeChanged(int item) {
    const int index = static_cast<int>(mode_->GetItemData(item));
    ApplyParam(kParamColourTemperature, index);
    CZvcDataFromCamera* c = Context().Camera(GetCameraNo() != 0 ? GetCameraNo() : 1);
    if (c) {
        c->GetColorTempUser(index, gain_[0], gain_[1], gain_[2]);
        if (index == kUserColourTemperature) c->SetColorTempUser(index, gain_[0], gain_[1], gain_[2]);
    }
    ShowGains(true);
    EnableBalance(index == kUserColourTemperature);
}

void CKDXPropCameraSetupColortemp::ApplyGainFromEdit(int channel) {
    if (updating_ || !edits_[channel]->isEnabled()) return;
    bool ok = false;
    const int entered = edits_[channel]->text().trimmed().toInt(&ok);
    if (!ok || !TakeGain(entered, gain_[channel])) return;
    SendBalance();
    ShowGain(channel);
}

void CKDXPropCameraSetupColortemp::OnSliderScroll(int channel, int code) {
    if (updating_ || (code != SB_THUMBTRACK && code != SB_ENDSCROLL)) return;
    if (!TakeGain(sliders_[channel]->value(), gain_[channel])) return;
    SendBalance();
    ShowGain(channel);
}

void CKDXPropCameraSetupColortemp::OnSpin(int channel, int value) {
    if (updating_) return;
    // The spin moves its number box, whose change then applies.
    spinPending_ = 1;
    edits_[channel]->SetInt(value);
}

void CKDXPropCameraSetupColortemp::OnReset() {
    gain_ = {kResetGain, kResetGain, kResetGain};
    ShowGains(greenEnabled_ != 0);
    ApplyParam(kParamWhiteBalance, WhiteBalanceValue(kUserColourTemperature, kResetGain, kResetGain, kResetGain),
               nullptr, false);
}

void CKDXPropCameraSetupColortemp::OnAuto() {
    autoRequested_ = 1;
    if (QWidget* sheet = window(); sheet && sheet != this) sheet->close();
    if (CKDXCameraFrame* frame = Context().frame) frame->BeginWhiteBalanceArea(kUserColourTemperature, 1);
    SetModified(true);
}

bool CKDXPropCameraSetupColortemp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            for (int c = 0; c < 3; ++c)
                if (watched == edits_[c]) {
                    // Enter in a gain box applies it and keeps the sheet open.
                    ApplyGainFromEdit(c);
                    spinPending_ = 0;
                    return true;
                }
    }
    return CKDXPropCameraSetup::eventFilter(watched, event);
}

}  // namespace kdx::viewer
