/*
 * Limits the frames and events of a random trigger and passes them to the camera as parameters.
 * Init copies the camera's limits and must succeed before the apply methods do anything;
 * ApplyFrames goes on to ApplyEvents in random-centre mode, where the event count depends on the
 * frames.
 */
#include "viewer/camera/random_trigger_logic.h"

#include <algorithm>
#include <cstdint>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_popup_path.h"

namespace kdx::viewer {

int LimitRandomTimes(int events, int frames, int maxFrame, int maxEvents) {
    // The product is taken in 64 bits so it cannot overflow. With 100 frames, 50 events and a
    // memory of 3000 frames, 5000 is too many and events becomes 30; frames above the memory give
    // 0, which the last line raises to 1.
    if (frames > 0 && int64_t{frames} * events > maxFrame) events = maxFrame / frames;
    events = std::min(events, maxEvents);
    return std::max(events, 1);
}

bool RandomTimesAvailable(int maxEvents, int triggerMode) {
    // Only the top byte names the mode; the lower 24 bits are ignored.
    const int code = triggerMode & static_cast<int>(0xFF000000u);
    return maxEvents > 0 && (code == kTriggerRandomCentreCode || code == kTriggerRandomManualCode);
}

bool RandomTriggerLogic::Init(CameraPopupPath& path) {
    CZvcDataFromCamera* camera = path.ShownCamera();
    hasCamera_ = camera != nullptr;
    if (!camera) return false;
    const CAMERA_PARAMS p = camera->GetCameraParams();
    maxFrame_ = p.MaxFrame;
    frames_ = p.RandomTriggerNumber;
    maxEvents_ = p.MaxRandomTimes;
    eventsEnabled_ = RandomTimesAvailable(maxEvents_, p.TriggerMode);
    events_ = 0;
    if (eventsEnabled_) {
        events_ = p.RandomTriggerTimes;
        const int code = p.TriggerMode & static_cast<int>(0xFF000000u);
        if (code == kTriggerRandomCentreCode && frames_ > 0 && int64_t{frames_} * events_ > maxFrame_)
            events_ = maxFrame_ / frames_;
        events_ = std::max(events_, 1);
    }
    return true;
}

void RandomTriggerLogic::ApplyFrames(int entry, int eventsEntry, CameraPopupPath& path) {
    if (!hasCamera_) return;
    // The inner max keeps the upper bound from falling below 1, as std::clamp requires.
    frames_ = std::clamp(entry, 1, std::max(maxFrame_, 1));
    path.Apply(kParamRandomTriggerNumber, frames_);
    CZvcDataFromCamera* camera = path.ShownCamera();
    if (!camera) return;
    const int code = camera->GetCameraParams().TriggerMode & static_cast<int>(0xFF000000u);
    if (code == kTriggerRandomCentreCode && eventsEnabled_) ApplyEvents(eventsEntry, frames_, path);
}

void RandomTriggerLogic::ApplyEvents(int entry, int framesEntry, CameraPopupPath& path) {
    if (!hasCamera_ || !eventsEnabled_) return;
    events_ = LimitRandomTimes(entry, framesEntry, maxFrame_, maxEvents_);
    path.Apply(kParamRandomTriggerTimes, events_);
}

}  // namespace kdx::viewer
