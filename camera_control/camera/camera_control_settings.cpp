// CCameraControl: single camera settings (record rate and resolution reads,
// shutter, gamma, gain, session number, external synchronisation, colour
// temperature). Each one reads or writes its camera property under the busy
// retry and keeps the matching cached field equal to the camera's answer.
#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_settings_rules.h"
#include "platform/clock.h"

using kdx::zvc::DriverAnswer;
using namespace kdx::zvc::settings;

namespace {

// The colour-balance table has one row per colour-temperature index. An
// index from the camera or the caller must name a row of the table and of
// the camera's list (when the list has been read) before it is used.
bool ColorIndexInRange(const CAMERA_PARAMS& p, int index) {
    // This bound protects the rows of ColorBalance, which callers address with the index. An index
    // taken from the top byte of the camera's answer can be anything from 0 to 255.
    if (index < 0 || index >= kCameraListCapacity) return false;
    if (p.ColorTemperatureCount > 0 && index > p.ColorTemperatureCount) return false;
    return true;
}

int PackBalance(int index, int r, int g, int b) {
    // Each part is cut to 8 bits so that it cannot spill into its neighbour: 300 becomes 44. The
    // shifts are done unsigned because an index of 128 or more would reach the sign bit. For
    // example, index 2 with 16, 32, 48 gives 0x02102030.
    const uint32_t value = (static_cast<uint32_t>(index & 0xFF) << 24) |
                           (static_cast<uint32_t>(r & 0xFF) << 16) |
                           (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
    return static_cast<int>(value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Record rate and resolution reads (their setters reshape the camera memory
// and live in camera_control_settings_reshape.cpp).

int CCameraControl::GetRecordRate(int& rate) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer = GetProperty(CP_RECORD_RATE);
    if (answer.timedOut) return ZVC_TIMEOUT;
    rate = answer.value;
    Params().RecordRate = answer.value;
    // Run after the new rate is in the record, because the rule is given the records and not the
    // rate itself. GetResolution does the same after storing its value.
    ApplyTrvaIrigRule(Params(), ParamsEx());
    return ZVC_SUCCESS;
}

int CCameraControl::GetResolution(uint32_t& resolution) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer = GetProperty(CP_RESOLUTION);
    if (answer.timedOut) return ZVC_TIMEOUT;
    // The caller gets the answer as an unsigned word; the cached field takes the driver's signed
    // value directly.
    resolution = static_cast<uint32_t>(answer.value);
    Params().Resolution = answer.value;
    ApplyTrvaIrigRule(Params(), ParamsEx());
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Shutter

int CCameraControl::SetShutterSpeed(int shutter) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const int result = WriteSetting(CP_SHUTTER_SPEED, shutter, Params().ShutterSpeed, ZVC_NOT_SUPPORTED);
    // A fixed shutter ends automatic exposure.
    if (result == ZVC_SUCCESS && ParamsEx().HaveAutoExposure) ParamsEx().AutoExposure = 0;
    // The shutter result is returned unchanged; dropping automatic exposure happens only after a
    // successful write, so a failed one leaves that state alone.
    return result;
}

int CCameraControl::GetShutterSpeed(int& shutter) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const int result = ReadSetting(CP_SHUTTER_SPEED, shutter, Params().ShutterSpeed, ZVC_NOT_SUPPORTED);
    // Leaving here keeps AutoExposure as it was, since without an answer nothing new is known
    // about it.
    if (result != ZVC_SUCCESS) return result;
    // Shutter value 1 stands for automatic exposure.
    CAMERA_PARAMS_EX& ex = ParamsEx();
    // With HaveAutoExposure set, a shutter value of 1 gives 1 and any other value 0. Without the
    // feature the result is 0 even for value 1.
    ex.AutoExposure = (ex.HaveAutoExposure && Params().ShutterSpeed == 1) ? 1 : 0;
    return ZVC_SUCCESS;
}

int CCameraControl::GetShutterSpeedType2(int& shutter) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& ex = ParamsEx();
    if (!ex.HaveShutterSpeedType2) {
        shutter = 0;
        // A code of its own, different from the ZVC_NOT_SUPPORTED used by the other getters.
        // Callers that accept only that one must test the flag first, as UpdateCameraParams does.
        return ZVC_NO_EXTENDED;
    }
    const int result =
        ReadSetting(CP_SHUTTER_SPEED_TYPE2, shutter, ex.ShutterSpeedType2, ZVC_NOT_SUPPORTED);
    if (result != ZVC_SUCCESS) return result;
    // In the second unit, value 0 stands for automatic exposure.
    ex.AutoExposure = (ex.HaveAutoExposure && ex.ShutterSpeedType2 == 0) ? 1 : 0;
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Gamma, gain and session number

int CCameraControl::SetGammaCorrection(int value) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // The feature flag is tested before any exchange, so the cached value stays as it was on a
    // camera without gamma correction.
    if (!Params().HaveGammaCorrection) return ZVC_NOT_SUPPORTED;
    return WriteSetting(CP_GAMMA_CORRECTION, value, Params().GammaCorrection, ZVC_FAILED);
}

int CCameraControl::GetGammaCorrection(int& value) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveGammaCorrection) {
        // The output is set to 0 so that a caller who tolerates ZVC_NOT_SUPPORTED does not go on
        // with an old value. The gain getter follows the same rule.
        value = 0;
        return ZVC_NOT_SUPPORTED;
    }
    return ReadSetting(CP_GAMMA_CORRECTION, value, Params().GammaCorrection, ZVC_FAILED);
}

