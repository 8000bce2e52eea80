/*
 * Drives a camera's colour balance and look-up table, sending changes as the user makes them
 * instead of waiting for the sheet's OK. Init reads the camera's state into the controls; the
 * handlers then update the cached state, send it with ApplyParam and mostly end in RefreshCurve,
 * which reads the table back and redraws a separate curve window. The four tones share one set of
 * handlers, indexed by t from 0 to 3. updating_ marks changes the code itself makes to the
 * controls, so that they are not taken for user input. The curve window exists only once Init has
 * got past its early exits.
 */
#include "viewer/setup/prop_setup_lut_adjust.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/lut_curve_widget.h"
#include "viewer/setup/balance_gain_rows.h"
#include "viewer/setup/setup_combo.h"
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
constexpr int kParamLutMode = 37;
constexpr int kParamLutParams = 38;
constexpr int kParamLutWrite = 40;
constexpr uint32_t kReadLutMode = 43;
constexpr uint32_t kReadLutParams = 45;
constexpr uint32_t kReadLut = 47;
constexpr uint32_t kLutOfChannel = 2;
constexpr int kResetGain = 16;
constexpr int kFirstUserBalance = 2;
constexpr int kCurveSide = 292;

}  // namespace

LutAdjustPage::LutAdjustPage(const LutAdjustLayout& model, const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(model.templateId, ctx, parent), userBalances_(model.userBalances) {
    auto* colourGroup = new QGroupBox(tr("Color Temperature"), this);
    auto* colourGrid = new QGridLayout(colourGroup);
    modeLabel_ = new QLabel(tr("Mode"), colourGroup);
    colourMode_ = MakeDataCombo(colourGroup, kColourMode, {{"5100K", 0}, {"3100K", 1}});
    // Data 0 and 1 belong to the two presets, so User1 gets 2 - 1 + 1 = 2 and User2 gets 3. The
    // handlers pass this number on as the balance index.
    for (int u = 1; u <= userBalances_; ++u)
        colourMode_->AddString(QStringLiteral("User%1").arg(u), kFirstUserBalance - 1 + u);
    colourReset_ = SetControlId(new QPushButton(tr("Reset"), colourGroup), kColourReset);
    auto_ = SetControlId(new QPushButton(tr("Auto"), colourGroup), kAuto);
    colourGrid->addWidget(modeLabel_, 0, 0);
    colourGrid->addWidget(colourMode_, 0, 1, 1, 2);
    colourGrid->addWidget(auto_, 0, 3);
    colourGrid->addWidget(colourReset_, 0, 4);
    rows_ = new BalanceGainRows(colourGroup, colourGrid, 1, [this](int) {
        SendBalance();
        RefreshCurve();
    });

    auto* lutGroup = new QGroupBox(tr("Look Up Table"), this);
    auto* lutGrid = new QGridLayout(lutGroup);
    lutCombo_ = MakeDataCombo(lutGroup, kLutMode,
                              {{"Def 1", 0}, {"Def 2", 1}, {"Def 3", 2}, {"Def 4", 3}, {"Def 5", 4}, {"User", kUserLut}});
    lutReset_ = SetControlId(new QPushButton(tr("Reset"), lutGroup), kLutReset);
    lutGrid->addWidget(new QLabel(tr("Mode"), lutGroup), 0, 0);
    lutGrid->addWidget(lutCombo_, 0, 1, 1, 2);
    lutGrid->addWidget(lutReset_, 0, 3);
    if (model.write) {
        write_ = SetControlId(new QPushButton(tr("Write"), lutGroup), kWrite);
        lutGrid->addWidget(write_, 0, 4);
        // The camera keeps its present table; nothing else changes.
        connect(write_, &QPushButton::clicked, this, [this] { Context().Apply(GetCameraNo(), kParamLutWrite, 0); });
    }
    const QString names[4] = {tr("Gain"), tr("Gamma"), tr("Contrast"), tr("Brightness")};
    for (int t = 0; t < 4; ++t) {
        toneSliders_[t] = SetControlId(new ScrollSlider(Qt::Horizontal, lutGroup), kToneSliderIds[t]);
        toneEdits_[t] = SetControlId(new CKDXNumEdit(lutGroup), kToneEditIds[t]);
        toneSpins_[t] = SetControlId(new UpDownControl(lutGroup), kToneSpinIds[t]);
        toneEdits_[t]->setMaximumWidth(60);
        toneEdits_[t]->installEventFilter(this);
        lutGrid->addWidget(new QLabel(names[t], lutGroup), t + 1, 0);
        lutGrid->addWidget(toneSliders_[t], t + 1, 1, 1, 2);
        lutGrid->addWidget(toneEdits_[t], t + 1, 3);
        lutGrid->addWidget(toneSpins_[t], t + 1, 4);
        connect(toneSliders_[t], &ScrollSlider::scrolled, this, [this, t](int code, int) { ToneFromSlider(t, code); });
        connect(toneEdits_[t], &CKDXNumEdit::entered, this, [this, t] { ToneFromEdit(t); });
        connect(toneEdits_[t], &CKDXNumEdit::focusLost, this, [this, t] { ToneFromEdit(t); });
        const bool fraction = ScaleOf(kTones[t]).fraction;
        if (fraction) {
            // Gain and gamma step their number box by a tenth and apply it at
            // once; the spin's own position means nothing.
            toneSpins_[t]->SetRange32(100, 0);
            connect(toneSpins_[t], &UpDownControl::deltaPos, this, [this, t](int, int delta) { ToneSpin(t, delta); });
        } else {
            // Whole-number tones take two steps: the spin sets spinPending_ and writes the box,
            // and the text change this causes clears the mark and applies the value. Plain typing
            // finds the mark at 0 and waits for Enter or loss of focus, so half-typed numbers are
            // not sent.
            connect(toneEdits_[t], &QLineEdit::textChanged, this, [this, t] {
                if (updating_ || !spinPending_) return;
                spinPending_ = 0;
                ToneFromEdit(t);
            });
            connect(toneSpins_[t], &QSpinBox::valueChanged, this, [this, t](int value) {
                if (updating_) return;
                spinPending_ = 1;
                toneEdits_[t]->SetInt(value);
            });
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(colourGroup);
    layout->addWidget(lutGroup);
    layout->addStretch(1);

    // The activated signal fires on a user's choice only, so selecting an entry from code in Init
    // sends nothing back to the camera.
    connect(colourMode_, &QComboBox::activated, this, [this] { OnColourMode(); });
    connect(colourReset_, &QPushButton::clicked, this, [this] { OnColourReset(); });
    connect(auto_, &QPushButton::clicked, this, [this] { OnAuto(); });
    connect(lutCombo_, &QComboBox::activated, this, [this] { OnLutMode(); });
    connect(lutReset_, &QPushButton::clicked, this, [this] { OnLutReset(); });
}

// The curve window is a child of the sheet's window, not of this page, so the page deletes it
// here. If the sheet destroyed it first, the QPointer is already null and delete does nothing.
LutAdjustPage::~LutAdjustPage() { delete curve_.data(); }

// Returns 0 when BeginInit fails, or when the page is in colour but the camera reports no colour
// temperature. The second case leaves before the look-up table is read and before the curve window
// is made.
int LutAdjustPage::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    updating_ = true;
    if (cameraNo != 0) {
        colour_ = camera->IsColor() ? 1 : 0;
        greenEnabled_ = 1;
    } else {
        // Camera number 0 stands for all cameras: colour needs at least one camera, and every one
        // present and in colour. One monochrome camera among three disables the colour group and
        // leaves a single curve.
        colour_ = Context().CameraCount() > 0 ? 1 : 0;
        for (int n = 1; n <= Context().CameraCount(); ++n)
            if (CZvcDataFromCamera* c = Context().Camera(n); !c || !c->IsColor()) colour_ = 0;
    }
    if (colour_) {
        rows_->SetRanges();
        if (camera->HaveColorTemperature() != 1) {
            colourMode_->setEnabled(false);
            updating_ = false;
            return 0;
        }
        // With one user balance the limit below is 2 + 1 = 3, so 1 and 2 are kept while 3 and
        // above become 0.
        colourTemperature_ = camera->GetColorTemperature();
        // Values past the last user balance show the first preset.
        if (colourTemperature_ < 1 || colourTemperature_ >= kFirstUserBalance + userBalances_) colourTemperature_ = 0;
        colourMode_->SelectItemData(colourTemperature_);
        std::array<int, 3>& gain = rows_->Gains();
        camera->GetColorTempUser(colourTemperature_, gain[0], gain[1], gain[2]);
        rows_->ShowGains(true);
        colourMode_->setEnabled(true);
        EnableBalance();
    } else {
        rows_->EnableAll(false);
        for (QWidget* w : std::initializer_list<QWidget*>{colourMode_, auto_, modeLabel_, colourReset_})
            w->setEnabled(false);
    }

    int mode = 0;
    // lutMode_ follows the camera only if the read worked and the combo has an entry for the mode;
    // otherwise it keeps its former value, which UpdateLutControls then uses.
    const bool lut = ReadExtra(kReadLutMode, &mode);
    lutCombo_->setEnabled(lut);
    if (lut && lutCombo_->SelectItemData(mode)) lutMode_ = mode;

    if (!curve_) {
        curve_ = new CKDXLutCurveDlg(window());
        curve_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
        curve_->resize(kCurveSide, kCurveSide);
    }
    curve_->SetColourMode(colour_);
    updating_ = false;
    UpdateLutControls();
    RefreshCurve();
    PlaceCurveWindow();
    // For a page that is still hidden, showEvent shows the window later.
    if (isVisible()) curve_->show();
    autoRequested_ = 0;
    SetModified(false);
    SetChanged(0);
    return 1;
}

void LutAdjustPage::EnableBalance() {
    const bool user = colourTemperature_ >= kFirstUserBalance;
    rows_->Enable(user, greenEnabled_ != 0);
    colourReset_->setEnabled(user);
}

void LutAdjustPage::SendBalance() {
    ApplyParam(kParamWhiteBalance,
               WhiteBalanceValue(colourTemperature_, rows_->Gain(0), rows_->Gain(1), rows_->Gain(2)), nullptr, false);
}

// With camera number 0 the loop covers 1 up to the camera count and skips absent cameras;
// otherwise it runs once. Each pass reads into the same three gains, so with several cameras the
// rows end up showing those of the last one present.
void LutAdjustPage::OnColourMode() {
    int index = 0;
    if (!SelectedData(colourMode_, &index)) return;
    colourTemperature_ = index;
    ApplyParam(kParamColourTemperature, index, nullptr, false);
    std::array<int, 3>& gain = rows_->Gains();
    const int first = GetCameraNo() != 0 ? GetCameraNo() : 1;
    const int last = GetCameraNo() != 0 ? GetCameraNo() : Context().CameraCount();
    for (int n = first; n <= last; ++n) {
        CZvcDataFromCamera* c = Context().Camera(n);
        if (!c) continue;
        c->GetColorTempUser(index, gain[0], gain[1], gain[2]);
        if (index > 1) c->SetColorTempUser(index, gain[0], gain[1], gain[2]);
    }
    rows_->ShowGains(true);
    EnableBalance();
    RefreshCurve();
}

void LutAdjustPage::OnColourReset() {
    rows_->Gains() = {kResetGain, kResetGain, kResetGain};
    rows_->ShowGains(greenEnabled_ != 0);
    SendBalance();
    RefreshCurve();
}

void LutAdjustPage::OnAuto() {
    // Set before the sheet closes, because close() delivers the close event before it returns and
    // the sheet reads this flag afterwards.
    autoRequested_ = 1;
    if (QWidget* sheet = window(); sheet && sheet != this) sheet->close();
    // The measurement is aimed at the selected user balance; if a preset is selected, it goes to
    // index 2, the first user balance.
    if (CKDXCameraFrame* frame = Context().frame)
        frame->BeginWhiteBalanceArea(colourTemperature_ >= kFirstUserBalance ? colourTemperature_ : kFirstUserBalance,
                                     1);
    SetModified(true);
}

void LutAdjustPage::OnLutMode() {
    int mode = 0;
    if (!SelectedData(lutCombo_, &mode)) return;
    lutMode_ = mode;
    ApplyParam(kParamLutMode, mode);
    UpdateLutControls();
    RefreshCurve();
}

// A user table (mode 9 or above) unlocks the tone controls and shows its parameters; a preset (0
// to 4) disables and blanks them. The parameters must be fetched before the loop, since ShowTone
// reads lut_. updating_ is restored to its old value, not simply cleared, so that a caller's guard
// stays in force.
void LutAdjustPage::UpdateLutControls() {
    const bool user = lutMode_ >= kUserLut;
    const bool old = updating_;
    updating_ = true;
    lutReset_->setEnabled(user);
    if (write_) write_->setEnabled(user);
    if (CZvcDataFromCamera* camera = CameraData(); user && camera)
        camera->ExtraCommand(kReadLutParams, static_cast<uint32_t>(lutMode_), reinterpret_cast<uintptr_t>(&lut_));
    for (int t = 0; t < 4; ++t) {
        toneSliders_[t]->setEnabled(user);
        toneEdits_[t]->setEnabled(user);
        toneSpins_[t]->setEnabled(user);
        const ToneScale& s = ScaleOf(kTones[t]);
        if (user) {
            toneSliders_[t]->setRange(s.sliderMin, s.sliderMax);
            toneSliders_[t]->setPageStep(s.page);
            if (!s.fraction) toneSpins_[t]->SetRange32(s.sliderMin, s.sliderMax);
            ShowTone(t);
        } else {
            toneSliders_[t]->setRange(0, 1);
            toneSliders_[t]->setValue(0);
            toneSliders_[t]->setPageStep(s.fraction ? 0 : 1);
            toneEdits_[t]->clear();
        }
    }
    updating_ = old;
}

// Brings the box, the slider and, for whole-number tones, the spin in line with lut_. Nothing is
// sent, because the tone handlers return while updating_ is set.
void LutAdjustPage::ShowTone(int t) {
    const bool old = updating_;
    updating_ = true;
    const Tone tone = kTones[t];
    const double value = ToneValue(lut_, tone);
    toneEdits_[t]->setText(QString::fromStdString(ToneText(tone, value)));
    toneSliders_[t]->setValue(SliderPosition(tone, value));
    if (!ScaleOf(tone).fraction) toneSpins_[t]->SetPos32(static_cast<int>(value));
    updating_ = old;
}

// The parameters must go out first, as RefreshCurve draws what it reads back from the camera.
void LutAdjustPage::SendLut() {
    ApplyParam(kParamLutParams, lutMode_, &lut_, false);
    RefreshCurve();
}

// Text that does not parse sends nothing: an empty box fails for every tone, and "1.5" fails for
// the whole-number ones because toInt rejects it. After a value is accepted and sent, ShowTone
// rewrites the box from lut_, so it shows the stored value and not the typed text.
void LutAdjustPage::ToneFromEdit(int t) {
    if (updating_ || !toneEdits_[t]->isEnabled()) return;
    const Tone tone = kTones[t];
    bool ok = false;
    const QString text = toneEdits_[t]->text().trimmed();
    const double typed = ScaleOf(tone).fraction ? text.toDouble(&ok) : text.toInt(&ok);
    if (!ok || !TakeToneFromEdit(lut_, tone, typed)) return;
    SendLut();
    ShowTone(t);
}

// Acts on drag tracking and on the end of a scroll, and ignores other scroll codes. Only the box
// is rewritten; setting the slider again could move it under the user's hand.
void LutAdjustPage::ToneFromSlider(int t, int code) {
    if (updating_ || (code != SB_THUMBTRACK && code != SB_ENDSCROLL)) return;
    const Tone tone = kTones[t];
    if (!TakeToneFromSlider(lut_, tone, toneSliders_[t]->value())) return;
    SendLut();
    const bool old = updating_;
    updating_ = true;
    toneEdits_[t]->setText(QString::fromStdString(ToneText(tone, ToneValue(lut_, tone))));
    updating_ = old;
}

// Steps by a tenth against the sign of delta: 1.0 with a delta of -1 becomes 1.0 + 0.1 = 1.1.
// updating_ must be restored before ToneFromEdit is called, since that returns at once while it is
// set.
void LutAdjustPage::ToneSpin(int t, int delta) {
    if (updating_ || !toneEdits_[t]->isEnabled()) return;
    bool ok = false;
    const double shown = toneEdits_[t]->text().trimmed().toDouble(&ok);
    if (!ok) return;
    const bool old = updating_;
    updating_ = true;
    toneEdits_[t]->setText(QString::asprintf("%1.1f", shown - delta / 10.0));
    updating_ = old;
    ToneFromEdit(t);
}

void LutAdjustPage::OnLutReset() {
    ResetTones(lut_);
    for (int t = 0; t < 4; ++t) ShowTone(t);
    ApplyParam(kParamLutParams, lutMode_, &lut_, false);
    RefreshCurve();
}

void LutAdjustPage::RefreshCurve() {
    CZvcDataFromCamera* camera = CameraData();
    if (!camera || !curve_) return;
    const int channels = colour_ ? 3 : 1;
    std::array<uint16_t, kLutWords> words{};
    for (int c = 0; c < channels; ++c) {
        // Cleared for each channel, so that a read that fills nothing gives a zero table and not
        // the previous channel's values.
        words.fill(0);
        camera->ExtraCommand(kReadLut, kLutOfChannel, static_cast<uintptr_t>(c), reinterpret_cast<uintptr_t>(words.data()));
        const LutCurve curve = CurveOf(words);
        curve_->SetCurve(c, curve.data());
    }
}

// The x position is the sheet's width less 8, counted from this page's left edge: a sheet 600 wide
// puts the window 592 to the right of that edge, level with the page's top.
void LutAdjustPage::PlaceCurveWindow() {
    if (!curve_) return;
    QWidget* sheet = window();
    const int right = (sheet && sheet != this ? sheet->width() : width()) - 8;
    curve_->move(mapToGlobal(QPoint(right, 0)));
}

void LutAdjustPage::showEvent(QShowEvent* event) {
    CKDXPropCameraSetup::showEvent(event);
    if (!curve_) return;
    PlaceCurveWindow();
    curve_->show();
}

void LutAdjustPage::hideEvent(QHideEvent* event) {
    CKDXPropCameraSetup::hideEvent(event);
    if (curve_) curve_->hide();
}

bool LutAdjustPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            for (int t = 0; t < 4; ++t)
                if (watched == toneEdits_[t]) {
                    // Enter in a tone box applies it and keeps the sheet open.
                    ToneFromEdit(t);
                    // The text has just been handled, so a mark left by the spin is dropped;
                    // otherwise the next typed character would be applied as a spin step.
                    spinPending_ = 0;
                    return true;
                }
    }
    return CKDXPropCameraSetup::eventFilter(watched, event);
}

}  // namespace kdx::viewer
