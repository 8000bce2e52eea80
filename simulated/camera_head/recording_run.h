// One recording into camera memory as it runs in time: the camera writes
// frames at its record rate on the process clock (virtual time in tests)
// and ends by itself the way its trigger mode asks. The camera heads and
// the simulated boards that record share it; each keeps its own command
// and register set in front of it and asks the run where it stands.
//
// The four ways a trigger mode records:
// - kStart: from the start (the trigger) until the memory is full; the
//   two-stage modes too, with their slow stretch.
// - kEndless: into the memory as a ring until the trigger, then the frames
//   that follow the trigger frame, then the end (Centre, End, Manual).
// - kBursts: each trigger records a burst of frames; the start is the first
//   trigger; the end comes when the last burst the memory holds is written
//   (Random, Random reset).
// - kEndlessBursts: each event records a ring until its trigger, then the
//   frames that follow the trigger frame; the end comes after the last
//   event (Random centre, Random manual).
#pragma once

#include <cstdint>

namespace kdx::sim {

enum class RecordingWay : uint8_t { kStart, kEndless, kBursts, kEndlessBursts };

struct RecordingPlan {
    RecordingWay way = RecordingWay::kStart;
    uint32_t memoryFrames = 0;    // frames of the memory (or partition); at least 1 is used
    uint32_t rate = 1000;         // frames a second; 0 counts as 1
    uint32_t afterTrigger = 0;    // kEndless, kEndlessBursts: frames after the trigger frame
    uint32_t burstFrames = 0;     // kBursts, kEndlessBursts: frames of one event
    uint32_t events = 0;          // kBursts, kEndlessBursts: events; 0: as many as the memory holds
    // Two-stage: frames outside [fastFrom, fastTo) run `slowDivisor` times
    // slower (1: no slow stretch).
    uint32_t slowDivisor = 1;
    uint32_t fastFrom = 0;
    uint32_t fastTo = 0;
};

// Where the trigger frame of a recording lies, and so how it records:
// kStart from the trigger to the end of memory; the others a ring until the
// trigger, then the frames after it: none (end), the second half of the
// memory (centre), or the manual count (at most the memory less one).
enum class TriggerFrameAt : uint8_t { kStart, kCentre, kEnd, kManual };
RecordingPlan TriggerPlan(TriggerFrameAt at, uint32_t memoryFrames, uint32_t rate, uint32_t manualAfter = 0);

// Where a run stands.
enum class RecordingPhase : uint8_t {
    kIdle,         // no recording, or stopped
    kEndless,      // writing a ring, waiting for the trigger
    kRecording,    // writing towards the end (or waiting for the next burst's trigger)
    kEnded,        // ended by itself
};

class RecordingRun {
public:
    // Starts a recording at `nowUs`; a kBursts run takes the start as its
    // first trigger.
    void Start(const RecordingPlan& plan, uint64_t nowUs);
    // A trigger event. Ignored while idle or ended, in kStart, and in
    // kBursts while a burst is still being written.
    void Trigger(uint64_t nowUs);
    // Ends the run at once (the camera was stopped); what was written stays.
    void Stop(uint64_t nowUs);
    // Brings the run up to `nowUs` and answers its phase there.
    RecordingPhase Advance(uint64_t nowUs);
    RecordingPhase Phase() const { return phase_; }
    bool Running() const { return phase_ == RecordingPhase::kEndless || phase_ == RecordingPhase::kRecording; }
    // Frames written so far (all events), as of the last Advance.
    uint64_t FramesWritten() const { return written_; }
    // Triggers taken (kBursts, kEndlessBursts: events begun).
    uint32_t Triggers() const { return triggers_; }
    const RecordingPlan& Plan() const { return plan_; }

private:
    uint32_t Memory() const { return plan_.memoryFrames ? plan_.memoryFrames : 1; }
    uint32_t BurstFrames() const;
    uint32_t Events() const;
    // Time to write frames [from, from + count) of a kStart run, in us.
    uint64_t StartSpanUs(uint64_t from, uint64_t count) const;
    uint64_t FramePeriodUs() const;
    // Writes from the current stretch up to nowUs, moving the phase on.
    void Catch(uint64_t nowUs);
    // The current stretch was written to its end at endUs.
    void StretchEnded(uint64_t endUs);

    RecordingPlan plan_;
    RecordingPhase phase_ = RecordingPhase::kIdle;
    uint64_t stretchStartUs_ = 0;   // when the current stretch began
    uint64_t stretchWritten_ = 0;   // frames written in earlier stretches
    uint32_t target_ = 0;           // frames of the current stretch, unless it is a ring
    bool ring_ = false;             // the current stretch runs until a trigger
    uint64_t written_ = 0;
    uint32_t triggers_ = 0;
    bool waitingForTrigger_ = false;  // kBursts: between bursts
    uint32_t eventsDone_ = 0;
};

}  // namespace kdx::sim
