/*
 * Builds each value list by filtering constant tables against the camera's settings and, where
 * needed, its live rate. The rate and shutter handlers take the module mutex and finish a pending
 * transfer before they send commands, so the exchanges of one call stay together. The resolution
 * handler gets its rate through HandleGetProperty instead, while the trigger, gain and name
 * handlers exchange nothing with the camera. Lists go through a ListWriter, whose count becomes
 * the answer.
 */
#include "modules/camera_logic/capability_tables_lists.h"

#include <algorithm>
#include <cstring>

#include "driver_api/driver_proc.h"
#include "modules/camera_logic/camera_module.h"
#include "modules/camera_logic/capability_tables.h"
#include "modules/camera_logic/property_handlers.h"
#include "modules/camera_logic/variable_mode.h"

namespace {

constexpr int kUnsupported = -2;
constexpr int kFailed = -1;
constexpr uint32_t kFastestShutter = 250000;

// In sync modes 3 and 4 the current rate need not be a table rate, so the handlers ask the camera
// for it.
bool ExternallySynced(const CameraSettings& s) { return s.ExternalSyncMode == 3 || s.ExternalSyncMode == 4; }

// One read command; true with its reply.
bool Read(CameraModule& m, int slot, uint32_t code, CameraCommand& reply) {
    // The reply overwrites the command in the same struct, so a and b are cleared first and hold
    // the answer only after a result of 1.
    reply = CameraCommand{code, 0, 0};
    return m.transport.SendCameraCommand(slot, reply) == 1;
}

// Appends to the caller's block, never past the longest list.
struct ListWriter {
    uint32_t* out;
    int count = 0;
    void Add(uint32_t v) {
        // Entries past the limit are dropped without an error; count still equals the number of
        // values written.
        if (count < kLongestValueList) out[count++] = v;
    }
};

// Exchanges width and height: 1024 x 512, 0x04000200, becomes 512 x 1024, 0x02000400.
uint32_t Swapped(uint32_t size) { return size << 16 | size >> 16; }

}  // namespace

int HandleGetRecordRateList(CameraModule& m, int slot, uint32_t* rates) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    if (!rates) return kFailed;
    const CameraSlotCommon& cs = m.Slot(slot);
    const CameraSettings& s = m.settings[slot];
    if (ExternallySynced(s)) {
        // The rate follows the external clock: only the current one.
        CameraCommand r;
        if (!Read(m, slot, CC_RECORD_RATE, r)) return kFailed;
        rates[0] = r.a;
        return 1;
    }
    ListWriter w{rates};
    for (const RateCapability& rec : CapabilityTable(cs.kind, cs.firmwareVersion, s)) w.Add(rec.recordRate);
    return w.count;
}

int HandleGetShutterSpeedList(CameraModule& m, int slot, uint32_t* shutters) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    if (!shutters) return kFailed;
    const CameraSlotCommon& cs = m.Slot(slot);
    const CameraSettings& s = m.settings[slot];
    CameraCommand rate;
    if (!Read(m, slot, CC_RECORD_RATE, rate)) return kFailed;
    const uint32_t r = rate.a;
    ListWriter w{shutters};
    switch (cs.kind) {
    case 20:
    case 21: {
        // The external rate goes in first because the table may not hold it. When the table does
        // hold it, the value appears twice.
        if (ExternallySynced(s)) w.Add(r);
        for (const RateCapability& rec : CapabilityTable(cs.kind, cs.firmwareVersion, s))
            if (rec.recordRate >= r) w.Add(rec.recordRate);
        w.Add(1);
        w.Add(1000);
        // Adds the first multiple of 1000 strictly above the rate: 3000 for a rate of 2000, 5000
        // for 4500. A rate of 250000 or more adds none.
        for (uint32_t v = 1000; v <= kFastestShutter; v += 1000)
            if (v > r) {
                w.Add(v);
                break;
            }
        w.Add(kFastestShutter);
        return w.count;
    }
    case 22:
    case 23:
        if (ExternallySynced(s)) w.Add(r);
        // A shutter value below the rate would mean an exposure longer than one frame period, so
        // those are left out.
        for (uint32_t v : Kind22ShutterTable())
            if (v >= r) w.Add(v);
        return w.count;
    case 33:
    case 34: {
        CameraCommand shutter;
        if (!Read(m, slot, CC_SHUTTER_SPEED, shutter)) return kFailed;
        // Only the low byte of b selects the calibration column; the table functions take it
        // modulo 8.
        const uint32_t column = shutter.b & 0xFF;
        // The rate itself opens the list, and the rows must be strictly above it, so it is not
        // repeated.
        w.Add(r);
        for (int row = 0; row < kShutterRows; ++row)
            if (Kind33Shutter(row, column) > r) w.Add(Kind33Shutter(row, column));
        return w.count;
    }
    default:
        return kUnsupported;
    }
}