int CCameraControl::SetGainLevel(int value) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveGainLevel) return ZVC_NOT_SUPPORTED;
    return WriteSetting(CP_GAIN_LEVEL, value, Params().GainLevel, ZVC_FAILED);
}

int CCameraControl::GetGainLevel(int& value) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveGainLevel) {
        value = 0;
        return ZVC_NOT_SUPPORTED;
    }
    return ReadSetting(CP_GAIN_LEVEL, value, Params().GainLevel, ZVC_FAILED);
}

int CCameraControl::SetSessionNumber(int value) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // Only a timeout makes this member fail. SetSessionNumber(5) on a camera that answers
    // unsupported still returns success, with 1 in the record, so the number in use has to be
    // taken from there.
    const DriverAnswer answer = SetProperty(CP_SESSION_NUMBER, value);
    if (answer.timedOut) return ZVC_TIMEOUT;
    // A camera without session numbers always records session 1.
    Params().SessionNumber = answer.value == DP_RESULT_UNSUPPORTED ? 1 : value;
    return ZVC_SUCCESS;
}

int CCameraControl::GetSessionNumber(int& value) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // There is no feature flag for session numbers, so the camera is asked each time.
    return ReadSetting(CP_SESSION_NUMBER, value, Params().SessionNumber, ZVC_NOT_SUPPORTED);
}

// ---------------------------------------------------------------------------
// External synchronisation

int CCameraControl::SetExternalSyncMode(int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveExternalSyncMode) return ZVC_NOT_SUPPORTED;
    const int result = WriteSetting(CP_EXTERNAL_SYNC_MODE, mode, p.ExternalSyncMode, ZVC_FAILED);
    if (result != ZVC_SUCCESS) return result;
    // A change of sync mode is followed by a new read of the shutter. The result of that read is
    // what the caller gets, so an error here can come back although the sync mode itself was
    // accepted and cached.
    return RereadShutterOfSyncKinds();
}

int CCameraControl::GetExternalSyncMode(int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveExternalSyncMode) {
        mode = 0;
        return ZVC_NOT_SUPPORTED;
    }
    return ReadSetting(CP_EXTERNAL_SYNC_MODE, mode, Params().ExternalSyncMode, ZVC_FAILED);
}

int CCameraControl::GetExternalSyncModeEx(int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveExternalSyncMode) {
        mode = 0;
        return ZVC_NOT_SUPPORTED;
    }
    // The input mode is kept as read; the plain fields say whether any
    // external sync is on and whether it is the second mode.
    int read = 0;
    // Read into a local first, so `mode` and the two derived fields change only on success.
    const int result = ReadSetting(CP_EXTERNAL_SYNC_MODE, read, p.ExternalSyncInMode, ZVC_FAILED);
    if (result != ZVC_SUCCESS) return result;
    mode = read;
    // An answer of 2 sets both fields to 1, an answer of 1 sets them to 1 and 0, and 0 clears
    // both.
    p.ExternalSyncMode = read != 0 ? 1 : 0;
    p.ExternalSyncSecondMode = read == 2 ? 1 : 0;
    return ZVC_SUCCESS;
}

// A second name for the same read; UpdateCameraParams reaches it through its table of getters.
int CCameraControl::GetExternalSyncInMode(int& mode) { return GetExternalSyncModeEx(mode); }

int CCameraControl::SetExternalSyncOutMode(int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!Params().HaveExternalSyncOutMode) return ZVC_NOT_SUPPORTED;
    return WriteSetting(CP_EXTERNAL_SYNC_OUT_MODE, mode, Params().ExternalSyncOutMode, ZVC_FAILED);
}

int CCameraControl::GetExternalSyncOutMode(int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // Here `mode` is not set to 0 when the feature is absent, unlike in the sync input getters, so
    // the caller's variable keeps its old content.
    if (!Params().HaveExternalSyncOutMode) return ZVC_NOT_SUPPORTED;
    return ReadSetting(CP_EXTERNAL_SYNC_OUT_MODE, mode, Params().ExternalSyncOutMode, ZVC_FAILED);
}

// ---------------------------------------------------------------------------
// Colour temperature: (index << 24) + (R << 16) + (G << 8) + B

