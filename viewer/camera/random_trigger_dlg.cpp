/*
 * Shows the frames and events of a random trigger and sends confirmed values through
 * RandomTriggerLogic. The constructor builds the controls, and OnInitDialog then reads the camera
 * and sets the ranges. From there a confirmation reads both edits, lets the logic limit and apply
 * the value, and has Show write the logic's result back. The camera path is asked for anew each
 * time, not kept.
 */
#include "viewer/camera/random_trigger_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "viewer/camera/camera_popup_kit.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_updown.h"

namespace kdx::viewer {

namespace {

enum : int {
    kIdFrames = 1198,
    kIdFramesSpin = 1199,
    kIdEvents = 1200,
    kIdEventsSpin = 1201,
    kIdEventsLabel = 1216,
};

}  // namespace

CKDXRandomTriggerDlg::CKDXRandomTriggerDlg(PathSource path, QWidget* parent)
    : QDialog(parent), path_(std::move(path)) {
    SetControlId(this, kTemplateId);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Random frames", this), 0, 0);
    auto* frames = SetControlId(new ApplyEdit(this), kIdFrames);
    frames->SetDigitsOnly(true);
    grid->addWidget(frames, 0, 1);
    auto* framesSpin = SetControlId(new UpDownControl(this), kIdFramesSpin);
    BindBuddy(framesSpin, frames);
    grid->addWidget(framesSpin, 0, 2);
    grid->addWidget(SetControlId(new QLabel("Max Random times", this), kIdEventsLabel), 1, 0);
    auto* events = SetControlId(new ApplyEdit(this), kIdEvents);
    events->SetDigitsOnly(true);
    grid->addWidget(events, 1, 1);
    auto* eventsSpin = SetControlId(new UpDownControl(this), kIdEventsSpin);
    BindBuddy(eventsSpin, events);
    grid->addWidget(eventsSpin, 1, 2);
    auto* close = SetControlId(new QPushButton("Close", this), 1);
    connect(close, &QPushButton::clicked, this, [this] { QDialog::accept(); });
    grid->addWidget(close, 2, 1, 1, 2);

    // Confirming the edit and releasing the mouse over the spin lead to the same call, so frames
    // stepped with the spin need no further confirmation.
    frames->SetOnApply([this](const QString&) { ApplyFrames(); });
    OnLeftButtonUp(framesSpin, [this] { ApplyFrames(); });
    // Releasing the mouse over the events spin only changes the edit.
    events->SetOnApply([this](const QString&) { ApplyEvents(); });
    MakeFloatingPopup(*this);
}

CKDXRandomTriggerDlg::~CKDXRandomTriggerDlg() { DetachEdits(*this); }

void CKDXRandomTriggerDlg::OnInitDialog() {
    CameraPopupPath path = path_();
    // Without a camera the ranges and edits stay as built, and both apply methods return early
    // because HasCamera is false.
    if (!logic_.Init(path)) return;
    auto* framesSpin = FindControl<UpDownControl>(this, kIdFramesSpin);
    framesSpin->SetRange32(1, logic_.MaxFrame());
    framesSpin->SetAccel({{0, 1}, {2, 10}, {3, 100}, {4, 1000}, {5, 10000}});
    const bool events = logic_.EventsEnabled();
    auto* eventsSpin = FindControl<UpDownControl>(this, kIdEventsSpin);
    eventsSpin->setEnabled(events);
    FindControl<ApplyEdit>(this, kIdEvents)->setEnabled(events);
    FindControl<QLabel>(this, kIdEventsLabel)->setEnabled(events);
    // Events are enabled only when the camera's maximum is above 0, so the range 1 to MaxEvents is
    // never reversed.
    if (events) eventsSpin->SetRange32(1, logic_.MaxEvents());
    Show();
}

void CKDXRandomTriggerDlg::ApplyFrames() {
    if (!logic_.HasCamera()) return;
    CameraPopupPath path = path_();
    // The events entry goes along because a new frame count can lower the number of events in
    // random-centre mode. Show then replaces what was typed with the limited values, so an entry
    // of 0 comes back as 1.
    logic_.ApplyFrames(FindControl<ApplyEdit>(this, kIdFrames)->GetInt(),
                       FindControl<ApplyEdit>(this, kIdEvents)->GetInt(), path);
    Show();
}

void CKDXRandomTriggerDlg::ApplyEvents() {
    if (!logic_.HasCamera()) return;
    CameraPopupPath path = path_();
    logic_.ApplyEvents(FindControl<ApplyEdit>(this, kIdEvents)->GetInt(),
                       FindControl<ApplyEdit>(this, kIdFrames)->GetInt(), path);
    Show();
}

void CKDXRandomTriggerDlg::Show() {
    auto* framesSpin = FindControl<UpDownControl>(this, kIdFramesSpin);
    {
        // The spin's signals are blocked so that writing the position is not taken for a step by
        // the user.
        const QSignalBlocker block(framesSpin);
        framesSpin->SetPos32(logic_.Frames());
    }
    FindControl<ApplyEdit>(this, kIdFrames)->SetInt(logic_.Frames());
    auto* events = FindControl<ApplyEdit>(this, kIdEvents);
    if (!logic_.EventsEnabled()) {
        events->clear();
        return;
    }
    auto* eventsSpin = FindControl<UpDownControl>(this, kIdEventsSpin);
    const QSignalBlocker block(eventsSpin);
    eventsSpin->SetPos32(logic_.Events());
    events->SetInt(logic_.Events());
}

}  // namespace kdx::viewer
