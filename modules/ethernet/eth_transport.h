// The camera command exchanges of the Ethernet module over its network
// layer, in the three forms the handlers use, and the transport the shared
// camera logic runs over. Each exchange addresses the camera's network
// index (the slot's order field). No reply code is compared: the network
// camera answers with the request's own code.
#pragma once

#include <cstdint>
#include <span>

#include "modules/camera_logic/camera_transport.h"
#include "modules/camera_logic/slot_map.h"

struct EthModuleState;

// One command with its 9-byte reply decoded back into `command`: 1, or -1
// when the network layer reports an error or the reply is not 9 bytes long
// (the record is then unchanged). Only the low 8 bits of the code go on the
// wire.
int SendEthCameraCommand(EthModuleState& module, int slot, CameraCommand& command);
// A data command (codes 49, 153, 178, 183, 184, 185, 187; others -1): the
// reply block of `blockBytes` lands in `buffer` from its first byte (the
// buffer holds blockBytes + 9); the record is not updated. 1, or -1 also
// when the reply is shorter than the block. The data comes back on the
// command connection.
int SendEthCameraDataCommand(EthModuleState& module, int slot, const CameraCommand& command, uint32_t blockBytes,
                             uint8_t* buffer);
// Command 187 followed by a payload (others -1); the 9-byte reply decoded
// into `command`. 1 or -1.
int SendEthCameraCommandWithData(EthModuleState& module, int slot, CameraCommand& command, const uint8_t* payload,
                                 uint32_t payloadBytes);

// The shared logic's transport over the exchanges above. Block reads and
// writes of camera memory are not part of this wire and fail. A frame
// arrives as the reply block of its command (eth_frame_read.cpp).
class EthTransport : public CameraTransport {
public:
    explicit EthTransport(EthModuleState& module) : module_(module) {}
    int SendCameraCommand(int slot, CameraCommand& command) override;
    int IssueCameraCommand(int slot, CameraCommand& command) override;
    int ReceiveCommandReply(int slot, CameraCommand& reply) override;
    int ReadBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, void* buffer) override;
    int WriteBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, const void* data) override;
    // The tone tables go to the camera as the payload of command 187.
    int UploadTable(int slot, CameraCommand& command, std::span<const uint8_t> payload) override;
    int ReceiveFrame(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes,
                     bool useReadAhead) override;

private:
    EthModuleState& module_;
    // The reply of the last command issued per slot, for ReceiveCommandReply:
    // the network layer carries a command and its reply as one request.
    CameraCommand issuedReply_[kMaxCameraSlots + 1] = {};
    bool issued_[kMaxCameraSlots + 1] = {};
};
