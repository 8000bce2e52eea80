/*
 * Lets the user type, step or pick a shutter speed. An entry goes to the camera through the logic,
 * a preset through the parameter menu, and both start the same poll timer, whose handler shows the
 * logic's values again once Poll reports true. OnInitDialog has to find a camera first; without
 * one, entries and presets are ignored.
 */
#include "viewer/camera/shutter_speed_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "viewer/camera/camera_menu_model.h"
#include "viewer/camera/camera_popup_kit.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_labels.h"

namespace kdx::viewer {

namespace {

enum : int { kIdSpeed = 1189, kIdSpin = 1190, kIdPreset = 1191 };

}  // namespace

CKDXShutterSpeedDlg::CKDXShutterSpeedDlg(PathSource path, TimerService* timers, QWidget* parent)
    : QDialog(parent), path_(std::move(path)), timers_(timers) {
    // A caller may supply its own timer service; otherwise the dialog owns one, and timers_ points
    // to whichever is in use.
    if (!timers_) {
        ownTimers_ = std::make_unique<QtTimers>();
        timers_ = ownTimers_.get();
    }
    SetControlId(this, kTemplateId);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Shutter speed  1/", this), 0, 0);
    // The qualified name is needed because the ApplyEdit method hides the class of that name
    // inside this dialog.
    auto* edit = SetControlId(new kdx::viewer::ApplyEdit(this), kIdSpeed);
    edit->SetDigitsOnly(true);
    grid->addWidget(edit, 0, 1);
    auto* spin = SetControlId(new UpDownControl(this), kIdSpin);
    BindBuddy(spin, edit);
    grid->addWidget(spin, 0, 2);
    grid->addWidget(new QLabel("sec", this), 0, 3);
    auto* preset = SetControlId(new QPushButton("Preset", this), kIdPreset);
    grid->addWidget(preset, 1, 0);
    auto* close = SetControlId(new QPushButton("Close", this), 1);
    grid->addWidget(close, 1, 1, 1, 3);
    connect(close, &QPushButton::clicked, this, [this] { QDialog::accept(); });
    connect(preset, &QPushButton::clicked, this, [this] { Preset(); });
    edit->SetOnApply([this](const QString&) { ApplyEdit(); });
    OnLeftButtonUp(spin, [this] { ApplyEdit(); });
    MakeFloatingPopup(*this);
}

CKDXShutterSpeedDlg::~CKDXShutterSpeedDlg() {
    DetachEdits(*this);
    // The timer callback holds this, so it must not fire once the dialog is gone.
    timers_->KillTimer(kPollTimer);
}

void CKDXShutterSpeedDlg::OnInitDialog() {
    CameraPopupPath path = path_();
    if (!logic_.Init(path)) return;
    auto* spin = FindControl<UpDownControl>(this, kIdSpin);
    // The block lasts to the end of the method, so it covers the new range as well as Show.
    const QSignalBlocker block(spin);
    spin->SetRange32(0, logic_.Upper());
    // The step is at least 1, so the spin always has somewhere to go; a step of 10 gives stages of
    // 10, 50, 100 and 200.
    const UINT step = static_cast<UINT>(std::max(logic_.Step(), 1));
    spin->SetAccel({{0, step}, {2, 5 * step}, {3, 10 * step}, {4, 20 * step}});
    Show();
}

void CKDXShutterSpeedDlg::Show() {
    auto* edit = FindControl<kdx::viewer::ApplyEdit>(this, kIdSpeed);
    if (logic_.ShowsOneFrame()) {
        edit->setText(UiLabel(UI_FRAME));
    } else {
        edit->SetInt(logic_.Shown());
        auto* spin = FindControl<UpDownControl>(this, kIdSpin);
        const QSignalBlocker block(spin);
        spin->SetPos32(logic_.Shown());
    }
    // A spin position of 0 or more is written last and wins over the shown value; a negative one
    // changes nothing.
    if (logic_.SpinPosition() >= 0) {
        auto* spin = FindControl<UpDownControl>(this, kIdSpin);
        const QSignalBlocker block(spin);
        spin->SetPos32(logic_.SpinPosition());
    }
}

void CKDXShutterSpeedDlg::ApplyEdit() {
    if (!logic_.HasCamera()) return;
    CameraPopupPath path = path_();
    // The one-frame label reads as 0.
    logic_.ApplyEntry(FindControl<kdx::viewer::ApplyEdit>(this, kIdSpeed)->GetInt(), path);
    Show();
    timers_->SetTimer(kPollTimer, kPollMs, [this] { OnTimer(); });
}

void CKDXShutterSpeedDlg::Preset() {
    if (!logic_.HasCamera()) return;
    CameraPopupPath path = path_();
    auto* button = FindControl<QPushButton>(this, kIdPreset);
    // The menu is placed in screen coordinates, so the button's lower left corner is mapped first.
    const QPoint at = button->mapToGlobal(button->rect().bottomLeft());
    path.ShowParameterMenu(path.IsMultiDisplay() ? 0 : path.ShownCameraNo(), kMenuShutter, at.x(), at.y());
    timers_->SetTimer(kPollTimer, kPollMs, [this] { OnTimer(); });
}

void CKDXShutterSpeedDlg::OnTimer() {
    CameraPopupPath path = path_();
    // The timer keeps running until Poll returns true, and is stopped before the values are shown.
    if (!logic_.Poll(path)) return;
    timers_->KillTimer(kPollTimer);
    Show();
}

}  // namespace kdx::viewer
