// Property get and set of the legacy cameras: each property is one control
// register (or a few), read and written under the module mutex.
#include <algorithm>
#include <cstdint>

#include "driver_api/driver_proc.h"
#include "modules/camera_logic/legacy_bayer_rows.h"
#include "modules/ieee1394/bus_access.h"
#include "modules/ieee1394/legacy_camera.h"
#include "modules/ieee1394/module_state.h"
#include "platform/clock.h"

namespace {

namespace reg = legacy_reg;

// A read of a quadlet or byte register as a property value: -1 when the
// register cannot be read.
int Quadlet(const CameraSlot& s, uint32_t address) { return static_cast<int>(ReadQuadlet(s, address)); }
int Byte(const CameraSlot& s, uint32_t address) { return ReadQuadletByte(s, address); }
// Writes as a property result: 1, or -1 for any failure.
int PutQuadlet(const CameraSlot& s, uint32_t address, uint32_t v) { return WriteQuadlet(s, address, v) == 1 ? 1 : -1; }
int PutByte(const CameraSlot& s, uint32_t address, uint32_t v) { return WriteQuadletByte(s, address, v) == 1 ? 1 : -1; }

// Writes bytes to registers in order; stops at the first that fails.
int PutBytes(const CameraSlot& s, std::initializer_list<std::pair<uint32_t, uint32_t>> writes) {
    // Starts at -1 so that an empty list of writes does not count as success. When a write fails,
    // the earlier ones stay in force; nothing is rolled back.
    int r = -1;
    for (const auto& [address, value] : writes) {
        r = PutByte(s, address, value);
        if (r != 1) return -1;
    }
    return r;
}

bool FirmwareAtLeast(const CameraSlot& s, uint32_t firmware) { return s.firmwareVersion >= firmware; }
// Both parts are needed, since a kind-10 camera may carry the same firmware number without having
// the feature.
bool Kind11From(const CameraSlot& s, uint32_t firmware) {
    return IsLegacy11Family(s.kind) && FirmwareAtLeast(s, firmware);
}

// The resolution register read until it reports a width and a height
// (kind 101 doubles the height); -1 when it cannot be read or stays empty.
int64_t ReadResolution(const CameraSlot& s, uint32_t& width, uint32_t& height) {
    // A zero width or height causes another read, up to 100 in a row without a pause, while a
    // failed read ends the loop at once.
    for (int i = 0; i < kLegacyResolutionReads; ++i) {
        const int64_t v = ReadQuadlet(s, reg::kResolution);
        if (v < 0) return -1;
        width = static_cast<uint32_t>(v) >> 16;
        height = static_cast<uint32_t>(v) & 0xFFFF;
        // The kind 101 register holds half the image height: 256 x 128 in the register is reported
        // as 256 x 256.
        if (s.kind == kLegacyKind101) height *= 2;
        if (width != 0 && height != 0) return 1;
    }
    return -1;
}

// Bits 0 and 2 of the mode mark the orientations in which width and height change places for the
// caller.
bool Swapped(const CameraSlot& s) { return (s.legacyImageProcessMode & 5) != 0; }

// Camera state from the four state registers (live, record ready, record,
// playback).
int ReadCameraState(const CameraSlot& s) {
    // The four registers lie 4 bytes apart from kLive on, so one 16-byte read fetches them all.
    // The state is the first byte of each, at offsets 0, 4, 8 and 12.
    uint8_t bytes[16] = {};
    if (ReadBlock(s, reg::kLive, 16, sizeof bytes, bytes) != 1) return -1;
    const uint8_t live = bytes[0], ready = bytes[4], record = bytes[8], playback = bytes[12];
    // Playback counts only while live is off. A playback byte with a speed in its upper half, such
    // as 0x21, matches no case and gives 1280.
    if (live == 0) {
        switch (playback) {
            case 0:
                return 0;
            case 1:
                return 512;
            case 2:
                return 768;
            default:
                return 1280;
        }
    }
    // Record ready takes precedence over the record register: with live on, ready 1 and record 1
    // give 2, while ready 0 and record 2 give 8.
    if (ready) return 2;
    switch (record) {
        case 1:
            return 4;
        case 2:
            return 8;
        default:
            return 1;
    }
}

// Gain register code 0-3 as gain level 0, 2, 3, 4; a code above 3 gives
// `above`.
int GainFromCode(int code, int above) {
    // A negative code is a failed read and is passed on as -1, so it is not used as an index.
    if (code < 0) return -1;
    static constexpr int kLevels[4] = {0, 2, 3, 4};
    return code <= 3 ? kLevels[code] : above;
}

int GetGainLevel(const CameraSlot& s) {
    // Kind 101 uses the register value as the level, with no translation in either direction.
    if (s.kind == kLegacyKind101) return Byte(s, reg::kGainLevel);
    if (s.kind == 10 || s.kind == 11 || s.kind == kLegacyKind267) return GainFromCode(Byte(s, reg::kGainLevel), 0);
    if (IsLegacy11Color(s.kind)) {
        if (!FirmwareAtLeast(s, 116)) return DP_RESULT_UNSUPPORTED;
        return GainFromCode(Byte(s, reg::kGainLevel), 2);
    }
    return DP_RESULT_UNSUPPORTED;
}

// Expects the caller to hold the module mutex, as LegacyGetProperty does. Most values come from a
// register at each call; firmware, kind, defect correction and orientation come from the slot.
int Get(int slot, int32_t id) {
    ModuleState& m = Module();
    CameraSlot& s = m.slots[slot];
    switch (id) {
        case CP_DEVICE_VERSION:
            return static_cast<int>(s.firmwareVersion);
        case CP_CAMERA_STATE:
        case CP_CAMERA_MODE:
            return ReadCameraState(s);
        case CP_RESOLUTION: {
            uint32_t w = 0, h = 0;
            if (ReadResolution(s, w, h) != 1) return -1;
            // Given in the order of the turned image: a sensor size of 512 x 256 on a turned slot
            // is returned as 0x01000200, width 256 and height 512.
            return static_cast<int>(Swapped(s) ? (h << 16) + w : (w << 16) + h);
        }
        case CP_COLOR_TEMPERATURE: {
            if (!IsLegacy11Color(s.kind)) return DP_RESULT_UNSUPPORTED;
            const int64_t v = ReadQuadlet(s, reg::kColourGains);
            if (v < 0) return -1;
            // Reading the gains also rebuilds the slot's channel tables, so they match what the
            // camera reports.
            LegacyBuildChannelTables(slot, static_cast<uint32_t>(v));
            return static_cast<int>(v);
        }
        case CP_SHUTTER_SPEED:
            return Quadlet(s, reg::kShutter);
        case CP_RECORD_RATE:
            return Quadlet(s, reg::kRecordRate);
        case CP_PLAY_RATE:
            return Quadlet(s, reg::kPlayRate);
        case CP_GAIN_LEVEL:
            return GetGainLevel(s);
        case CP_TRIGGER_MODE:
            return Quadlet(s, reg::kTriggerMode);
        case CP_STATE_FLAGS:
            return 0;
        case CP_RESOLUTION_WIDTH: {
            // Width and height read singly stay in the sensor's order and are read once, unlike
            // CP_RESOLUTION, which turns them and waits for a size that is not zero.
            const int64_t v = ReadQuadlet(s, reg::kResolution);
            return v < 0 ? -1 : static_cast<int>(static_cast<uint32_t>(v) >> 16);
        }
        case CP_RESOLUTION_HEIGHT: {
            const int64_t v = ReadQuadlet(s, reg::kResolution);
            if (v < 0) return -1;
            const int h = static_cast<int>(v & 0xFFFF);
            return s.kind == kLegacyKind101 ? 2 * h : h;
        }
        case CP_MAX_FRAME:
            return Quadlet(s, reg::kFrameCount);
        case CP_COLOR:
            return IsLegacyColor(s.kind) ? 1 : 0;
        case CP_DEVICE_TYPE:
            return static_cast<int>(s.kind);
        case CP_SESSION_NUMBER:
            return Quadlet(s, reg::kSession);
        case CP_EXTERNAL_SYNC_MODE:
            return Byte(s, reg::kExternalSync);
        case CP_OPTION_BYTE:
            return Byte(s, reg::kOptionByte);
        case CP_BLOCK_MODE:
            return IsLegacy10Family(s.kind) ? Byte(s, reg::kBlockMode) : DP_RESULT_UNSUPPORTED;
        case CP_GAMMA_CORRECTION:
            return (s.kind == 10 || s.kind == kLegacyKind101) ? Byte(s, reg::kGamma) : DP_RESULT_UNSUPPORTED;
        case CP_EXTERNAL_OUT_MODE:
            return Byte(s, reg::kExternalOut);
        case CP_MONITOR_OUT_MODE:
            return Byte(s, reg::kMonitorOut);
        case CP_ENABLE_TRVA: {
            if (!Kind11From(s, 107)) return DP_RESULT_UNSUPPORTED;
            // TRVA is bit 0, so the values 1 and 3 mean on. Any other value that can be read, also
            // one above 3, counts as off.
            const int d = Byte(s, reg::kTimeData);
            return d < 0 ? -1 : (d == 1 || d == 3) ? 1 : 0;
        }
        case CP_DATE_OF_RECORDING:
            return Quadlet(s, reg::kRecordDate);
        case CP_TIME_OF_RECORDING:
            return Quadlet(s, reg::kRecordTime);
        case CP_DEFECT_CORRECTION:
            // Kept in the slot only: reading the defect list or setting this property changes it,
            // and no register is read.
            return Kind11From(s, 114) ? s.defectCorrection : DP_RESULT_UNSUPPORTED;
        case CP_CURRENT_FRAME:
            return Quadlet(s, reg::kCurrentFrame);
        case CP_ENABLE_IRIG: {
            if (!Kind11From(s, 114)) return DP_RESULT_UNSUPPORTED;
            // IRIG is bit 1, so here the values 2 and 3 mean on.
            const int d = Byte(s, reg::kTimeData);
            return d < 0 ? -1 : (d == 2 || d == 3) ? 1 : 0;
        }
        case CP_CAMERA_ID:
            return Kind11From(s, 114) ? Byte(s, reg::kSerial) : DP_RESULT_UNSUPPORTED;
        case CP_GEOMETRIC_CONVERT:
            return s.legacyImageProcessMode;
        default:
            return DP_RESULT_UNSUPPORTED;
    }
}

// Turns one state value into the register writes it needs. Where several are listed they go out in
// order, and a failure leaves the remaining registers as they were.
int SetCameraState(const CameraSlot& s, uint32_t v, int32_t extra) {
    const bool kind11 = IsLegacy11Family(s.kind);
    switch (v) {
        case 0:
            return PutBytes(s, {{reg::kRecordReady, 0}, {reg::kRecord, 0}, {reg::kPlayback, 0}, {reg::kLive, 0}});
        case 1:
            // The playback register is left alone, since ReadCameraState ignores it while live is
            // on.
            return PutBytes(s, {{reg::kRecordReady, 0}, {reg::kRecord, 0}, {reg::kLive, 1}});
        case 2:
            // Live is not switched on here, and the state reads back as 2 only if it already is.
            return PutByte(s, reg::kRecordReady, 1);
        case 4:
            return PutByte(s, reg::kRecord, 1);
        case 8:
            // Live goes on first, because the record register is only looked at for the state
            // while live is on.
            return PutBytes(s, {{reg::kLive, 1}, {reg::kRecord, 2}});
        case 0x100:
        case 0x200:
        case 0x300:
        case 0x400:
            // The register takes the upper byte of the state, so 0x300 writes 3.
            return kind11 ? DP_RESULT_UNSUPPORTED : PutByte(s, reg::kPlayback, v >> 8);
        case 0x500: {
            // Playback speed: taken only while no speed is set.
            if (kind11) return DP_RESULT_UNSUPPORTED;
            const int b = Byte(s, reg::kPlayback);
            if (b < 0) return -1;
            // With a speed already set, the current playback byte is returned instead of 1 and
            // nothing is written; a caller may see 50, for example, for 0x32.
            if (b & 0xF0) return b;
            // The speed goes into the upper four bits and the playback mode stays in the lower
            // four: mode 2 with extra 3 writes 0x32. Bits of extra above the lowest four are lost.
            return PutByte(s, reg::kPlayback, ((static_cast<uint32_t>(extra) << 4) & 0xFF) + (b & 0x0F));
        }
        case 0x600:
        case 0x700: {
            if (kind11) return DP_RESULT_UNSUPPORTED;
            const bool plain = s.kind == 10 || s.kind == kLegacyKind101;
            const uint32_t step = v == 0x600 ? 0 : 1;
            // Kinds 10 and 101 get 2 or 3. The kind-10 colour camera gets 18 or 19, the same lower
            // half with a 1 in the upper four bits.
            return PutByte(s, reg::kPlayback, (plain ? 2 : 18) + step);
        }
        case 0x800:
            return PutByte(s, reg::kPlayback, 255);
        default:
            return DP_RESULT_UNSUPPORTED;
    }
}

// Gain level 0, 2, 3, 4 as register code 0-3. Level 0 is refused at record
// rates of 125 and below on firmware above `lowRateFirmware`.
int SetGainLevel(const CameraSlot& s, uint32_t v, uint32_t lowRateFirmware) {
    uint32_t code;
    switch (v) {
        case 0:
            code = 0;
            break;
        case 2:
        case 3:
        case 4:
            // Levels 2, 3 and 4 become codes 1, 2 and 3. There is no level 1, so it falls to the
            // default branch.
            code = v - 1;
            break;
        default:
            return DP_RESULT_UNSUPPORTED;
    }
    // The rate register is read only for level 0 on firmware above the limit. A failed read is
    // negative and so refuses the level as well.
    if (v == 0 && s.firmwareVersion > lowRateFirmware && ReadQuadlet(s, reg::kRecordRate) <= 125) return -1;
    return PutByte(s, reg::kGainLevel, code);
}

// Sets TRVA (bit 0) or IRIG (bit 1) recording, keeping the other bit.
int SetTimeDataBit(const CameraSlot& s, uint32_t bit, int32_t on) {
    const int d = Byte(s, reg::kTimeData);
    if (d < 0) return -1;
    // The other bit is 3 - bit. With TRVA on (d = 1), switching IRIG on keeps 1 and writes 3; with
    // both on, switching TRVA off writes 2. A value above 3 matches neither test, so the other bit
    // is then written as 0.
    const uint32_t other = (d == 3 || d == static_cast<int>(3 - bit)) ? (3 - bit) : 0;
    return PutByte(s, reg::kTimeData, other + (on ? bit : 0));
}

// Runs under the mutex held by LegacySetProperty. A few settings are stored only in the slot; the
// others go to registers.
int Set(int slot, int32_t id, int32_t value, int32_t extra) {
    ModuleState& m = Module();
    CameraSlot& s = m.slots[slot];
    const uint32_t v = static_cast<uint32_t>(value);
    switch (id) {
        case CP_CAMERA_STATE:
        case CP_CAMERA_MODE:
            return SetCameraState(s, v, extra);
        case CP_RESOLUTION: {
            // The caller sees the turned image: its width and height come back
            // to the sensor's order first.
            uint32_t w = v >> 16, h = v & 0xFFFF;
            // The swap comes before the halving, so that kind 101 halves the sensor's height and
            // not its width. On a turned slot of another kind, 0x01000200 is written as
            // 0x02000100.
            if (Swapped(s)) std::swap(w, h);
            if (s.kind == kLegacyKind101) h /= 2;
            return PutQuadlet(s, reg::kResolution, (w << 16) + h);
        }
        case CP_COLOR_TEMPERATURE: {
            if (!IsLegacy11Color(s.kind)) return DP_RESULT_UNSUPPORTED;
            const int r = PutQuadlet(s, reg::kColourGains, v);
            LegacyBuildChannelTables(slot, v);
            return r;
        }
        case CP_SHUTTER_SPEED:
            return PutQuadlet(s, reg::kShutter, v);
        case CP_RECORD_RATE: {
            int r = PutQuadlet(s, reg::kRecordRate, v);
            if (r != 1 || !(s.kind == 10 || s.kind == kLegacyKind10Color || s.kind == kLegacyKind101)) return r;
            // The kind-10 family offers one resolution per rate: it follows the rate.
            const uint32_t res = LegacyKind10Resolution(s.kind, v);
            // A rate missing from the table leaves the resolution register as it is and still
            // reports the successful rate write.
            if (res == 0) return r;
            // The resolution is written 200 ms after the rate, and the module mutex stays held
            // during the wait.
            Sleep(200);
            // The table holds image heights, the kind 101 register half of them: at rate 500 the
            // entry 256 x 256 is written as 0x01000080.
            const uint32_t h = s.kind == kLegacyKind101 ? (res & 0xFFFF) / 2 : res & 0xFFFF;
            return PutQuadlet(s, reg::kResolution, (res & 0xFFFF0000) + h);
        }
        case CP_PLAY_RATE:
            return IsLegacy10Family(s.kind) ? PutQuadlet(s, reg::kPlayRate, v) : DP_RESULT_UNSUPPORTED;
        case CP_GAIN_LEVEL:
            if (s.kind == kLegacyKind101) return PutByte(s, reg::kGainLevel, v);
            // Kind 10 takes level 0 at any rate; kinds 11 and 267 refuse it at
            // slow rates from firmware 115 on.
            if (s.kind == 10) return SetGainLevel(s, v, UINT32_MAX);
            // The limit is compared with "above", so 114 here means from 115 on. The UINT32_MAX
            // given for kind 10 cannot be exceeded, which switches the check off.
            if (s.kind == 11 || s.kind == kLegacyKind267) return SetGainLevel(s, v, 114);
            // Firmware is at least 116 here, so a limit of 0 always applies the slow-rate check.
            if (IsLegacy11Color(s.kind) && s.firmwareVersion > 115) return SetGainLevel(s, v, 0);
            return DP_RESULT_UNSUPPORTED;
        case CP_TRIGGER_MODE:
            return PutQuadlet(s, reg::kTriggerMode, v);
        case CP_RESOLUTION_WIDTH: {
            const int64_t cur = ReadQuadlet(s, reg::kResolution);
            if (cur < 0) return -1;
            // Width and height share one register, so the current height is read first and written
            // back unchanged. The value is in the sensor's order, with no turning.
            return PutQuadlet(s, reg::kResolution, (v << 16) + (static_cast<uint32_t>(cur) & 0xFFFF));
        }
        case CP_RESOLUTION_HEIGHT: {
            const int64_t cur = ReadQuadlet(s, reg::kResolution);
            if (cur < 0) return -1;
            // Halved to match the getter, which doubles it; an odd height loses its last line.
            const uint32_t h = s.kind == kLegacyKind101 ? v / 2 : v;
            return PutQuadlet(s, reg::kResolution, (static_cast<uint32_t>(cur) & 0xFFFF0000) + h);
        }
        case CP_SESSION_NUMBER:
            return PutQuadlet(s, reg::kSession, v);
        case CP_EXTERNAL_SYNC_MODE:
            return PutByte(s, reg::kExternalSync, v);
        case CP_OPTION_BYTE:
            return PutByte(s, reg::kOptionByte, v);
        case CP_BLOCK_MODE:
            return IsLegacy10Family(s.kind) ? PutByte(s, reg::kBlockMode, v) : DP_RESULT_UNSUPPORTED;
        case CP_BLOCK_AREA_START:
            return IsLegacy10Family(s.kind) ? PutQuadlet(s, reg::kBlockStart, v) : DP_RESULT_UNSUPPORTED;
        case CP_BLOCK_AREA_END:
            return IsLegacy10Family(s.kind) ? PutQuadlet(s, reg::kBlockEnd, v) : DP_RESULT_UNSUPPORTED;
        case CP_GAMMA_CORRECTION:
            return (s.kind == 10 || s.kind == kLegacyKind101) ? PutByte(s, reg::kGamma, v) : DP_RESULT_UNSUPPORTED;
        case CP_EXTERNAL_OUT_MODE:
            return PutByte(s, reg::kExternalOut, v);
        case CP_MONITOR_OUT_MODE:
            return PutByte(s, reg::kMonitorOut, v);
        case CP_ENABLE_TRVA:
            return Kind11From(s, 107) ? SetTimeDataBit(s, 1, value) : DP_RESULT_UNSUPPORTED;
        case CP_DEFECT_CORRECTION:
            if (!Kind11From(s, 114)) return DP_RESULT_UNSUPPORTED;
            // Stored as given, without a register write; the getter returns the same number.
            s.defectCorrection = value;
            return 1;
        case CP_CURRENT_FRAME:
            return PutQuadlet(s, reg::kCurrentFrame, v);
        case CP_ENABLE_IRIG:
            return Kind11From(s, 114) ? SetTimeDataBit(s, 2, value) : DP_RESULT_UNSUPPORTED;
        case CP_GEOMETRIC_CONVERT:
            // Refused as invalid, not as busy (see the new-generation setter).
            if (!LegacyOrientationKnown(value)) return DP_RESULT_UNSUPPORTED;
            // Only the slot changes, but CP_RESOLUTION and the resolution list swap width and
            // height from the next call on if bit 0 or bit 2 is set.
            s.legacyImageProcessMode = value;
            return 1;
        default:
            return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace

// The register value holds R in bits 16 to 23, G in 8 to 15 and B in 0 to 7. A factor of 16 leaves
// a value unchanged. With 0x00102010 green has factor 32, so 100 becomes 200, and 200 becomes 400,
// cut to 255. Takes no mutex itself; the property calls already hold it.
void LegacyBuildChannelTables(int slot, uint32_t gains) {
    CameraSlot& s = Module().slots[slot];
    const uint32_t factor[3] = {(gains >> 16) & 0xFF, (gains >> 8) & 0xFF, gains & 0xFF};
    for (int c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < 256; ++i)
            s.legacyChannelTables[c][i] = static_cast<uint8_t>(std::min<uint32_t>(255, i * factor[c] / 16));
}

// The mutex is held for the whole of Get, so a property made of several reads is not mixed with
// another property call. Failing to get it returns -1, the same as a failed read.
int LegacyGetProperty(int slot, int32_t id, int32_t) {
    ModuleExchange lock;
    if (!lock.Owns()) return -1;
    return Get(slot, id);
}

// One lock spans all of Set, so reading a shared register, changing one part and writing it back
// is not interrupted by another property call.
int LegacySetProperty(int slot, int32_t id, int32_t value, int32_t extra) {
    ModuleExchange lock;
    if (!lock.Owns()) return -1;
    return Set(slot, id, value, extra);
}
