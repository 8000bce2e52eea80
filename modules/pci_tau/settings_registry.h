// What the earlier PCI modules' registry settings share: the key names,
// a reader that stops at the first value it cannot read, and the settings
// block that "LiveInfo" and every "PartitionInfo%02d" hold up to
// `SensorBitshift` (for any settings record with those fields).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/registry.h"

namespace qlox_tau {

// The module's key of the current user, else of the machine.
inline kdx::RegKey OpenModuleKey(const char* path) {
    // The choice is made for the key as a whole: once the user's key opens, values missing from it
    // are not looked up in the machine's. When neither opens, the returned key tests false.
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, path);
    if (!key) key = kdx::RegKey::Open(HKEY_LOCAL_MACHINE, path);
    return key;
}

inline std::string CameraKeyName(int camera) { return "cam" + std::to_string(camera); }

// Padded to two digits, so partition 0 is "PartitionInfo00"; reading and writing have to use the
// same form.
inline std::string PartitionKeyName(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "PartitionInfo%02d", k);
    return name;
}

// Once a value fails, ok stays false and later reads leave their fields alone, so a caller can
// read a whole run and test ok once at the end. Fields read before the failure already hold new
// values, so the record is then a mixture. The key is held by reference and must outlive the
// reader.
struct Reader {
    const kdx::RegKey& key;
    bool ok = true;
    void Dword(const char* name, int32_t& field) {
        if (!ok) return;
        const auto v = key.GetDword(name);
        if (v)
            field = static_cast<int32_t>(*v);
        else
            ok = false;
    }
    void Dword(const char* name, uint32_t& field) {
        // Starts from the field's present value, so that a failed read writes back what was there.
        // The casts keep the bits: 0xFFFFFFFF passes through as -1 and returns unchanged.
        int32_t v = static_cast<int32_t>(field);
        Dword(name, v);
        field = static_cast<uint32_t>(v);
    }
    void Byte(const char* name, uint8_t& field) {
        if (!ok) return;
        const auto v = key.GetBinary(name);
        // Any length but one byte counts as a failure, just like a missing value.
        if (v && v->size() == 1)
            field = (*v)[0];
        else
            ok = false;
    }
};

// The order decides what a damaged key leaves behind: without "Gain", the eight fields before it
// are new and the rest, from Gain on, keep their old values. The names must match WriteSettings
// letter for letter, "ColorTempreture" included, or the reader stops there.
template <class Settings>
void ReadSettings(Reader& r, Settings& l) {
    r.Dword("FrameRate", l.FrameRate);
    r.Dword("Resolution", l.Resolution);
    r.Dword("ShutterSpeed", l.ShutterSpeed);
    r.Dword("FrameWidth", l.FrameWidth);
    r.Dword("FrameHeight", l.FrameHeight);
    r.Dword("TriggerMode", l.TriggerMode);
    r.Dword("ManualAfterFrame", l.ManualAfterFrame);
    r.Dword("RandomFrames", l.RandomFrames);
    r.Dword("Gain", l.Gain);
    r.Dword("Gamma", l.Gamma);
    r.Dword("ColorTempreture", l.ColorTempreture);
    r.Dword("SlaveMode", l.SlaveMode);
    r.Dword("ResetTrigger", l.ResetTrigger);
    r.Dword("SensorBitshift", l.SensorBitshift);
}

// Negative values are stored as their bit pattern, which Reader turns back: -1 is written as
// 0xFFFFFFFF and read as -1.
template <class Settings>
void WriteSettings(kdx::RegKey& key, const Settings& l) {
    key.SetDword("FrameRate", static_cast<uint32_t>(l.FrameRate));
    key.SetDword("Resolution", static_cast<uint32_t>(l.Resolution));
    key.SetDword("ShutterSpeed", static_cast<uint32_t>(l.ShutterSpeed));
    key.SetDword("FrameWidth", static_cast<uint32_t>(l.FrameWidth));
    key.SetDword("FrameHeight", static_cast<uint32_t>(l.FrameHeight));
    key.SetDword("TriggerMode", static_cast<uint32_t>(l.TriggerMode));
    key.SetDword("ManualAfterFrame", static_cast<uint32_t>(l.ManualAfterFrame));
    key.SetDword("RandomFrames", static_cast<uint32_t>(l.RandomFrames));
    key.SetDword("Gain", static_cast<uint32_t>(l.Gain));
    key.SetDword("Gamma", static_cast<uint32_t>(l.Gamma));
    key.SetDword("ColorTempreture", static_cast<uint32_t>(l.ColorTempreture));
    key.SetDword("SlaveMode", static_cast<uint32_t>(l.SlaveMode));
    key.SetDword("ResetTrigger", static_cast<uint32_t>(l.ResetTrigger));
    key.SetDword("SensorBitshift", static_cast<uint32_t>(l.SensorBitshift));
}

// Stores a binary value of exactly one byte, the form Reader::Byte accepts.
inline void SetByte(kdx::RegKey& key, const char* name, uint8_t v) { key.SetBinary(name, &v, 1); }

// The board information stored with the settings: true when it is this
// board's (settings of another board are not taken).
template <class Slot>
bool StoredForBoard(Reader& r, const Slot& slot) {
    int32_t rateType = 0, kind = 0, memory = 0, id = 0;
    r.Dword("MaxfrateType", rateType);
    r.Dword("HardWareType", kind);
    r.Dword("MemoryUnit", memory);
    r.Dword("DeviceID", id);
    // ok has to be tested along with the values: a missing entry leaves its 0, which would
    // otherwise match a board whose own field is 0. A mismatch leaves r.ok true, so the caller
    // must go by the returned value.
    return r.ok && rateType == slot.MaxfrateType && kind == slot.HardWareType && memory == slot.MemoryUnit &&
           id == slot.DeviceID;
}

