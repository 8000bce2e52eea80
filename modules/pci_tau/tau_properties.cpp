// Camera properties: the getters and setters behind DP_GET_PROPERTY and
// DP_SET_PROPERTY, the workers that turn a setting into the camera control
// word (board register 8), the board control word (register 28) and the
// frame size (register 12), the board lock they run under, and the
// model name.
#include <algorithm>
#include <cstring>
#include <string>

#include "driver_api/driver_proc.h"
#include "modules/pci_tau/channel_luts.h"
#include "modules/pci_tau/tau_module.h"
#include "modules/pci_tau/tau_rate_table.h"
#include "platform/held_flag.h"

namespace qlox_tau {

namespace {

// Gain sits in these bits of the board control word, the sensor bit shift in the same bits of the
// camera control word. Both are two-bit codes shifted to bit 29, so clearing the whole field
// leaves bit 31 at 0.
constexpr uint32_t kTopBits = 0xE0000000u;  // bits 29-31

bool Running(const CameraSlot& slot) { return slot.state != 0; }

// Either bit 0 or bit 2 of the orientation makes width and height trade places: 1 and 4 are
// rotated, 2 is not.
bool Rotated(int32_t orientation) { return (orientation & 5) != 0; }

// Works on the unsigned value so that the right shift brings in no sign bits: 0x5000400
// (1280x1024) becomes 0x4000500.
int32_t SwapHalves(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    return static_cast<int32_t>(u << 16 | u >> 16);
}

// Writes a new camera control word; the stored copy follows a successful write.
int WriteCameraWord(int camera, CameraSlot& slot, uint32_t word) {
    // The setters build each new word from the stored copy, so a field the board refused must not
    // get into it, or it would go out with the next change.
    const int32_t result = Module().WriteReg(camera, reg::kCameraControl, word);
    if (result == 1) slot.RegAccessCamera = word;
    return result == 1 ? 1 : -1;
}

int WriteBoardWord(int camera, CameraSlot& slot, uint32_t word) {
    const int32_t result = Module().WriteReg(camera, reg::kBoardControl, word);
    if (result == 1) slot.RegAccessBoard = word;
    return result == 1 ? 1 : -1;
}

// The code goes into the board word while live.Gain keeps level + 1, which GetProperty turns back:
// level 3 is written as code 2, kept as 4 and read as 3. Level 1 has no code and is refused.
int SetPciGain(int camera, int32_t level) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    const int code = GainCode(level);
    if (code < 0) return -1;
    const int result = WriteBoardWord(camera, slot, (slot.RegAccessBoard & ~kTopBits) | static_cast<uint32_t>(code) << 29);
    if (result == 1) slot.live.Gain = level + 1;
    return result;
}

// Gamma acts through the lookup tables, so no register is written here. Index 0 gives 100
// hundredths, 3 gives 70 and 6 gives 40.
int SetPciGamma(int camera, int32_t index) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot) || index < 0 || index > 6) return -1;
    slot.live.Gamma = 100 - 10 * index;
    ComputeChannelLuts(slot);
    return 1;
}

// The top byte chooses a preset or the user's own gains. Gains are in sixteenths, so 16 stands for
// a factor of one.
int SetPciColorTemperature(int camera, int32_t v) {
    CameraSlot& slot = Module().Slot(camera);
    if (!slot.Colour()) return DP_RESULT_UNSUPPORTED;
    if (!Running(slot)) return -1;
    LiveInfo& l = slot.live;
    const uint32_t u = static_cast<uint32_t>(v);
    const uint32_t index = u >> 24;
    switch (index) {
    case 0: l.ColorTempR = 22, l.ColorTempG = 16, l.ColorTempB = 35; break;
    case 1: l.ColorTempR = 14, l.ColorTempG = 16, l.ColorTempB = 49; break;
    case 2: {
        const uint8_t r = static_cast<uint8_t>(u >> 16), g = static_cast<uint8_t>(u >> 8), b = static_cast<uint8_t>(u);
        // One channel above 63 drops all three new gains, but the user setting is still selected,
        // with the gains stored before.
        if (r <= 63 && g <= 63 && b <= 63) {
            l.UserColorTempR = r, l.UserColorTempG = g, l.UserColorTempB = b;
        }
        l.ColorTempR = l.UserColorTempR, l.ColorTempG = l.UserColorTempG, l.ColorTempB = l.UserColorTempB;
        break;
    }
    default: return -1;
    }
    l.ColorTempreture = static_cast<int32_t>(index);
    ComputeChannelLuts(slot);
    return 1;
}

