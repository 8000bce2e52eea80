/*
 * Answers property reads and writes of network cameras through a constant table that pairs each
 * property id with a getter and a setter. The two Handle functions take the module lock, look up
 * the row, build a short-lived context for the slot and run the row's function under that lock. A
 * row typically exchanges one or two commands with the camera, maps codes to caller values and
 * updates the slot's settings, which later rows read back. Some setters also reread the frame
 * size, channel gains or defect map, or recompute the lookup table, so that the cached state
 * follows the change. The three functions at the end take no lock themselves, because rows call
 * them while it is held.
 */
#include "modules/ethernet/eth_properties.h"

#include <algorithm>
#include <iterator>

#include "modules/camera_logic/frame_converter.h"
#include "modules/camera_logic/lut_handlers.h"
#include "modules/camera_logic/property_handlers_common.h"
#include "modules/camera_logic/variable_mode.h"
#include "modules/camera_logic/wait_ms.h"
#include "modules/ethernet/eth_calibration.h"
#include "modules/ethernet/eth_module_state.h"
#include "modules/ethernet/eth_transport.h"
#include "modules/ethernet/net/eth_wire.h"

namespace {

using property_detail::kFailed;
using property_detail::kStatePlayback;
using property_detail::kUnsupported;
using property_detail::PropertyContext;
using property_detail::U;

// Lives for one call only. It adds a reference to the Ethernet module state to the shared context,
// since the row functions here need members that only that type has.
struct EthProperty : PropertyContext {
    EthProperty(EthModuleState& module, int slot) : PropertyContext(module, slot), em(module) {}
    EthModuleState& em;

