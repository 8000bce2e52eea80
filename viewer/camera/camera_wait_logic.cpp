#include "viewer/camera/camera_wait_logic.h"

#include <cstdint>

#include "platform/clock.h"
#include "recording_container/zvc_data_from_camera.h"

namespace kdx::viewer {

bool CameraWaitLogic::Start() {
    failures_ = 0;
    return camera_ != nullptr;
}

bool CameraWaitLogic::Tick() {
    if (!camera_) return true;
    int32_t state = 1;
    if (camera_->ExtraCommand(57, reinterpret_cast<uintptr_t>(&state)) != 0) return state == 0;
    // The camera did not answer: give it a second before the next try.
    ++failures_;
    ::Sleep(kPollMs);
    return failures_ >= kMaxFailures;
}

}  // namespace kdx::viewer
