/*
 * Carries commands, replies and data blocks between the module and a camera slot's DintNet
 * connection. A command is sent, its reply awaited and its code checked, with the connection
 * re-initialised after a failed try; data that follows the reply is then fetched as a message of
 * its own. The camera's health is refilled by an accepted reply or a complete block and lowered by
 * a failed re-initialisation, and at 0 commands and block reads are refused. The link's atomics
 * let a close on another thread see a running exchange and cut it. The transport class at the end
 * turns these results into its interface's return values.
 */
#include "modules/gige/geth_transport.h"

#include <vector>

#include "gige_interface/dint_api.h"
#include "modules/gige/geth_command_frame.h"
#include "modules/gige/geth_module_state.h"
#include "platform/clock.h"

namespace {

// Null for a slot outside 1 .. kMaxCameraSlots, which keeps the unused index 0 from passing as a
// camera.
GEthCamera* CameraOf(GEthModuleState& m, int slot) {
    if (slot < 1 || slot > kMaxCameraSlots) return nullptr;
    return &m.cameras[slot];
}

int HandleOf(GEthModuleState& m, int slot) {
    const GEthCamera* c = CameraOf(m, slot);
    return c ? c->handle : kNoConnection;
}

// The length of the next whole message: DINTWait with the reply time-out,
// waiting again while a message is still arriving (at most
// kGEthArrivingLimitMs of such rounds). False on any other failure or a
// length of 0.
bool WaitForMessage(int handle, int& length) {
    const DWORD start = GetTickCount();
    for (;;) {
        int err = 0;
        length = static_cast<int>(kGEthCommandFrameBytes);
        if (DINTWait(handle, kGEthReplyWaitMs, &length, &err) == 0) return length > 0;
        if (err != DINT_ERR_WAIT_TIMEOUT) return false;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // is 512 ms. The limit is tested only between rounds, so the last round can run past it.
        if (GetTickCount() - start >= kGEthArrivingLimitMs) return false;
    }
}

// Takes the next message of `length` bytes off the connection and drops it.
bool Drain(int handle, int length) {
    std::vector<uint8_t> scratch(static_cast<size_t>(length));
    int received = 0, err = 0;
    return DINTReceive(handle, scratch.data(), length, &received, &err) == 0 && received == length;
}

// A failed re-initialisation lowers the health counter; the camera then
// has not answered its waits nor the re-initialisation's.
bool Reinitialise(GEthModuleState& m, int slot) {
    int err = 0;
    if (DINTInit(HandleOf(m, slot), &err) == 0) return true;
    // The slot indexes the arrays unchecked, so callers must have validated it. From kGEthHealthy,
    // three failures with no answer in between reach 0.
    --m.cameras[slot].health;
    m.links[slot].silent = true;
    return false;
}

// Counts an exchange with the camera while it runs, so that a close on
// another thread knows a wait on the camera is in flight.
class ExchangeInFlight {
public:
    explicit ExchangeInFlight(GEthCameraLink& link) : link_(link) { link_.exchanges.fetch_add(1); }
    ~ExchangeInFlight() { link_.exchanges.fetch_sub(1); }
    // A copy would lower the count a second time without having raised it.
    ExchangeInFlight(const ExchangeInFlight&) = delete;
    ExchangeInFlight& operator=(const ExchangeInFlight&) = delete;

private:
    GEthCameraLink& link_;
};

// The camera answered: it is asked again on the way out.
void Answered(GEthModuleState& m, int slot) {
    // Refilled in full, not by one step: a camera down to 1 is back at 3 after a single answer.
    m.cameras[slot].health = kGEthHealthy;
    m.links[slot].silent = false;
}

using Sender = int (*)(GEthModuleState&, int, const CameraCommand&, std::span<const uint8_t>);
using Checker = bool (*)(uint32_t, uint32_t);

// Fits the plain command frame to the Sender signature; the payload is ignored.
int SendFrame(GEthModuleState& m, int slot, const CameraCommand& c, std::span<const uint8_t>) {
    return SendGEthCommandFrame(m, slot, c);
}

// The tries of one command and its reply.
int Exchange(GEthModuleState& m, int slot, CameraCommand& command, std::span<const uint8_t> payload, Sender send,
             Checker accepted) {
    GEthCamera* camera = CameraOf(m, slot);
    if (camera == nullptr || camera->health <= 0) return 0;
    GEthCameraLink& link = m.links[slot];
    if (link.cut) return 0;
    ExchangeInFlight inFlight(link);
    for (int attempt = 0; attempt < kGEthCommandTries; ++attempt) {
        // A failed send skips the wait for a reply and goes straight to the re-initialisation.
        if (send(m, slot, command, payload) == 1) {
            CameraCommand reply{};
            if (ReceiveGEthCommandReply(m, slot, reply) == 1) {
                // A reply with the wrong code ends the exchange at once.
                if (!accepted(command.code, reply.code)) return 0;
                // The command is overwritten only on success, so every further try sends the
                // original and a failed caller still holds it.
                command = reply;
                Answered(m, slot);
                return 1;
            }
        }
        // A close cut the wait: the connection is gone, nothing is tried
        // again.
        if (link.cut) return 0;
        // Also runs after the last try, leaving the connection fresh for the next command. A
        // failure here ends the exchange, so one call costs at most one point of health.
        if (!Reinitialise(m, slot)) return 0;
    }
    return 0;
}

}  // namespace

