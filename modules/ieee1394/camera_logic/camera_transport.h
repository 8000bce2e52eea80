// What the camera logic needs of a camera module's transport. The same
// handlers run over the IEEE 1394 register mailbox, the optical-link board,
// Ethernet and Gigabit Ethernet; each module implements this interface for
// its wire and hands it to the logic. Slots are the module's 1-based camera
// slot numbers.
#pragma once

#include <cstdint>
#include <string>

#include "modules/ieee1394/camera_logic/camera_command.h"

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
    virtual int FinishPendingTransfer(int slot) = 0;
    // Bus or link speed where the wire has one (100, 200, 400 on IEEE
    // 1394): 1 on success; transports without one answer 1.
    virtual int SetBusSpeed(int slot, uint32_t speed) = 0;

    // Registry key of the module below SOFTWARE\Talvern ("Qlox1394", ...),
    // the settings revision the module writes and the lowest it accepts.
    virtual std::string ModuleKeyName() const = 0;
    virtual uint32_t SettingsRevision() const = 0;
    virtual uint32_t MinimumSettingsRevision() const = 0;
};
