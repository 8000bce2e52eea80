// The Random Trigger popup's rules without widgets: how many frames the
// camera records per trigger event and, in the random-centre and
// random-manual modes, how many events; each value confirmed goes to the
// camera at once (parameters 34 and 42).
#pragma once

#include <string>

namespace kdx::viewer {

class CameraPopupPath;

enum TriggerPopupParamId : int {
    kParamRandomTriggerNumber = 34,
    kParamManualTriggerPosition = 35,
    kParamRandomManualPosition = 36,
    kParamRandomTriggerTimes = 42,
};

constexpr int kTriggerRandomCode = 0x3000000;
constexpr int kTriggerManualCode = 0x4000000;
constexpr int kTriggerRandomCentreCode = 0x6000000;
constexpr int kTriggerRandomManualCode = 0x7000000;

// The number of events for `frames` per event: no more than the memory of
// `maxFrame` frames holds, no more than `maxEvents`, at least 1.
int LimitRandomTimes(int events, int frames, int maxFrame, int maxEvents);

// The events part shared with the random-manual position popup: enabled
// only when the camera counts events and runs random centre or random manual.
bool RandomTimesAvailable(int maxEvents, int triggerMode);

class RandomTriggerLogic {
public:
    // Reads the camera; false without one (the popup stays empty).
    bool Init(CameraPopupPath& path);
    bool HasCamera() const { return hasCamera_; }

    // Frames per event typed in 1198: limited to 1 .. the memory, applied;
    // in random-centre mode the number of events follows.
    void ApplyFrames(int entry, int eventsEntry, CameraPopupPath& path);
    // Events typed in 1200 with the frames of 1198.
    void ApplyEvents(int entry, int framesEntry, CameraPopupPath& path);

    int MaxFrame() const { return maxFrame_; }
    int Frames() const { return frames_; }
    int MaxEvents() const { return maxEvents_; }
    int Events() const { return events_; }
    bool EventsEnabled() const { return eventsEnabled_; }

private:
    bool hasCamera_ = false;
    int maxFrame_ = 0;
    int frames_ = 0;
    int maxEvents_ = 0;
    int events_ = 0;
    bool eventsEnabled_ = false;
};

}  // namespace kdx::viewer