int SendGEthCommandFrame(GEthModuleState& m, int slot, const CameraCommand& command) {
    const auto bytes = EncodeGEthCommandFrame(GEthCommandFrame{command.code, command.a, command.b});
    int err = 0;
    return DINTSend(HandleOf(m, slot), bytes.data(), static_cast<int>(bytes.size()), &err) == 0 ? 1 : -1;
}

int SendGEthPayloadFrame(GEthModuleState& m, int slot, const CameraCommand& command,
                         std::span<const uint8_t> payload) {
    // Only the code and the payload travel; the command's a and b are not sent.
    const std::vector<uint8_t> bytes = EncodeGEthPayloadFrame(command.code, payload);
    int err = 0;
    return DINTSend(HandleOf(m, slot), bytes.data(), static_cast<int>(bytes.size()), &err) == 0 ? 1 : -1;
}

int ReceiveGEthCommandReply(GEthModuleState& m, int slot, CameraCommand& reply) {
    const int handle = HandleOf(m, slot);
    int length = 0;
    if (!WaitForMessage(handle, length)) return -1;
    // The check also keeps the receive below within the fixed 12-byte array.
    if (length != static_cast<int>(kGEthCommandFrameBytes)) {
        // Consumed, so that the next wait sees the next message.
        Drain(handle, length);
        return -1;
    }
    uint8_t frame[kGEthCommandFrameBytes] = {};
    int received = 0, err = 0;
    if (DINTReceive(handle, frame, length, &received, &err) != 0 || received != length) return -1;
    const GEthCommandFrame r = DecodeGEthCommandFrame(std::span<const uint8_t, kGEthCommandFrameBytes>(frame));
    reply = CameraCommand{r.code, r.param1, r.param2};
    return 1;
}

int SendGEthCameraCommand(GEthModuleState& m, int slot, CameraCommand& command) {
    return Exchange(m, slot, command, {}, SendFrame, GEthReplyCodeAccepted);
}

int SendGEthCameraCommandWithPayload(GEthModuleState& m, int slot, CameraCommand& command,
                                     std::span<const uint8_t> payload) {
    return Exchange(m, slot, command, payload, SendGEthPayloadFrame, GEthPayloadReplyCodeAccepted);
}

int ReceiveGEthDataBlock(GEthModuleState& m, int slot, uint32_t expected, void* buffer) {
    const int handle = HandleOf(m, slot);
    int length = 0;
    if (!WaitForMessage(handle, length)) return -1;
    if (expected == 0) return Drain(handle, length) ? 1 : -1;
    // With 1000 bytes expected, a message of 1012 is dropped whole instead of being written past
    // the buffer.
    if (buffer == nullptr || static_cast<uint32_t>(length) > expected) {
        Drain(handle, length);
        return -1;
    }
    int received = 0, err = 0;
    const bool ok = DINTReceive(handle, buffer, length, &received, &err) == 0 && received == length;
    // A short block lands in the buffer but is still a failure.
    return ok && static_cast<uint32_t>(length) == expected ? 1 : -1;
}