// All four values are needed, since StoredForBoard refuses a key that lacks one.
template <class Slot>
void WriteBoardInformation(kdx::RegKey& key, const Slot& slot) {
    key.SetDword("MaxfrateType", static_cast<uint32_t>(slot.MaxfrateType));
    key.SetDword("HardWareType", static_cast<uint32_t>(slot.HardWareType));
    key.SetDword("MemoryUnit", static_cast<uint32_t>(slot.MemoryUnit));
    key.SetDword("DeviceID", static_cast<uint32_t>(slot.DeviceID));
}

// The external outputs' settings.
template <class Slot>
void ReadOutputs(Reader& r, Slot& s) {
    // Uses the caller's reader, so after an earlier failure none of the four outputs is changed.
    r.Dword("ExtOut1Mode", s.ExtOut1Mode);
    r.Dword("ExtOut2Mode", s.ExtOut2Mode);
    r.Dword("ExtOut1Nega", s.ExtOut1Nega);
    r.Dword("ExtOut2Nega", s.ExtOut2Nega);
}

template <class Slot>
void WriteOutputs(kdx::RegKey& key, const Slot& s) {
    key.SetDword("ExtOut1Mode", static_cast<uint32_t>(s.ExtOut1Mode));
    key.SetDword("ExtOut2Mode", static_cast<uint32_t>(s.ExtOut2Mode));
    key.SetDword("ExtOut1Nega", static_cast<uint32_t>(s.ExtOut1Nega));
    key.SetDword("ExtOut2Nega", static_cast<uint32_t>(s.ExtOut2Nega));
}

// "LiveInfo": the settings, the user colour-temperature bytes and the
// orientation (missing: 0).
template <class Settings>
void ReadLiveInfo(Reader& r, Settings& l) {
    ReadSettings(r, l);
    r.Byte("UserColorTempR", l.UserColorTempR);
    r.Byte("UserColorTempG", l.UserColorTempG);
    r.Byte("UserColorTempB", l.UserColorTempB);
    // Asks the key directly instead of through Dword, so a missing value does not clear r.ok. It
    // is also assigned when the reader has already stopped.
    l.ImageProcessMode = static_cast<int32_t>(r.key.GetDword("ImageProcessMode").value_or(0));
}

template <class Settings>
void WriteLiveInfo(kdx::RegKey& key, const Settings& l) {
    WriteSettings(key, l);
    SetByte(key, "UserColorTempR", l.UserColorTempR);
    SetByte(key, "UserColorTempG", l.UserColorTempG);
    SetByte(key, "UserColorTempB", l.UserColorTempB);
    key.SetDword("ImageProcessMode", static_cast<uint32_t>(l.ImageProcessMode));
}

// The colour-temperature gain bytes of a settings record, R, G, B.
struct GainBytes {
    // References into the settings record, so that ReadPartitionInfo can fill gain fields whatever
    // the record calls them. The order matters when one is built: red and blue swapped would still
    // compile.
    uint8_t& r;
    uint8_t& g;
    uint8_t& b;
};

// "PartitionInfo%02d": the partition's settings copy with its gains and
// frame count, its memory blocks and addresses, and the orientation
// (missing: 0).
template <class Partition, class Settings>
void ReadPartitionInfo(Reader& r, Partition& p, Settings& s, GainBytes gains) {
    // Settings go to s and the memory layout to p, through one reader: a missing gain byte also
    // keeps the block size and the addresses from being read. The caller tests r.ok before using
    // either record.
    ReadSettings(r, s);
    r.Byte("ColorTempR", gains.r);
    r.Byte("ColorTempG", gains.g);
    r.Byte("ColorTempB", gains.b);
    r.Dword("MaxFrame", s.MaxFrame);
    r.Dword("BlockSize", p.BlockSize);
    r.Dword("MemoryStartAddress", p.MemoryStartAddress);
    r.Dword("MemoryEndAddress", p.MemoryEndAddress);
    r.Dword("MemoryTriggerAddress", p.MemoryTriggerAddress);
    s.ImageProcessMode = static_cast<int32_t>(r.key.GetDword("ImageProcessMode").value_or(0));
}

// Here r, g and b are the gain bytes, handed over by value, and must be the ones ReadPartitionInfo
// gets as GainBytes for a partition to come back the same.
template <class Partition, class Settings>
void WritePartitionInfo(kdx::RegKey& key, const Partition& p, const Settings& s, uint8_t r, uint8_t g, uint8_t b) {
    WriteSettings(key, s);
    SetByte(key, "ColorTempR", r);
    SetByte(key, "ColorTempG", g);
    SetByte(key, "ColorTempB", b);
    key.SetDword("MaxFrame", static_cast<uint32_t>(s.MaxFrame));
    key.SetDword("BlockSize", static_cast<uint32_t>(p.BlockSize));
    key.SetDword("MemoryStartAddress", p.MemoryStartAddress);
    key.SetDword("MemoryEndAddress", p.MemoryEndAddress);
    key.SetDword("MemoryTriggerAddress", p.MemoryTriggerAddress);
    key.SetDword("ImageProcessMode", static_cast<uint32_t>(s.ImageProcessMode));
}

}  // namespace qlox_tau
