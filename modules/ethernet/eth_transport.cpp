#include "modules/ethernet/eth_transport.h"

#include <algorithm>
#include <vector>

#include "modules/ethernet/eth_module_state.h"
#include "modules/ethernet/net/eth_wire.h"

namespace {

using kdx::eth::EthCommandRequest;
using kdx::eth::kEthCommandBytes;

bool IsDataCommand(uint32_t code) {
    switch (code) {
    case 49: case 153: case 178: case 183: case 184: case 185: case 187:
        return true;
    default:
        return false;
    }
}

EthCommandRequest RequestOf(const CameraCommand& command) {
    return EthCommandRequest{static_cast<uint8_t>(command.code & 0xFF), command.a, command.b};
}

// The network layer of the module and the camera's index in it; false when
// the layer is not running or the slot names no camera.
bool Route(EthModuleState& m, int slot, int& index) {
    if (!m.layer || slot < 1 || slot > kMaxCameraSlots) return false;
    index = static_cast<int>(m.slots[slot].order);
    return true;
}

// One request; a reply of at most `capacity` bytes into `reply`. True when
// the layer reported no error and the camera's reply was at least `least`
// bytes long: a shorter one would leave the rest of the buffer as it was
// before, and a caller would decode those stale bytes as the reply.
bool Request(EthModuleState& m, int slot, const std::vector<uint8_t>& request, uint32_t capacity, uint32_t least,
             uint8_t* reply) {
    int index = 0;
    if (!Route(m, slot, index)) return false;
    int32_t replyLength = static_cast<int32_t>(capacity);
    // The data comes back on the command connection (flags 0).
    if (m.layer->EthLayerRequest(index, static_cast<uint32_t>(request.size()), request.data(), &replyLength, reply,
                                 0) != 0)
        return false;
    return replyLength >= 0 && static_cast<uint32_t>(replyLength) >= least &&
           static_cast<uint32_t>(replyLength) <= capacity;
}

std::vector<uint8_t> Encoded(const CameraCommand& command) {
    auto bytes = kdx::eth::EncodeEthCommand(RequestOf(command));
    return {bytes.begin(), bytes.end()};
}

void TakeReply(CameraCommand& command, const uint8_t* reply) {
    EthCommandRequest r = kdx::eth::DecodeEthCommand(reply);
    command.code = r.Code;
    command.a = r.Param1;
    command.b = r.Param2;
}

}  // namespace

int SendEthCameraCommand(EthModuleState& m, int slot, CameraCommand& command) {
    uint8_t reply[kEthCommandBytes] = {};
    if (!Request(m, slot, Encoded(command), kEthCommandBytes, kEthCommandBytes, reply)) return -1;
    TakeReply(command, reply);
    return 1;
}

int SendEthCameraDataCommand(EthModuleState& m, int slot, const CameraCommand& command, uint32_t blockBytes,
                             uint8_t* buffer) {
    if (!IsDataCommand(command.code) || buffer == nullptr) return -1;
    // The whole block must come; the camera may leave out the 9-byte reply
    // that can follow it.
    return Request(m, slot, Encoded(command), blockBytes + kEthCommandBytes, blockBytes, buffer) ? 1 : -1;
}

int SendEthCameraCommandWithData(EthModuleState& m, int slot, CameraCommand& command, const uint8_t* payload,
                                 uint32_t payloadBytes) {
    if (command.code != 187 || (payload == nullptr && payloadBytes != 0)) return -1;
    std::vector<uint8_t> request = Encoded(command);
    request.insert(request.end(), payload, payload + payloadBytes);
    uint8_t reply[kEthCommandBytes] = {};
    if (!Request(m, slot, request, kEthCommandBytes, kEthCommandBytes, reply)) return -1;
    TakeReply(command, reply);
    return 1;
}

int EthTransport::SendCameraCommand(int slot, CameraCommand& command) {
    return SendEthCameraCommand(module_, slot, command) == 1 ? 1 : 0;
}

int EthTransport::IssueCameraCommand(int slot, CameraCommand& command) {
    if (slot < 1 || slot > kMaxCameraSlots) return 0;
    CameraCommand reply = command;
    issued_[slot] = SendEthCameraCommand(module_, slot, reply) == 1;
    issuedReply_[slot] = reply;
    return issued_[slot] ? 1 : 0;
}

int EthTransport::ReceiveCommandReply(int slot, CameraCommand& reply) {
    if (slot < 1 || slot > kMaxCameraSlots || !issued_[slot]) return 0;
    issued_[slot] = false;
    reply = issuedReply_[slot];
    return 1;
}

int EthTransport::ReadBlock(int, uint32_t, uint32_t, uint32_t, void*) { return -1; }

int EthTransport::WriteBlock(int, uint32_t, uint32_t, uint32_t, const void*) { return -1; }

int EthTransport::UploadTable(int slot, CameraCommand& command, std::span<const uint8_t> payload) {
    // The network camera takes the table count from the payload's length:
    // both parameters of the command are 0.
    command.a = 0;
    command.b = 0;
    return SendEthCameraCommandWithData(module_, slot, command, payload.data(),
                                        static_cast<uint32_t>(payload.size()));
}
