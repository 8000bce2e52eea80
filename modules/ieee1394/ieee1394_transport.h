// The IEEE 1394 module's transport for the shared camera logic: commands
// through the register mailbox, blocks through the driver's block requests,
// the bus speed, the go and reply flags cleared at open, and the
// isochronous receive of each camera.
#pragma once

#include "modules/camera_logic/camera_transport.h"

class Ieee1394Transport : public CameraTransport {
public:
    int SendCameraCommand(int slot, CameraCommand& command) override;
    int IssueCameraCommand(int slot, CameraCommand& command) override;
    int ReceiveCommandReply(int slot, CameraCommand& reply) override;
    int ReadBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, void* buffer) override;
    int WriteBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, const void* data) override;
    int FinishPendingTransfer(int slot) override;
    int SetBusSpeed(int slot, uint32_t speed) override;
    int ReceiveFrame(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes,
                     bool useReadAhead) override;
    int StartReadAhead(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes) override;
    void ClearCommandFlags(int slot) override;
    void PrepareFrameReceive(int slot) override;
    void ReleaseFrameReceive(int slot) override;
};

// The module's one transport.
Ieee1394Transport& Transport();
