/*
 * Works out from the times passed in how many frames a recording has written and which phase it is
 * in; nothing runs between calls. A run is cut into stretches, each either a ring that stays open
 * until a trigger or a fixed count of target_ frames. Start opens the first one. Trigger, Stop and
 * Advance begin with Catch, which closes a stretch that is over and leaves it to StretchEnded to
 * choose what follows. Times are in microseconds and must not go back from call to call.
 */
#include "simulated/camera_head/recording_run.h"

#include <algorithm>

namespace kdx::sim {

RecordingPlan TriggerPlan(TriggerFrameAt at, uint32_t memoryFrames, uint32_t rate, uint32_t manualAfter) {
    RecordingPlan plan;
    plan.memoryFrames = std::max(1u, memoryFrames);
    plan.rate = rate;
    const uint32_t n = plan.memoryFrames;
    switch (at) {
    case TriggerFrameAt::kStart:
        break;
    case TriggerFrameAt::kCentre:
        plan.way = RecordingWay::kEndless;
        // The trigger frame opens the second half and is taken off the count: a memory of 100
        // leaves 100 - 1 - 50 = 49 frames after it.
        plan.afterTrigger = n - 1 - n / 2;
        break;
    case TriggerFrameAt::kEnd:
        plan.way = RecordingWay::kEndless;
        break;
    case TriggerFrameAt::kManual:
        plan.way = RecordingWay::kEndless;
        plan.afterTrigger = std::min(manualAfter, n - 1);
        break;
    }
    return plan;
}

uint32_t RecordingRun::BurstFrames() const {
    return plan_.burstFrames ? std::min(plan_.burstFrames, Memory()) : Memory();
}

uint32_t RecordingRun::Events() const {
    if (plan_.events) return plan_.events;
    // BurstFrames is at least 1 and at most the memory, so the division holds: 100 frames in
    // bursts of 25 make 4 events.
    return std::max(1u, Memory() / BurstFrames());
}

uint64_t RecordingRun::FramePeriodUs() const {
    // Whole microseconds, rounded down: 3000 frames a second give 333. Rates above a million still
    // give 1, as the period is used as a divisor.
    return std::max<uint64_t>(1, 1000000 / std::max(1u, plan_.rate));
}

uint64_t RecordingRun::StartSpanUs(uint64_t from, uint64_t count) const {
    const uint64_t period = FramePeriodUs();
    if (plan_.slowDivisor <= 1) return count * period;
    const uint64_t lo = std::max<uint64_t>(from, plan_.fastFrom);
    const uint64_t hi = std::min<uint64_t>(from + count, plan_.fastTo);
    // Without an overlap the unsigned difference would wrap, so it counts as 0.
    const uint64_t fast = hi > lo ? hi - lo : 0;
    return fast * period + (count - fast) * period * plan_.slowDivisor;
}

void RecordingRun::Start(const RecordingPlan& plan, uint64_t nowUs) {
    plan_ = plan;
    stretchStartUs_ = nowUs;
    stretchWritten_ = 0;
    written_ = 0;
    triggers_ = 0;
    eventsDone_ = 0;
    waitingForTrigger_ = false;
    switch (plan_.way) {
    case RecordingWay::kStart:
        phase_ = RecordingPhase::kRecording;
        target_ = Memory();
        ring_ = false;
        break;
    case RecordingWay::kEndless:
    case RecordingWay::kEndlessBursts:
        phase_ = RecordingPhase::kEndless;
        ring_ = true;
        target_ = 0;
        break;
    case RecordingWay::kBursts:
        phase_ = RecordingPhase::kRecording;
        ring_ = false;
        target_ = BurstFrames();
        triggers_ = 1;
        break;
    }
}

void RecordingRun::Trigger(uint64_t nowUs) {
    // A burst that is over by now must be closed first, or this trigger would be ignored as one
    // that comes during the burst.
    Catch(nowUs);
    if (!Running()) return;
    if (ring_) {
        // The ring stops at the trigger frame; the frames after it follow.
        stretchWritten_ += (nowUs - stretchStartUs_) / FramePeriodUs();
        written_ = stretchWritten_;
        ring_ = false;
        ++triggers_;
        target_ = plan_.afterTrigger;
        if (plan_.way == RecordingWay::kEndlessBursts) target_ = std::min(target_, BurstFrames() - 1);
        stretchStartUs_ = nowUs;
        phase_ = RecordingPhase::kRecording;
        // With no frames to follow, the run moves on in this call, so Phase is right without
        // another Advance.
        if (target_ == 0) StretchEnded(nowUs);
        return;
    }
    if (plan_.way == RecordingWay::kBursts && waitingForTrigger_) {
        waitingForTrigger_ = false;
        ++triggers_;
        target_ = BurstFrames();
        stretchStartUs_ = nowUs;
    }
}

void RecordingRun::Stop(uint64_t nowUs) {
    Catch(nowUs);
    phase_ = RecordingPhase::kIdle;
}

RecordingPhase RecordingRun::Advance(uint64_t nowUs) {
    Catch(nowUs);
    return phase_;
}

void RecordingRun::StretchEnded(uint64_t endUs) {
    switch (plan_.way) {
    case RecordingWay::kStart:
    case RecordingWay::kEndless:
        phase_ = RecordingPhase::kEnded;
        return;
    case RecordingWay::kBursts:
        if (++eventsDone_ >= Events()) {
            phase_ = RecordingPhase::kEnded;
        } else {
            waitingForTrigger_ = true;
        }
        return;
    case RecordingWay::kEndlessBursts:
        if (++eventsDone_ >= Events()) {
            phase_ = RecordingPhase::kEnded;
        } else {
            // The next event's ring starts where this event ended.
            phase_ = RecordingPhase::kEndless;
            ring_ = true;
            target_ = 0;
            stretchStartUs_ = endUs;
        }
        return;
    }
}

void RecordingRun::Catch(uint64_t nowUs) {
    while (Running() && !waitingForTrigger_) {
        const uint64_t elapsed = nowUs > stretchStartUs_ ? nowUs - stretchStartUs_ : 0;
        if (ring_) {
            written_ = stretchWritten_ + elapsed / FramePeriodUs();
            return;
        }
        const uint64_t span =
            plan_.way == RecordingWay::kStart ? StartSpanUs(stretchWritten_, target_) : target_ * FramePeriodUs();
        if (elapsed < span) {
            written_ = stretchWritten_ + std::min<uint64_t>(target_, elapsed / FramePeriodUs());
            return;
        }
        stretchWritten_ += target_;
        written_ = stretchWritten_;
        // The end is the computed time, not nowUs, so after a late call the next ring still counts
        // its frames from where the event ended.
        StretchEnded(stretchStartUs_ + span);
    }
}

}  // namespace kdx::sim
