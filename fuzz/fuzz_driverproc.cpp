// Qlox1394 driven through its DriverProc by a hostile caller. The module is
// loaded as a plug-in over four simulated IEEE 1394 cameras (monochrome
// kinds 21 and 23, colour kind 34, a legacy colour camera), in virtual time,
// once per process. The input is a short sequence of calls, each of them a
// message, a device number and three arguments. Where the message's
// contract passes a value, the value is the input's; where it passes a
// pointer, the argument is a buffer (or null). A buffer holds at least what the
// message's contract asks of the caller (a frame of the current size, a
// list as long as the capacity the caller passes, a 60-byte LUT block ...)
// plus as many further bytes as the input chooses, and is allocated on its
// own, so a sanitizer build sees any write past it. A null pointer may be
// passed in place of any buffer.
//
// Input, repeated up to kMaxCalls times (17 bytes a call; a short tail is
// dropped):
//   byte 0     message (value - 4, so -4 .. 251)
//   byte 1     device number (value % 6: 0 .. 4 name cameras, 5 none)
//   3 x 5      per argument: a mode byte (bit 1: null in place of a buffer)
//              and four bytes, little-endian: the value, or for a buffer
//              the extra bytes (modulo kMaxExtraBytes) and, in the top
//              byte, the byte the buffer is filled with
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "module_fuzz_support.h"
#include "simulated/ieee1394/legacy_camera.h"

namespace {

constexpr size_t kMaxCalls = 24;
constexpr size_t kCallBytes = 17;
constexpr uint32_t kMaxExtraBytes = 4096;
constexpr size_t kMaxFrameSide = 1024;
constexpr size_t kPixelGainBytes = size_t{0x100000} * 2;
constexpr size_t kLongestModuleList = 128;  // entries; the module writes at most 62
constexpr size_t kLongestVariableRateList = 73;
constexpr int kLegacyDevice = 4;

// Messages whose argument is an index of frames or a count that sizes the
// module's work: held to a range that keeps one call cheap.
constexpr int32_t kMaxRecordFrames = 8;

struct Argument {
    bool null = false;
    uint32_t word = 0;
};

struct Call {
    int32_t msg = 0;
    int32_t device = 0;
    std::array<Argument, 3> args;
};

uint32_t Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

Call Decode(const uint8_t* p) {
    Call call;
    call.msg = static_cast<int32_t>(p[0]) - 4;
    call.device = p[1] % 6;
    for (size_t i = 0; i < 3; ++i) {
        const uint8_t* a = p + 2 + 5 * i;
        call.args[i].null = (a[0] & 2) != 0;
        call.args[i].word = Word(a + 1);
    }
    return call;
}

// The module over its cameras, brought up once: loading opens every camera
// and reads its calibration data, far too slow to repeat per input.
class Bench {
public:
    static Bench& Instance() {
        static Bench bench;
        return bench;
    }
    DRIVERPROC proc() const { return module_->proc(); }

private:
    Bench() {
        kdx::fuzz::StartSimulatedMachine();
        kdx::fuzz::InTempFolder inFolder;
        kdx::fuzz::AddIeee1394Camera(21, 215, false, 64, 32, 16);
        kdx::fuzz::AddIeee1394Camera(34, 215, true, 64, 32, 16);
        kdx::fuzz::AddIeee1394Camera(23, 215, false, 64, 32, 16);
        kdx::sim::LegacyCameraConfig legacy;
        legacy.width = 64;
        legacy.height = 32;
        legacy.frameCount = 16;
        kdx::sim::RegisterLegacyIeee1394Camera(std::make_shared<kdx::sim::LegacyIeee1394Camera>(legacy));
        module_ = std::make_unique<kdx::fuzz::PluginModule>("Qlox1394.dll");
    }