int HandleGetShutterSpeedType2List(CameraModule& m, int slot, uint32_t* microseconds) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    const CameraSlotCommon& cs = m.Slot(slot);
    // The kind is tested before the pointer, so another kind answers -2 even for a null block, but
    // a failed lock or transfer has already answered -1.
    if (cs.kind != 33 && cs.kind != 34) return kUnsupported;
    if (!microseconds) return kFailed;
    CameraCommand rate, shutter;
    if (!Read(m, slot, CC_RECORD_RATE, rate) || !Read(m, slot, CC_SHUTTER_SPEED, shutter)) return kFailed;
    const uint32_t column = shutter.b & 0xFF;
    CameraCommand clocks{CC_SHUTTER_SPEED_2, 0, 0};
    if (m.transport.SendCameraCommand(slot, clocks) != 1) return kFailed;
    ListWriter w{microseconds};
    // The longest exposure the camera allows at this rate, then each table
    // row faster than the rate, never longer than the entry before.
    int64_t previous = ClocksToMicroseconds(clocks.a);
    w.Add(static_cast<uint32_t>(previous));
    for (int row = 0; row < kShutterRows; ++row) {
        if (Kind33Shutter(row, column) <= rate.a) continue;
        // The minimum keeps the list from rising: if the camera reports 120 and the next row works
        // out to 125, the entry is 120 again. Equal neighbours are therefore possible.
        previous = std::min<int64_t>(previous, Kind33ShutterMicroseconds(row, column));
        w.Add(static_cast<uint32_t>(previous));
    }
    return w.count;
}

namespace {

// In the variable mode the camera's variable frame comes first, then every
// fixed size that fits inside it. A mode whose entry number names no entry
// has no variable frame and gives an empty list.
int VariableResolutionList(CameraModule& m, int slot, int rate, bool transposed, uint32_t* sizes) {
    const uint32_t variable = CurrentVariableSize(m, slot, rate);
    if (variable == 0) return 0;
    // The fit is tested on the untransposed sizes, and the swap happens only on writing. A
    // variable frame of 512 x 256 admits 512 x 128 but not 256 x 512.
    const uint32_t vw = variable >> 16, vh = variable & 0xFFFF;
    ListWriter w{sizes};
    w.Add(transposed ? Swapped(variable) : variable);
    for (uint32_t size : FixedSizeList())
        if (size != variable && (size >> 16) <= vw && (size & 0xFFFF) <= vh)
            w.Add(transposed ? Swapped(size) : size);
    return w.count;
}

}  // namespace

int HandleGetResolutionList(CameraModule& m, int slot, uint32_t* sizes) {
    // The rate read takes the module mutex itself.
    const int rate = HandleGetProperty(m, slot, CP_RECORD_RATE, 0);
    if (rate == -1) return kFailed;
    if (!sizes) return kFailed;
    const CameraSlotCommon& cs = m.Slot(slot);
    const CameraSettings& s = m.settings[slot];
    // Bit 0 or bit 2 of the mode exchanges the sides, so modes 1 and 4 list swapped sizes and mode
    // 2 does not.
    const bool transposed = (s.ImageProcessMode & 5) != 0;
    if ((cs.kind == 33 || cs.kind == 34) && s.VariableModeState[0] != 0)
        return VariableResolutionList(m, slot, rate, transposed, sizes);
    const RateCapability* rec =
        FindRateRecord(CapabilityTable(cs.kind, cs.firmwareVersion, s), static_cast<uint32_t>(rate));
    // A rate above the whole table is an empty list, not a failure.
    if (!rec) return 0;
    ListWriter w{sizes};
    // Bounds the index by the array length; the writer then limits the output further.
    const uint32_t n = std::min<uint32_t>(rec->resolutionCount, 128);
    for (uint32_t i = 0; i < n; ++i) w.Add(transposed ? Swapped(rec->resolutions[i]) : rec->resolutions[i]);
    return w.count;
}

int HandleGetTriggerModeList(CameraModule& m, int slot, uint32_t* codes) {
    if (!codes) return kFailed;
    const CameraSlotCommon& cs = m.Slot(slot);
    // Kinds 22 and 23 with firmware up to 100 are not offered code 0x5000000.
    const bool earlyLine2 = (cs.kind == 22 || cs.kind == 23) && cs.firmwareVersion <= 100;
    ListWriter w{codes};
    for (uint32_t code : TriggerModeCodes())
        if (!(earlyLine2 && code == 0x5000000)) w.Add(code);
    return w.count;
}

int HandleGetGainLevelList(CameraModule& m, int slot, uint32_t* levels) {
    const CameraSlotCommon& cs = m.Slot(slot);
    if (cs.kind != 22 && cs.kind != 23) return kUnsupported;
    if (!levels) return kFailed;
    ListWriter w{levels};
    for (uint32_t level : GainLevels()) w.Add(level);
    return w.count;
}

int HandleGetDeviceName(CameraModule& m, int slot, char* text) {
    const CameraSettings& s = m.settings[slot];
    const char* name = ModelName(s.RawKind, s.SensorVariant);
    if (!name || !text) return 0;
    // The count includes the terminating zero. No length is passed in, so text must have room for
    // the whole name.
    std::memcpy(text, name, std::strlen(name) + 1);
    return 1;
}
