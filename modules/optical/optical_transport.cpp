/*
 * Maps the camera logic's slot numbers to link requests: a checked slot gives the board's device
 * path and link id, and the request functions do the rest. Pushed data lands in the module's
 * shared receive buffer, so each transfer overwrites the one before. Command calls answer 0 for a
 * bad slot, block, frame and table calls -1.
 */
#include "modules/optical/optical_transport.h"

#include <cstring>
#include <vector>

#include "modules/optical/module_state.h"
#include "modules/optical/optical_requests.h"

namespace {

bool ValidSlot(int slot) { return slot >= 1 && slot <= kMaxCameraSlots; }

// Does no range check itself, so ValidSlot must come first.
OpticalAddress AddressOf(int slot) {
    const CameraSlot& cs = Module().slots[slot];
    return OpticalAddress{cs.devicePath, cs.linkId};
}

// The bytes behind the tone tables of an upload; the camera ignores them.
constexpr uint32_t kTablePadding = 4;

}  // namespace

int OpticalTransport::SendCameraCommand(int slot, CameraCommand& command) {
    return ValidSlot(slot) ? OpticalCommandExchange(AddressOf(slot), command) : 0;
}

int OpticalTransport::SendCameraCommandSlow(int slot, CameraCommand& command) {
    return ValidSlot(slot) ? OpticalCommandExchangeSlow(AddressOf(slot), command) : 0;
}

int OpticalTransport::IssueCameraCommand(int slot, CameraCommand& command) {
    return ValidSlot(slot) ? OpticalIoctlSendCommand(AddressOf(slot), command) : 0;
}

int OpticalTransport::ReceiveCommandReply(int slot, CameraCommand& reply) {
    return ValidSlot(slot) ? OpticalIoctlReadReply(AddressOf(slot), reply) : 0;
}

int OpticalTransport::ReadBlock(int slot, uint32_t, uint32_t, uint32_t length, void* buffer) {
    std::vector<uint8_t>& receive = Module().receiveBuffer;
    if (!ValidSlot(slot) || !buffer || length == 0 || length > receive.size()) return -1;
    if (OpticalIoctlReadFifoDma(AddressOf(slot), std::span<uint8_t>(receive.data(), length)) != 1) return -1;
    // memcpy must not be given overlapping ranges, so a caller that passed the receive buffer
    // itself gets no copy.
    if (buffer != receive.data()) std::memcpy(buffer, receive.data(), length);
    return 1;
}

int OpticalTransport::WriteBlock(int, uint32_t, uint32_t, uint32_t, const void*) { return -1; }

int OpticalTransport::ReceiveFrame(int slot, uint32_t, const CameraCommand& command, uint32_t bytes, bool) {
    std::vector<uint8_t>& receive = Module().receiveBuffer;
    if (!ValidSlot(slot) || bytes == 0 || bytes > receive.size()) return -1;
    // A successful exchange overwrites its record with the reply; the copy keeps the caller's
    // command intact.
    CameraCommand c = command;
    if (SendCameraCommand(slot, c) != 1) return -1;
    return OpticalIoctlReadFifoDma(AddressOf(slot), std::span<uint8_t>(receive.data(), bytes)) == 1 ? 1 : -1;
}

int OpticalTransport::UploadTable(int slot, CameraCommand& command, std::span<const uint8_t> payload) {
    if (!ValidSlot(slot)) return -1;
    // The payload is a read-only view, so the padding needs a copy: 1024 table bytes become 1028,
    // or 514 words.
    std::vector<uint8_t> data(payload.begin(), payload.end());
    data.resize(payload.size() + kTablePadding, 0);
    return SendOpticalData(AddressOf(slot), command, data);
}

// Built on the first call and shared by later ones.
OpticalTransport& Transport() {
    static OpticalTransport transport;
    return transport;
}
