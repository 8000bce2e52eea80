/*
 * Shows and switches the recording time restriction, with a countdown driven by a repeating timer.
 * Init and the check box handler both decide whether the timer runs; each tick asks the page for
 * its camera and rewrites the label. Timers come from the setup context when it supplies them,
 * otherwise the block creates its own, and the destructor stops the countdown in either case.
 */
#include "viewer/setup/restriction_block.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/setup/prop_camera_setup.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

namespace {

constexpr int kParamRestriction = 13;
const char* const kNoLimit = "Usable time  :  No Limit";

}  // namespace

RestrictionBlock::RestrictionBlock(CKDXPropCameraSetup& page, QWidget* parent) : QWidget(parent), page_(page) {
    if (page.Context().timers) {
        // Borrowed timers can outlive this block, and the countdown callback captures the block,
        // which is why the destructor has to stop it.
        timers_ = page.Context().timers;
    } else {
        ownTimers_ = std::make_unique<QtTimers>();
        timers_ = ownTimers_.get();
    }
    auto* group = new QGroupBox(tr("Record rate Restriction Time ( over 3000FPS)"), this);
    auto* box = new QVBoxLayout(group);
    enable_ = SetControlId(new QCheckBox(tr("Enable restriction"), group), kEnable);
    usableTime_ = SetControlId(new QLabel(QStringLiteral("Usable time  :  00:00"), group), kUsableTime);
    box->addWidget(enable_);
    box->addWidget(usableTime_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    // The clicked signal ignores setChecked, so Init can set the tick without applying the
    // parameter.
    connect(enable_, &QCheckBox::clicked, this, [this](bool ticked) { OnEnable(ticked); });
}

// The countdown goes with the page's window.
RestrictionBlock::~RestrictionBlock() { StopCountdown(); }

// Without a camera the block stays as it was.
void RestrictionBlock::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!camera) return;
    const bool on = camera->GetEnableRestrictionTime() != 0;
    enable_->setChecked(on);
    if (cameraNo != 0) {
        // The limit is inclusive: exactly 3000 already counts as restricted, 2999 does not.
        const bool restricted = camera->GetRecordRate() >= kRestrictedRate;
        if (restricted && on) {
            StartCountdown();
        } else {
            StopCountdown();
            usableTime_->setText(QString::fromLatin1(kNoLimit));
        }
        // Below the limit the box cannot be changed for a single camera, though its tick still
        // shows the camera's setting.
        enable_->setEnabled(restricted);
        usableTime_->show();
    } else {
        enable_->setEnabled(true);
        usableTime_->hide();
    }
}

void RestrictionBlock::OnEnable(bool ticked) {
    if (ticked) {
        StartCountdown();
    } else {
        StopCountdown();
        usableTime_->setText(QString::fromLatin1(kNoLimit));
    }
    page_.ApplyParam(kParamRestriction, ticked ? 1 : 0);
}

void RestrictionBlock::StartCountdown() {
    // The label changes with the first tick, 100 ms later, and keeps its former text until then.
    timers_->SetTimer(kCountdownTimer, kCountdownMs, [this] { ShowRestTime(); });
}

void RestrictionBlock::StopCountdown() { timers_->KillTimer(kCountdownTimer); }

// Asks for the camera at each tick rather than keeping a pointer, and skips the update when there
// is none.
void RestrictionBlock::ShowRestTime() {
    CZvcDataFromCamera* camera = page_.CameraData();
    if (!camera) return;
    const int rest = camera->GetRestrictionRestTime();
    // Splits the remaining time by 60: a rest of 125 is shown as 02:05.
    usableTime_->setText(QString::asprintf("Usable time  :  %02d:%02d", rest / 60, rest % 60));
}

}  // namespace kdx::viewer
