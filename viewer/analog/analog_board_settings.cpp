// Loading and saving the analog board settings.
#include "viewer/analog/analog_board_settings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/registry.h"

namespace {

// The 32-bit values in the order they are read.
struct DwordField {
    // The value name in the registry. Load and Save both take it from here, so a changed spelling,
    // even the space in "Function Ch3", cuts off the values users have already stored.
    const char* name;
    // A pointer to member, so that one loop can read or write any listed field through s.*f.field.
    // It fits int32_t fields; the float SamplingFreq and the unsigned ExternalInFreq are handled
    // by hand.
    int32_t AnalogBoardSettings::*field;
};
// A new plain int32_t setting needs just a row here to be both loaded and saved.
constexpr DwordField kDwords[] = {
    {"DeviceType", &AnalogBoardSettings::DeviceType},
    {"TriggerHysteresis1", &AnalogBoardSettings::TriggerHysteresis1},
    {"TriggerHysteresis2", &AnalogBoardSettings::TriggerHysteresis2},
    {"TriggerLevelStart1", &AnalogBoardSettings::TriggerLevelStart1},
    {"TriggerLevelStart2", &AnalogBoardSettings::TriggerLevelStart2},
    {"TriggerLevelStop1", &AnalogBoardSettings::TriggerLevelStop1},
    {"TriggerLevelStop2", &AnalogBoardSettings::TriggerLevelStop2},
    {"ClockType", &AnalogBoardSettings::ClockType},
    {"ExternalClockEdge", &AnalogBoardSettings::ExternalClockEdge},
    {"DoubleMode", &AnalogBoardSettings::DoubleMode},
    {"IntervalTimer", &AnalogBoardSettings::IntervalTimer},
    {"MaxChannelNum", &AnalogBoardSettings::MaxChannelNum},
    {"MemoryMode", &AnalogBoardSettings::MemoryMode},
    {"PostDelay", &AnalogBoardSettings::PostDelay},
    {"PreDelay", &AnalogBoardSettings::PreDelay},
    {"SamplingNum", &AnalogBoardSettings::SamplingNum},
    {"Repeat", &AnalogBoardSettings::Repeat},
    {"TrgStartChannel", &AnalogBoardSettings::TrgStartChannel},
    {"TrgStopChannel", &AnalogBoardSettings::TrgStopChannel},
    {"TrgStartEdge", &AnalogBoardSettings::TrgStartEdge},
    {"TrgStopEdge", &AnalogBoardSettings::TrgStopEdge},
    {"TrgStartMode", &AnalogBoardSettings::TrgStartMode},
    {"TrgStopMode", &AnalogBoardSettings::TrgStopMode},
    {"Function Ch3", &AnalogBoardSettings::FunctionCh3},
    {"Function Ch4", &AnalogBoardSettings::FunctionCh4},
    {"ExternalInFreqFromCam", &AnalogBoardSettings::ExternalInFreqFromCam},
};

kdx::RegKey OpenKey(int kind) { return kdx::RegKey::Create(HKEY_CURRENT_USER, AnalogBoardSettingsKey(kind)); }

// A REG_BINARY of exactly `bytes` bytes into `out`; other sizes are left
// alone, so a foreign value never reaches past the table.
void ReadTable(const kdx::RegKey& key, const char* name, int32_t* out, size_t bytes) {
    // The size must match exactly: for Range that is 32 entries of 4 bytes, 128 in total. A
    // missing value leaves the table as the caller passed it.
    const auto data = key.GetBinary(name);
    if (data && data->size() == bytes) std::memcpy(out, data->data(), bytes);
}

}  // namespace

std::string AnalogBoardSettingsKey(int kind) {
    // The kind is compared as a whole, not bit by bit, so a combination such as 6 lands in the
    // default key.
    const char* leaf = kind == GRAPH_SOURCE_INTERFACE_BOARD ? "INTERFACE"
                       : kind == GRAPH_SOURCE_CONTEC_BOARD  ? "CONTEC"
                                                            : "default";
    return std::string("Software\\Talvern\\KDX\\Graph\\") + leaf;
}

bool LoadAnalogBoardSettings(int kind, AnalogBoardSettings& s) {
    const kdx::RegKey key = OpenKey(kind);
    if (!key) return true;
    const auto exist = key.GetDword("Exist");
    if (!exist || *exist == 0) {
        s.Exist = 0;
        return false;
    }
    s.Exist = static_cast<int32_t>(*exist);
    const auto freq = key.GetDword("SamplingFreq");
    // The DWORD holds the bit pattern of the float, not a rounded number: 1000.0f is stored as
    // 0x447A0000. A numeric cast here would turn that into a rate above a billion.
    s.SamplingFreq = freq ? std::bit_cast<float>(*freq) : 1000.0f;
    // A value that is absent leaves its field alone. The cast brings negative numbers back:
    // 0xFFFFFFFF loads as -1.
    for (const DwordField& f : kDwords)
        if (const auto v = key.GetDword(f.name)) s.*f.field = static_cast<int32_t>(*v);
    ReadTable(key, "Range", s.Range, sizeof s.Range);
    // The loop above would leave the caller's value when this one is missing, so the default of 1
    // is set separately. A stored 0 is kept.
    if (!key.HasValue("ExternalInFreqFromCam")) s.ExternalInFreqFromCam = 1;
    const auto external = key.GetDword("ExternalInFreq");
    s.ExternalInFreq = external ? *external : 2000u;
    const auto channels = key.GetDword("ChannelNum");
    // Without a count the stored channel table is not looked at: the board gets one channel,
    // number 0.
    if (!channels) {
        s.ChannelNum = 1;
        s.UseChannel[0] = 0;
        return true;
    }
    // The channel table has 32 entries: a larger stored count is cut to it.
    s.ChannelNum = std::clamp(static_cast<int32_t>(*channels), 0, 32);
    // This has to follow the clamp of ChannelNum, which sets the size limit: a count of 4 admits
    // up to 16 bytes. A shorter value fills the leading entries and the rest stay as they were.
    const auto used = key.GetBinary("UseChannel");
    // Read into room for ChannelNum entries: a larger value is not read, an
    // empty one (no channels stored) leaves the table.
    if (used && !used->empty() && used->size() <= sizeof(int32_t) * static_cast<size_t>(s.ChannelNum))
        std::memcpy(s.UseChannel, used->data(), used->size());
    return true;
}

void SaveAnalogBoardSettings(int kind, const AnalogBoardSettings& s) {
    kdx::RegKey key = OpenKey(kind);
    if (!key) return;
    // Exist is written as the record holds it. If it is 0, the next load stops there and ignores
    // the values written below.
    key.SetDword("Exist", static_cast<uint32_t>(s.Exist));
    key.SetDword("SamplingFreq", std::bit_cast<uint32_t>(s.SamplingFreq));
    for (const DwordField& f : kDwords) key.SetDword(f.name, static_cast<uint32_t>(s.*f.field));
    key.SetDword("ExternalInFreq", s.ExternalInFreq);
    key.SetDword("ChannelNum", static_cast<uint32_t>(s.ChannelNum));
    key.SetBinary("Range", s.Range, sizeof s.Range);
    // The clamp keeps the write inside the 32-entry table. The count itself is stored uncut, and
    // the load cuts it: 40 is saved as 40 with 128 bytes of channels, and comes back as 32.
    const size_t channels = static_cast<size_t>(std::clamp(s.ChannelNum, 0, 32));
    key.SetBinary("UseChannel", s.UseChannel, channels * sizeof(int32_t));
}
