// The command channel of a Gigabit-Ethernet camera over its DintNet
// connection: each command one 12-byte message, its reply one message
// back, data blocks (frames, maps, records) further messages after the
// reply. Commands are tried three times with a re-initialisation of the
// connection between tries; a camera whose re-initialisations keep
// failing (health counter at 0) is refused until it is opened again. The
// callers hold the module mutex around a whole exchange.
#pragma once

#include <cstdint>
#include <span>

#include "modules/camera_logic/camera_transport.h"
#include "modules/camera_logic/slot_map.h"

struct GEthModuleState;

// Wait for every reply and data block.
constexpr int kGEthReplyWaitMs = 5000;
// Rounds of "a message is still arriving" end after this long, as a
// failed try (a camera stuck mid-message must not hold the module).
constexpr uint32_t kGEthArrivingLimitMs = 60000;
constexpr int kGEthCommandTries = 3;
constexpr int kGEthHealthy = 3;

// 1 sent, -1 DINTSend failed.
int SendGEthCommandFrame(GEthModuleState& module, int slot, const CameraCommand& command);
int SendGEthPayloadFrame(GEthModuleState& module, int slot, const CameraCommand& command,
                         std::span<const uint8_t> payload);
// 1 with the decoded reply, or -1 (a message of the wrong size is drained).
int ReceiveGEthCommandReply(GEthModuleState& module, int slot, CameraCommand& reply);
// 1: the reply was accepted and copied over `command`; 0: failure.
int SendGEthCameraCommand(GEthModuleState& module, int slot, CameraCommand& command);
int SendGEthCameraCommandWithPayload(GEthModuleState& module, int slot, CameraCommand& command,
                                     std::span<const uint8_t> payload);
// The next message as a data block of `expected` bytes into `buffer` (0:
// drained whatever its length): 1, or -1 (also when the length differs).
int ReceiveGEthDataBlock(GEthModuleState& module, int slot, uint32_t expected, void* buffer);
// One try of ReceiveGEthDataBlock: 1; -1 failed (connection
// re-initialised); -3 the camera's channel is dead.
int ReadGEthDataBlock(GEthModuleState& module, int slot, uint32_t expected, void* buffer);

// Ends at once every wait on the camera, on whatever thread it runs: its
// DintNet connection is closed (without a goodbye, since a wait on the
// camera was in flight or it had not answered). The camera counts as one
// that has not answered, and every exchange with it fails at once until it
// is opened again.
void CutGEthCamera(GEthModuleState& module, int slot);

class GEthTransport : public CameraTransport {
public:
    explicit GEthTransport(GEthModuleState& module) : module_(module) {}
    int SendCameraCommand(int slot, CameraCommand& command) override;
    int IssueCameraCommand(int slot, CameraCommand& command) override;
    int ReceiveCommandReply(int slot, CameraCommand& reply) override;
    // The next pushed block of `length` bytes; address and packet size mean
    // nothing on this wire.
    int ReadBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, void* buffer) override;
    int WriteBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, const void* data) override;
    // The tables as one payload frame of code 187.
    int UploadTable(int slot, CameraCommand& command, std::span<const uint8_t> payload) override;
    int ReceiveFrame(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes,
                     bool useReadAhead) override;

private:
    GEthModuleState& module_;
    // The code of the command issued per slot, for ReceiveCommandReply.
    uint32_t issuedCode_[kMaxCameraSlots + 1] = {};
};
