/*
 * Answers property reads through one switch that runs only after the module lock is held and a
 * pending transfer has been finished. Rows that ask the camera go through PropertyContext and
 * often translate the reply into the API's own numbering; others return a value already held in
 * the settings. Rows limited to certain kinds or firmware test that first and answer -2. Many
 * reads also store what they learn in the slot, the settings or the property cache, so a read can
 * change state that later calls depend on. The event block, for example, comes from the word kept
 * by an earlier event frame read.
 */
#include "driver_api/driver_proc.h"
#include "modules/camera_logic/auto_exposure.h"
#include "modules/camera_logic/property_handlers.h"
#include "modules/camera_logic/property_handlers_common.h"
#include "modules/camera_logic/variable_mode.h"

using namespace property_detail;

namespace {

// The camera reports its slowest setting as 30; the rate is 2000 frames/s
// for the rate property and 3000 for the frame period.
int ReadRecordRate(PropertyContext& p, int32_t slowest) {
    // A failed read passes through as -1 and is cached as such. The cache is written before the
    // variable mode is refreshed, since that step depends on the rate. Both callers share the
    // cache, so for the slowest setting it holds 2000 or 3000, according to which property was
    // read last.
    const int rate = p.ReadA(CC_RECORD_RATE);
    p.cache.recordRate = rate == 30 ? slowest : rate;
    // The rate decides which variable-mode size applies.
    RefreshVariableMode(p.m, p.slot);
    return p.cache.recordRate;
}

// The slot keeps width and height as the camera reports them; only the returned value is swapped
// for a transposed image. A reply of 0x04000200 stores 1024 x 512 and returns 0x02000400 when
// transposed. Asking for one side updates only that side and its origin.
int ResolutionProperty(PropertyContext& p, int32_t id) {
    CameraCommand r;
    if (!p.Read(CC_RESOLUTION, r)) return kFailed;
    const uint32_t w = r.a >> 16, h = r.a & 0xFFFF;
    const bool t = p.Transposed();
    int32_t result;
    switch (id) {
    case CP_RESOLUTION:
        p.cs.width = w;
        p.cs.height = h;
        RefreshOrigins(p);
        result = static_cast<int32_t>(t ? (h << 16 | w) : r.a);
        break;
    case CP_RESOLUTION_WIDTH:
        p.cs.width = w;
        RefreshOriginX(p);
        result = static_cast<int32_t>(t ? h : w);
        break;
    default:
        p.cs.height = h;
        RefreshOriginY(p);
        result = static_cast<int32_t>(t ? w : h);
        break;
    }
    // The size tells whether the camera records a variable-mode frame.
    RefreshVariableMode(p.m, p.slot);
    return result;
}

int ExternalSyncMode(PropertyContext& p) {
    CameraCommand r;
    if (!p.Read(CC_EXTERNAL_SYNC_MODE, r)) return kFailed;
    // The camera's own number is stored, even one outside the table; only the return value is
    // translated, so that camera value 2 is returned as 0.
    p.s.ExternalSyncMode = r.a;
    static constexpr int kApi[] = {1, 2, 0, 3, 4};
    return r.a < 5 ? kApi[r.a] : kUnsupported;
}

int ExternalOutMode(PropertyContext& p) {
    CameraCommand r;
    if (!p.Read(CC_EXTERNAL_OUT_MODE, r)) return kFailed;
    // Indexed by the camera's value: 0 and 1 become 6 and 7, 2 to 5 stay as they are, and 6 to 9
    // become 8 to 11.
    static constexpr int kApi[] = {6, 7, 2, 3, 4, 5, 8, 9, 10, 11};
    return r.a < 10 ? kApi[r.a] : kUnsupported;
}

// Both switches share one reply word, so a reply of 2 means TRVA on (bit 1) and IRIG off (bit 0).
// A failed read leaves the cached switch at 0.
int TrvaIrigSwitch(PropertyContext& p, uint32_t bit, uint32_t& cached) {
    CameraCommand r;
    if (!p.Read(CC_TRVA_IRIG_SWITCHES, r)) {
        cached = 0;
        return kFailed;
    }
    cached = (r.a >> bit) & 1;
    return static_cast<int32_t>(cached);
}

bool HeadGate(const PropertyContext& p) {
    return ((p.Line1() || p.Line3()) && p.firmware() >= 110) || (p.Line2() && p.firmware() >= 111);
}

// Kinds 33 and 34 do not pass at any firmware version.
bool EventGate(const PropertyContext& p) {
    return (p.Line2() && p.firmware() >= 202) || (p.Line1() && p.firmware() >= 205);
}

// Kinds 33 and 34 pass whatever their firmware version.
bool LateFirmwareGate(const PropertyContext& p) { return p.firmware() >= 200 || p.Line3(); }

int EventFrame(PropertyContext& p, int32_t value) {
    if (!EventGate(p) || value < 1 || value > 10) return kUnsupported;
    CameraCommand r;
    if (!p.Exchange(CC_EVENT_FRAME, static_cast<uint32_t>(value), p.ReadArgument(), r)) return kFailed;
    // This test has to come before the sign step: all ones is odd and would otherwise be returned
    // as 1. The event word of the previous successful read stays in place here.
    if (r.a == 0xFFFFFFFFu) return 0;
    p.m.propertyValues.lastEventWord = r.b;
    const int32_t a = static_cast<int32_t>(r.a);
    // Bit 0 of the reply selects the sign and stays part of the number: 8 is returned as 8, 7 as
    // -7.
    return (r.a & 1) ? -a : a;
}

int GetProperty(PropertyContext& p, int32_t id, int32_t value) {
    CameraSettings& s = p.s;
    CameraCommand r;
    switch (id) {
    case CP_DEBUG_FLAGS:
        // One bit for each correction flag: gain and crosstalk correction together give 5.
        return (s.GainCorrection ? 1 : 0) | (s.BlackLevelCorrection ? 2 : 0) | (s.CrosstalkCorrection ? 4 : 0) |
               (s.KindDefaultGains ? 8 : 0);
    case CP_DEVICE_VERSION:
        return p.Read(CC_FIRMWARE_VERSION, r) ? static_cast<int32_t>(r.b) : kFailed;
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE:
        return GetCameraMode(p, id);
    case CP_RESOLUTION:
    case CP_RESOLUTION_WIDTH:
    case CP_RESOLUTION_HEIGHT:
        return ResolutionProperty(p, id);
    case CP_COLOR_TEMPERATURE:
        return p.Colour() ? GetColourTemperature(p) : kUnsupported;
    case CP_SHUTTER_SPEED:
        // Auto exposure, when it is on, reports 1 here.
        p.cache.shutter = p.ReadA(CC_SHUTTER_SPEED);
        // The shutter was cached above this test, so the cache holds the camera's answer even when
        // 1 is returned.
        if (HasAutoExposure(p.m, p.slot) && ReadAutoExposureState(p.m, p.slot) == 1) return 1;
        return p.cache.shutter;
    case CP_RECORD_RATE:
        return ReadRecordRate(p, 2000);
    case CP_PLAY_RATE:
        return p.ReadA(CC_PLAY_RATE);
    case CP_GAIN_LEVEL: {
        if (!p.Line2() || p.firmware() <= 100) return kUnsupported;
        if (!p.Read(CC_GAIN_LEVEL, r)) return kFailed;
        // The API numbering has no level 1: camera values 0 to 3 become 0, 2, 3 and 4.
        static constexpr int kLevels[] = {0, 2, 3, 4};
        const int result = r.a < 4 ? kLevels[r.a] : kUnsupported;
        // The read also brings channel gain 1 up to date, even when the level itself is not in the
        // table; 512 is stored if that second exchange fails.
        RefreshChannelGain1(p, 0, 512);
        return result;
    }
    case CP_TRIGGER_MODE:
        return GetTriggerMode(p);
    case CP_STATE_FLAGS:
        if (!p.Read(CC_CAMERA_STATE, r)) return kFailed;
        // This row and the next take neighbouring bytes of the same word: 0x00123400 gives 0x12
        // here and 0x34 for the state detail.
        s.StateByte2 = (r.a >> 16) & 0xFF;
        return static_cast<int32_t>(s.StateByte2);
    case CP_STATE_DETAIL:
        if (!p.Read(CC_CAMERA_STATE, r)) return kFailed;
        s.StateByte1 = (r.a >> 8) & 0xFF;
        return static_cast<int32_t>(s.StateByte1);
    case CP_MAX_FRAME:
        return p.ReadA(CC_MEMORY_SIZE);
    case CP_COLOR:
        return static_cast<int32_t>(s.ColorSensor);
    case CP_DEVICE_TYPE:
        return static_cast<int32_t>(p.kind());
    case CP_EXTERNAL_SYNC_MODE:
    case CP_EXTERNAL_SYNC_MODE_2:
        return ExternalSyncMode(p);
    case CP_OPTION_BYTE:
        return p.Read(CC_OPTION_BYTE, r) ? static_cast<int32_t>(r.b >> 24) : kFailed;
    case CP_ZOOM_MODE:
        return p.ReadA(CC_ZOOM_MODE);
    case CP_EXTERNAL_OUT_MODE:
        return ExternalOutMode(p);
    case CP_MONITOR_OUT_MODE:
        if (!p.Read(CC_IDENTIFY, r)) return kFailed;
        // The byte is stored before it is translated, so a value other than 0 or 1 is kept in the
        // settings although the caller gets -2.
        s.MonitorStandard = (r.b >> 8) & 0xFF;
        return s.MonitorStandard == 0 ? 1 : s.MonitorStandard == 1 ? 2 : kUnsupported;
    case CP_ENABLE_TRVA:
        return TrvaIrigSwitch(p, 1, s.TrvaEnable);
    case CP_ENABLE_IRIG:
        return TrvaIrigSwitch(p, 0, s.IrigEnable);
    case CP_DATE_OF_RECORDING:
        return p.ReadA(CC_DATE_TIME);
    case CP_TIME_OF_RECORDING:
        return p.Read(CC_DATE_TIME, r) ? static_cast<int32_t>(r.b) : kFailed;
    case CP_DEFECT_CORRECTION:
        return p.cs.defectCorrection;
    case CP_CAMERA_ID:
        // A failed read stores -1 as the id.
        s.CameraID = p.ReadA(CC_CAMERA_ID);
        return s.CameraID;
    case CP_SENSOR_BITSHIFT:
        return static_cast<int32_t>(s.SensorBitshift);
    case CP_PARTITION_BLOCK_INFO:
        return p.ReadA(CC_PARTITION_BLOCKS);
    case CP_PARTITION:
        if (!p.Read(CC_PARTITION, r)) return kFailed;
        // Later reads in playback send this partition back in the top byte of their second
        // argument, so this row decides which partition they address.
        s.Partition = r.b >> 24;
        return static_cast<int32_t>(s.Partition);
    case CP_GEOMETRIC_CONVERT:
        return static_cast<int32_t>(s.ImageProcessMode);
    case CP_SHADING_MODE:
        return GetShadingMode(p);
    case CP_LIVE_RESOLUTION_MODE:
        return static_cast<int32_t>(s.LiveResokutionMode);
    case CP_RANDOM_TRIGGER_NUMBER: {
        const int n = p.ReadA(CC_RANDOM_TRIGGER_FRAMES);
        // A failed read leaves the stored frame count as it was.
        if (n != -1) s.RandomFrames = static_cast<uint32_t>(n);
        return n;
    }
    case CP_RANDOM_TRIGGER_TIMES:
        // The settings hold the count times 256, so 2560 is returned as 10; the division drops any
        // remainder.
        return static_cast<int32_t>(s.RandomTimes / 256);
    case CP_CHROMA_MODE:
        return static_cast<int32_t>(s.ChromaMode);
    case CP_EXPOSURE_OPTION:
        // Kinds 22 and 23 do not have the property. Colour cameras of kinds 33 and 34 need
        // firmware 116 or later, while monochrome ones have it at any version.
        if (p.Line2() || (p.Line3() && p.Colour() && p.firmware() <= 115)) return kUnsupported;
        return p.ReadA(CC_EXPOSURE_OPTION);
    case CP_EXTERNAL_IN_MODE:
        if (!p.Read(CC_EXTERNAL_IN_MODE, r)) return kFailed;
        // Camera values 0 to 5 become 5 to 10.
        return r.a <= 5 ? static_cast<int32_t>(r.a) + 5 : kUnsupported;
    case CP_EXTERNAL_SYNC_OUT_MODE:
        if (!p.Read(CC_EXTERNAL_OUT_MODE, r)) return kFailed;
        // The same command as for the external out mode, but the answer lies in the second word.
        return r.b == 0 ? 2 : r.b == 1 ? 1 : kUnsupported;
    case CP_LUT_MODE:
        return GetLutMode(p);
    case CP_MAX_RANDOM_TIMES:
        return 10;
    case CP_IRIG_OFFSET:
        if (!LateFirmwareGate(p)) return kUnsupported;
        if (!p.Read(CC_IRIG_OFFSET, r)) return kFailed;
        // A second word of 1 sets the top bit of the offset: 5 is returned as 0x80000005, which is
        // negative as an int but is not -5.
        return static_cast<int32_t>(r.b == 1 ? r.a + 0x80000000u : r.a);
    case CP_PARTITION_INCREMENT_MODE:
        return LateFirmwareGate(p) ? p.ReadA(CC_PARTITION_INCREMENT_MODE) : kUnsupported;
    case CP_HEAD_TYPE:
        if (!HeadGate(p)) return kUnsupported;
        if (!p.Exchange(CC_HEAD_TYPE, static_cast<uint32_t>(value), p.ReadArgument(), r)) return kFailed;
        return static_cast<int32_t>(r.a);
    case CP_HEAD_INFO:
        if (!HeadGate(p)) return kUnsupported;
        s.HeadInfo = p.ReadA(CC_HEAD_INFO);
        return s.HeadInfo;
    case CP_SHUTTER_LOCK:
        return LateFirmwareGate(p) ? p.ReadA(CC_SHUTTER_LOCK) : kUnsupported;
    case CP_READ_AHEAD:
        // The description tells whether the module has read-ahead at all, the second flag whether
        // it is switched on.
        if (!p.m.description.readAhead) return kUnsupported;
        return p.m.readAhead ? 1 : 0;
    case CP_EVENT_FRAME:
        return EventFrame(p, value);
    case CP_EVENT_BLOCK:
        if (!EventGate(p)) return kUnsupported;
        // No command is sent: this is bits 20 to 23 of the word kept by the last successful event
        // frame read, so that read has to come first. A word of 0x00300000 gives 3.
        return static_cast<int32_t>((p.m.propertyValues.lastEventWord >> 20) & 0xF);
    case CP_EVENT_WORD:
        return EventGate(p) ? p.ReadA(CC_EVENT_WORD) : kUnsupported;
    case CP_PIXEL_GAIN:
        return static_cast<int32_t>(s.PixelGain);
    case CP_EDGE_LEVEL: {
        if (!p.Line3()) {
            s.EdgeEnhancement = 0;
            return kUnsupported;
        }
        // An answer of all ones counts as a failure, and the stored level then becomes 0.
        const bool ok = p.Exchange(CC_EDGE_LEVEL, 0, 0, r) && r.a != 0xFFFFFFFFu;
        s.EdgeEnhancement = ok ? r.a : 0;
        return ok ? static_cast<int32_t>(r.a) : kFailed;
    }
    case CP_SHUTTER_SPEED_TYPE2: {
        if (!p.Line3()) return kUnsupported;
        // The shutter is read even when auto exposure then makes the result 0.
        const int microseconds = GetShutterMicroseconds(p);
        // Under auto exposure the camera chooses the shutter: 0 here.
        if (HasAutoExposure(p.m, p.slot) && ReadAutoExposureState(p.m, p.slot) == 1) return 0;
        return microseconds;
    }
    case CP_AUTO_EXPOSURE:
        return ReadAutoExposureState(p.m, p.slot);
    case CP_AE_SHUTTER_LIMIT:
        return ReadAutoExposureMode(p.m, p.slot);
    case CP_COLOR_MATRIX_ENABLE:
        if (p.Line2()) {
            s.ColorMatrixEnable = 0;
            return kUnsupported;
        }
        return static_cast<int32_t>(s.ColorMatrixEnable);
    case CP_FRAME_PERIOD: {
        if (!p.Line3() || p.firmware() < 108) return kUnsupported;
        const uint32_t rate = static_cast<uint32_t>(ReadRecordRate(p, 3000));
        // A rate of 60 gives 16666 microseconds. The test avoids a division by zero; a failed
        // read, -1, becomes 4294967295 as unsigned and so also gives 0.
        return rate == 0 ? 0 : static_cast<int32_t>(1000000u / rate);
    }
    default:
        if (IsImageIntensifierProperty(id)) return GetImageIntensifier(p, id);
        return kUnsupported;
    }
}

}  // namespace

int HandleGetProperty(CameraModule& m, int slot, int32_t id, int32_t value) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    // A failure here or at the lock returns -1 before the id is looked at, so even rows that need
    // no camera command can answer -1.
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    PropertyContext p(m, slot);
    return GetProperty(p, id, value);
}
