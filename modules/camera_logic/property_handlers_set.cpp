/*
 * Writes one camera property at a time. HandleSetProperty takes the module lock, finishes a
 * pending transfer, builds a PropertyContext and passes the request to the switch in SetProperty.
 * Simple properties are handled there; those that need several exchanges go to the helpers above
 * it or to the multi-step handlers. Many helpers read the camera's current words first, so that
 * the part they do not change is written back intact. The settings record, the property cache and
 * the cached frame size are shared state that later calls depend on.
 */
#include "driver_api/driver_proc.h"
#include "modules/camera_logic/auto_exposure.h"
#include "modules/camera_logic/capability_tables.h"
#include "modules/camera_logic/frame_converter.h"
#include "modules/camera_logic/lut_handlers.h"
#include "modules/camera_logic/orientation.h"
#include "modules/camera_logic/property_handlers.h"
#include "modules/camera_logic/property_handlers_common.h"
#include "modules/camera_logic/variable_mode.h"

using namespace property_detail;

namespace {

int SetRecordRate(PropertyContext& p, int32_t value, int32_t extra) {
    // GetShutterMicroseconds compares the cached shutter with this rate to decide whether to
    // search its table.
    p.cache.recordRate = value;
    // The extra argument travels in the top byte of the second word: 1 becomes 0x1000000.
    const int result = p.Write(CC_SET_RECORD_RATE, U(value), U(extra) << 24);
    p.SettleFrameFormat();
    p.RestoreBusSpeed();
    // The rate may have forced a smaller frame: the size and window follow.
    uint32_t size = 0;
    ReadResolution(p, size);
    return result;
}

// A frame size the frame path can read: both sides 16 .. the sensor's side,
// in the module's steps. Anything else is refused before the camera sees it.
bool ReadableSize(const PropertyContext& p, uint32_t size) {
    // Width is the high half and height the low half, so 0x04000200 is 1024 x 512. The origin is
    // passed as 0, 0 because just the size is being judged.
    return FrameWindowValid(p.cs.kind, size >> 16, size & 0xFFFF, 0, 0, p.m.description.frameSideStep);
}

int SetResolution(PropertyContext& p, int32_t value) {
    uint32_t size = U(value);
    // From here on the size is in the camera's orientation: a caller's 0x04000200 becomes
    // 0x02000400 before it is checked, sent and cached.
    if (p.Transposed()) size = size << 16 | size >> 16;
    // Refused as failed (-1), not as invalid (-2): the camera-control
    // library takes -2 to a size change as done and would keep the refused
    // size as the camera's; -1 it retries as busy and then reports the
    // time-out with its cached size unchanged.
    if (!ReadableSize(p, size)) return kFailed;
    const uint32_t b = p.Line3() && !IsFixedSize(size) ? 1 : 0;
    const int result = p.Write(CC_SET_RESOLUTION, size, b);
    // A size the camera refused is not the camera's: the frames keep the
    // size they had.
    if (result == kFailed) {
        p.RestoreBusSpeed();
        return result;
    }
    // Any result other than kFailed counts as accepted, and the cached size must then follow the
    // camera.
    p.cs.width = size >> 16;
    p.cs.height = size & 0xFFFF;
    RefreshOrigins(p);
    // A size off the fixed list puts the camera into the variable mode.
    if (p.Line3()) RefreshVariableMode(p.m, p.slot);
    p.RestoreBusSpeed();
    return result;
}

// One half of the frame size. Transposed, the caller's width is the
// camera's height and the other way round; the cached size then follows the
// half that was written.
int SetResolutionHalf(PropertyContext& p, int32_t id, int32_t value, int32_t extra) {
    CameraCommand r;
    // The half that is not being set comes from the camera's own reply and not from the cached
    // size.
    if (!p.Read(CC_RESOLUTION, r)) return kFailed;
    // The comparison acts as an exclusive or: a width request without transposition and a height
    // request with it both change the camera's width.
    const bool widthHalf = (id == CP_RESOLUTION_WIDTH) != p.Transposed();
    // A half has 16 bits, so higher bits are cut off before they can spill into the other one:
    // 0x10400 becomes 0x400.
    const uint32_t v = U(value) & 0xFFFF;
    const uint32_t size = widthHalf ? (v << 16 | (r.a & 0xFFFF)) : ((r.a & 0xFFFF0000u) | v);
    if (!ReadableSize(p, size)) return kFailed;
    const int result = p.Write(CC_SET_RESOLUTION, size, U(extra) << 24);
    if (result == kFailed) return result;
    if (widthHalf) {
        p.cs.width = v;
        RefreshOriginX(p);
    } else {
        p.cs.height = v;
        RefreshOriginY(p);
    }
    if (p.Line3()) RefreshVariableMode(p.m, p.slot);
    return result;
}

int SetStateFlags(PropertyContext& p, int32_t value) {
    CameraCommand r;
    if (!p.Read(CC_CAMERA_STATE, r)) return kFailed;
    // The value is merged under the camera's upper 24 bits and the whole word compared: a camera
    // word of 0 with value 2 sends 1, but 0x01000000 with value 2 sends 0.
    const uint32_t a = ((r.a & 0xFFFFFF00u) | U(value)) == 2 ? 1 : 0;
    return p.Write(CC_SET_CAMERA_STATE, a, r.b);
}

int SetExternalOutMode(PropertyContext& p, int32_t value, int32_t extra) {
    CameraCommand r;
    if (!p.Exchange(CC_EXTERNAL_OUT_MODE, 0, U(extra) << 24, r)) return kFailed;
    // Values 2 to 5 are sent unchanged, 6 and 7 become 0 and 1, and 8 to 11 become 6 to 9. Other
    // values write back the mode just read.
    uint32_t a = r.a;
    if (value >= 2 && value <= 5)
        a = U(value);
    else if (value == 6)
        a = 0;
    else if (value == 7)
        a = 1;
    else if (value >= 8 && value <= 11)
        a = U(value) - 2;
    return p.Write(CC_SET_EXTERNAL_OUT_MODE, a, r.b);
}

int SetTrvaIrigSwitch(PropertyContext& p, uint32_t bit, int32_t value, uint32_t& cached) {
    CameraCommand r;
    if (!p.Read(CC_TRVA_IRIG_SWITCHES, r)) return kFailed;
    // Both switches share one word, so one bit is replaced and the rest kept: word 3 with bit 1
    // set to 0 gives 1.
    const uint32_t a = (r.a & ~(1u << bit)) | ((U(value) & 1) << bit);
    const int result = p.Write(CC_SET_TRVA_IRIG_SWITCHES, a, r.b);
    // The cached flag follows the request after a successful write and falls to 0 after a failed
    // one.
    cached = result == 0 ? U(value) : 0;
    return result;
}

int SetDateTime(PropertyContext& p, bool date, int32_t value) {
    CameraCommand r;
    if (!p.Read(CC_DATE_TIME, r)) return kFailed;
    // Date and time are written together, so the half that was not given is sent back as the
    // camera reported it.
    return date ? p.Write(CC_SET_DATE_TIME, U(value), r.b) : p.Write(CC_SET_DATE_TIME, r.a, U(value));
}

int SetRandomTimes(PropertyContext& p, int32_t value) {
    CameraSettings& s = p.s;
    // The count is cached in every trigger mode, so that a later SetTriggerMode to 6 or 7 can pick
    // it up.
    s.RandomTimes = U(value) << 8;
    // One byte of the count is sent, in bits 8 to 15: 5 becomes 0x500, and in mode 6 the word is
    // 0x6000500.
    const uint32_t times = (U(value) & 0xFF) * 256;
    if (s.TriggerMode == 0x6000000) return p.Write(CC_SET_TRIGGER_MODE, 0x6000000 + times, 0);
    if (s.TriggerMode == 0x7000000)
        return p.Write(CC_SET_TRIGGER_MODE, 0x7000000 + times, s.RandomManualFrames & 0xFFFFFF);
    // Outside the two random modes there is nothing to send yet, which the 1 reports.
    return 1;
}

int SetExposureOption(PropertyContext& p, int32_t value, int32_t extra) {
    if (p.Line2() || (p.Line3() && p.Colour() && p.firmware() <= 115)) return kUnsupported;
    // This test relies on the cached shutter and trigger mode, not on a fresh read from the
    // camera.
    if (p.Line3() && (p.cache.shutter > 99999 || p.s.TriggerMode == 0x5000000)) return kFailed;
    if (U(value) >= 4) return kFailed;
    return p.WriteReplyA(CC_SET_EXPOSURE_OPTION, U(value), U(extra) << 24);
}

int SetExternalSyncOut(PropertyContext& p, int32_t value) {
    CameraCommand r;
    if (!p.Read(CC_EXTERNAL_OUT_MODE, r)) return kFailed;
    // Values 1 and 2 send 1 and 0; others keep the current word. The first word belongs to
    // SetExternalOutMode and is returned unchanged.
    const uint32_t b = value == 1 ? 1 : value == 2 ? 0 : r.b;
    return p.Write(CC_SET_EXTERNAL_OUT_MODE, r.a, b);
}

int SetVariableChannel(PropertyContext& p, int32_t value) {
    if (!p.Line3()) return kUnsupported;
    const int result = p.WriteReplyA(CC_SET_ZOOM_MODE, U(value), 0);
    p.SettleFrameFormat();
    CameraCommand r;
    // The value names a channel and not a size, so the new frame size has to be read back from the
    // camera.
    if (p.Read(CC_RESOLUTION, r)) {
        p.cs.width = r.a >> 16;
        p.cs.height = r.a & 0xFFFF;
    } else {
        // After a failed read the former size may no longer apply, so both sides are set to 0xFFFF
        // instead of being kept.
        p.cs.width = p.cs.height = 0xFFFF;
    }
    return result;
}

bool HeadGate(const PropertyContext& p) {
    return ((p.Line1() || p.Line3()) && p.firmware() >= 110) || (p.Line2() && p.firmware() >= 111);
}

bool LateFirmwareGate(const PropertyContext& p) { return p.firmware() >= 200 || p.Line3(); }

int SetProperty(PropertyContext& p, int32_t id, int32_t value, int32_t extra) {
    CameraSettings& s = p.s;
    switch (id) {
    case CP_DEBUG_FLAGS:
        // The flags keep their bit values and are not reduced to 0 or 1: value 6 stores 0, 2, 4
        // and 0. Code that uses them should test for nonzero.
        s.GainCorrection = U(value) & 1;
        s.BlackLevelCorrection = U(value) & 2;
        s.CrosstalkCorrection = U(value) & 4;
        s.KindDefaultGains = U(value) & 8;
        return 1;
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE:
        return SetCameraMode(p, value);
    case CP_RESOLUTION:
        return SetResolution(p, value);
    case CP_RESOLUTION_WIDTH:
    case CP_RESOLUTION_HEIGHT:
        return SetResolutionHalf(p, id, value, extra);
    case CP_COLOR_TEMPERATURE:
        return p.Colour() ? SetColourTemperature(p, value) : kUnsupported;
    case CP_SHUTTER_SPEED:
        // A shutter chosen by the caller ends the camera's auto exposure.
        if (HasAutoExposure(p.m, p.slot) && s.AeState[0] != 0) SwitchAutoExposure(p.m, p.slot, 0);
        p.cache.shutter = value;
        return p.Write(CC_SET_SHUTTER_SPEED, U(value), U(extra) << 24);
    case CP_RECORD_RATE:
        return SetRecordRate(p, value, extra);
    case CP_PLAY_RATE:
        return p.Write(CC_SET_PLAY_RATE, U(value), U(extra) << 24);
    case CP_GAIN_LEVEL: {
        if (!p.Line2()) return kUnsupported;
        // Values 2, 3 and 4 become 1, 2 and 3, while others pass unchanged, so 1 and 2 both send
        // 1.
        const uint32_t a = value == 0 ? 0 : value == 2 ? 1 : value == 3 ? 2 : value == 4 ? 3 : U(value);
        const int result = p.Write(CC_SET_GAIN_LEVEL, a, U(extra) << 24);
        RefreshChannelGain1(p, 1, 513);
        return result;
    }
    case CP_TRIGGER_MODE:
        return SetTriggerMode(p, value);
    case CP_STATE_FLAGS:
        return SetStateFlags(p, value);
    case CP_EXTERNAL_SYNC_MODE:
    case CP_EXTERNAL_SYNC_MODE_2: {
        static constexpr uint32_t kCode[] = {2, 0, 1, 3, 4};
        // The unsigned comparison keeps negative values out of the table. Value 0 sends 2, 1 sends
        // 0 and 2 sends 1.
        const uint32_t code = U(value) < 5 ? kCode[value] : U(value);
        s.ExternalSyncMode = code;
        return p.Write(CC_SET_EXTERNAL_SYNC_MODE, code, U(extra) << 24);
    }
    case CP_OPTION_BYTE:
        return p.Write(CC_SET_OPTION_BYTE, 0, U(value) << 24);
    case CP_ZOOM_MODE:
        return p.Write(CC_SET_ZOOM_MODE, U(value), U(extra) << 24);
    case CP_EXTERNAL_OUT_MODE:
        return SetExternalOutMode(p, value, extra);
    case CP_MONITOR_OUT_MODE: {
        CameraCommand r;
        const uint32_t b = value == 1 ? 0 : value == 2 ? 1 : 0;
        const bool known = value == 1 || value == 2;
        if (!p.Exchange(CC_SET_MONITOR_STANDARD, U(value), known ? b : U(extra) << 24, r)) return kFailed;
        // For values 1 and 2 the standard that was sent is cached; for others it is the second
        // word of the camera's reply.
        s.MonitorStandard = known ? b : r.b;
        return 0;
    }
    case CP_ENABLE_TRVA:
        return SetTrvaIrigSwitch(p, 1, value, s.TrvaEnable);
    case CP_ENABLE_IRIG:
        return SetTrvaIrigSwitch(p, 0, value, s.IrigEnable);
    case CP_DATE_OF_RECORDING:
        return SetDateTime(p, true, value);
    case CP_TIME_OF_RECORDING:
        return SetDateTime(p, false, value);
    case CP_DEFECT_CORRECTION:
        p.cs.defectCorrection = value;
        return 1;
    case CP_SENSOR_BITSHIFT:
        if (U(value) > 2) return kFailed;
        s.SensorBitshift = U(value);
        p.RecomputeLut();
        return 1;
    case CP_PARTITION:
        // SetCameraMode sends this partition again on the way from playback to live, and
        // GetTriggerMode uses it to read the two-stage words.
        s.Partition = U(value);
        return p.Write(CC_SET_PARTITION, 0, U(value) << 24);
    case CP_GEOMETRIC_CONVERT:
        // Only the table's codes: any other would turn nothing yet swap the
        // reported frame size. A code refused as invalid, not as busy: the
        // caller gives up at once instead of retrying it.
        if (OrientationTransformOf(value) == OrientTransform::Unknown) return kUnsupported;
        s.ImageProcessMode = U(value);
        return 1;
    case CP_SHADING_MODE:
        return SetShadingMode(p, value);
    case CP_LIVE_RESOLUTION_MODE:
        // SetCameraMode divides the pixel count by this number to size the live frame, with 0
        // standing for no division, so a new value here must also suit that division.
        if (value != 0 && value != 2 && value != 4 && value != 8) return kFailed;
        s.LiveResokutionMode = U(value);
        return 1;
    case CP_RANDOM_TRIGGER_NUMBER:
        return p.WriteReplyA(CC_SET_RANDOM_TRIGGER_FRAMES, U(value), U(extra) << 24);
    case CP_RANDOM_TRIGGER_TIMES:
        return SetRandomTimes(p, value);
    case CP_CHROMA_MODE:
        if (!(value == 0 || (value >= 3 && value <= 10))) return kFailed;
        s.ChromaMode = U(value);
        return 1;
    case CP_EXPOSURE_OPTION:
        return SetExposureOption(p, value, extra);
    case CP_EXTERNAL_IN_MODE:
        // Values 5 to 10 are a second range for 0 to 5, so 0 and 5 send the same word.
        return p.Write(CC_SET_EXTERNAL_IN_MODE, value >= 5 && value <= 10 ? U(value) - 5 : U(value), U(extra) << 24);
    case CP_EXTERNAL_SYNC_OUT_MODE:
        return SetExternalSyncOut(p, value);
    case CP_LUT_MODE:
        return SetLutMode(p, value);
    case CP_UPLOAD_LUT:
        // Early firmware of kinds 20 and 21 keeps its own tables.
        if (!(p.Line1() && p.firmware() <= 100)) UploadLut(p.m, p.slot);
        return kUnsupported;
    case CP_IRIG_OFFSET:
        if (!LateFirmwareGate(p)) return kUnsupported;
        // The 32 bits are split, not converted to a magnitude: -5 is 0xFFFFFFFB and is sent as
        // 0x7FFFFFFB with 1 in the second word.
        return p.WriteReplyA(CC_SET_IRIG_OFFSET, U(value) & 0x7FFFFFFF, U(value) >> 31);
    case CP_PARTITION_INCREMENT_MODE:
        if (!LateFirmwareGate(p)) return kUnsupported;
        return p.WriteReplyA(CC_SET_PARTITION_INCREMENT_MODE, U(value) & 1, U(extra) << 24);
    case CP_HEAD_INFO:
        if (!HeadGate(p)) {
            s.HeadInfo = 1;
            return kUnsupported;
        }
        // Four bits are cached and sent: 0x13 becomes 3.
        s.HeadInfo = static_cast<int32_t>(U(value) & 0xF);
        return p.WriteReplyA(CC_SET_HEAD_INFO, U(value) & 0xF, 0);
    case CP_SHUTTER_LOCK:
        if (!LateFirmwareGate(p)) return kUnsupported;
        return p.WriteReplyA(CC_SET_OPTION_BYTE, U(value) & 1, 0);
    case CP_READ_AHEAD:
        if (!p.m.description.readAhead) return kUnsupported;
        // The pending transfer was collected on entry.
        p.m.readAhead = value != 0;
        return kUnsupported;
    case CP_VARIABLE_CHANNEL:
        return SetVariableChannel(p, value);
    case CP_DELETE_VARIABLE_ENTRY: {
        if (!p.Line3()) return kUnsupported;
        CameraCommand r;
        if (!p.Exchange(CC_DELETE_VARIABLE_ENTRY, U(value), 0, r)) return kFailed;
        // The camera refused: the module's copy of the entry stays.
        if (static_cast<int32_t>(r.a) != -1) ClearVariableEntry(p.m, p.slot, value);
        return static_cast<int32_t>(r.a);
    }
    case CP_PIXEL_GAIN:
        s.PixelGain = U(value);
        return value;
    case CP_EDGE_LEVEL:
        if (!p.Line3()) {
            // A camera without this control gets the setting cleared, so no earlier value stays in
            // effect.
            s.EdgeEnhancement = 0;
            return kUnsupported;
        }
        s.EdgeEnhancement = U(value);
        return p.WriteReplyA(CC_SET_EDGE_LEVEL, U(value), 0);
    case CP_COLOR_MATRIX_ENABLE:
        if (p.Line2()) {
            s.ColorMatrixEnable = 0;
            return kUnsupported;
        }
        s.ColorMatrixEnable = U(value);
        return value;
    case CP_AUTO_EXPOSURE:
        return SwitchAutoExposure(p.m, p.slot, value);
    case CP_AE_SHUTTER_LIMIT:
        return WriteAutoExposureMode(p.m, p.slot, value);
    default:
        if (IsImageIntensifierProperty(id)) return SetImageIntensifier(p, id, value);
        return kUnsupported;
    }
}

}  // namespace

int HandleSetProperty(CameraModule& m, int slot, int32_t id, int32_t value, int32_t extra) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    // An outstanding transfer has to be finished under the lock before a property command uses the
    // same camera; if that fails, nothing is sent.
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    PropertyContext p(m, slot);
    return SetProperty(p, id, value, extra);
}

// Lists the properties whose handlers can change the frame size, the rate or the camera mode,
// after which a frame fetched ahead may no longer fit. A new property with such an effect belongs
// in this list.
bool PropertyInvalidatesReadAhead(int32_t id) {
    switch (id) {
    case CP_RESOLUTION:
    case CP_RESOLUTION_WIDTH:
    case CP_RESOLUTION_HEIGHT:
    case CP_RECORD_RATE:
    case CP_VARIABLE_CHANNEL:
    case CP_CAMERA_MODE:
    case CP_CAMERA_STATE:
        return true;
    default:
        return false;
    }
}