int GetColorTemperature(const CameraSlot& slot) {
    if (!slot.Colour()) return DP_RESULT_UNSUPPORTED;
    const LiveInfo& r = slot.Record();
    switch (r.ColorTempreture) {
    // Same layout as the setter takes: index, red, green, blue. 0x161023 is index 0 with 22, 16
    // and 35, so these constants must change together with the presets in SetPciColorTemperature.
    case 0: return 0x161023;
    case 1: return 0x10E1031;
    case 2: return 0x2000000 | r.UserColorTempR << 16 | r.UserColorTempG << 8 | r.UserColorTempB;
    default: return -1;
    }
}

int SetPciSlaveMode(int camera, int32_t v) {
    CameraSlot& slot = Module().Slot(camera);
    if (!slot.slaveCapable) return DP_RESULT_UNSUPPORTED;
    if (!Running(slot)) return -1;
    const int result =
        WriteBoardWord(camera, slot, (slot.RegAccessBoard & 0x7EFFFFFFu) | (static_cast<uint32_t>(v) & 1u) << 24);
    if (result == 1) slot.live.SlaveMode = v;
    return result;
}

// Output 0 takes 2 to 5, the four pairings of its mode and Nega bits; output 1 takes 0 or 1, its
// Nega bit alone. The stored flags change only after a successful write, and GetExternalOutMode
// rebuilds the value from them: 3 has both bits set, 5 only Nega.
int SetPciExternalOutMode(int camera, int32_t output, int32_t value) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    constexpr uint32_t kNega1 = 1u << 25, kNega2 = 1u << 26, kMode1 = 1u << 27, kBit31 = 1u << 31;
    uint32_t word = slot.RegAccessBoard;
    if (output == 0) {
        word &= ~(kNega1 | kMode1 | kBit31);
        switch (value) {
        case 2: word |= kMode1; break;
        case 3: word |= kNega1 | kMode1; break;
        case 4: break;
        case 5: word |= kNega1; break;
        default: return -1;
        }
        const int result = WriteBoardWord(camera, slot, word);
        if (result == 1) {
            slot.ExtOut1Mode = (value == 2 || value == 3) ? 1 : 0;
            slot.ExtOut1Nega = (value == 3 || value == 5) ? 1 : 0;
        }
        return result;
    }
    if (output == 1) {
        if (value != 0 && value != 1) return -1;
        word &= ~(kNega2 | kBit31);
        if (value == 1) word |= kNega2;
        const int result = WriteBoardWord(camera, slot, word);
        if (result == 1) {
            slot.ExtOut2Mode = 0;
            slot.ExtOut2Nega = value;
        }
        return result;
    }
    return -1;
}

int GetExternalOutMode(const CameraSlot& slot, int32_t output) {
    if (output == 1) return (slot.ExtOut2Nega == 0 || slot.ExtOut2Nega == 1) ? slot.ExtOut2Nega : -1;
    if (output != 0) return -1;
    if (slot.ExtOut1Mode == 0 && slot.ExtOut1Nega == 0) return 4;
    if (slot.ExtOut1Mode == 0 && slot.ExtOut1Nega == 1) return 5;
    if (slot.ExtOut1Mode == 1 && slot.ExtOut1Nega == 0) return 2;
    if (slot.ExtOut1Mode == 1 && slot.ExtOut1Nega == 1) return 3;
    return -1;
}

