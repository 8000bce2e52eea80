/*
 * Works out where the waiting window opens and whether its last corner goes into the settings.
 * Placement notes the point it returns, and OnMoved compares later moves with it. OnDestroy keeps
 * the corner that SavePosition then writes, so saving comes last.
 */
#include "viewer/camera/trigger_wait_animation_logic.h"

#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

POINT TriggerWaitAnimationLogic::Placement(POINT stored, const RECT& mainWindow, int width, int height) {
    const bool centre = (stored.x == kCentre && stored.y == kCentre) || (stored.x == kReset && stored.y == kReset);
    if (centre) {
        moved_ = false;
        // A main window from 100 to 900 and a width of 64 give a left edge of 500 - 32 = 468.
        placed_ = POINT{(mainWindow.left + mainWindow.right) / 2 - width / 2,
                        (mainWindow.top + mainWindow.bottom) / 2 - height / 2};
    } else {
        placed_ = stored;
    }
    return placed_;
}

void TriggerWaitAnimationLogic::OnMoved(int x, int y) {
    // The window system may report the placement itself: only a move away
    // from it is the user's.
    if (playing_ && (x != placed_.x || y != placed_.y)) moved_ = true;
}

void TriggerWaitAnimationLogic::OnDestroy(int x, int y) {
    if (playing_ && moved_) {
        left_ = x;
        top_ = y;
    }
    playing_ = false;
}

bool TriggerWaitAnimationLogic::SavePosition(KdxSettings& settings) const {
    if (!moved_) return false;
    if ((left_ == kUnknown && top_ == kUnknown) || (left_ == kCentre && top_ == kCentre)) return false;
    POINT p{left_, top_};
    if (p.x == kReset && p.y == kReset) p = POINT{kCentre, kCentre};
    settings.SignalOfTriggerWaitingPosition = p;
    return true;
}

}  // namespace kdx::viewer
