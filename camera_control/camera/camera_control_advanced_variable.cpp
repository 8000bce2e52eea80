// Variable-resolution mode (stored entries of rate, size and position that
// the camera can switch to) and the pixel-gain and shading tables.
#include <algorithm>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_advanced_retry.h"
#include "camera_control/camera/camera_control_list_read.h"

using kdx::zvc::DriverAnswer;

namespace {

// (high << 16) + low of two 16-bit halves, without signed overflow.
intptr_t Pack(int high, int low) {
    // For example 1280 and 720 give 0x050002D0. Each value must fit 16 bits, because the low one
    // is added without a mask.
    return static_cast<intptr_t>((static_cast<uint32_t>(high) << 16) + static_cast<uint32_t>(low));
}

// These two undo Pack: 0x050002D0 splits into 1280 and 720. The halves come back unsigned, so
// neither result is ever negative.
int HighHalf(uint32_t word) { return static_cast<int>(word >> 16); }
int LowHalf(uint32_t word) { return static_cast<int>(word & 0xFFFFu); }

// Lets a caller pass null for each result it does not need.
void Put(int* out, int value) {
    if (out != nullptr) *out = value;
}

}  // namespace

// ---------------------------------------------------------------------------
// Variable resolution

int CCameraControl::GetVariableRateList(int* list, int length) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveVariable) return ZVC_NO_EXTENDED;
    if (list == nullptr) return ZVC_FAILED;
    // Only a time-out is passed on. Any other status from ReadList becomes ZVC_SUCCESS, so success
    // alone does not prove that the list received entries.
    const int status =
        kdx::zvc::ReadList(list, length, kCameraListCapacity, 0, [&](intptr_t own, int room) {
            return CallDriverOnce(DP_GET_VARIABLE_RATE_LIST, own, room);
        }).status;
    return status == ZVC_TIMEOUT ? ZVC_TIMEOUT : ZVC_SUCCESS;
}

// The caller's pointers go to the module as they are, with no local copy in between. The answer is
// used only to detect busy, which is not retried and comes back as ZVC_NOT_BOUND, so that code
// does not always mean an unbound camera.
int CCameraControl::GetVariableMaxResolution(int rate, int* width, int* height) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveVariable) return ZVC_NO_EXTENDED;
    const int answer = CallDriverOnce(DP_GET_VARIABLE_MAX_RESOLUTION, rate,
                                      reinterpret_cast<intptr_t>(width),
                                      reinterpret_cast<intptr_t>(height));
    return answer == DP_RESULT_BUSY ? ZVC_NOT_BOUND : ZVC_SUCCESS;
}

// The limit depends on both the rate and the height, so it has to be asked for again when either
// changes. GetVariableMaxHeight is the counterpart with the two dimensions swapped.
int CCameraControl::GetVariableMaxWidth(int rate, int height, int* width) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveVariable) return ZVC_NO_EXTENDED;
    const int answer = CallDriverOnce(DP_GET_VARIABLE_MAX_WIDTH, rate, height,
                                      reinterpret_cast<intptr_t>(width));
    return answer == DP_RESULT_BUSY ? ZVC_NOT_BOUND : ZVC_SUCCESS;
}

int CCameraControl::GetVariableMaxHeight(int rate, int width, int* height) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveVariable) return ZVC_NO_EXTENDED;
    const int answer = CallDriverOnce(DP_GET_VARIABLE_MAX_HEIGHT, rate, width,
                                      reinterpret_cast<intptr_t>(height));
    return answer == DP_RESULT_BUSY ? ZVC_NOT_BOUND : ZVC_SUCCESS;
}

// Here the rate is the driver's answer itself, not a value written through a pointer.
int CCameraControl::GetVariableMaxFrameRate(int width, int height, int* rate) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveVariable) return ZVC_NO_EXTENDED;
    const int answer = CallDriverOnce(DP_GET_VARIABLE_MAX_FRAME_RATE, width, height, 0);
    // Stored before the answer is tested, so after ZVC_NOT_SUPPORTED the output holds
    // DP_RESULT_UNSUPPORTED and is not a rate.
    Put(rate, answer);
    return answer == DP_RESULT_UNSUPPORTED ? ZVC_NOT_SUPPORTED : ZVC_SUCCESS;
}