    bool Line13() const { return Line1() || Line3(); }
    // The tag of the playback partition, as every read carries it.
    uint32_t PartitionTag() const { return s.Partition << 24; }
    // A read's value mapped through a table of camera codes; -1 for a code
    // outside it.
    template <size_t N>
    int Mapped(uint32_t code, const int32_t (&table)[N]) const {
        // The code is unsigned, so a -1 cast to it becomes 0xFFFFFFFF, lands outside the table and
        // comes out as -1 again.
        return code < N ? table[code] : kFailed;
    }
};

// A getter's or setter's answer of the shared rows, where this module has
// no value for an unknown camera code: -1.
int NoUnsupported(int result) { return result == kUnsupported ? kFailed : result; }

// --- frame size ---

bool KeepFrameSize(EthProperty& p, uint32_t size) {
    // The size word holds the width in the upper half and the height in the lower: 0x05000400 is
    // 1280 by 1024.
    const uint32_t w = size >> 16, h = size & 0xFFFF;
    // The window is tested at its centred origin, and a refused size returns before anything in
    // the slot has changed.
    if (!FrameWindowValid(p.kind(), w, h, CentredOrigin(p.kind(), w), CentredOrigin(p.kind(), h))) return false;
    p.cs.width = w;
    p.cs.height = h;
    // Must follow both assignments, so that the origins are refreshed for the new size and not for
    // a mix of old and new.
    property_detail::RefreshOrigins(p);
    return true;
}

// The size as the caller sees it: halves exchanged for an orientation that
// turns the image by 90 degrees.
uint32_t CallerSize(const EthProperty& p, uint32_t size) {
    // The exchange is its own inverse (0x05000400 becomes 0x04000500 and back), so one function
    // serves both directions, getters and setters.
    return p.Transposed() ? (size << 16 | size >> 16) : size;
}

// Setter 3 (and 18, 19): the caller's size goes to the camera, and becomes
// the slot's when the camera took it. A size the frame path cannot read is
// refused before it reaches the camera.
int SetFrameSize(EthProperty& p, uint32_t callerSize) {
    const uint32_t size = CallerSize(p, callerSize);
    const uint32_t w = size >> 16, h = size & 0xFFFF;
    if (!FrameWindowValid(p.kind(), w, h, CentredOrigin(p.kind(), w), CentredOrigin(p.kind(), h))) return kFailed;
    const int result = p.Write(115, size, 0);
    // The slot keeps the size in the camera's orientation, not the caller's. A failed write leaves
    // the old size in place, still matching what was last accepted.
    if (result == 0) KeepFrameSize(p, size);
    return result;
}

// Also refreshes the slot's stored width and height, which rows 18 and 19 rely on. The word is in
// the camera's orientation, and success is 1, not 0.
int GetFrameSize(EthProperty& p, uint32_t& size) {
    return ReadEthResolution(p.em, p.slot, &size) ? 1 : kFailed;
}

// --- channel gains ---

void RereadChannelGains(EthProperty& p, bool addOne) {
    // A failed read leaves the gains as they were, so they are all set to 512 here instead of
    // keeping values from before the change.
    if (!ReadEthChannelGains(p.em, p.slot, addOne))
        std::fill(std::begin(p.s.ChannelGain), std::end(p.s.ChannelGain), uint16_t{512});
}

// --- special rows ---

int GetEthCameraMode(EthProperty& p) {
    CameraCommand r;
    if (!p.Read(18, r)) return kFailed;
    // The top byte selects the mode and is stored still shifted into place, while the two middle
    // bytes are kept as separate state bytes.
    const uint32_t top = r.a >> 24;
    p.s.CameraState = top << 24;
    p.s.StateByte1 = (r.a >> 8) & 0xFF;
    p.s.StateByte2 = (r.a >> 16) & 0xFF;
    switch (top) {
    // With a top byte of 0 the lowest bit decides: 0x00000001 answers 4 and 0x00000000 answers 1.
    // Mode 4 is therefore reached from two different states, this one and top byte 3.
    case 0: return (r.a & 1) ? 4 : 1;
    case 1: return 2;
    case 2: return 8;
    case 3: return 4;
    default: return 0;
    }
}

int GetEthColourTemperature(EthProperty& p) {
    // A camera without colour gets -1 before any command is sent.
    if (!p.Colour()) return kFailed;
    return NoUnsupported(property_detail::GetColourTemperature(p));
}

// Unpacks three channels, the first from bits 16-23: 0x102030 gives 16, 32 and 48. They go to the
// active balance in entries 0-2 and, when `user` is given, to that stored set as well.
void TakeBalance(CameraSettings& s, uint32_t mode, uint32_t balance, uint32_t* user) {
    s.ColorTempIndex = mode;
    const uint32_t bytes[3] = {(balance >> 16) & 0xFF, (balance >> 8) & 0xFF, balance & 0xFF};
    for (int c = 0; c < 3; ++c) {
        s.ColorBalance[c] = bytes[c];
        if (user) user[c] = bytes[c];
    }
}

int SetEthColourTemperature(EthProperty& p, uint32_t v) {
    if (!p.Colour()) return kFailed;
    // The top byte chooses the kind of setting: 0 and 1 are the fixed 5100 and 3100, 2 and 3 are
    // user sets 1 and 2 with the balance in the lower 24 bits, and anything else selects mode 0.
    const uint32_t top = v >> 24;
    CameraCommand r;
    int result;
    if (top == 0 || top == 1) {
        r = CameraCommand{116, top == 0 ? 5100u : 3100u, 0};
        result = p.Exchange(116, r.a, 0, r) ? 0 : kFailed;
        // The fixed temperatures clear the active balance but pass no user set, so both stored
        // sets survive.
        TakeBalance(p.s, top == 0 ? 5100u : 3100u, 0, nullptr);
    } else if (top == 2 || top == 3) {
        const uint32_t user = top - 1;
        // User set 1 occupies entries 3-5 and set 2 entries 6-8, behind the active balance in 0-2.
        uint32_t* kept = &p.s.ColorBalance[user == 1 ? 3 : 6];
        // Each channel may be at most 63: 0x023F3F3F is written as given, while 0x02400000 exceeds
        // the limit in its first channel and starts a measurement.
        const bool inRange = ((v >> 16) & 0xFF) <= 63 && ((v >> 8) & 0xFF) <= 63 && (v & 0xFF) <= 63;
        uint32_t balance = v & 0xFFFFFF;
        if (inRange) {
            result = p.Write(116, user, balance);
        } else {
            // A channel above 63 asks the camera to measure the balance.
            p.Write(116, 0x10000 | user, 0);
            // The measured balance is fetched back with command 20, and this exchange, not the
            // write before it, decides whether the measurement counts as successful.
            if (p.Exchange(20, user, 0, r)) {
                balance = r.b & 0xFFFFFF;
                result = 0;
            } else {
                balance = 0;
                // Without a measured result a zero balance is written, so that the camera is sent
                // the same value that is stored below.
                result = p.Write(116, user, 0);
            }
        }
        TakeBalance(p.s, user, balance, kept);
    } else {
        result = p.Write(116, 0, 0);
        TakeBalance(p.s, 0, 0, nullptr);
    }
    // Runs on every path past the colour check, failures included, because the stored balance has
    // changed in each of them.
    p.RecomputeLut();
    return result;
}

// Accepts 0-4 unchanged and 9 as camera mode 5; GetEthLutMode turns 5 back into 9. A value of 5
// from the caller is refused.
int32_t LutModeOfExternal(int32_t value) {
    if (value >= 0 && value <= 4) return value;
    return value == 9 ? 5 : -1;
}

bool EarlyLutMode(const EthProperty& p) { return p.Line13() && p.firmware() < 101; }

int GetEthLutMode(EthProperty& p) {
    // The early cameras are not asked for the mode, so for them the value last stored by the
    // setter is the answer.
    if (!EarlyLutMode(p)) {
        CameraCommand r;
        if (!p.Read(33, r)) return kFailed;
        p.s.LutMode = r.a;
    }
    int result = 0;
    // Modes 1-5 are the known ones. Any other value is reset to 0 in the settings too, so that the
    // table is recomputed from a mode the setter could have stored.
    if (p.s.LutMode >= 1 && p.s.LutMode <= 4)
        result = static_cast<int>(p.s.LutMode);
    else if (p.s.LutMode == 5)
        result = 9;
    else
        p.s.LutMode = 0;
    p.RecomputeLut();
    return result;
}

int SetEthLutMode(EthProperty& p, int32_t value) {
    const int32_t mode = LutModeOfExternal(value);
    if (mode < 0) return kFailed;
    // Early cameras are sent no command, and the setter then answers with the requested value
    // itself.
    int result = value;
    if (!(p.Line13() && p.firmware() <= 100)) result = p.WriteReplyA(129, U(mode), 0);
    // The settings hold the camera's mode, not the caller's value: a request for 9 is stored as 5.
    p.s.LutMode = U(mode);
    p.RecomputeLut();
    return result;
}

int GetShading(EthProperty& p) {
    if (p.Line13() && p.firmware() <= 101) return kUnsupported;
    CameraCommand r;
    if (!p.Read(55, r)) return kFailed;
    // The mapping does not round-trip fully: the setter sends 1, 2 and 3 all as state 1, so each
    // of them reads back as 1. State 2 answers 4 and leaves the black-level flag alone.
    switch (r.a) {
    case 0: p.s.BlackLevelCorrection = 0; return 0;
    case 1: p.s.BlackLevelCorrection = 1; return 1;
    case 2: return 4;
    case 3: p.s.BlackLevelCorrection = 1; return 5;
    default: return 1;
    }
}

int SetShading(EthProperty& p, int32_t value) {
    if (value < 0 || value > 6) return kFailed;
    // Value 6 only rereads the defect map and passes on that call's own result, where success is
    // 1, unlike the 0 of the other values.
    if (value == 6) return ReadEthDefectMap(p.em, p.slot);
    int result;
    if (p.Line13() && p.firmware() <= 101) {
        // The early cameras keep no shading state: the map is read here.
        if (value == 0) {
            p.s.BlackLevelCorrection = 0;
            result = 0;
        } else if (value <= 3) {
            // Translates the map read's success value of 1 into the setter's 0.
            result = ReadEthDefectMap(p.em, p.slot) == 1 ? 0 : kFailed;
            p.s.BlackLevelCorrection = 1;
        } else {
            result = kFailed;
        }
    } else {
        // Indexed by the caller's value: 4 becomes state 2 and 5 becomes state 3. The range check
        // above keeps the index within 0-5.
        static constexpr uint32_t kState[6] = {0, 1, 1, 1, 2, 3};
        const uint32_t state = kState[value];
        result = p.Write(145, state, 0);
        if (value == 0) p.s.BlackLevelCorrection = 0;
        // Only states 1 and 3 read a new map. The one-second pause comes after the write and
        // before that read, and a caller through HandleEthSetProperty holds the module lock
        // throughout, which uses up part of the 3000 ms others will wait.
        if (result == 0 && (state == 1 || state == 3)) {
            WaitMilliseconds(1000);
            ReadEthDefectMap(p.em, p.slot);
            p.s.BlackLevelCorrection = 1;
        }
    }
    // Reached after failed writes too, so the gains are reread whatever the outcome. Here the
    // lowest byte of each word is raised by one, unlike in row 10.
    if (p.Line2()) RereadChannelGains(p, true);
    return result;
}

// The gates of the head and gain-tap rows.
bool HeadGate(const EthProperty& p) {
    return (p.Line13() && p.firmware() > 109) || (p.Line2() && p.firmware() >= 111);
}
bool LateGate(const EthProperty& p) { return p.firmware() >= 200 || p.Line3(); }
bool TapGate(const EthProperty& p) {
    return !((p.Line2() && p.firmware() <= 201) || (p.Line1() && p.firmware() < 205));
}

int GetStateByte1(EthProperty& p) {
    CameraCommand r;
    if (!p.Exchange(18, 0, 0, r)) return kFailed;
    p.s.StateByte1 = (r.a >> 8) & 0xFF;
    return static_cast<int>(p.s.StateByte1);
}

int GetTap(EthProperty& p, int32_t value) {
    if (!TapGate(p) || value < 1 || value > 10) return kUnsupported;
    CameraCommand r;
    if (!p.Exchange(36, U(value), p.PartitionTag(), r)) return kFailed;
    // Kept for property 82, which answers from this word without asking the camera. Property 81
    // must therefore be read first, and its latest index determines what 82 reports.
    p.em.tapWord[p.slot] = r.b;
    // All ones is answered as 0, although the second word has already been stored for property 82.
    if (r.a == 0xFFFFFFFFu) return 0;
    // The value comes as magnitude and sign: 25 with the lowest bit of the second word set is -25.
    return (r.b & 1) ? -static_cast<int32_t>(r.a) : static_cast<int32_t>(r.a);
}

// Reads the enable word (command 42) and writes it back with one bit set
// to `on` (command 137); the enable is kept on success and cleared on
// failure.
int SetEnableBit(EthProperty& p, uint32_t bit, int32_t on, uint32_t& enable) {
    CameraCommand r;
    if (!p.Exchange(42, 0, 0, r)) {
        enable = 0;
        return kFailed;
    }
    // Both enables live in this one word, bit 1 for property 34 and bit 0 for 43, so the read is
    // needed to preserve the other. Setting bit 1 in 0x1 writes 0x3. `on` must be 0 or 1, as it is
    // shifted in unmasked.
    const int result = p.Write(137, (r.a & ~(1u << bit)) | (U(on) << bit), 0);
    enable = result == 0 ? U(on) : 0;
    return result;
}

// Reads the value pair of command 27 and writes it back with one half
// replaced.
int SetRecordingStamp(EthProperty& p, bool date, int32_t value) {
    CameraCommand r;
    // The camera takes both halves in one write, so the half that is not being changed has to be
    // read first. If that fails, nothing is written.
    if (!p.Read(27, r)) return kFailed;
    return date ? p.Write(123, U(value), r.b) : p.Write(123, r.a, U(value));
}

// Commands 32 then 128 with the output mode.
int SetOutputMode(EthProperty& p, int32_t value, bool sync) {
    CameraCommand r;
    if (!p.Exchange(32, U(value), 0, r)) return kFailed;
    uint32_t a = r.a, b = r.b;
    if (sync) {
        // Sync values other than 1 and 2 write back the pair just read.
        if (value == 1) b = 1;
        else if (value == 2) b = 0;
    } else {
        // The inverse of the table in row 32's getter: 6 becomes 0, 7 becomes 1, 8 becomes 6 and 9
        // becomes 7. The two -1 entries are only padding, since the range test starts at 2.
        static constexpr int32_t kCode[10] = {-1, -1, 2, 3, 4, 5, 0, 1, 6, 7};
        if (value >= 2 && value <= 9) a = U(kCode[value]);
    }
    return p.Write(128, a, b);
}

int SetRandomTimes(EthProperty& p, int32_t value) {
    CameraSettings& s = p.s;
    s.RandomTimes = U(value) << 8;
    // Only the low byte is sent, and the getter masks the stored value the same way. A value of 5
    // gives 0x500, which in trigger mode 0x6000000 is sent as 0x6000500.
    const uint32_t times = (U(value) << 8) & 0xFF00;
    if (s.TriggerMode == 0x6000000) return p.Write(121, times | 0x6000000, 0);
    if (s.TriggerMode == 0x7000000) return p.Write(121, times | 0x7000000, s.RandomManualFrames);
    // In other trigger modes nothing is sent; the value is only stored, and the answer is 1.
    return 1;
}

// --- the table ---

using Getter = int (*)(EthProperty&, int32_t value);
using Setter = int (*)(EthProperty&, int32_t value);

// A null getter or setter marks that direction as unsupported. A getter also receives the caller's
// value, which rows 76 and 81 use as an argument.
struct PropertyRow {
    int32_t id;
    Getter get;
    Setter set;
};

int ReadA(EthProperty& p, uint32_t code) { return p.ReadA(code); }

// FindRow returns the first match, so ids must be unique, but their order is free. The lambdas
// must capture nothing, or they would not convert to plain function pointers.
const PropertyRow kRows[] = {
    {-1,
     [](EthProperty& p, int32_t) {
         // Packs three local flags without asking the camera: gain in bit 0, black level in bit 1,
         // crosstalk in bit 2. Gain and crosstalk together give 5.
         return int((p.s.CrosstalkCorrection != 0) << 2 | (p.s.BlackLevelCorrection != 0) << 1 |
                    (p.s.GainCorrection != 0));
     },
     [](EthProperty& p, int32_t v) {
         p.s.GainCorrection = U(v) & 1;
         p.s.BlackLevelCorrection = (U(v) >> 1) & 1;
         p.s.CrosstalkCorrection = (U(v) >> 2) & 1;
         return 1;
     }},
    {1,
     [](EthProperty& p, int32_t) {
         CameraCommand r;
         return p.Exchange(17, 0, 0, r) ? static_cast<int>(r.b) : kFailed;
     },
     nullptr},
    {2, [](EthProperty& p, int32_t) { return GetEthCameraMode(p); },
     [](EthProperty& p, int32_t v) { return SetEthCameraMode(p.em, p.slot, v); }},
    {3,
     [](EthProperty& p, int32_t) {
         uint32_t size = 0;
         return GetFrameSize(p, size) == 1 ? static_cast<int>(CallerSize(p, size)) : kFailed;
     },
     [](EthProperty& p, int32_t v) { return SetFrameSize(p, U(v)); }},
    {4, [](EthProperty& p, int32_t) { return GetEthColourTemperature(p); },
     [](EthProperty& p, int32_t v) { return SetEthColourTemperature(p, U(v)); }},
    {5, [](EthProperty& p, int32_t) { return ReadA(p, 21); }, [](EthProperty& p, int32_t v) { return p.Write(117, U(v), 0); }},
    {6,
     [](EthProperty& p, int32_t) {
         const int rate = ReadA(p, 22);
         // A camera rate of 30 is reported as 2000. The setter does no reverse mapping and sends
         // its value as given.
         return rate == 30 ? 2000 : rate;
     },
     [](EthProperty& p, int32_t v) {
         const int result = p.Write(118, U(v), 0);
         // Refreshes the stored frame size in case it changed with the rate. Its result is
         // ignored, so the setter's answer reflects the write alone.
         ReadEthResolution(p.em, p.slot, nullptr);
         return result;
     }},
    {7, [](EthProperty& p, int32_t) { return ReadA(p, 23); }, [](EthProperty& p, int32_t v) { return p.Write(119, U(v), 0); }},
    {10,
     [](EthProperty& p, int32_t) {
         if (p.Line13() || (p.Line2() && p.firmware() < 101)) return kUnsupported;
         const int code = ReadA(p, 40);
         if (code == kFailed) return kFailed;
         // Level 1 does not occur: codes 0-3 mean 0, 2, 3 and 4. The setter reverses this, sending
         // 3 as code 2.
         static constexpr int32_t kLevel[4] = {0, 2, 3, 4};
         const int result = p.Mapped(U(code), kLevel);
         // The gains are reread on the getter too, even when the code is not in the table.
         RereadChannelGains(p, false);
         return result;
     },
     [](EthProperty& p, int32_t v) {
         if (p.Line13()) return kUnsupported;
         // Values outside the mapping pass through, so 1 is sent as code 1 and reads back as 2.
         const uint32_t code = v == 0 ? 0 : (v >= 2 && v <= 4) ? U(v - 1) : U(v);
         const int result = p.Write(135, code, 0);
         RereadChannelGains(p, false);
         return result;
     }},
    {11, [](EthProperty& p, int32_t) { return NoUnsupported(property_detail::GetTriggerMode(p)); },
     [](EthProperty& p, int32_t v) { return property_detail::SetTriggerMode(p, v); }},
    {16, [](EthProperty& p, int32_t) { return GetEthCameraMode(p); },
     [](EthProperty& p, int32_t v) { return SetEthCameraMode(p.em, p.slot, v); }},
    {17,
     [](EthProperty& p, int32_t) {
         CameraCommand r;
         if (!p.Read(18, r)) return kFailed;
         p.s.StateByte2 = (r.a >> 16) & 0xFF;
         return static_cast<int>(p.s.StateByte2);
     },
     [](EthProperty& p, int32_t v) {
         CameraCommand r;
         if (!p.Exchange(18, U(v), 0, r)) return kFailed;
         // Writes 1 only if the value is 2 and the upper 24 bits of the reply are zero. With a
         // reply of 0x100 the combined word is 0x102, and 0 is written. The second word goes back
         // as it was read.
         return p.Write(114, (U(v) | (r.a & ~0xFFu)) == 2 ? 1u : 0u, r.b);
     }},
    {18,
     [](EthProperty& p, int32_t) {
         uint32_t size = 0;
         if (GetFrameSize(p, size) != 1) return kFailed;
         // Uses the slot's width and height, which the successful GetFrameSize just above has
         // refreshed.
         return static_cast<int>(p.Transposed() ? p.cs.height : p.cs.width);
     },
     [](EthProperty& p, int32_t v) {
         // The unchanged half comes from the stored size, not from a new read, and is turned to
         // the caller's view first. Setting 640 on an untransposed 1280 by 1024 slot requests 640
         // by 1024.
         const uint32_t current = CallerSize(p, p.cs.width << 16 | p.cs.height);
         return SetFrameSize(p, (U(v) & 0xFFFF) << 16 | (current & 0xFFFF));
     }},
    {19,
     [](EthProperty& p, int32_t) {
         uint32_t size = 0;
         if (GetFrameSize(p, size) != 1) return kFailed;
         return static_cast<int>(p.Transposed() ? p.cs.width : p.cs.height);
     },
     [](EthProperty& p, int32_t v) {
         const uint32_t current = CallerSize(p, p.cs.width << 16 | p.cs.height);
         return SetFrameSize(p, (current & 0xFFFF0000u) | (U(v) & 0xFFFF));
     }},
    {20, [](EthProperty& p, int32_t) { return ReadA(p, 44); }, nullptr},
    {21, [](EthProperty& p, int32_t) { return static_cast<int>(p.s.ColorSensor); }, nullptr},
    {22, [](EthProperty& p, int32_t) { return static_cast<int>(p.kind()); }, nullptr},
    {24,
     [](EthProperty& p, int32_t) {
         const int code = ReadA(p, 31);
         if (code == kFailed) return kFailed;
         // The settings keep the camera's code, not the property's value, here and in the setter:
         // value 0 is stored as 2.
         p.s.ExternalSyncMode = U(code);
         static constexpr int32_t kMode[5] = {1, 2, 0, 3, 4};
         return p.Mapped(U(code), kMode);
     },
     [](EthProperty& p, int32_t v) {
         static constexpr uint32_t kCode[5] = {2, 0, 1, 3, 4};
         // The inverse of the getter's table; values outside 0-4 are sent unmapped.
         const uint32_t code = (v >= 0 && v <= 4) ? kCode[v] : U(v);
         p.s.ExternalSyncMode = code;
         return p.Write(127, code, 0);
     }},
    {25,
     [](EthProperty& p, int32_t) {
         CameraCommand r;
         return p.Read(38, r) ? static_cast<int>(r.b >> 24) : kFailed;
     },
     [](EthProperty& p, int32_t v) { return p.Write(134, 0, U(v) << 24); }},
    {27, [](EthProperty& p, int32_t) { return ReadA(p, 34); }, [](EthProperty& p, int32_t v) { return p.Write(130, U(v), 0); }},
    {32,
     [](EthProperty& p, int32_t) {
         const int code = ReadA(p, 32);
         if (code == kFailed) return kFailed;
         static constexpr int32_t kMode[8] = {6, 7, 2, 3, 4, 5, 8, 9};
         return p.Mapped(U(code), kMode);
     },
     [](EthProperty& p, int32_t v) { return SetOutputMode(p, v, false); }},
    {33,
     [](EthProperty& p, int32_t) {
         CameraCommand r;
         if (!p.Read(16, r)) return kFailed;
         p.s.MonitorStandard = (r.b >> 8) & 0xFF;
         static constexpr int32_t kMode[2] = {1, 2};
         return p.Mapped(p.s.MonitorStandard, kMode);
     },
     [](EthProperty& p, int32_t v) {
         CameraCommand r{112, U(v), v == 2 ? 1u : 0u};
         const int result = SendEthCameraCommand(p.em, p.slot, r) == 1 ? 0 : kFailed;
         // On success the reply has replaced the command, so the camera's echoed word is stored.
         // On failure the command is untouched, and the word that was sent is stored: 1 for value
         // 2, else 0.
         p.s.MonitorStandard = r.b;
         return result;
     }},
    {34,
     [](EthProperty& p, int32_t) {
         CameraCommand r;
         if (!p.Read(42, r)) {
             p.s.TrvaEnable = 0;
             return kFailed;
         }
         p.s.TrvaEnable = (r.a >> 1) & 1;
         return static_cast<int>(p.s.TrvaEnable);
     },
     [](EthProperty& p, int32_t v) { return SetEnableBit(p, 1, v, p.s.TrvaEnable); }},
    {35, [](EthProperty& p, int32_t) { return ReadA(p, 27); },
     [](EthProperty& p, int32_t v) { return SetRecordingStamp(p, true, v); }},
    {36,
     [](EthProperty& p, int32_t) {
         CameraCommand r;
         return p.Read(27, r) ? static_cast<int>(r.b) : kFailed;
     },
     [](EthProperty& p, int32_t v) { return SetRecordingStamp(p, false, v); }},
    {41, [](EthProperty& p, int32_t) { return static_cast<int>(p.cs.defectCorrection); },
     [](EthProperty& p, int32_t v) {
         p.cs.defectCorrection = v;
         return 1;
     }},
    {43,
     [](EthProperty& p, int32_t) {
         CameraCommand r;
         if (!p.Read(42, r)) {
             p.s.IrigEnable = 0;
             return kFailed;
         }
         p.s.IrigEnable = r.a & 1;
         return static_cast<int>(p.s.IrigEnable);
     },
     [](EthProperty& p, int32_t v) { return SetEnableBit(p, 0, v, p.s.IrigEnable); }},
    {44,
     [](EthProperty& p, int32_t) {
         // The address list counts from 0 while slots count from 1. The low byte of the address
         // also becomes the camera id.
         const uint32_t address = p.em.openedAddresses[p.slot - 1];
         p.s.CameraID = static_cast<int32_t>(address & 0xFF);
         return static_cast<int>(address);
     },
     nullptr},
    {46, [](EthProperty& p, int32_t) { return static_cast<int>(p.s.SensorBitshift); },
     [](EthProperty& p, int32_t v) {
         // Compared unsigned: a negative shift is refused.
         if (U(v) > 2) return kFailed;
         p.s.SensorBitshift = U(v);
         p.RecomputeLut();
         return 1;
     }},
    {47,
     [](EthProperty& p, int32_t) {
         CameraCommand r;
         return p.Exchange(47, 0, 0, r) ? static_cast<int>(r.a) : kFailed;
     },
     nullptr},
    {48,
     [](EthProperty& p, int32_t) {
         CameraCommand r;
         if (!p.Exchange(29, 0, 0, r)) return kFailed;
         // The partition sits in the top byte of the second word, the same position PartitionTag
         // and the setter use.
         p.s.Partition = r.b >> 24;
         return static_cast<int>(p.s.Partition);
     },
     [](EthProperty& p, int32_t v) {
         p.s.Partition = U(v);
         return p.Write(125, 0, U(v) << 24);
     }},
    {49, [](EthProperty& p, int32_t) { return static_cast<int>(p.s.ImageProcessMode); },
     [](EthProperty& p, int32_t v) {
         p.s.ImageProcessMode = U(v);
         return 1;
     }},
    {50, [](EthProperty& p, int32_t) { return GetShading(p); }, [](EthProperty& p, int32_t v) { return SetShading(p, v); }},
    {51, [](EthProperty& p, int32_t) { return static_cast<int>(p.s.LiveResokutionMode); },
     [](EthProperty& p, int32_t v) {
         if (v != 0 && v != 2 && v != 4 && v != 8) return kFailed;
         p.s.LiveResokutionMode = U(v);
         return 1;
     }},
    {52,
     [](EthProperty& p, int32_t) {
         const int frames = ReadA(p, 41);
         // A failed read leaves the last known frame count in the settings.
         if (frames != kFailed) p.s.RandomFrames = U(frames);
         return frames;
     },
     [](EthProperty& p, int32_t v) { return p.WriteReplyA(136, U(v), 0); }},
    {53, [](EthProperty& p, int32_t) { return static_cast<int>((p.s.RandomTimes >> 8) & 0xFF); },
     [](EthProperty& p, int32_t v) { return SetRandomTimes(p, v); }},
    {54, [](EthProperty& p, int32_t) { return static_cast<int>(p.s.ChromaMode); },
     [](EthProperty& p, int32_t v) {
         if (v != 0 && (v < 3 || v > 10)) return kFailed;
         p.s.ChromaMode = U(v);
         return 1;
     }},
    {55, [](EthProperty& p, int32_t) { return ReadA(p, 53); },
     [](EthProperty& p, int32_t v) { return U(v) > 3 ? kFailed : p.WriteReplyA(143, U(v), 0); }},
    {56,
     [](EthProperty& p, int32_t) {
         const int code = ReadA(p, 52);
         if (code == kFailed) return kFailed;
         // Codes 0-5 stand for values 5-10, and the setter subtracts the same 5.
         return U(code) <= 5 ? code + 5 : kFailed;
     },
     [](EthProperty& p, int32_t v) { return p.Write(142, (v >= 5 && v <= 10) ? U(v - 5) : U(v), 0); }},
    {58,
     [](EthProperty& p, int32_t) {
         CameraCommand r;
         if (!p.Read(32, r)) return kFailed;
         static constexpr int32_t kMode[2] = {2, 1};
         // The second word's 0 means value 2 and 1 means value 1, matching what SetOutputMode
         // writes for sync.
         return p.Mapped(r.b, kMode);
     },
     [](EthProperty& p, int32_t v) { return SetOutputMode(p, v, true); }},
    {59, [](EthProperty& p, int32_t) { return GetEthLutMode(p); }, [](EthProperty& p, int32_t v) { return SetEthLutMode(p, v); }},
    {60, nullptr, [](EthProperty& p, int32_t) { return UploadEthLut(p.em, p.slot); }},
    {61, [](EthProperty&, int32_t) { return 10; }, nullptr},
    {62, [](EthProperty& p, int32_t) { return GetStateByte1(p); }, nullptr},
    {63,
     [](EthProperty& p, int32_t) {
         if (!LateGate(p)) return kUnsupported;
         CameraCommand r;
         if (!p.Exchange(66, 0, 0, r)) return kFailed;
         // Rebuilds a signed number from its low 31 bits and a separate sign word: -5 arrives as
         // 0x7FFFFFFB with 1, and the subtraction gives 0xFFFFFFFB. This differs from the
         // magnitude form in GetTap.
         return static_cast<int>(r.b == 1 ? r.a - 0x80000000u : r.a);
     },
     [](EthProperty& p, int32_t v) {
         if (!LateGate(p)) return kUnsupported;
         return p.WriteReplyA(158, U(v) & 0x7FFFFFFF, U(v) >> 31);
     }},
    {64,
     [](EthProperty& p, int32_t) {
         if (!LateGate(p)) return kUnsupported;
         CameraCommand r;
         return p.Exchange(67, 0, 0, r) ? static_cast<int>(r.a) : kFailed;
     },
     [](EthProperty& p, int32_t v) { return LateGate(p) ? p.WriteReplyA(159, U(v) & 1, 0) : kUnsupported; }},
    {76,
     [](EthProperty& p, int32_t v) {
         if (!HeadGate(p)) return kUnsupported;
         // The caller's value is a parameter of the query here, not something to be stored.
         return p.WriteReplyA(57, U(v), 0);
     },
     nullptr},
    {77,
     [](EthProperty& p, int32_t) {
         if (!HeadGate(p)) return kUnsupported;
         CameraCommand r;
         if (!p.Exchange(58, 0, 0, r)) return kFailed;
         p.s.HeadInfo = static_cast<int32_t>(r.a);
         return static_cast<int>(r.a);
     },
     [](EthProperty& p, int32_t v) {
         if (!HeadGate(p)) {
             p.s.HeadInfo = 1;
             return kUnsupported;
         }
         // After this command the network layer refuses every later command.
         const int result = p.WriteReplyA(147, U(v) & 0xF, 0);
         // Taken from the request's low four bits rather than read back, since no later command
         // would get through.
         p.s.HeadInfo = static_cast<int32_t>(U(v) & 0xF);
         return result;
     }},
    {78,
     [](EthProperty& p, int32_t) {
         if (p.firmware() < 200) return kUnsupported;
         CameraCommand r;
         return p.Exchange(68, 0, 0, r) ? static_cast<int>(r.a) : kFailed;
     },
     [](EthProperty& p, int32_t v) { return p.firmware() < 200 ? kUnsupported : p.WriteReplyA(134, U(v) & 1, 0); }},
    {81, [](EthProperty& p, int32_t v) { return GetTap(p, v); }, nullptr},
    {82,
     [](EthProperty& p, int32_t) {
         if (!TapGate(p)) return kUnsupported;
         // Bits 20-23 of the word stored by the last property 81 read: 0x00300001 gives 3.
         return static_cast<int>((p.em.tapWord[p.slot] >> 20) & 0xF);
     },
     nullptr},
    {83,
     [](EthProperty& p, int32_t) {
         if (!TapGate(p)) return kUnsupported;
         CameraCommand r;
         // The reply's contents are not used. The exchange must succeed, and the answer then comes
         // from the state byte read afterwards.
         if (!p.Exchange(37, 0, p.PartitionTag(), r)) return kFailed;
         return GetStateByte1(p);
     },
     nullptr},
    {86, nullptr,
     [](EthProperty& p, int32_t v) { return p.Line3() ? p.WriteReplyA(130, U(v), 0) : kUnsupported; }},
    {87, nullptr,
     [](EthProperty& p, int32_t v) {
         if (!p.Line3()) return kUnsupported;
         const int result = p.WriteReplyA(131, U(v), 0);
         // The local entry is cleared only once the camera's command has not failed, so that both
         // sides stay in step.
         if (result != kFailed) ClearVariableEntry(p.m, p.slot, v);
         return result;
     }},
    {89, [](EthProperty& p, int32_t) { return static_cast<int>(p.s.PixelGain); },
     [](EthProperty& p, int32_t v) {
         p.s.PixelGain = U(v);
         // Answers the value itself, not 0 or 1.
         return v;
     }},
};

const PropertyRow* FindRow(int32_t id) {
    if (id == 57) id = 24;  // the external-sync mode under its second id
    for (const PropertyRow& row : kRows)
        if (row.id == id) return &row;
    return nullptr;
}

}  // namespace

