// Colour matrix rows and automatic exposure.
#include <algorithm>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_advanced_retry.h"

using kdx::zvc::DriverAnswer;

namespace {

// Row count shared by the message table and the range check in GetColorMatrixParam, so a row index
// that passes the check always has a message.
constexpr int kMatrixRows = 3;
// Indexed by row, so the order here also decides the cache layout: row 1 sends
// DP_GET_COLOR_MATRIX_G and lands in ColorMatrix[3] to [5].
constexpr int kMatrixMessages[kMatrixRows] = {DP_GET_COLOR_MATRIX_R, DP_GET_COLOR_MATRIX_G,
                                              DP_GET_COLOR_MATRIX_B};

// Joins two 16-bit values into one message argument: 640 and 480 give 0x028001E0. Both must lie in
// 0 to 65535, since the low value is added unmasked and a larger one would carry into the high
// half.
intptr_t Pack(int high, int low) {
    return static_cast<intptr_t>((static_cast<uint32_t>(high) << 16) + static_cast<uint32_t>(low));
}

void Put(int* out, int value) {
    if (out != nullptr) *out = value;
}

}  // namespace

// Tries the camera once, without the busy retry. A busy answer and a row outside 0 to 2 take the
// same way out: the caller's values stay as they were and all nine cached entries become -1, not
// just the requested row.
int CCameraControl::GetColorMatrixParam(int row, int* m0, int* m1, int* m2) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& x = ParamsEx();
    if (row >= 0 && row < kMatrixRows) {
        // Starting from the caller's values means an entry the module does not write comes back
        // unchanged, and the module gets a valid address even where the caller passed null.
        int values[3] = {m0 != nullptr ? *m0 : 0, m1 != nullptr ? *m1 : 0, m2 != nullptr ? *m2 : 0};
        const int answer = CallDriverOnce(kMatrixMessages[row], reinterpret_cast<intptr_t>(&values[0]),
                                          reinterpret_cast<intptr_t>(&values[1]),
                                          reinterpret_cast<intptr_t>(&values[2]));
        if (answer != DP_RESULT_BUSY) {
            Put(m0, values[0]);
            Put(m1, values[1]);
            Put(m2, values[2]);
            std::copy(values, values + 3, x.ColorMatrix + row * 3);
            return ZVC_SUCCESS;
        }
    }
    // A matrix that could not be read is marked unknown as a whole.
    std::fill(x.ColorMatrix, x.ColorMatrix + 9, -1);
    return ZVC_NO_EXTENDED;
}

// Stops at the first message that times out, so the area may already have been sent when the
// parameters or the apply step fail. The cached AE fields are not touched here; the two getters
// below refresh them.
int CCameraControl::SetAutoExposure(int width, int height, int x, int y, int level, int range) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!ParamsEx().HaveAutoExposure) return ZVC_NO_EXTENDED;
    // Area, parameters, then apply, all within one busy window.
    const DWORD start = GetTickCount();
    // Every message measures from the same start, so a later one gets only what is left of
    // kBusyRetryMs. RetryFrom calls before it looks at the clock, so each message reached is still
    // tried at least once.
    const auto send = [&](int msg, intptr_t a, intptr_t b) {
        return kdx::zvc::RetryFrom(start, [&] { return CallDriverOnce(msg, a, b, 0); });
    };
    if (send(DP_SET_AE_AREA, Pack(width, height), Pack(x, y)).timedOut) return ZVC_TIMEOUT;
    if (send(DP_SET_AE_PARAM, level, range).timedOut) return ZVC_TIMEOUT;
    if (send(DP_APPLY_AE, 0, 0).timedOut) return ZVC_TIMEOUT;
    return ZVC_SUCCESS;
}

int CCameraControl::GetAutoExposureArea(int* width, int* height, int* x, int* y) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& ex = ParamsEx();
    if (!ex.HaveAutoExposure) return ZVC_NO_EXTENDED;
    uint32_t area = 0;
    uint32_t position = 0;
    const int answer = CallDriverOnce(DP_GET_AE_AREA, reinterpret_cast<intptr_t>(&area),
                                      reinterpret_cast<intptr_t>(&position));
    // One try only: busy is reported as ZVC_NOT_BOUND even though the camera is bound, and neither
    // the outputs nor the cache change.
    if (answer == DP_RESULT_BUSY) return ZVC_NOT_BOUND;
    Put(width, static_cast<int>(area >> 16));
    Put(height, static_cast<int>(area & 0xFFFFu));
    Put(x, static_cast<int>(position >> 16));
    Put(y, static_cast<int>(position & 0xFFFFu));
    // The cache keeps the packed words as received, so a reader has to split them into halves
    // again.
    ex.AEArea = static_cast<int32_t>(area);
    ex.AEPosition = static_cast<int32_t>(position);
    return ZVC_SUCCESS;
}

int CCameraControl::GetAutoExposureParam(int* level, int* range) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& ex = ParamsEx();
    if (!ex.HaveAutoExposure) return ZVC_NO_EXTENDED;
    // Local copies keep null outputs away from the module and still let AELevel and AERange be
    // cached when the caller wants only one value or none.
    int levelValue = level != nullptr ? *level : 0;
    int rangeValue = range != nullptr ? *range : 0;
    const int answer = CallDriverOnce(DP_GET_AE_PARAM, reinterpret_cast<intptr_t>(&levelValue),
                                      reinterpret_cast<intptr_t>(&rangeValue));
    if (answer == DP_RESULT_BUSY) return ZVC_NOT_BOUND;
    Put(level, levelValue);
    Put(range, rangeValue);
    ex.AELevel = levelValue;
    ex.AERange = rangeValue;
    return ZVC_SUCCESS;
}