// One message returns five values: the rate as the answer, and size and position as packed words
// written through the two pointers. Any of the outputs may be null.
int CCameraControl::GetVariableSetting(int index, int* rate, int* width, int* height, int* x,
                                       int* y) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveVariable) return ZVC_NO_EXTENDED;
    // Zeroed so that a word the module leaves unwritten unpacks to 0 instead of stack contents.
    uint32_t size = 0;
    uint32_t position = 0;
    const int answer = CallDriverOnce(DP_GET_VARIABLE_SETTING, index,
                                      reinterpret_cast<intptr_t>(&size),
                                      reinterpret_cast<intptr_t>(&position));
    // Tested before any Put, so a busy camera leaves all five outputs as the caller had them.
    if (answer == DP_RESULT_BUSY) return ZVC_NOT_BOUND;
    Put(rate, answer);
    Put(width, HighHalf(size));
    Put(height, LowHalf(size));
    Put(x, HighHalf(position));
    Put(y, LowHalf(position));
    return ZVC_SUCCESS;
}

// With rate 1000 and index 3 the first argument is 1000 * 256 + 3 = 256003. The index must stay
// within 0 to 255, or it would run into the rate, and the rate must fit the 24 bits above it.
int CCameraControl::SetVariableSetting(int index, int rate, int width, int height, int x, int y) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveVariable) return ZVC_NO_EXTENDED;
    // The entry index rides in the low byte under the rate.
    const intptr_t rateAndIndex =
        static_cast<intptr_t>((static_cast<uint32_t>(rate) << 8) + static_cast<uint32_t>(index));
    const DriverAnswer answer =
        CallDriver(DP_SET_VARIABLE_SETTING, rateAndIndex, Pack(width, height), Pack(x, y));
    // Only a time-out counts as failure; any other answer is reported as success, so reading the
    // entry back with GetVariableSetting is the way to see what was stored.
    return answer.timedOut ? ZVC_TIMEOUT : ZVC_SUCCESS;
}

int CCameraControl::GetVariableCamMode(int* first, int* mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveVariable) return ZVC_NO_EXTENDED;
    // Seeded from the caller so that values the module does not write pass through unchanged.
    int firstValue = first != nullptr ? *first : 0;
    int modeValue = mode != nullptr ? *mode : 0;
    const DriverAnswer answer =
        CallDriver(DP_GET_VARIABLE_CAM_MODE, reinterpret_cast<intptr_t>(&firstValue),
                   reinterpret_cast<intptr_t>(&modeValue));
    if (answer.timedOut) return ZVC_TIMEOUT;
    Put(first, firstValue);
    Put(mode, modeValue);
    // Cached even when the caller passed null for the mode; after a time-out the old value stays.
    // The first value is not cached.
    Params().VariableChannel = modeValue;
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Pixel-gain and shading tables: the module reads or fills the caller's
// table; any answer but busy is taken.

namespace {

// Shared by the table calls below, which differ only in the message they send.
int TableResult(const DriverAnswer& answer) {
    return answer.timedOut ? ZVC_TIMEOUT : ZVC_SUCCESS;
}

}  // namespace

// No length travels with the pointer, so the buffer must be as large as the module expects for
// this camera. The same holds for each table call below, and none of them checks for null.
int CCameraControl::CreatePixelGain(unsigned short* image) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    return TableResult(CallDriver(DP_CREATE_PIXEL_GAIN, reinterpret_cast<intptr_t>(image)));
}

int CCameraControl::TransferFrameUseGain(unsigned short* image) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    return TableResult(CallDriver(DP_TRANSFER_FRAME_USE_GAIN, reinterpret_cast<intptr_t>(image)));
}

// Needs only a bound camera: unlike the variable-resolution calls, the table calls test no
// capability flag first.
int CCameraControl::GetPixelGainParam(unsigned short* table) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    return TableResult(CallDriver(DP_GET_PIXEL_GAIN_PARAM, reinterpret_cast<intptr_t>(table)));
}

int CCameraControl::SetPixelGainParam(unsigned short* table) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    return TableResult(CallDriver(DP_SET_PIXEL_GAIN_PARAM, reinterpret_cast<intptr_t>(table)));
}

int CCameraControl::GetShadingParam(unsigned short* table) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    return TableResult(CallDriver(DP_GET_SHADING_PARAM, reinterpret_cast<intptr_t>(table)));
}

int CCameraControl::SetPixelGainParamDefault(unsigned short* table) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    return TableResult(CallDriver(DP_SET_PIXEL_GAIN_DEFAULT, reinterpret_cast<intptr_t>(table)));
}

// Like the other table calls it caches nothing in the camera parameters, so no cached state has to
// be refreshed afterwards.
int CCameraControl::SetShadingParamDefault(unsigned short* table) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    return TableResult(CallDriver(DP_SET_SHADING_DEFAULT, reinterpret_cast<intptr_t>(table)));
}
