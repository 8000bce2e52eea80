// CCameraControl: the trigger mode and its frame counts. CP_TRIGGER_MODE
// carries the TriggerModeCode in bits 24-31 and a frame count or position in
// bits 0-23; the manual modes count their position back from the end of the
// memory (Manual) or of the random block (RandomManual).
#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_settings_rules.h"

using kdx::zvc::DriverAnswer;
using kdx::zvc::settings::IsRandomMode;

namespace {

// A value read from the camera has a count or position in its low bits, so it must pass through
// here before it is compared with a plain mode code.
int ModeOf(int value) { return value & kTriggerModeMask; }

// The two-stage codes keep their low bits: they select the stage ratio.
bool IsTwoStage(int mode) { return ModeOf(mode) == TRIGGER_TWO_STAGE_1_1; }

// Both parts are masked before they are joined, so a negative or oversized count cannot spill into
// the mode bits: a low of -1 becomes 0xFFFFFF and the code stays intact.
int WithLowBits(int mode, int low) {
    return static_cast<int>((static_cast<uint32_t>(ModeOf(mode))) |
                            (static_cast<uint32_t>(low) & static_cast<uint32_t>(kTriggerValueMask)));
}

}  // namespace

// For the two manual modes the low bits of the argument are dropped and rebuilt from the cached
// position, so a caller must store a new position in the parameters before calling. Other modes,
// two-stage ratios included, go to the camera as given.
int CCameraControl::SetTriggerMode(int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    const int code = ModeOf(mode);
    int value = mode;

    if (IsRandomMode(code)) {
        // The frames per event go first; the camera's answer does not stop
        // the mode change.
        CallDriverOnce(DP_SET_PROPERTY, CP_RANDOM_TRIGGER_NUMBER, p.RandomTriggerNumber);
    }
    if (code == TRIGGER_MANUAL) {
        // With MaxFrame 1000 and position 300 the camera is sent 700; GetTriggerMode turns it back
        // with 1000 - 700 = 300.
        value = WithLowBits(code, p.MaxFrame - p.ManualTriggerPosition);
    } else if (code == TRIGGER_RANDOM_MANUAL) {
        const int frames = p.RandomTriggerNumber - p.RandomManualPosition;
        // The count sent is at least 1. With 50 frames per event, position 10 sends 40, while a
        // position of 50 or more, left over from a larger block, sends 1 and is read back as 49.
        value = WithLowBits(code, frames > 0 ? frames : 1);
    }

    if (SetProperty(CP_TRIGGER_MODE, value).timedOut) return ZVC_TIMEOUT;
    int read = 0;
    // Reading the mode back brings the cached mode, counts and positions in line with what the
    // camera took.
    const int result = GetTriggerMode(read);
    if (result != ZVC_SUCCESS) return result;
    UpdateTriggerFrame();
    return ZVC_SUCCESS;
}

// Besides returning the mode, this refreshes the cached count or position that belongs to it.
// Manual positions are derived from MaxFrame, so after a change of memory layout MaxFrame has to
// be read first, as SetRecordRate and SetResolution do.
int CCameraControl::GetTriggerMode(int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    const DriverAnswer answer = GetProperty(CP_TRIGGER_MODE);
    if (answer.timedOut) return ZVC_TIMEOUT;

    const int code = ModeOf(answer.value);
    const int low = answer.value & kTriggerValueMask;
    mode = code;
    p.TriggerMode = code;

    auto readRandomNumber = [&] {
        const int number = CallDriverOnce(DP_GET_PROPERTY, CP_RANDOM_TRIGGER_NUMBER);
        // When the number cannot be read, the low bits of the mode value stand in for it.
        p.RandomTriggerNumber =
            (number == DP_RESULT_BUSY || number == DP_RESULT_UNSUPPORTED) ? low : number;
    };
    if (code == TRIGGER_RANDOM || code == TRIGGER_RANDOM_RESET || code == TRIGGER_RANDOM_CENTER) {
        readRandomNumber();
    } else if (code == TRIGGER_MANUAL) {
        p.ManualTriggerPosition = p.MaxFrame - low;
    } else if (code == TRIGGER_RANDOM_MANUAL) {
        // The number has to be refreshed before the subtraction, since the position is counted
        // back from the end of that block.
        readRandomNumber();
        p.RandomManualPosition = p.RandomTriggerNumber - low;
    } else if (IsTwoStage(answer.value)) {
        // Here the low bits stay in both the result and the cache; for the other modes both hold
        // the bare code.
        mode = answer.value;
        p.TriggerMode = answer.value;
    }
    UpdateTriggerFrame();
    return ZVC_SUCCESS;
}

int CCameraControl::SetRandomTriggerNumber(int frames) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveRandomTrigger) return ZVC_NOT_SUPPORTED;
    int mode = 0;
    // Refreshes TriggerMode, so the test below looks at the camera's present mode and not at an
    // older cached one.
    int result = GetTriggerMode(mode);
    if (result != ZVC_SUCCESS) return result;
    const int answer = CallDriverOnce(DP_SET_PROPERTY, CP_RANDOM_TRIGGER_NUMBER, frames);
    if (answer == DP_RESULT_BUSY && p.TriggerMode == TRIGGER_RANDOM) {
        // Sent again as part of the whole random mode.
        result = SetTriggerMode(TRIGGER_RANDOM);
        if (result != ZVC_SUCCESS) return result;
    }
    p.RandomTriggerNumber = frames;
    return ZVC_SUCCESS;
}