    std::unique_ptr<kdx::fuzz::PluginModule> module_;
};

// Bytes a frame of the device's current size takes at `bytesPerPixel`:
// the size as the module reports it, or the largest when it does not.
size_t FrameBytes(DRIVERPROC proc, int32_t device, size_t bytesPerPixel) {
    const int size = proc(DP_GET_PROPERTY, device, CP_RESOLUTION, 0, 0);
    size_t w = kMaxFrameSide, h = kMaxFrameSide;
    if (size > 0) {
        w = static_cast<uint32_t>(size) >> 16;
        h = static_cast<uint32_t>(size) & 0xFFFF;
    }
    if (device == kLegacyDevice) h *= 2;  // a legacy frame may be read at twice the reported height
    return w * h * bytesPerPixel;
}

// The arguments the message's contract passes as pointers (bit 0 for a,
// bit 1 for b, bit 2 for c); the others are values.
unsigned PointerArguments(const Call& call) {
    constexpr unsigned A = 1, B = 2, C = 4;
    switch (call.msg) {
    case DP_TRANSFER_FRAME:
    case DP_TRANSFER_16BIT_FRAME:
    case DP_TRANSFER_TRVA:
    case DP_TRANSFER_IRIG:
    case DP_GET_LUT:
    case DP_GET_VARIABLE_MAX_WIDTH:
    case DP_GET_VARIABLE_MAX_HEIGHT:
        return C;
    case DP_GET_RECORD_RATE_LIST:
    case DP_GET_SHUTTER_SPEED_LIST:
    case DP_GET_RESOLUTION_LIST:
    case DP_GET_DEVICE_NAME:
    case DP_GET_TRIGGER_MODE_LIST:
    case DP_GET_GAIN_LEVEL_LIST:
    case DP_GET_GAMMA_LIST:
    case DP_GET_PARTITION_BLOCK_LIST:
    case DP_GET_VARIABLE_RATE_LIST:
    case DP_CREATE_PIXEL_GAIN:
    case DP_TRANSFER_FRAME_USE_GAIN:
    case DP_GET_PIXEL_GAIN_PARAM:
    case DP_SET_PIXEL_GAIN_PARAM:
    case DP_GET_SHUTTER_SPEED_TYPE2_LIST:
    case DP_SET_PIXEL_GAIN_DEFAULT:
    case DP_SET_SHADING_DEFAULT:
    case DP_GET_SHADING_PARAM:
    case DP_GET_SHUTTER_SPEED_AE_LIST:
        return A;
    case DP_SET_DEFECT_PIXEL_LIST:
    case DP_SET_PARTITION_BLOCK_LIST:
    case DP_GET_LUT_PARAM:
    case DP_SET_LUT_PARAM:
    case DP_SET_LINK_CONFIG:
    case DP_GET_HEAD_NAME:
    case DP_SET_II_POWER_SAFETY:
        return B;
    case DP_GET_DEFECT_PIXEL_LIST:
    case DP_GET_LINK_CONFIG:
    case DP_GET_RAND_CENTER_MANUAL_FRAMES:
    case DP_GET_VARIABLE_CAM_MODE:
    case DP_GET_VSENSOR_POSITION:
    case DP_GET_AE_AREA:
    case DP_GET_AE_PARAM:
        return A | B;
    case DP_GET_VARIABLE_MAX_RESOLUTION:
    case DP_GET_VARIABLE_SETTING:
        return B | C;
    case DP_GET_PARTITION_INFO:
    case DP_GET_TWO_STAGE_TRIGGER_INFO:
    case DP_GET_COLOR_MATRIX_R:
    case DP_GET_COLOR_MATRIX_G:
    case DP_GET_COLOR_MATRIX_B:
        return A | B | C;
    case DP_PIXEL_ACCESS: {
        // The gain sub-commands take the 64 channel gains in b.
        const uint32_t sub = call.args[0].word;
        return sub >= 1 && sub <= 3 ? B : 0;
    }
    default:
        return 0;
    }
}

// A count argument as entries the caller's buffer must hold, held to a few
// thousand (the module's lists are far shorter).
size_t Count(uint32_t word) { return static_cast<size_t>(std::clamp<int32_t>(static_cast<int32_t>(word), 0, 4096)); }

// Value arguments that size the module's work are held to a cheap range.
uint32_t Value(const Call& call, size_t index) {
    const uint32_t v = call.args[index].word;
    if ((call.msg == DP_TRANSFER_TRVA || call.msg == DP_TRANSFER_IRIG) && index == 1)
        return v % (kMaxRecordFrames + 1);
    return v;
}

// What the contract asks the caller's buffer in argument `index` to hold.
size_t ContractBytes(DRIVERPROC proc, const Call& call, size_t index) {
    const uint32_t a = Value(call, 0), b = Value(call, 1);
    switch (call.msg) {
    case DP_TRANSFER_FRAME:
        return index == 2 ? FrameBytes(proc, call.device, 3) : 0;
    case DP_TRANSFER_16BIT_FRAME:
        return index == 2 ? FrameBytes(proc, call.device, 6) : 0;
    case DP_TRANSFER_FRAME_USE_GAIN:
        return index == 0 ? FrameBytes(proc, call.device, 2) : 0;
    case DP_GET_RECORD_RATE_LIST:
    case DP_GET_SHUTTER_SPEED_LIST:
    case DP_GET_RESOLUTION_LIST:
    case DP_GET_TRIGGER_MODE_LIST:
    case DP_GET_GAIN_LEVEL_LIST:
    case DP_GET_GAMMA_LIST:
    case DP_GET_SHUTTER_SPEED_TYPE2_LIST:
    case DP_GET_PARTITION_BLOCK_LIST:
        return index == 0 ? kLongestModuleList * 4 : 0;
    case DP_GET_VARIABLE_RATE_LIST:
        // The capacity the caller passes; without one, the 73 entries the
        // message promises.
        return index == 0 ? (static_cast<int32_t>(b) > 0 ? Count(b) : kLongestVariableRateList) * 4 : 0;
    case DP_GET_SHUTTER_SPEED_AE_LIST:
        // The capacity the caller passes.
        return index == 0 ? Count(b) * 4 : 0;
    case DP_GET_DEVICE_NAME:
        return 64;
    case DP_GET_HEAD_NAME:
        return index == 1 ? 64 : 0;
    case DP_TRANSFER_TRVA:
    case DP_TRANSFER_IRIG:
        return index == 2 ? std::max<size_t>(Count(b), 1) * 400 : 0;
    case DP_GET_DEFECT_PIXEL_LIST:
        return index == 1 ? 1024 * 4 : 4;
    case DP_SET_DEFECT_PIXEL_LIST:
        return index == 1 ? std::min<size_t>(Count(a), 1024) * 4 : 0;
    case DP_SET_PARTITION_BLOCK_LIST:
        return index == 1 ? std::min<size_t>(Count(a), 256) * 4 : 0;
    case DP_GET_LUT:
        return index == 2 ? 1024 * 2 : 0;
    case DP_GET_LUT_PARAM:
    case DP_SET_LUT_PARAM:
        return index == 1 ? 60 : 0;
    case DP_SET_II_POWER_SAFETY:
        return index == 1 ? 10 * 4 : 0;
    case DP_CREATE_PIXEL_GAIN:
    case DP_GET_PIXEL_GAIN_PARAM:
    case DP_SET_PIXEL_GAIN_PARAM:
    case DP_SET_PIXEL_GAIN_DEFAULT:
    case DP_SET_SHADING_DEFAULT:
    case DP_GET_SHADING_PARAM:
        return index == 0 ? kPixelGainBytes : 0;
    case DP_PIXEL_ACCESS:
        return index == 1 ? 64 * 2 : 0;  // the 64 channel gains
    default:
        return 4;  // one 32-bit output
    }
}

void Run(const Call& call) {
    DRIVERPROC proc = Bench::Instance().proc();
    std::array<std::unique_ptr<uint8_t[]>, 3> buffers;
    std::array<intptr_t, 3> args{};
    const unsigned pointers = PointerArguments(call);
    for (size_t i = 0; i < 3; ++i) {
        const Argument& arg = call.args[i];
        if ((pointers & (1u << i)) == 0) {
            args[i] = static_cast<int32_t>(Value(call, i));
            continue;
        }
        if (arg.null) continue;
        const size_t bytes = ContractBytes(proc, call, i) + arg.word % kMaxExtraBytes;
        // Allocated on its own even when empty, so the sanitizer knows where
        // it ends; filled with a byte of the input's choosing, so what the
        // module reads from it depends on the input alone.
        buffers[i] = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(bytes, 1));
        std::fill_n(buffers[i].get(), std::max<size_t>(bytes, 1), static_cast<uint8_t>(arg.word >> 24));
        args[i] = reinterpret_cast<intptr_t>(buffers[i].get());
    }
    proc(call.msg, call.device, args[0], args[1], args[2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The module takes the working folder of a camera's open as the folder
    // of its pixel-gain files.
    kdx::fuzz::InTempFolder inFolder;
    Bench::Instance();
    const size_t calls = std::min(size / kCallBytes, kMaxCalls);
    for (size_t i = 0; i < calls; ++i) Run(Decode(data + i * kCallBytes));
    return 0;
}