int SetPciSensorBitShift(int camera, int32_t v) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    if (v == 0 && slot.live.FrameRate <= 125) return -1;
    // Values 1 and 2 are swapped against the board's codes, and GetProperty swaps them back: 1 is
    // kept as 2 and goes into the word as 0x40000000.
    const int32_t code = v == 1 ? 2 : (v == 2 ? 1 : v);
    const int result = WriteCameraWord(camera, slot,
                                       (slot.RegAccessCamera & ~kTopBits) | (static_cast<uint32_t>(code) & 3u) << 29);
    if (result == 1) slot.live.SensorBitshift = code;
    return result;
}

int SetPciResetTrigger(int camera, int32_t v) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    const int result =
        WriteCameraWord(camera, slot, (slot.RegAccessCamera & 0x6FFFFFFFu) | (static_cast<uint32_t>(v) & 1u) << 28);
    if (result == 1) slot.live.ResetTrigger = v;
    return result;
}

int GetProperty(int camera, int32_t id, int32_t b) {
    CameraSlot& slot = Module().Slot(camera);
    const LiveInfo& r = slot.Record();
    switch (id) {
    case CP_DEVICE_VERSION: return slot.deviceVersion;
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE: return GetPciCameraMode(camera);
    // The stored resolution is the sensor's. A rotated image is reported with its halves swapped,
    // and SetProperty swaps them back before use.
    case CP_RESOLUTION: return Rotated(r.ImageProcessMode) ? SwapHalves(r.Resolution) : r.Resolution;
    case CP_COLOR_TEMPERATURE: return GetColorTemperature(slot);
    case CP_SHUTTER_SPEED: return r.ShutterSpeed;
    case CP_RECORD_RATE: return r.FrameRate;
    case CP_GAIN_LEVEL: return r.Gain == 3 ? 2 : (r.Gain == 4 ? 3 : (r.Gain == 5 ? 4 : 0));
    case CP_TRIGGER_MODE:
        if (r.TriggerMode == kTriggerManual) return r.TriggerMode | r.ManualAfterFrame;
        if (r.TriggerMode == kTriggerRandom) return r.TriggerMode | r.RandomFrames;
        return r.TriggerMode;
    case CP_STATE_FLAGS: return 0;
    case CP_RESOLUTION_WIDTH: return static_cast<int32_t>(static_cast<uint32_t>(r.Resolution) >> 16);
    case CP_RESOLUTION_HEIGHT: return r.Resolution & 0xFFFF;
    case CP_MAX_FRAME: return r.MaxFrame;
    case CP_COLOR: return (slot.HardWareType >> 24) & 1;
    case CP_DEVICE_TYPE: return slot.HardWareType;
    case CP_EXTERNAL_SYNC_MODE: return slot.slaveCapable ? r.SlaveMode : DP_RESULT_UNSUPPORTED;
    case CP_GAMMA_CORRECTION: return GammaIndexOf(r.Gamma);
    case CP_EXTERNAL_OUT_MODE: return GetExternalOutMode(slot, b);
    case CP_CAMERA_ID: return slot.DeviceID;
    case CP_RANDOM_RESET_TRIGGER: return r.ResetTrigger;
    case CP_SENSOR_BITSHIFT:
        return r.SensorBitshift == 0 ? 0 : (r.SensorBitshift == 1 ? 2 : (r.SensorBitshift == 2 ? 1 : -1));
    case CP_PARTITION_BLOCK_INFO: return slot.NumberOfPartition;
    case CP_PARTITION: return slot.CurrentPartition;
    case CP_GEOMETRIC_CONVERT: return r.ImageProcessMode;
    default: return DP_RESULT_UNSUPPORTED;
    }
}

