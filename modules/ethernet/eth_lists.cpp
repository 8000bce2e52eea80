/*
 * Fills caller buffers with lists and texts about one camera, combining capability tables with
 * answers read from the camera. The list handlers take the module lock first, then build a
 * PropertyContext that supplies the kind, firmware, settings and command exchange. The current
 * record rate decides which shutter values and frame sizes are offered. The two name handlers
 * write a string and take no lock of their own.
 */
#include "modules/ethernet/eth_lists.h"

#include <cstring>
#include <iterator>

#include "modules/camera_logic/capability_tables.h"
#include "modules/camera_logic/partition_handlers.h"
#include "modules/camera_logic/property_handlers_common.h"
#include "modules/ethernet/eth_module_state.h"
#include "modules/ethernet/eth_properties.h"

namespace {

using property_detail::kFailed;
using property_detail::kUnsupported;
using property_detail::PropertyContext;

constexpr uint32_t kLongestShutter = 250000;

// Kinds whose record-rate, shutter and frame-size lists are answered here; another kind fails
// before a table lookup or a write to the caller's block.
bool ServedKind(uint32_t kind) { return (kind >= 20 && kind <= 23) || kind == 33 || kind == 34; }
bool Line2(uint32_t kind) { return kind == 22 || kind == 23; }
// In sync modes 3 and 4 the rate list holds just the rate read from the camera, and the shutter
// list starts with it.
bool ExternalRate(const CameraSettings& s) { return s.ExternalSyncMode == 3 || s.ExternalSyncMode == 4; }

// The 72 rates of the variable mode; the 73-entry list puts 50 first.
constexpr int32_t kVariableRates[] = {
    60,     125,    250,    500,    600,    700,    800,    900,    1000,   1200,   1400,   1500,   1800,
    2000,   2100,   2400,   2500,   2800,   3000,   3500,   3600,   4000,   4200,   4500,   5000,   5600,
    6000,   6300,   7000,   7200,   7500,   8400,   9000,   10000,  12000,  12500,  14000,  15000,  16800,
    17500,  18000,  20000,  21000,  22500,  25000,  28000,  30000,  31500,  35000,  36000,  37500,  42000,
    45000,  50000,  52500,  60000,  62500,  63000,  70000,  75000,  84000,  87500,  90000,  100000, 105000,
    112500, 125000, 140000, 150000, 180000, 210000, 250000};
static_assert(std::size(kVariableRates) == 72);

// The camera's current record rate (command 22 with the playback tag).
bool CurrentRate(PropertyContext& p, uint32_t& rate) {
    CameraCommand r;
    // On a failed read the caller's rate keeps its old value, so the result must be checked first.
    if (!p.Read(22, r)) return false;
    rate = r.a;
    return true;
}

}  // namespace

int HandleEthGetRecordRateList(EthModuleState& m, int slot, uint32_t* rates) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    PropertyContext p(m, slot);
    if (!ServedKind(p.kind()) || rates == nullptr) return kFailed;
    if (ExternalRate(p.s)) {
        uint32_t rate = 0;
        if (!CurrentRate(p, rate)) return kFailed;
        rates[0] = rate;
        return 1;
    }
    int count = 0;
    for (const RateCapability& record : CapabilityTable(p.kind(), p.firmware(), p.s)) rates[count++] = record.recordRate;
    return count;
}

