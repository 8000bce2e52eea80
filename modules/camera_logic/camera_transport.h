// What the camera logic needs of a camera module's transport. The same
// handlers run over the IEEE 1394 register mailbox, the optical-link board,
// Ethernet and Gigabit Ethernet; each module implements this interface for
// its wire and hands it to the logic. Slots are the module's 1-based camera
// slot numbers. What sets a module apart beyond its wire (registry key,
// settings revision, mutex wait) is in its CameraModuleDescription.
#pragma once

#include <cstdint>
#include <span>

#include "modules/camera_logic/camera_command.h"

// The camera's data area: frame records are read from it and the camera's
// own tone tables are written to it.
constexpr uint32_t kCameraDataArea = 0xF0001000;
// One of the camera's tone tables as the table upload carries it.
constexpr uint32_t kCameraTableBytes = 1024;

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

    // The same exchange for the commands the camera needs time to answer
    // (the auto-exposure commands 75-77 and 97-99); wires that need no
    // pause use the ordinary exchange.
    virtual int SendCameraCommandSlow(int slot, CameraCommand& command) { return SendCameraCommand(slot, command); }

    // Block transfers of the camera's data areas: 1 on success, else 0 or -1.
    // On wires without addresses (the camera pushes its data after the
    // command that asks for it) ReadBlock takes the next block of `length`
    // bytes the camera pushes; address and packet size then mean nothing.
    virtual int ReadBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length, void* buffer) = 0;
    virtual int WriteBlock(int slot, uint32_t address, uint32_t packetSize, uint32_t length,
                           const void* data) = 0;

    // Completes a transfer left pending by a frame read before any other
    // exchange: 1 when none was pending or it completed, -1 on failure.
    // Transports without pending transfers answer 1.
    virtual int FinishPendingTransfer(int /*slot*/) { return 1; }
    // Bus or link speed where the wire has one (100, 200, 400 on IEEE
    // 1394): 1 on success; transports without one answer 1.
    virtual int SetBusSpeed(int /*slot*/, uint32_t /*speed*/) { return 1; }

    // The tone-table upload: `command` (187, a = 1 for three tables, 0 for
    // one) announces the tables, `payload` carries them, kCameraTableBytes
    // each, in channel order. 1 on success, else 0 or -1. A wire that
    // writes blocks sends the command and then each table as one block;
    // others carry the payload their own way.
    virtual int UploadTable(int slot, CameraCommand& command, std::span<const uint8_t> payload) {
        if (SendCameraCommand(slot, command) != 1) return -1;
        int result = -1;
        for (size_t at = 0; at + kCameraTableBytes <= payload.size(); at += kCameraTableBytes)
            result = WriteBlock(slot, kCameraDataArea, kCameraTableBytes, kCameraTableBytes, payload.data() + at);
        return result;
    }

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
