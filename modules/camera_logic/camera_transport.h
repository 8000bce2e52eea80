// What the camera logic needs of a camera module's transport. The same
// handlers run over the IEEE 1394 register mailbox, the optical-link board,
// Ethernet and Gigabit Ethernet; each module implements this interface for
// its wire and hands it to the logic. Slots are the module's 1-based camera
// slot numbers. What sets a module apart beyond its wire (registry key,
// settings revision, mutex wait) is in its CameraModuleDescription.
#pragma once

#include <cstdint>

#include "modules/camera_logic/camera_command.h"

// The camera's data area: frame records are read from it and the camera's
// own tone tables are written to it.
constexpr uint32_t kCameraDataArea = 0xF0001000;

class CameraTransport {
public:
    virtual ~CameraTransport() = default;

    // One command and its checked reply: 1 when a reply with the proper code
    // arrived (the record then holds it), 0 otherwise (record unchanged).
    virtual int SendCameraCommand(int slot, CameraCommand& command) = 0;
    // The command alone (the reply is collected later), and the later
    // reply: 1 on success, 0 on failure.
    virtual int IssueCameraCommand(int slot, CameraCommand& command) = 0;
    virtual int ReceiveCommandReply(int slot, CameraCommand& reply) = 0;

    // Block transfers of the camera's data areas: 1 on success, else 0 or -1.
    virtual int ReadBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, void* buffer) = 0;
    virtual int WriteBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length,
                           const void* data) = 0;

    // Completes a transfer left pending by a frame read before any other
    // exchange: 1 when none was pending or it completed, -1 on failure.
    // Transports without pending transfers answer 1.
    virtual int FinishPendingTransfer(int slot) = 0;
    // Bus or link speed where the wire has one (100, 200, 400 on IEEE
    // 1394): 1 on success; transports without one answer 1.
    virtual int SetBusSpeed(int slot, uint32_t speed) = 0;

    // Frame receive: makes the camera send the frame `command` selects
    // (device frame `frame`) and waits until its `bytes` packed bytes are in
    // the module's receive buffer: 1, or -1. With `useReadAhead` a frame the
    // transport already received by StartReadAhead is served without asking
    // the camera again.
    virtual int ReceiveFrame(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes,
                             bool useReadAhead) = 0;
    // Read-ahead: asks the camera for the next frame now, so it arrives
    // while the caller works on the current one; it is completed by the next
    // FinishPendingTransfer and served by ReceiveFrame. 1, or -1 when the
    // request failed. Transports without read-ahead do nothing and answer 1.
    virtual int StartReadAhead(int /*slot*/, uint32_t /*frame*/, const CameraCommand& /*command*/,
                               uint32_t /*bytes*/) {
        return 1;
    }

    // The first step of a camera open: clears what an earlier session may
    // have left in the command channel (the go and reply flags of a register
    // mailbox). Transports without such state do nothing.
    virtual void ClearCommandFlags(int /*slot*/) {}
    // Readies the frame receive of a camera being opened (ending any receive
    // an earlier session left open), and releases it when the camera is
    // closed. Transports whose frames need no per-camera receive do nothing.
    virtual void PrepareFrameReceive(int /*slot*/) {}
    virtual void ReleaseFrameReceive(int /*slot*/) {}
};
