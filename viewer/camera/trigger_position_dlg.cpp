/*
 * Builds the controls of both trigger position popups and ties them to TriggerPositionLogic, which
 * holds the values and the rules. The constructor only creates and connects widgets; OnInitDialog
 * then reads the camera, and until that succeeds confirmed entries are dropped. A confirmed entry
 * goes through Run, which lets the logic correct and send it, and Show then writes the logic's
 * view back over what was typed. Dragging the slider takes a shorter way that changes the display
 * but sends nothing.
 */
#include "viewer/camera/trigger_position_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "viewer/camera/camera_popup_kit.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_slider.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/ui_labels.h"

namespace kdx::viewer {

namespace {

// Controls are looked up by these numbers, so each must stay unique within the dialog. The window
// and events controls exist only in the random manual popup, and code that looks them up must
// check the kind first.
enum : int {
    kIdTotal = 1075,
    kIdSlider = 1037,
    kIdBefore = 1042,
    kIdAfter = 1043,
    kIdBeforePercent = 1044,
    kIdAfterPercent = 1045,
    kIdWindow = 1198,
    kIdWindowSpin = 1199,
    kIdEvents = 1200,
    kIdEventsSpin = 1201,
    kIdEventsLabel = 1216,
    kIdPositionLabel = 1204,
};

}  // namespace

CKDXTriggerPosDlgBase::CKDXTriggerPosDlgBase(TriggerPositionLogic::Kind kind, PathSource path, QWidget* parent)
    : QDialog(parent), kind_(kind), path_(std::move(path)), logic_(kind) {
    const bool manual = kind == TriggerPositionLogic::Kind::Manual;
    SetControlId(this, manual ? CKDXManualTriggerPosDlg::kTemplateId : CKDXTriggerPositionDlg::kTemplateId);
    auto* grid = new QGridLayout(this);
    // Only the last widget of a grid line advances the row, so the shared part below follows
    // whichever head was built: the slider lands in row 1 for manual and in row 3 for random
    // manual.
    int row = 0;
    if (manual) {
        grid->addWidget(SetControlId(new QLabel("Total Frame : 1", this), kIdTotal), row++, 0, 1, 4);
    } else {
        grid->addWidget(new QLabel("Random frames", this), row, 0);
        auto* window = SetControlId(new ApplyEdit(this), kIdWindow);
        window->SetDigitsOnly(true);
        grid->addWidget(window, row, 1);
        auto* windowSpin = SetControlId(new UpDownControl(this), kIdWindowSpin);
        BindBuddy(windowSpin, window);
        grid->addWidget(windowSpin, row++, 2);
        grid->addWidget(SetControlId(new QLabel("Max Random times", this), kIdEventsLabel), row, 0);
        auto* events = SetControlId(new ApplyEdit(this), kIdEvents);
        events->SetDigitsOnly(true);
        grid->addWidget(events, row, 1);
        auto* eventsSpin = SetControlId(new UpDownControl(this), kIdEventsSpin);
        BindBuddy(eventsSpin, events);
        grid->addWidget(eventsSpin, row++, 2);
        grid->addWidget(SetControlId(new QLabel("Manuel Trigger Position", this), kIdPositionLabel), row++, 0, 1, 4);

        // Shared by the edit and its spin. Both edits are read when it runs, because a new window
        // size also changes how many events fit; the events value goes unused while events are
        // disabled.
        auto applyWindow = [this] {
            Run([this](CameraPopupPath& p) {
                logic_.ApplyRandomFrames(FindControl<ApplyEdit>(this, kIdWindow)->GetInt(),
                                         FindControl<ApplyEdit>(this, kIdEvents)->GetInt(), p);
            });
        };
        window->SetOnApply([applyWindow](const QString&) { applyWindow(); });
        // The spin is hooked on button release and not on each value change, so the values passed
        // while an arrow is held are not sent to the camera.
        OnLeftButtonUp(windowSpin, applyWindow);
        events->SetOnApply([this](const QString&) {
            Run([this](CameraPopupPath& p) {
                logic_.ApplyRandomTimes(FindControl<ApplyEdit>(this, kIdEvents)->GetInt(), p);
            });
        });
    }
    auto* slider = SetControlId(new ScrollSlider(Qt::Horizontal, this), kIdSlider);
    grid->addWidget(slider, row++, 0, 1, 4);
    grid->addWidget(new QLabel("Before trigger", this), row, 0);
    auto* before = SetControlId(new ApplyEdit(this), kIdBefore);
    // The frames before the trigger are what remains of the range, so they are shown but cannot be
    // typed.
    before->setReadOnly(true);
    grid->addWidget(before, row, 1);
    grid->addWidget(new QLabel("frame", this), row, 2);
    auto* beforePercent = SetControlId(new ApplyEdit(this), kIdBeforePercent);
    beforePercent->setReadOnly(true);
    grid->addWidget(beforePercent, row, 3);
    grid->addWidget(new QLabel("%", this), row++, 4);
    grid->addWidget(new QLabel("After trigger", this), row, 0);
    auto* after = SetControlId(new ApplyEdit(this), kIdAfter);
    after->SetDigitsOnly(true);
    grid->addWidget(after, row, 1);
    grid->addWidget(new QLabel("frame", this), row, 2);
    auto* afterPercent = SetControlId(new ApplyEdit(this), kIdAfterPercent);
    // Has no digits-only rule, unlike the frame edits, because a percentage such as 33.33 needs
    // its decimal point.
    grid->addWidget(afterPercent, row, 3);
    grid->addWidget(new QLabel("%", this), row++, 4);
    auto* close = SetControlId(new QPushButton("Close", this), 1);
    // Entries are applied as they are confirmed, so closing has nothing left to commit.
    connect(close, &QPushButton::clicked, this, [this] { QDialog::accept(); });
    grid->addWidget(close, row, 3, 1, 2);

    after->SetOnApply([this](const QString&) {
        Run([this](CameraPopupPath& p) { logic_.ApplyAfterFrames(FindControl<ApplyEdit>(this, kIdAfter)->GetInt(), p); });
    });
    afterPercent->SetOnApply([this](const QString& text) {
        Run([this, text](CameraPopupPath& p) { logic_.ApplyAfterPercent(text.trimmed().toStdString(), p); });
    });
    // The camera gets one value when the scroll ends; positions on the way there only refresh the
    // numbers, so a drag does not flood it with settings.
    slider->SetOnScroll([this](int code, int pos) {
        if (code == SB_ENDSCROLL) {
            Run([this, pos](CameraPopupPath& p) { logic_.SliderEnded(pos, p); });
        } else {
            logic_.SliderMoved(pos);
            Show();
        }
    });
    MakeFloatingPopup(*this);
}

// Asks for the path on every call and never keeps it, so each step works on the camera window as
// it is at that moment. Show runs even if the logic refused or limited the entry, which puts the
// valid value back into the edit.
template <class Step>
void CKDXTriggerPosDlgBase::Run(Step step) {
    if (!logic_.HasCamera()) return;
    CameraPopupPath path = path_();
    step(path);
    Show();
}

// The edits are child widgets, deleted by the QWidget base after logic_ and path_ are already
// gone, yet their callbacks capture this dialog. They are detached here, while those members still
// exist.
CKDXTriggerPosDlgBase::~CKDXTriggerPosDlgBase() { DetachEdits(*this); }

void CKDXTriggerPosDlgBase::OnInitDialog() {
    CameraPopupPath path = path_();
    // Without a camera the controls stay as the constructor left them.
    if (!logic_.Init(path)) return;
    if (kind_ == TriggerPositionLogic::Kind::Manual) {
        FindControl<QLabel>(this, kIdTotal)
            ->setText(QString("%1 : %2").arg(UiLabel(UI_TOTAL_FRAME)).arg(logic_.Total()));
    } else {
        auto* windowSpin = FindControl<UpDownControl>(this, kIdWindowSpin);
        // A window can be neither empty nor longer than the camera's whole memory.
        windowSpin->SetRange32(1, logic_.Total());
        windowSpin->SetAccel({{0, 1}, {2, 10}, {3, 100}, {4, 1000}, {5, 10000}});
        const auto& v = logic_.Shown();
        auto* eventsSpin = FindControl<UpDownControl>(this, kIdEventsSpin);
        // The spin, the edit and the label of the event count are switched together, and only
        // here; Show reads the flag but does not change their enabled state.
        eventsSpin->setEnabled(v.eventsEnabled);
        FindControl<ApplyEdit>(this, kIdEvents)->setEnabled(v.eventsEnabled);
        FindControl<QLabel>(this, kIdEventsLabel)->setEnabled(v.eventsEnabled);
        if (v.eventsEnabled) eventsSpin->SetRange32(1, v.maxEvents);
    }
    // Comes after the spin ranges are set, so the positions it writes meet the new limits.
    Show();
}

void CKDXTriggerPosDlgBase::Show() {
    const auto& v = logic_.Shown();
    FindControl<ApplyEdit>(this, kIdAfter)->setText(QString::fromStdString(v.after));
    FindControl<ApplyEdit>(this, kIdBefore)->setText(QString::fromStdString(v.before));
    FindControl<ApplyEdit>(this, kIdAfterPercent)->setText(QString::fromStdString(v.afterPercent));
    FindControl<ApplyEdit>(this, kIdBeforePercent)->setText(QString::fromStdString(v.beforePercent));
    auto* slider = FindControl<ScrollSlider>(this, kIdSlider);
    // Setting the range or the value of a slider can emit signals; blocking them keeps a refresh
    // from looking like the user's own scrolling.
    const QSignalBlocker block(slider);
    // The range goes in before the value, because a Qt slider clamps a value to the range it has
    // at that moment.
    slider->setRange(v.sliderMin, v.sliderMax);
    slider->setPageStep(v.sliderPage);
    slider->setValue(v.sliderPos);
    if (kind_ == TriggerPositionLogic::Kind::RandomManual) {
        auto* windowSpin = FindControl<UpDownControl>(this, kIdWindowSpin);
        const QSignalBlocker blockSpin(windowSpin);
        windowSpin->SetPos32(v.window);
        // Written directly, as the blocked spin cannot be relied on to signal its edit.
        FindControl<ApplyEdit>(this, kIdWindow)->SetInt(v.window);
        auto* events = FindControl<ApplyEdit>(this, kIdEvents);
        if (v.eventsEnabled) {
            auto* eventsSpin = FindControl<UpDownControl>(this, kIdEventsSpin);
            const QSignalBlocker blockEvents(eventsSpin);
            eventsSpin->SetPos32(v.events);
            events->SetInt(v.events);
        } else {
            events->clear();
        }
    }
}

}  // namespace kdx::viewer
