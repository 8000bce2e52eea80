// The optical-link module's transport for the shared camera logic: every
// command an exchange on the camera's board and link id (the auto-exposure
// commands the slow one), the tone tables one command with data, and
// everything the camera pushes (frames, data records, calibration maps)
// taken from the board's receive FIFO by DMA into the module's receive
// buffer. There is no pending transfer, no read-ahead and no bus speed.
#pragma once

#include "modules/camera_logic/camera_transport.h"

class OpticalTransport : public CameraTransport {
public:
    int SendCameraCommand(int slot, CameraCommand& command) override;
    int SendCameraCommandSlow(int slot, CameraCommand& command) override;
    // The command alone and one reply read.
    int IssueCameraCommand(int slot, CameraCommand& command) override;
    int ReceiveCommandReply(int slot, CameraCommand& reply) override;
    // The next `length` bytes the camera pushes, by DMA into the receive
    // buffer, then copied to `buffer` (unless it is the receive buffer): 1,
    // or -1 with `buffer` untouched. The link has no addresses.
    int ReadBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, void* buffer) override;
    // The link cannot write the camera's memory: -1.
    int WriteBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, const void* data) override;
    int ReceiveFrame(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes,
                     bool useReadAhead) override;
    // Command 187 with the tables and four zero bytes behind them.
    int UploadTable(int slot, CameraCommand& command, std::span<const uint8_t> payload) override;
};

// The module's one transport.
OpticalTransport& Transport();
