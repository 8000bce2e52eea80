// The property rows with more than one step: camera mode, trigger mode,
// colour temperature, LUT mode, shading mode and the shutter in
// microseconds.
#include <algorithm>

#include "driver_api/driver_proc.h"
#include "modules/camera_logic/capability_tables.h"
#include "modules/camera_logic/defect_map.h"
#include "modules/camera_logic/frame_output.h"
#include "modules/camera_logic/property_handlers_common.h"
#include "modules/camera_logic/wait_ms.h"

namespace property_detail {

// --- camera mode ---

int GetCameraMode(PropertyContext& p, int32_t) {
    CameraCommand r;
    if (!p.Read(CC_CAMERA_STATE, r)) return kFailed;
    // The cache keeps the top byte in place, so later comparisons use whole words: a reply of
    // 0x03000000 is stored as 0x3000000 and returned as mode 4.
    p.s.CameraState = r.a & 0xFF000000u;
    p.s.StateByte2 = (r.a >> 16) & 0xFF;
    p.s.StateByte1 = (r.a >> 8) & 0xFF;
    switch (r.a >> 24) {
    case 0:
        // With a top byte of 0 the lowest bit decides: 0x00000001 gives 4 and 0x00000000 gives 1,
        // while the cached state is 0 for both.
        return (r.a & 1) ? 4 : 1;
    case 1:
        return 2;
    case 2:
        return 8;
    case 3:
        return 4;
    default:
        return 0;
    }
}

int SetCameraMode(PropertyContext& p, int32_t value) {
    // Where the mode-change frame comes in the reply, the state query already has to carry the
    // requested value; elsewhere a plain read is enough.
    const bool inReply = p.m.description.modeChangeFrameInReply;
    CameraCommand state;
    const bool read = inReply ? p.Exchange(CC_CAMERA_STATE, static_cast<uint32_t>(value), 0, state)
                              : p.Read(CC_CAMERA_STATE, state);
    if (!read) return kFailed;
    CameraSettings& s = p.s;
    // The transition tests further down compare cached states, so the old value must be saved
    // before the cache is overwritten.
    const uint32_t before = s.CameraState;
    const uint32_t top = state.a >> 24;
    // The defaults describe a change to playback. Value 0 and the 0x100 to 0x500 cases fill in b
    // alone and leave the other three as they are.
    uint32_t code = CC_SET_CAMERA_STATE, a = kStatePlayback, b = 0, cached = kStatePlayback;
    switch (value) {
    case 0:
        b = 5;
        break;
    case 1:
        // The way back to live depends on the state just reported: top byte 1 sends the
        // record-ready command, 2 or 3 the live command, and the rest set the state word to 0.
        code = top == 1 ? CC_STATE_RECORD_READY : (top == 2 || top == 3) ? CC_STATE_LIVE : CC_SET_CAMERA_STATE;
        a = 0;
        cached = 0;
        break;
    case 2:
        // Already record-ready: nothing to send.
        if (top == 1) return 1;
        // Case 1 sends this same command with the same words to leave record-ready, which is why
        // the early return above must come first: sent twice, it would not keep the state.
        code = CC_STATE_RECORD_READY;
        a = 0;
        cached = 0x1000000;
        break;
    case 4:
    case 8:
        code = CC_STATE_RECORD;
        a = 0;
        // The cached word follows the pairs GetCameraMode decodes: 4 belongs to top byte 3 and 8
        // to top byte 2.
        cached = value == 4 ? 0x3000000 : 0x2000000;
        break;
    case 0x100:
    case 0x200:
    case 0x300:
    case 0x400:
    case 0x500: {
        static constexpr uint32_t kPlaybackType[] = {3, 2, 1, 0, 4};
        // The second byte selects the entry, counted from 1: 0x300 >> 8 is 3, index 2, so b
        // becomes 1.
        b = kPlaybackType[(value >> 8) - 1];
        break;
    }
    default:
        // An unlisted value writes back the two words just read. The cached state stays equal to
        // the old one, so neither transition below runs.
        a = state.a;
        b = state.b;
        cached = s.CameraState;
        break;
    }
    const bool drains = p.m.description.drainsModeChangeFrames;
    // The frame the camera pushes is taken by its size, which must be known
    // before the mode command: any exchange after it would drop the frame.
    if (drains) PrepareFrameWindow(p.m, p.slot);
    // This result is returned just when neither transition below applies; both of them replace it
    // with the outcome of their own last step.
    int result = p.Write(code, a, b);
    s.CameraState = cached;
    if (s.CameraState == 0 && before == kStatePlayback) {
        // Back to live from playback: the live frame again (on wires where
        // the camera pushes it, taken and dropped whatever comes), and the
        // partition the camera records into.
        if (inReply) {
            p.ReceiveReplyFrame(CC_DELIVER_LIVE_FRAME, 0, 0, p.cs.width * p.cs.height);
        } else {
            p.Write(CC_DELIVER_LIVE_FRAME, 0, 0);
        }
        // In the reply case ReceiveReplyFrame has already taken the frame, so draining here as
        // well would wait for a second one.
        if (drains && !inReply) {
            const uint32_t divisor = s.LiveResokutionMode;
            const uint32_t pixels = p.cs.width * p.cs.height;
            // The live frame may be reduced by the divisor: 1024 x 1024 with divisor 4 gives
            // 262144 pixels. A divisor of 0 means full size and must not reach the division.
            p.DrainPushedFrame(divisor != 0 ? pixels / divisor : pixels);
        }
        result = p.Write(CC_SET_PARTITION, 0, s.Partition << 24);
    } else if (s.CameraState == kStatePlayback && before == 0) {
        // Where the camera pushes the first recorded frame or answers with
        // it, its arrival is the answer.
        if (inReply) {
            // A return of 1 means the frame arrived and is turned into the handlers' 0 for
            // success; other returns become kFailed.
            result = p.ReceiveReplyFrame(CC_DELIVER_RECORDED_FRAME, 1, 0x1000000, p.cs.width * p.cs.height) == 1
                         ? 0
                         : kFailed;
        } else {
            result = p.Write(CC_DELIVER_RECORDED_FRAME, 1, 0x1000000);
            if (drains) result = p.DrainPushedFrame(p.cs.width * p.cs.height) == 1 ? 0 : kFailed;
        }
    }
    // Paths that sent a mode command all end here. The early returns above leave before that
    // command and skip this step.
    p.RestoreBusSpeed();
    return result;
}

// --- trigger mode ---

int GetTriggerMode(PropertyContext& p) {
    CameraCommand r;
    if (!p.Read(CC_TRIGGER_MODE, r)) return kFailed;
    CameraSettings& s = p.s;
    const uint32_t code = r.a >> 24;
    s.TriggerMode = code << 24;
    switch (code) {
    case 0:
        return 0;
    case 1:
        return 0x1000000;
    case 2:
        return 0x2000000;
    case 3:
        s.TriggerFrames = r.b & 0xFFFFFF;
        // Codes 3 and 4 change places between camera and property: camera code 3 with 10 frames
        // returns 0x400000A, and camera code 4 returns 0x3000000.
        return static_cast<int32_t>(0x4000000 | s.TriggerFrames);
    case 4:
        return 0x3000000;
    case 5:
        return 0x5000000;
    case 6:
        // The count stays in bits 8 to 15, where the command word carries it: 0x06000500 is cached
        // as 0x500, ready to be combined with a mode again.
        s.RandomTimes = ((r.a >> 8) & 0xFF) << 8;
        return 0x6000000;
    case 7:
        s.RandomTimes = ((r.a >> 8) & 0xFF) << 8;
        s.RandomManualFrames = r.b & 0xFFFFFF;
        return static_cast<int32_t>(0x7000000 | s.RandomManualFrames);
    case 8: {
        const int32_t result = static_cast<int32_t>(0x8000000 + (r.a & 0xFF));
        if (s.CameraState != kStatePlayback) return result;
        // In playback the camera also tells the three two-stage words.
        const uint32_t codes[3] = {CC_TWO_STAGE_INFO_1, CC_TWO_STAGE_INFO_2, CC_TWO_STAGE_INFO_3};
        for (int i = 0; i < 3; ++i) {
            CameraCommand info;
            if (!p.Exchange(codes[i], 0, s.Partition << 24, info)) {
                // A failed exchange clears the cached mode, while words stored by earlier turns of
                // the loop remain.
                s.TriggerMode = 0;
                return kFailed;
            }
            s.TwoStageInfo[i] = info.a;
        }
        return result;
    }
    default:
        return kUnsupported;
    }
}

int SetTriggerMode(PropertyContext& p, int32_t value) {
    CameraCommand r;
    if (!p.Read(CC_TRIGGER_MODE, r)) return kFailed;
    const uint32_t v = U(value);
    const uint32_t top = v >> 24;
    // The shift is unsigned, so a negative value has a top byte of at least 0x80 and is refused
    // here too.
    if (top >= 9) return kFailed;
    CameraSettings& s = p.s;
    const uint32_t times = (s.RandomTimes >> 8 & 0xFF) << 8;
    // The second word goes back as it was read, except in modes 4 and 7, which put their frame
    // count there.
    uint32_t a = 0, b = r.b;
    switch (top) {
    case 0:
    case 1:
    case 2:
        a = top << 24;
        break;
    case 3:
        a = 4u << 24;
        break;
    case 4:
        a = 3u << 24;
        // Property 4 is camera code 3: 0x400000A sends 0x3000000 with 10 as the second word.
        b = v & 0xFFFFFF;
        s.TriggerFrames = b;
        break;
    case 5:
        a = 5u << 24;
        break;
    case 6:
        // The number of times comes from the cache and not from the value, so SetRandomTimes or a
        // read of the trigger mode has to have filled it beforehand.
        a = 6u << 24 | times;
        break;
    case 7:
        a = 7u << 24 | times;
        b = v & 0xFFFFFF;
        s.RandomManualFrames = b;
        break;
    default:
        // Four low bits of the value pass through: 0x8000013 sends 0x8000003.
        a = 0x8000000 + (v & 0xF);
        break;
    }
    s.TriggerMode = top << 24;
    return p.Write(CC_SET_TRIGGER_MODE, a, b);
}

// --- colour temperature ---

namespace {

constexpr uint32_t kBalanceIndex5100 = 5100;
constexpr uint32_t kBalanceIndex3100 = 3100;

// Unpacks the balance from the high byte down into entries 0 to 2, the active set: 0x102030
// becomes 0x10, 0x20, 0x30.
void TakeBalance(CameraSettings& s, uint32_t code, uint32_t balance) {
    s.ColorTempIndex = code;
    s.ColorBalance[0] = (balance >> 16) & 0xFF;
    s.ColorBalance[1] = (balance >> 8) & 0xFF;
    s.ColorBalance[2] = balance & 0xFF;
}

void KeepUserBalance(CameraSettings& s, int user, uint32_t balance) {
    // The user sets lie behind the active one in the same array: entries 3 to 5 for user 1, 6 to 8
    // for user 2.
    uint32_t* slot = &s.ColorBalance[user == 1 ? 3 : 6];
    slot[0] = (balance >> 16) & 0xFF;
    slot[1] = (balance >> 8) & 0xFF;
    slot[2] = balance & 0xFF;
}

}  // namespace

int GetColourTemperature(PropertyContext& p) {
    CameraCommand r;
    if (!p.Read(CC_COLOR_TEMPERATURE, r)) return kFailed;
    CameraSettings& s = p.s;
    const uint32_t balance = r.b & 0xFFFFFF;
    // The reply is cached before its index is checked, so an unknown index also replaces the
    // active balance, and the LUT is recomputed for it below.
    TakeBalance(s, r.a, balance);
    int result;
    switch (r.a) {
    case kBalanceIndex5100:
        result = static_cast<int32_t>(balance);
        break;
    case kBalanceIndex3100:
        result = static_cast<int32_t>(balance | 0x1000000);
        break;
    case 1:
    case 2:
        KeepUserBalance(s, static_cast<int>(r.a), balance);
        // The addition binds before the shift, so user 1 gets top byte 2 and user 2 gets 3: user 1
        // with 0x102030 returns 0x2102030.
        result = static_cast<int32_t>(balance | (r.a + 1) << 24);
        break;
    default:
        result = kUnsupported;
        break;
    }
    p.RecomputeLut();
    return result;
}

int SetColourTemperature(PropertyContext& p, int32_t value) {
    CameraSettings& s = p.s;
    const uint32_t v = U(value);
    const uint32_t top = v >> 24;
    uint32_t a = v, b = 0;
    int result = 0;
    bool measured = false;
    if (top == 0) {
        a = kBalanceIndex5100;
    } else if (top == 1) {
        a = kBalanceIndex3100;
    } else if (top == 2 || top == 3) {
        const uint32_t user = top - 1;
        a = user;
        // All three channels must be 0 to 63. The value 0x2102030 holds 16, 32 and 48 and is
        // stored directly; 0x2FF0000 starts a measurement.
        const bool inRange = ((v >> 16) & 0xFF) <= 63 && ((v >> 8) & 0xFF) <= 63 && (v & 0xFF) <= 63;
        if (inRange) {
            b = v & 0xFFFFFF;
        } else {
            // A channel above 63 asks the camera to measure the balance.
            measured = true;
            result = p.Write(CC_SET_COLOR_TEMPERATURE, 0x10000 | user, 0);
            CameraCommand r;
            // The measured balance is read back once the measuring command was accepted. If either
            // step fails, the low 24 bits of the caller's value are kept and the call reports
            // kFailed.
            if (result == 0 && p.Exchange(CC_COLOR_TEMPERATURE, user, 0, r)) {
                b = r.b & 0xFFFFFF;
            } else {
                result = kFailed;
                b = v & 0xFFFFFF;
            }
        }
        KeepUserBalance(s, static_cast<int>(user), b);
    } else {
        b = v & 0xFFFFFF;
    }
    TakeBalance(s, a, b);
    // After a measurement the command has already been sent, and another write would replace its
    // result.
    if (!measured) result = p.Write(CC_SET_COLOR_TEMPERATURE, a, b);
    p.RecomputeLut();
    return result;
}

// --- LUT mode ---

int GetLutMode(PropertyContext& p) {
    CameraSettings& s = p.s;
    // On this early firmware the camera is not asked; the mode cached by SetLutMode is the one
    // reported.
    if (!(p.Line1() && p.firmware() <= 100)) {
        CameraCommand r;
        if (!p.Read(CC_CAMERA_LUT_MODE, r)) return kFailed;
        s.LutMode = r.a;
    }
    int result;
    if (s.LutMode <= 4) {
        result = static_cast<int32_t>(s.LutMode);
    } else if (s.LutMode == 5) {
        // Camera mode 5 is property value 9; SetLutMode applies the reverse mapping.
        result = 9;
    } else {
        s.LutMode = 0;
        result = 0;
    }
    p.RecomputeLut();
    return result;
}

int SetLutMode(PropertyContext& p, int32_t value) {
    uint32_t mode;
    if (value >= 0 && value <= 4)
        mode = U(value);
    else if (value == 9)
        mode = 5;
    else
        return kFailed;
    if (p.Line1() && p.firmware() <= 100) {
        // The module applies the mode by itself here, so the LUT changes even though the answer is
        // kUnsupported.
        p.s.LutMode = mode;
        p.RecomputeLut();
        return kUnsupported;
    }
    const int result = p.WriteReplyA(CC_SET_CAMERA_LUT_MODE, mode, 0);
    p.s.LutMode = mode;
    p.RecomputeLut();
    return result;
}

// --- shading mode ---

namespace {

// The limit is 101, one above the 100 tested by the LUT mode handlers, so the two conditions
// cannot be exchanged.
bool EarlyLine1(const PropertyContext& p) { return p.Line1() && p.firmware() <= 101; }

// Starts the camera's correction run in `state`; once the camera took it,
// waits for the run and reads the new calibration map.
int RunCorrection(PropertyContext& p, uint32_t state) {
    const int result = p.Write(CC_SET_BLACK_LEVEL_STATE, state, 0);
    if (result == 0) {
        // HandleSetProperty holds the module lock while this wait runs, so other calls needing
        // that lock are held up for the second.
        WaitMilliseconds(1000);
        ReadDefectMap(p.m, p.slot);
        p.s.BlackLevelCorrection = 1;
    }
    return result;
}

}  // namespace

int GetShadingMode(PropertyContext& p) {
    if (EarlyLine1(p)) return kUnsupported;
    CameraCommand r;
    if (!p.Read(CC_BLACK_LEVEL_STATE, r)) return kFailed;
    switch (r.a) {
    case 0:
        p.s.BlackLevelCorrection = 0;
        return 0;
    case 1:
        p.s.BlackLevelCorrection = 1;
        return 1;
    case 2:
        // Camera states 2 and 3 are property values 4 and 5. State 2 leaves the cached correction
        // flag untouched, unlike 0, 1 and 3.
        return 4;
    case 3:
        p.s.BlackLevelCorrection = 1;
        return 5;
    default:
        return 1;
    }
}

// A correction run of the camera (command 145) is followed by a pause and
// the read of its new calibration map into the defect list and the
// black-level table.
int SetShadingMode(PropertyContext& p, int32_t value) {
    // The unsigned comparison also refuses negative values: -1 becomes 0xFFFFFFFF.
    if (U(value) > 6) return kUnsupported;
    CameraSettings& s = p.s;
    int result;
    switch (value) {
    case 0:
        result = EarlyLine1(p) ? kUnsupported : p.Write(CC_SET_BLACK_LEVEL_STATE, 0, 0);
        s.BlackLevelCorrection = 0;
        break;
    case 4:
        result = EarlyLine1(p) ? kUnsupported : p.Write(CC_SET_BLACK_LEVEL_STATE, 2, 0);
        break;
    case 5:
        if (EarlyLine1(p)) {
            result = kUnsupported;
            break;
        }
        result = RunCorrection(p, 3);
        break;
    case 6:
        // Value 6 reads the existing map without starting a correction run, and works on early
        // firmware too.
        result = ReadDefectMap(p.m, p.slot);
        break;
    default:  // 1, 2, 3
        if (EarlyLine1(p)) {
            // Early cameras get no run command, but their stored map is still loaded and the
            // correction switched on before kUnsupported is returned.
            ReadDefectMap(p.m, p.slot);
            s.BlackLevelCorrection = 1;
            result = kUnsupported;
            break;
        }
        result = RunCorrection(p, 1);
        break;
    }
    if (p.Line2()) RefreshChannelGain1(p, 0, 512);
    return result;
}

// --- shutter in microseconds (kinds 33/34) ---

int GetShutterMicroseconds(PropertyContext& p) {
    CameraCommand r;
    if (!p.Read(CC_SHUTTER_SPEED, r)) {
        // The value -1 marks the cached shutter as unknown, so an old one does not outlive a
        // failed read.
        p.cache.shutter = -1;
        return kFailed;
    }
    const uint32_t s = r.a;
    const uint32_t second = r.b;
    const uint32_t column = second & 0xFF;
    p.cache.shutter = static_cast<int32_t>(s);
    CameraCommand clocks;
    // The camera converts its own pair of shutter words into clocks, from which the time is
    // calculated.
    if (!p.Exchange(CC_SHUTTER_SPEED_2, s, second, clocks)) return kFailed;
    const int64_t t = ClocksToMicroseconds(clocks.a);
    int64_t result = t;
    bool matched = true;
    // A shutter equal to the cached record rate skips the table, and the time from the camera's
    // clocks stands.
    if (p.cache.shutter != p.cache.recordRate) {
        matched = false;
        for (int row = 0; row < kShutterRows; ++row)
            if (Kind33Shutter(row, column) == s) {
                // The smaller of the two times wins: 21 from the clocks and 20 from the table
                // return 20.
                result = std::min<int64_t>(t, Kind33ShutterMicroseconds(row, column));
                matched = true;
                break;
            }
    }
    // With no matching row, or a time of 0, the camera is asked once more and that second answer
    // is returned as it comes.
    if (!matched || result == 0) {
        if (!p.Exchange(CC_SHUTTER_SPEED_2, s, second, clocks)) return kFailed;
        result = ClocksToMicroseconds(clocks.a);
    }
    return static_cast<int32_t>(result);
}

}  // namespace property_detail