int CCameraControl::SetColorTemperature(int index) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveColorTemperature) return ZVC_NOT_SUPPORTED;
    if (!ColorIndexInRange(p, index)) return ZVC_FAILED;
    int value = 0;
    // Indexes 0 and 1 are sent with zero colour parts, since their balances are fixed in the
    // camera. From 2 on the cached table row is sent along: index 2 with a row of 10, 20, 30
    // becomes 0x020A141E.
    if (index < 2) {
        value = PackBalance(index, 0, 0, 0);
    } else {
        const int32_t* rgb = p.ColorBalance[index];
        value = PackBalance(index, rgb[0], rgb[1], rgb[2]);
    }
    const DriverAnswer answer = SetProperty(CP_COLOR_TEMPERATURE, value);
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;
    // Only the chosen index is recorded; the table row was the source of the colours and needs no
    // update.
    p.ColorTemperature = index;
    return ZVC_SUCCESS;
}

int CCameraControl::GetColorTemperature(int& index) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveColorTemperature) {
        index = 0;
        return ZVC_NOT_SUPPORTED;
    }
    const DriverAnswer answer = GetProperty(CP_COLOR_TEMPERATURE);
    if (answer.timedOut) return ZVC_TIMEOUT;
    // Must come before the word is split, or the bytes of the error code would be taken for an
    // index and a balance.
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;
    // Unsigned, so that the shift by 24 brings in zeros and not copies of the sign bit. 0x03804020
    // splits into index 3, red 128, green 64 and blue 32.
    const uint32_t value = static_cast<uint32_t>(answer.value);
    const int reported = static_cast<int>(value >> 24);
    // The index comes from outside and addresses the table just below, so it is checked before the
    // output or the record is touched.
    if (!ColorIndexInRange(p, reported)) return ZVC_FAILED;
    index = reported;
    p.ColorTemperature = reported;
    // Storing the reported colours under the reported index is what later lets SetColorTemperature
    // send that row again.
    p.ColorBalance[reported][0] = static_cast<int>((value >> 16) & 0xFF);
    p.ColorBalance[reported][1] = static_cast<int>((value >> 8) & 0xFF);
    p.ColorBalance[reported][2] = static_cast<int>(value & 0xFF);
    return ZVC_SUCCESS;
}

int CCameraControl::SetColorTempUser(int index, int r, int g, int b) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveColorTemperature) return ZVC_NOT_SUPPORTED;
    // Indexes 0 and 1 are the camera's fixed balances.
    if (index <= 1 || !ColorIndexInRange(p, index)) return ZVC_FAILED;
    const DriverAnswer answer = SetProperty(CP_COLOR_TEMPERATURE, PackBalance(index, r, g, b));
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;
    // The cached parts are masked just as PackBalance masks them, so the row equals what was sent:
    // a red of 300 is stored as 44.
    p.ColorBalance[index][0] = r & 0xFF;
    p.ColorBalance[index][1] = g & 0xFF;
    p.ColorBalance[index][2] = b & 0xFF;
    return ZVC_SUCCESS;
}

int CCameraControl::GetColorTempUser(int index, int& r, int& g, int& b) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveColorTemperature) {
        r = g = b = 0;
        return ZVC_NOT_SUPPORTED;
    }
    // The index is not sent to the camera, but it selects the row written below and so must be in
    // range. Indexes 0 and 1 are accepted here, unlike in SetColorTempUser.
    if (!ColorIndexInRange(p, index)) return ZVC_FAILED;
    const DriverAnswer answer = GetProperty(CP_COLOR_TEMPERATURE);
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;
    const uint32_t value = static_cast<uint32_t>(answer.value);
    r = static_cast<int>((value >> 16) & 0xFF);
    g = static_cast<int>((value >> 8) & 0xFF);
    b = static_cast<int>(value & 0xFF);
    // Kept under the index asked for, whatever index the camera reports.
    p.ColorBalance[index][0] = r;
    p.ColorBalance[index][1] = g;
    p.ColorBalance[index][2] = b;
    return ZVC_SUCCESS;
}

int CCameraControl::IsColor(int& color) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // Both conditions are needed for the cached answer. UpdateCameraParams clears m_Init around
    // its call to get past this branch.
    if (m_ColorCache && m_Init) {
        color = Params().Color != 0 ? 1 : 0;
        return ZVC_SUCCESS;
    }
    const DriverAnswer answer = GetProperty(CP_COLOR);
    // A timeout leaves `color` untouched, so the caller's starting value stands. The record is not
    // written here either; UpdateCameraParams stores the answer itself.
    if (answer.timedOut) return ZVC_TIMEOUT;
    // A module that cannot tell (-2) is taken as colour.
    color = answer.value != 0 ? 1 : 0;
    return ZVC_SUCCESS;
}