int CCameraControl::GetRandomTriggerNumber(int& frames) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveRandomTrigger) {
        frames = 0;
        return ZVC_NOT_SUPPORTED;
    }
    const DriverAnswer answer = GetProperty(CP_RANDOM_TRIGGER_NUMBER);
    if (answer.timedOut) return ZVC_TIMEOUT;
    // A camera that does not report it keeps the number last set.
    if (answer.value != DP_RESULT_UNSUPPORTED) p.RandomTriggerNumber = answer.value;
    // The result comes from the cache, which holds either the fresh answer or, for an unsupported
    // property, the earlier number.
    frames = p.RandomTriggerNumber;
    return ZVC_SUCCESS;
}

int CCameraControl::SetRandomTriggerTimes(int times) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveRandomTrigger) return ZVC_NOT_SUPPORTED;
    return WriteSetting(CP_RANDOM_TRIGGER_TIMES, times, Params().RandomTriggerTimes, ZVC_NOT_SUPPORTED);
}

int CCameraControl::GetRandomTriggerTimes(int& times) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // Without a random trigger the caller gets 0, the cached value is left alone and the camera is
    // not asked.
    if (!Params().HaveRandomTrigger) {
        times = 0;
        return ZVC_NOT_SUPPORTED;
    }
    return ReadSetting(CP_RANDOM_TRIGGER_TIMES, times, Params().RandomTriggerTimes, ZVC_NOT_SUPPORTED);
}

int CCameraControl::GetMaxRandomTimes(int& times) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveRandomTrigger) {
        times = 0;
        return ZVC_NOT_SUPPORTED;
    }
    return ReadSetting(CP_MAX_RANDOM_TIMES, times, Params().MaxRandomTimes, ZVC_NOT_SUPPORTED);
}

int CCameraControl::GetRandCenterManualFrames(int& first, int& second) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveRandomTrigger) {
        second = 0;
        return ZVC_NOT_SUPPORTED;
    }
    // The results come back through the addresses of the caller's variables, passed as message
    // arguments; the answer itself only serves to detect a timeout.
    const DriverAnswer answer = CallDriver(DP_GET_RAND_CENTER_MANUAL_FRAMES, reinterpret_cast<intptr_t>(&first),
                                           reinterpret_cast<intptr_t>(&second));
    return answer.timedOut ? ZVC_TIMEOUT : ZVC_SUCCESS;
}

int CCameraControl::SetManualTriggerPosition(int position) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveManualTrigger) return ZVC_NOT_SUPPORTED;
    // With MaxFrame 1000 the valid positions are 0 to 999, which keeps the count sent to the
    // camera between 1 and 1000.
    if (position < 0 || position >= p.MaxFrame) return ZVC_OUT_OF_RANGE;
    int mode = 0;
    int result = GetTriggerMode(mode);
    if (result != ZVC_SUCCESS) return result;
    // Must stand between the two calls: GetTriggerMode overwrites this field in Manual mode, and
    // SetTriggerMode computes the count it sends from it. In other modes the position waits here
    // until Manual is next set.
    p.ManualTriggerPosition = position;
    // In Manual mode the new position goes to the camera at once.
    if (p.TriggerMode == TRIGGER_MANUAL && (result = SetTriggerMode(TRIGGER_MANUAL)) != ZVC_SUCCESS) {
        return result;
    }
    return ZVC_SUCCESS;
}

int CCameraControl::GetManualTriggerPosition(int& position) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveManualTrigger) {
        position = 0;
        return ZVC_NOT_SUPPORTED;
    }
    // Answered from the cache without asking the camera; GetTriggerMode refreshes it while the
    // camera is in Manual mode.
    position = Params().ManualTriggerPosition;
    return ZVC_SUCCESS;
}

int CCameraControl::SetRandomManualPosition(int position) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveRandomManualTrigger) return ZVC_NOT_SUPPORTED;
    // The limit is the cached block length, so a number of 0 refuses every position.
    if (position < 0 || position >= p.RandomTriggerNumber) return ZVC_OUT_OF_RANGE;
    int mode = 0;
    int result = GetTriggerMode(mode);
    if (result != ZVC_SUCCESS) return result;
    // Stored after the read and before the write, for the same reason as the manual position. If
    // the read brought in a shorter block, the minimum count in SetTriggerMode still applies.
    p.RandomManualPosition = position;
    if (p.TriggerMode == TRIGGER_RANDOM_MANUAL &&
        (result = SetTriggerMode(TRIGGER_RANDOM_MANUAL)) != ZVC_SUCCESS) {
        return result;
    }
    return ZVC_SUCCESS;
}

int CCameraControl::GetRandomManualPosition(int& position) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveRandomManualTrigger) {
        position = 0;
        return ZVC_NOT_SUPPORTED;
    }
    position = Params().RandomManualPosition;
    return ZVC_SUCCESS;
}

int CCameraControl::GetTwoStageTriggerInfo(int& first, int& second, int& third) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer =
        CallDriver(DP_GET_TWO_STAGE_TRIGGER_INFO, reinterpret_cast<intptr_t>(&first),
                   reinterpret_cast<intptr_t>(&second), reinterpret_cast<intptr_t>(&third));
    if (answer.timedOut) return ZVC_TIMEOUT;
    // The camera counts the first two from 1.
    if (first != -1) --first;
    // A value of -1 is passed through unchanged: 5 and -1 become 4 and -1.
    if (second != -1) --second;
    // The cache receives the adjusted, zero-based values, with the third as reported; after a
    // timeout it keeps its earlier contents.
    int32_t* info = Params().TwoStageTriggerInfo;
    info[0] = first;
    info[1] = second;
    info[2] = third;
    return ZVC_SUCCESS;
}