// There is no second try here, because the block belongs to a command that only the caller can
// send again.
int ReadGEthDataBlock(GEthModuleState& m, int slot, uint32_t expected, void* buffer) {
    GEthCamera* camera = CameraOf(m, slot);
    if (camera == nullptr || camera->health <= 0) return -3;
    GEthCameraLink& link = m.links[slot];
    if (link.cut) return -3;
    ExchangeInFlight inFlight(link);
    if (ReceiveGEthDataBlock(m, slot, expected, buffer) == 1) {
        Answered(m, slot);
        return 1;
    }
    // Tested before the re-initialisation, which would otherwise work on a closed connection and
    // could lower the health.
    if (link.cut) return -3;
    return Reinitialise(m, slot) ? -1 : -3;
}

void CutGEthCamera(GEthModuleState& m, int slot) {
    if (slot < 1 || slot > kMaxCameraSlots) return;
    GEthCameraLink& link = m.links[slot];
    // Both flags are set before the connection is closed, so an exchange whose wait ends through
    // the close finds the cut and does not re-initialise.
    link.silent = true;
    link.cut = true;
    // The atomic swap lets only the first caller to set the flag close the handle.
    if (link.connectionClosed.exchange(true)) return;
    int err = 0;
    DINTCloseDevice(link.handle.load(), &err);
}

int GEthTransport::SendCameraCommand(int slot, CameraCommand& command) {
    return SendGEthCameraCommand(module_, slot, command);
}

int GEthTransport::IssueCameraCommand(int slot, CameraCommand& command) {
    if (slot < 1 || slot > kMaxCameraSlots) return 0;
    GEthCamera& camera = module_.cameras[slot];
    GEthCameraLink& link = module_.links[slot];
    if (camera.health <= 0 || link.cut) return 0;
    ExchangeInFlight inFlight(link);
    // One code is kept per slot, so a second command issued before the first reply is read
    // replaces the code that reply is checked against.
    issuedCode_[slot] = command.code;
    return SendGEthCommandFrame(module_, slot, command) == 1 ? 1 : 0;
}

int GEthTransport::ReceiveCommandReply(int slot, CameraCommand& reply) {
    if (slot < 1 || slot > kMaxCameraSlots) return 0;
    GEthCameraLink& link = module_.links[slot];
    if (link.cut) return 0;
    ExchangeInFlight inFlight(link);
    CameraCommand r{};
    // One wait with no retry or re-initialisation: a failure leaves the health and the caller's
    // reply as they were.
    if (ReceiveGEthCommandReply(module_, slot, r) != 1 || !GEthReplyCodeAccepted(issuedCode_[slot], r.code)) return 0;
    Answered(module_, slot);
    reply = r;
    return 1;
}

int GEthTransport::ReadBlock(int slot, uint32_t, uint32_t, uint32_t length, void* buffer) {
    // Folds -1 and -3 into -1, so the caller cannot tell a failed block from a dead channel.
    return ReadGEthDataBlock(module_, slot, length, buffer) == 1 ? 1 : -1;
}

// Refuses every write; nothing is sent to the camera.
int GEthTransport::WriteBlock(int, uint32_t, uint32_t, uint32_t, const void*) { return -1; }

int GEthTransport::UploadTable(int slot, CameraCommand& command, std::span<const uint8_t> payload) {
    return SendGEthCameraCommandWithPayload(module_, slot, command, payload) == 1 ? 1 : -1;
}

int GEthTransport::ReceiveFrame(int slot, uint32_t, const CameraCommand& command, uint32_t bytes, bool) {
    // Checked before the command goes out, so that no frame is requested that the receive buffer
    // cannot hold.
    if (bytes > module_.receiveBuffer.size()) return -1;
    // The exchange writes the reply over its command, hence a copy of the const one.
    CameraCommand c = command;
    if (SendGEthCameraCommand(module_, slot, c) != 1) return -1;
    return ReadGEthDataBlock(module_, slot, bytes, module_.receiveBuffer.data()) == 1 ? 1 : -1;
}