int SetProperty(int camera, int32_t id, int32_t value, int32_t c) {
    CameraSlot& slot = Module().Slot(camera);
    switch (id) {
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE: return SetPciCameraMode(camera, value);
    case CP_RESOLUTION:
        if (!Running(slot)) return -1;
        return SetPciResolution(camera, Rotated(slot.live.ImageProcessMode) ? SwapHalves(value) : value);
    case CP_COLOR_TEMPERATURE: return SetPciColorTemperature(camera, value);
    case CP_SHUTTER_SPEED: return SetPciShutterSpeed(camera, value);
    case CP_RECORD_RATE: {
        if (!Running(slot)) return -1;
        // The order matters: the rate code also fills the shutter byte of the camera word, so the
        // shutter is set next to bring live.ShutterSpeed into line, and the first listed
        // resolution comes last. At rate 1000 the shutter becomes 1000 too.
        SetPciFrameRate(camera, value);
        BoardPause(30);
        SetPciShutterSpeed(camera, value);
        BoardPause(30);
        int32_t list[kMaxResolutions];
        if (GetResolutionList(camera, list) < 1) return -1;
        return SetPciResolution(camera, Rotated(slot.live.ImageProcessMode) ? SwapHalves(list[0]) : list[0]);
    }
    case CP_GAIN_LEVEL: return SetPciGain(camera, value);
    case CP_TRIGGER_MODE: return SetPciTriggerMode(camera, value);
    case CP_EXTERNAL_SYNC_MODE: return SetPciSlaveMode(camera, value);
    case CP_GAMMA_CORRECTION: return SetPciGamma(camera, value);
    case CP_EXTERNAL_OUT_MODE: return SetPciExternalOutMode(camera, c, value);
    case CP_RANDOM_RESET_TRIGGER: return SetPciResetTrigger(camera, value);
    case CP_SENSOR_BITSHIFT: return SetPciSensorBitShift(camera, value);
    case CP_PARTITION:
        SetPciPartition(camera, value);
        // Applying the live resolution again recomputes MaxFrame from the block size of the
        // partition now current.
        return SetPciResolution(camera, slot.live.Resolution);
    case CP_GEOMETRIC_CONVERT:
        if (value < 0 || value >= 32 || !Running(slot)) return -1;
        slot.live.ImageProcessMode = value;
        return 1;
    default: return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace

// One lock serves all cameras. A frame read holds back while propertyWaiting is set and only then
// tries for the lock. The property call drops that flag once it holds the lock, or later frame
// reads would stay blocked.
BoardLock::BoardLock(bool propertyCall) {
    TauModule& m = Module();
    if (!propertyCall) kdx::WaitWhileFlagSet(m.propertyWaiting);
    kdx::TakeFlag(m.boardLock, [&] {
        if (propertyCall) m.propertyWaiting = true;
    });
    if (propertyCall) m.propertyWaiting = false;
}

BoardLock::~BoardLock() { Module().boardLock = false; }

int GetPciCameraProperty(int camera, int32_t id, int32_t b) {
    BoardLock lock(true);
    return GetProperty(camera, id, b);
}

int SetPciCameraProperty(int camera, int32_t id, int32_t value, int32_t c) {
    // The setters in this file take no lock themselves, so it is held here around the whole
    // change, pauses included. They read and rewrite the stored control words, and two at once
    // could lose a field.
    BoardLock lock(true);
    return SetProperty(camera, id, value, c);
}

// A rate over the board's cap is lowered before the lookup: 8000 on class 1 becomes 4000, code
// 0x0603. A rate missing from the table is refused.
int SetPciFrameRate(int camera, int32_t rate) {
    TauModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    rate = std::min(rate, RateCap(slot.MaxfrateType));
    const int code = RateCode(rate);
    if (code < 0) return -1;
    if (!Running(slot)) {
        const int32_t result =
            m.WriteReg(camera, reg::kCameraControl, (slot.RegAccessCamera & 0xFFFF0000u) | static_cast<uint32_t>(code));
        return result == 1 ? 1 : -1;
    }
    if (rate == slot.live.FrameRate) return 1;
    // Rates of 125 and below get shift code 2 and faster ones 0, so a change of rate replaces an
    // earlier CP_SENSOR_BITSHIFT setting.
    slot.live.SensorBitshift = rate <= 125 ? 2 : 0;
    const uint32_t word = (slot.RegAccessCamera & 0x1FFF0000u) | static_cast<uint32_t>(code) |
                          static_cast<uint32_t>(slot.live.SensorBitshift) << 29;
    const int result = WriteCameraWord(camera, slot, word);
    if (result == 1) slot.live.FrameRate = rate;
    return result;
}

// Replaces bits 8 to 15, which the rate code fills as well, so a later rate change overwrites this
// setting. Speed 1000 has code 4, or 0x0400 in the word.
int SetPciShutterSpeed(int camera, int32_t speed) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    const int code = ShutterCode(speed);
    if (code < 0) return -1;
    const int result =
        WriteCameraWord(camera, slot, (slot.RegAccessCamera & ~0xFF00u) | static_cast<uint32_t>(code) << 8);
    if (result == 1) slot.live.ShutterSpeed = speed;
    return result;
}

int SetPciResolution(int camera, int32_t resolution) {
    TauModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    const uint32_t w = static_cast<uint32_t>(resolution) >> 16, h = static_cast<uint32_t>(resolution) & 0xFFFF;
    // The DMA fills the camera's frame buffer: only sizes of the sensor
    // whose lines are whole groups of ten pixels fit it.
    if (w == 0 || h == 0 || w > kSensorWidth || h > kSensorHeight || w % 10 != 0 || slot.frameBuffer.empty())
        return -1;
    // The register takes the height in its upper half, the reverse of the property value:
    // 0x5000400 goes out as 0x4000500.
    const uint32_t size = h << 16 | w;
    if (m.WriteReg(camera, reg::kFrameSize, size) != 1) return -1;
    BoardPause(33);
    // Ten pixels take 12 bytes, so a full 1280x1024 frame needs 1572864 bytes, which is within
    // kFrameBufferBytes. The length follows the frame size, so a new size needs a new chain.
    if (qlox_pci::BuildDmaChain(m.Handle(camera), w * h * 12 / 10, slot.frameBuffer.data()) != 1) return -1;
    BoardPause(33);
    if (m.WriteReg(camera, reg::kFrameSize, size) != 1) return -1;
    BoardPause(33);
    if (Running(slot)) {
        LiveInfo& l = slot.live;
        l.FrameWidth = static_cast<int32_t>(w);
        l.FrameHeight = static_cast<int32_t>(h);
        l.Resolution = resolution;
        // MaxFrame changes with the frame size, and the manual count has to stay below it: a count
        // of 500 is pulled down to 399 when the limit falls to 400.
        l.MaxFrame = slot.Current().BlockSize * static_cast<int32_t>(FramesPerBlock(l.FrameWidth, l.FrameHeight));
        if (l.TriggerMode == kTriggerManual) l.ManualAfterFrame = std::min(l.ManualAfterFrame, l.MaxFrame - 1);
    }
    return 1;
}

int SetPciTriggerMode(int camera, int32_t code) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    const int tc = TriggerCode(code);
    if (tc < 0) return -1;
    // Manual goes out with the same code as centre, 1, so only live.TriggerMode tells them apart.
    // Random with 16 frames has code 0x43 and puts 0x430000 in the word.
    const int result =
        WriteCameraWord(camera, slot, (slot.RegAccessCamera & ~0xFF0000u) | static_cast<uint32_t>(tc) << 16);
    if (result != 1) return -1;
    LiveInfo& l = slot.live;
    l.TriggerMode = static_cast<int32_t>(static_cast<uint32_t>(code) & 0xFF000000u);
    const int32_t low = code & 0xFFFFFF;
    if (l.TriggerMode == kTriggerManual) {
        l.ManualAfterFrame = low == 0 ? 1 : low;
        l.ManualAfterFrame = std::min(l.ManualAfterFrame, l.MaxFrame - 1);
    } else if (l.TriggerMode == kTriggerRandom) {
        l.RandomFrames = low;
    }
    return result;
}

// The buffer's size is not passed in: the longest name takes 28 bytes with its closing zero, and
// the caller must provide them.
int GetPciModelName(int camera, char* buffer) {
    const CameraSlot& slot = Module().Slot(camera);
    if (!buffer) return -1;
    std::string name = "QUILLOX-X TauPCI model ";
    static const char* const kRates[] = {"16K", "4K", "1K", "500"};
    if (slot.MaxfrateType >= 0 && slot.MaxfrateType <= 3) name += kRates[slot.MaxfrateType];
    if (slot.Colour()) name += "C";
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 1;
}

}  // namespace qlox_tau
