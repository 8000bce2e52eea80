/*
 * Passes the shared camera logic's calls on to the module's free functions, turning a slot number
 * into the matching CameraSlot of Module() on the way. The transport keeps no state itself:
 * handles, events and the pending slot all live in the module state. An out-of-range slot is
 * mostly answered here, with 0 by the command calls, -1 by the block and speed calls, and a silent
 * return by the void ones. PrepareFrameReceive gives a slot a fresh OVERLAPPED and event, and
 * ReleaseFrameReceive takes them away again.
 */
#include "modules/ieee1394/ieee1394_transport.h"

#include "modules/ieee1394/bus_access.h"
#include "modules/ieee1394/command_mailbox.h"
#include "modules/ieee1394/frame_read.h"
#include "modules/ieee1394/module_state.h"

namespace {

// Slots count from 1 and index the slot array directly, so element 0 is not reached through this
// check.
bool ValidSlot(int slot) { return slot >= 1 && slot <= kMaxCameraSlots; }

}  // namespace

// The leading :: selects the free function of the same name; without it the call would resolve to
// this method.
int Ieee1394Transport::SendCameraCommand(int slot, CameraCommand& command) {
    return ValidSlot(slot) ? ::SendCameraCommand(Module().slots[slot], command) : 0;
}

int Ieee1394Transport::IssueCameraCommand(int slot, CameraCommand& command) {
    return ValidSlot(slot) ? ::IssueCameraCommand(Module().slots[slot], command) : 0;
}

int Ieee1394Transport::ReceiveCommandReply(int slot, CameraCommand& reply) {
    return ValidSlot(slot) ? ::ReceiveCommandReply(Module().slots[slot], reply) : 0;
}

int Ieee1394Transport::ReadBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, void* buffer) {
    return ValidSlot(slot) ? ::ReadBlock(Module().slots[slot], address, packetSize, length, buffer) : -1;
}

int Ieee1394Transport::WriteBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length,
                                  const void* data) {
    return ValidSlot(slot) ? ::WriteBlock(Module().slots[slot], address, packetSize, length, data) : -1;
}

// The slot argument is ignored. Only -1 counts as failure; whatever else the call returns becomes
// 1.
int Ieee1394Transport::FinishPendingTransfer(int) {
    // A transfer left pending by the frame read belongs to whichever slot
    // started it.
    return FinishFrameTransfer(Module().pendingSlot) == -1 ? -1 : 1;
}

int Ieee1394Transport::SetBusSpeed(int slot, uint32_t speed) {
    return ValidSlot(slot) ? ::SetBusSpeed(Module().slots[slot], speed) : -1;
}

int Ieee1394Transport::ReceiveFrame(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes,
                                    bool useReadAhead) {
    return ReceiveIsochronousFrame(slot, frame, command, bytes, useReadAhead);
}

int Ieee1394Transport::StartReadAhead(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes) {
    return StartIsochronousReadAhead(slot, frame, command, bytes);
}

void Ieee1394Transport::ClearCommandFlags(int slot) {
    if (!ValidSlot(slot)) return;
    const CameraSlot& cs = Module().slots[slot];
    WriteQuadlet(cs, mailbox::kGoFlag, 0);
    WriteQuadlet(cs, mailbox::kReplyFlag, 0);
}

void Ieee1394Transport::PrepareFrameReceive(int slot) {
    if (!ValidSlot(slot)) return;
    CameraSlot& cs = Module().slots[slot];
    // The old handle is closed before the OVERLAPPED is wiped, because a pending overlapped
    // operation still refers to that structure.
    if (cs.listenHandle != INVALID_HANDLE_VALUE) CloseListenHandle(cs);
    cs.listenOverlapped = OVERLAPPED{};
    cs.listenHandle = INVALID_HANDLE_VALUE;
    cs.listenEvent = std::make_unique<kdx::Event>(false, false);
    // The slot owns the event and hEvent only borrows it, so the pointer has to be set again
    // whenever the event is replaced.
    cs.listenOverlapped.hEvent = cs.listenEvent.get();
}

void Ieee1394Transport::ReleaseFrameReceive(int slot) {
    if (!ValidSlot(slot)) return;
    CameraSlot& cs = Module().slots[slot];
    // A receive still open is ended before its event goes.
    if (cs.listenHandle != INVALID_HANDLE_VALUE) CloseListenHandle(cs);
    // Cleared before the event is destroyed, so hEvent does not outlive what it points to.
    cs.listenOverlapped = OVERLAPPED{};
    cs.listenEvent.reset();
}

Ieee1394Transport& Transport() {
    static Ieee1394Transport transport;
    return transport;
}
