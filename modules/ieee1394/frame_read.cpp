#include "modules/ieee1394/frame_read.h"

#include <algorithm>
#include <span>

#include "modules/ieee1394/bus_access.h"
#include "modules/ieee1394/camera_logic/pixel_unpack.h"
#include "modules/ieee1394/camera_logic/wait_ms.h"
#include "modules/ieee1394/command_mailbox.h"
#include "modules/ieee1394/frame_output.h"
#include "modules/ieee1394/module_state.h"

namespace {

constexpr uint32_t kRandomCentre = 0x6000000;
constexpr uint32_t kRandomManual = 0x7000000;
constexpr uint32_t kSendFrame = 0x10000;
constexpr uint32_t kSelectRecords = 0x20000;

bool ValidSlot(int slot) { return slot >= 1 && slot <= kMaxCameraSlots; }

// A failed completion: the next tries run one bus speed lower.
void LowerBusSpeed(int slot) {
    CameraSettings& s = Module().settings[slot];
    if (s.ieee1394_speed == 400)
        s.ieee1394_speed = 200;
    else if (s.ieee1394_speed == 200)
        s.ieee1394_speed = 100;
    else
        return;
    SetBusSpeed(Module().slots[slot], s.ieee1394_speed);
}

// Opens the receive, starts the listen for `bytes`, tells the camera the
// channel and the byte count (188) and sends the frame command (its reply
// is collected with the completion). 1, or -1 with the receive closed.
int StartTransfer(int slot, uint32_t bytes, const CameraCommand& frameCommand) {
    ModuleState& m = Module();
    CameraSlot& cs = m.slots[slot];
    if (OpenListenHandle(cs) != 1) return -1;
    uint32_t info1 = 0, info2 = 0;
    bool ok = StartIsoListen(cs, std::span<uint8_t>(m.receiveBuffer), bytes, kIsoPacketSize, info1, info2) == 1;
    if (ok) {
        CameraCommand setup{CC_ISO_SETUP, (info1 << 16) + info2, bytes};
        ok = SendCameraCommand(cs, setup) == 1;
    }
    if (ok) {
        CameraCommand command = frameCommand;
        ok = IssueCameraCommand(cs, command) == 1;
    }
    if (!ok) {
        CloseListenHandle(cs);
        return -1;
    }
    return 1;
}

void UnpackAndConvert(int slot, uint32_t frame, int32_t rawFlag, void* buffer, int bits) {
    UnpackReceivedFrame(slot, FramePixelCount(slot, frame));
    ConvertIntoCaller(slot, rawFlag, bits, buffer);
}

int ReadFrame(int slot, uint32_t frame, int32_t rawFlag, void* buffer, int bits) {
    ModuleState& m = Module();
    CameraCommand command;
    if (!BuildFrameCommand(m.settings[slot], frame, kSendFrame, command)) return -1;
    const uint32_t bytes = PackedBytes10(FramePixelCount(slot, frame));
    m.transferPending = true;
    m.pendingSlot = slot;
    m.armedFrame = 0;  // the receive buffer gets other data
    if (StartTransfer(slot, bytes, command) != 1) {
        m.transferPending = false;
        return -1;
    }
    const int result = FinishFrameTransfer(slot);
    if (result == -1) return -1;
    UnpackAndConvert(slot, frame, rawFlag, buffer, bits);
    return result;
}

int ReadFrameAhead(int slot, uint32_t frame, int32_t rawFlag, void* buffer, int bits) {
    ModuleState& m = Module();
    const CameraSettings& s = m.settings[slot];
    CameraCommand command, next;
    if (!BuildFrameCommand(s, frame, kSendFrame, command) || !BuildFrameCommand(s, frame + 1, kSendFrame, next))
        return -1;
    const uint32_t bytes = PackedBytes10(FramePixelCount(slot, frame));
    // The armed transfer of this frame was completed before this read (the
    // armed number is cleared whenever the receive buffer gets other data
    // or a completion fails), so its data is in the receive buffer.
    const bool armed = m.armedFrame != 0 && m.pendingSlot == slot && m.armedFrame == frame;
    if (!armed) {
        m.transferPending = true;
        m.pendingSlot = slot;
        m.armedFrame = 0;
        if (StartTransfer(slot, bytes, command) != 1) {
            m.transferPending = false;
            return -1;
        }
        if (FinishFrameTransfer(slot) == -1) return -1;
    }
    m.armedFrame = 0;
    UnpackAndConvert(slot, frame, rawFlag, buffer, bits);

    m.transferPending = true;
    m.pendingSlot = slot;
    m.armedFrame = frame + 1;
    if (StartTransfer(slot, bytes, next) != 1) {
        m.transferPending = false;
        m.armedFrame = 0;
        return -1;
    }
    return 1;
}

// Reads a frame under the module mutex without leaving anything pending
// and hands it out as raw 16-bit Bayer data.
int ReadRawFrame16(int slot, uint32_t frame, void* buffer) {
    ModuleExchange exchange;
    if (!exchange.Owns()) return -1;
    ModuleState& m = Module();
    if (FinishFrameTransfer(m.pendingSlot) == -1) return -1;
    if (!buffer || !PrepareFrameWindow(slot)) return -1;
    CameraCommand command;
    if (!BuildFrameCommand(m.settings[slot], frame, kSendFrame, command)) return -1;
    const uint32_t count = FramePixelCount(slot, frame);
    m.armedFrame = 0;  // the receive buffer gets other data
    CameraSlot& cs = m.slots[slot];
    if (StartTransfer(slot, PackedBytes10(count), command) != 1) return -1;
    if (StopIsoListen(cs) != 1) {
        CloseListenHandle(cs);
        LowerBusSpeed(slot);
        return -1;
    }
    CameraCommand reply;
    ReceiveCommandReply(cs, reply);
    const int result = CloseListenHandle(cs);
    if (result != 1) return -1;
    UnpackReceivedFrame(slot, count);
    ConvertRaw16IntoCaller(slot, buffer);
    return result;
}

int TransferRecords(int slot, int32_t frame, int32_t count, void* buffer, bool pause) {
    ModuleExchange exchange;
    if (!exchange.Owns()) return -1;
    ModuleState& m = Module();
    if (FinishFrameTransfer(m.pendingSlot) == -1) return -1;
    if (!buffer) return -1;
    CameraSlot& cs = m.slots[slot];
    CameraCommand select;
    if (!BuildFrameCommand(m.settings[slot], static_cast<uint32_t>(frame), kSelectRecords, select)) return -1;
    if (SendCameraCommand(cs, select) != 1) return -1;
    const uint32_t k = count <= 0 ? 1 : std::min<uint32_t>(static_cast<uint32_t>(count), kMaxFrameRecords);
    CameraCommand records{CC_DELIVER_FRAME_DATA, k, 0};
    if (IssueCameraCommand(cs, records) != 1) return -1;
    if (pause) WaitMilliseconds(k / 5 + 33);
    const int result = ReadBlock(cs, kFrameRecordArea, kFrameRecordBytes, k * kFrameRecordBytes, buffer);
    CameraCommand reply;
    if (ReceiveCommandReply(cs, reply) != 1) return -1;
    return result;
}

}  // namespace