// A lock timeout answers -1 and a missing row or getter -2. The slot must be a valid one-based
// number, as rows index per-slot arrays with it.
int HandleEthGetProperty(EthModuleState& m, int slot, int32_t id, int32_t value) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    const PropertyRow* row = FindRow(id);
    if (!row || !row->get) return kUnsupported;
    EthProperty p(m, slot);
    return row->get(p, value);
}

int HandleEthSetProperty(EthModuleState& m, int slot, int32_t id, int32_t value) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    const PropertyRow* row = FindRow(id);
    if (!row || !row->set) return kUnsupported;
    // Declared after the lock, so the context is gone before the lock is released, and the whole
    // row runs under it, waits included.
    EthProperty p(m, slot);
    return row->set(p, value);
}

int SetEthCameraMode(EthModuleState& m, int slot, int32_t value) {
    EthProperty p(m, slot);
    return property_detail::SetCameraMode(p, value);
}

bool ReadEthResolution(EthModuleState& m, int slot, uint32_t* size) {
    EthProperty p(m, slot);
    CameraCommand r;
    // The size is examined only if the camera replied. When it is refused, the caller's `size` is
    // left unwritten as well.
    if (!p.Read(19, r) || !KeepFrameSize(p, r.a)) return false;
    if (size) *size = r.a;
    return true;
}

bool ReadEthChannelGains(EthModuleState& m, int slot, bool addOne) {
    constexpr uint32_t kBlock = 512;
    // Has room for the command reply that can follow the 512 data bytes; without it that reply
    // would run past the buffer.
    uint8_t block[kBlock + kdx::eth::kEthCommandBytes] = {};
    CameraCommand c{49, 1, 0};
    // Returns before any gain is touched, which lets RereadChannelGains choose its own fallback.
    if (SendEthCameraDataCommand(m, slot, c, kBlock, block) != 1) return false;
    for (int i = 0; i < 64; ++i) {
        uint32_t w = kdx::eth::ReadBe32(block + 8 * i);
        // The increment wraps within the low byte without a carry: 0x1FF becomes 0x100, not 0x200.
        if (addOne) w = (w & ~0xFFu) | ((w + 1) & 0xFF);
        // Clamps after the increment, so the stored gain stays within 1-1024: 0 becomes 1 and 5000
        // becomes 1024.
        m.settings[slot].ChannelGain[i] = static_cast<uint16_t>(w == 0 ? 1 : w > 1024 ? 1024 : w & 0xFFFF);
    }
    return true;
}
