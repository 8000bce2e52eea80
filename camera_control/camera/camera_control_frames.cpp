// Frame numbering: the library's inner numbers (memory order, -1 live) and
// the camera's device numbers (1-based from the trigger frame, 0 live), the
// trigger frame that links them, and the maximum frame count they range over.
#include <algorithm>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/shared_field.h"

using kdx::zvc::LoadShared;
using kdx::zvc::StoreShared;

using kdx::zvc::DriverAnswer;

int CCameraControl::InnerToDeviceFrame(int inner) const {
    if (inner < 0) return 0;
    const int64_t count = LoadShared(Params().MaxFrame);
    int64_t device = static_cast<int64_t>(inner) - LoadShared(Params().TriggerFrame) + 1;
    if (device > count) {
        device -= count;
    } else if (device < 1) {
        device += count;
    }
    return static_cast<int>(device);
}

int CCameraControl::DeviceToInnerFrame(int device) const {
    if (device <= 0) return 0;
    const int64_t count = LoadShared(Params().MaxFrame);
    int64_t inner = static_cast<int64_t>(device) - 1 + LoadShared(Params().TriggerFrame);
    // A device number past the recording wraps once more rather than
    // pointing beyond the camera memory.
    if (count > 0) inner %= count;
    return static_cast<int>(inner);
}

void CCameraControl::UpdateTriggerFrame() {
    CAMERA_PARAMS& p = Params();
    const int count = p.MaxFrame;
    int trigger = 0;
    switch (p.TriggerMode & kTriggerModeMask) {
    case TRIGGER_CENTER:
        trigger = count / 2;
        break;
    case TRIGGER_END:
        trigger = count - 1;
        break;
    case TRIGGER_MANUAL:
        trigger = p.ManualTriggerPosition;
        break;
    default:
        trigger = 0;
        break;
    }
    if (trigger >= count) trigger = count - 1;
    if (trigger < 0) trigger = 0;
    StoreShared(p.TriggerFrame, trigger);
    m_FrameParams.Trigger = trigger;
}

int CCameraControl::GetMaxFrame(int& count) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer = GetProperty(CP_MAX_FRAME);
    count = answer.value;
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;

    const int frames = answer.value;
    StoreShared(Params().MaxFrame, frames);
    FRAME_PARAMS& f = m_FrameParams;
    f.Total = frames;
    f.End = frames - 1;
    f.AreaEnd = std::min(f.AreaEnd, frames - 1);
    if (f.AreaEnd <= 0) f.AreaEnd = 0;
    f.AreaStart = std::min(f.AreaStart, f.AreaEnd);
    UpdateTriggerFrame();
    return ZVC_SUCCESS;
}