int HandleEthGetShutterSpeedList(EthModuleState& m, int slot, uint32_t* shutters) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    PropertyContext p(m, slot);
    if (!ServedKind(p.kind()) || shutters == nullptr) return kFailed;
    uint32_t rate = 0;
    if (!CurrentRate(p, rate)) return kFailed;
    int count = 0;
    if (ExternalRate(p.s)) shutters[count++] = rate;
    // Kinds 22 and 23 have a shutter table of their own, cut at the current rate; the fixed
    // entries below are not added for them.
    if (Line2(p.kind())) {
        for (uint32_t v : Kind22ShutterTable())
            if (v >= rate) shutters[count++] = v;
        return count;
    }
    // Record rates at or above the current one double as shutter values. At rate 3000 the table's
    // values from 3000 up come first, then 1, 1000, 4000 and 250000.
    for (const RateCapability& record : CapabilityTable(p.kind(), p.firmware(), p.s))
        if (record.recordRate >= rate) shutters[count++] = record.recordRate;
    shutters[count++] = 1;
    shutters[count++] = 1000;
    // The next multiple of 1000 strictly above the rate: 3000 gives 4000, 4500 gives 5000. The
    // 64-bit sum cannot wrap, and for rate 250000 the result 251000 passes the limit and is left
    // out.
    const uint64_t next = (uint64_t{rate} / 1000 + 1) * 1000;
    if (next <= kLongestShutter) shutters[count++] = static_cast<uint32_t>(next);
    shutters[count++] = kLongestShutter;
    return count;
}

int HandleEthGetResolutionList(EthModuleState& m, int slot, uint32_t* sizes) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    PropertyContext p(m, slot);
    if (!ServedKind(p.kind()) || sizes == nullptr) return kFailed;
    const int rate = HandleEthGetProperty(m, slot, 6, 0);
    if (rate == kFailed) return kFailed;
    auto table = CapabilityTable(p.kind(), p.firmware(), p.s);
    // An empty table has to be refused here, because table.back() is the fallback below.
    if (table.empty()) return kFailed;
    const RateCapability* record = FindRateRecord(table, static_cast<uint32_t>(rate));
    // A rate without a record of its own gets the sizes of the table's last record.
    if (record == nullptr) record = &table.back();
    const uint32_t count = std::min<uint32_t>(record->resolutionCount, 128);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = record->resolutions[i];
        // Swaps the two 16-bit halves for a transposed camera: 0x04000200 is listed as 0x02000400.
        sizes[i] = p.Transposed() ? (v << 16 | v >> 16) : v;
    }
    return static_cast<int>(count);
}

int HandleEthGetVariableRateList(EthModuleState& m, int slot, int32_t* rates) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    PropertyContext p(m, slot);
    if (!p.Line3() || rates == nullptr) return kFailed;
    int count = 0;
    if (p.s.MonitorStandard == 1) rates[count++] = 50;
    for (int32_t rate : kVariableRates) rates[count++] = rate;
    return count;
}

int HandleEthGetVariableCamMode(EthModuleState& m, int slot, int32_t* state, int32_t* entry) {
    PropertyContext p(m, slot);
    if (!p.Line3()) return kUnsupported;
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    CameraCommand r;
    // The partition goes into the top byte of the word sent: partition 2 becomes 0x02000000.
    if (!p.Exchange(69, 0, p.s.Partition << 24, r)) return kFailed;
    // Either pointer may be null; the state is also the return value.
    if (state) *state = static_cast<int32_t>(r.a);
    if (entry) *entry = static_cast<int32_t>(r.b & 0xFF);
    return static_cast<int32_t>(r.a);
}

int HandleEthGetDeviceName(EthModuleState& m, int slot, char* text) {
    // The names of the shared table; the sensor variant names no other
    // model on this wire.
    const char* name = ModelName(m.settings[slot].RawKind, 0);
    if (name == nullptr || text == nullptr) return 0;
    // No buffer length is passed, so the caller must provide room for the name and its terminator.
    std::memcpy(text, name, std::strlen(name) + 1);
    return 1;
}

int HandleEthGetHeadName(EthModuleState& m, int slot, int32_t head, char* text) {
    const int kind = HandleEthGetProperty(m, slot, 76, head);
    if (kind == kFailed || text == nullptr) return 0;
    const char* name = HeadNameOfRawKind(kind);
    std::memcpy(text, name, std::strlen(name) + 1);
    return 1;
}
