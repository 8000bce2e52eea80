#include "modules/ieee1394/frame_read.h"

#include <span>

#include "modules/ieee1394/bus_access.h"
#include "modules/camera_logic/frame_transfer.h"
#include "modules/ieee1394/command_mailbox.h"
#include "modules/ieee1394/module_state.h"

namespace {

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

}  // namespace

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

int ReceiveIsochronousFrame(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes,
                            bool useReadAhead) {
    if (!ValidSlot(slot)) return -1;
    ModuleState& m = Module();
    // An armed transfer of this frame was completed before this read (the
    // armed number is cleared whenever the receive buffer gets other data
    // or a completion fails), so its data is in the receive buffer.
    const bool armed = useReadAhead && m.armedFrame != 0 && m.pendingSlot == slot && m.armedFrame == frame;
    if (armed) {
        m.armedFrame = 0;
        return 1;
    }
    m.transferPending = true;
    m.pendingSlot = slot;
    m.armedFrame = 0;  // the receive buffer gets other data
    if (StartTransfer(slot, bytes, command) != 1) {
        m.transferPending = false;
        return -1;
    }
    return FinishFrameTransfer(slot) == 1 ? 1 : -1;
}

int StartIsochronousReadAhead(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes) {
    if (!ValidSlot(slot)) return -1;
    ModuleState& m = Module();
    m.transferPending = true;
    m.pendingSlot = slot;
    m.armedFrame = frame;
    if (StartTransfer(slot, bytes, command) != 1) {
        m.transferPending = false;
        m.armedFrame = 0;
        return -1;
    }
    return 1;
}

int HandleTransferFrame(int slot, int32_t frame, int32_t rawFlag, void* buffer, int bits) {
    return HandleTransferFrame(Module(), slot, frame, rawFlag, buffer, bits);
}

int HandleTransferFrameWithGain(int slot, int32_t frame, int32_t rawFlag, void* buffer, int bits) {
    return HandleTransferFrameWithGain(Module(), slot, frame, rawFlag, buffer, bits);
}

int HandleTransferTrva(int slot, int32_t frame, int32_t count, void* buffer) {
    return HandleTransferTrva(Module(), slot, frame, count, buffer);
}

int HandleTransferIrig(int slot, int32_t frame, int32_t count, void* buffer) {
    return HandleTransferIrig(Module(), slot, frame, count, buffer);
}