bool BuildFrameCommand(const CameraSettings& s, uint32_t f, uint32_t requestBits, CameraCommand& command) {
    if (f == 0 && requestBits == kSendFrame) {
        command = CameraCommand{CC_DELIVER_LIVE_FRAME, 0, kSendFrame | (s.LiveResokutionMode << 8)};
        return true;
    }
    uint32_t a = f;
    uint32_t block = 0;
    if (s.TriggerMode == kRandomCentre || s.TriggerMode == kRandomManual) {
        const uint32_t n = s.RandomFrames;
        if (n == 0) return false;
        const uint32_t e = (f - 1) / n;
        const uint32_t r = f - n * e;
        if (s.TriggerMode == kRandomCentre) {
            const uint32_t h = n / 2;
            a = r > h ? r - h : r + h + (n & 1);
        } else {
            const uint32_t manual = s.RandomManualFrames;
            a = r > n - manual ? r + manual - n : r + manual;
        }
        block = e < (s.RandomTimes >> 8) ? (e + 1) << 20 : 1u << 20;
    }
    command = CameraCommand{CC_DELIVER_RECORDED_FRAME, a, (s.Partition << 24) | block | requestBits};
    return true;
}

int FinishFrameTransfer(int slot) {
    ModuleState& m = Module();
    if (!m.transferPending) return 0;
    if (!ValidSlot(slot)) {
        m.transferPending = false;
        m.armedFrame = 0;
        return -1;
    }
    CameraSlot& cs = m.slots[slot];
    if (StopIsoListen(cs) != 1) {
        CloseListenHandle(cs);
        m.transferPending = false;
        m.armedFrame = 0;  // nothing usable arrived
        LowerBusSpeed(slot);
        return -1;
    }
    CameraCommand reply;
    ReceiveCommandReply(cs, reply);
    const int result = CloseListenHandle(cs);
    m.transferPending = false;
    if (result != 1) m.armedFrame = 0;
    return result;
}

int HandleTransferFrame(int slot, int32_t frame, int32_t rawFlag, void* buffer, int bits) {
    ModuleExchange exchange;
    if (!exchange.Owns()) return -1;
    ModuleState& m = Module();
    if (FinishFrameTransfer(m.pendingSlot) == -1) return -1;
    if (!buffer || !PrepareFrameWindow(slot)) return -1;
    // Processed output of a colour sensor comes with the colour converters;
    // until then it is refused rather than leaving the buffer unwritten.
    if (rawFlag != 1 && m.settings[slot].ColorSensor != 0) return -2;
    const uint32_t f = static_cast<uint32_t>(frame);
    if (f != 0 && m.readAhead) return ReadFrameAhead(slot, f, rawFlag, buffer, bits);
    return ReadFrame(slot, f, rawFlag, buffer, bits);
}

int HandleTransferFrameWithGain(int slot, int32_t frame, int32_t, void* buffer, int) {
    CameraSettings& s = Module().settings[slot];
    const uint32_t gain = s.GainCorrection, crosstalk = s.CrosstalkCorrection, defaults = s.KindDefaultGains;
    s.GainCorrection = 0;
    s.CrosstalkCorrection = 0;
    s.KindDefaultGains = 1;
    const int result = ReadRawFrame16(slot, static_cast<uint32_t>(frame), buffer);
    s.GainCorrection = gain;
    s.CrosstalkCorrection = crosstalk;
    s.KindDefaultGains = defaults;
    return result;
}

int HandleTransferTrva(int slot, int32_t frame, int32_t count, void* buffer) {
    return TransferRecords(slot, frame, count, buffer, true);
}

int HandleTransferIrig(int slot, int32_t frame, int32_t count, void* buffer) {
    return TransferRecords(slot, frame, count, buffer, false);
}

int GetReadAhead() { return Module().readAhead ? 1 : 0; }

int SetReadAhead(int, int32_t value) {
    ModuleExchange exchange;
    if (!exchange.Owns()) return -1;
    ModuleState& m = Module();
    FinishFrameTransfer(m.pendingSlot);
    m.readAhead = value != 0;
    return -2;  // the property reports no value of its own
}
