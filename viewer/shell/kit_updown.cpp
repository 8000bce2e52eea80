/*
 * Turns spin box steps into signed deltas whose size grows with how long the press has lasted.
 * Mouse and fresh key presses restart the hold clock before the base class handles them. stepBy
 * then asks the callback, emits the signal and sets the value, in that order.
 */
#include "viewer/shell/kit_updown.h"

#include <algorithm>
#include <limits>

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/clock.h"

namespace kdx::viewer {

UpDownControl::UpDownControl(QWidget* parent) : QSpinBox(parent) {
    SetRange32(0, 100);
    PressStarted();
}

void UpDownControl::SetRange32(int32_t low, int32_t high) {
    low_ = low;
    high_ = high;
    // QSpinBox needs ordered bounds; low_ and high_ keep the caller's order, which stepBy reads
    // for direction.
    setRange(std::min(low, high), std::max(low, high));
}

void UpDownControl::GetRange32(int32_t* low, int32_t* high) const {
    if (low) *low = low_;
    if (high) *high = high_;
}

void UpDownControl::SetAccel(std::vector<UpDownAccel> accel) { accel_ = std::move(accel); }

void UpDownControl::PressStarted() { pressTick_ = GetTickCount(); }

int32_t UpDownControl::CurrentIncrement() const {
    DWORD heldMs = GetTickCount() - pressTick_;
    int32_t increment = 1;
    // The last entry reached wins: with {0, 1} and {2, 5}, a 3-second hold gives 5.
    for (const UpDownAccel& a : accel_)
        if (uint64_t{a.seconds} * 1000 <= heldMs) increment = static_cast<int32_t>(a.increment);
    return increment;
}

void UpDownControl::stepBy(int steps) {
    if (steps == 0) return;
    // With the low end above the high one the arrows run the other way.
    int64_t delta = int64_t{steps} * CurrentIncrement() * (low_ > high_ ? -1 : 1);
    delta = std::clamp<int64_t>(delta, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    const int32_t pos = value();
    if (onDeltaPos_ && onDeltaPos_(pos, static_cast<int32_t>(delta))) return;
    emit deltaPos(pos, static_cast<int>(delta));
    // Listeners get the unclipped delta; at 98 in 0..100, a delta of 5 lands on 100.
    int64_t target = std::clamp<int64_t>(int64_t{pos} + delta, minimum(), maximum());
    setValue(static_cast<int32_t>(target));
}

void UpDownControl::mousePressEvent(QMouseEvent* event) {
    PressStarted();
    QSpinBox::mousePressEvent(event);
}

void UpDownControl::keyPressEvent(QKeyEvent* event) {
    // Auto-repeats belong to the same hold; restarting on them would stop acceleration building
    // up.
    if (!event->isAutoRepeat()) PressStarted();
    QSpinBox::keyPressEvent(event);
}

}  // namespace kdx::viewer
