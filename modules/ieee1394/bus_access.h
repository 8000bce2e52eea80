// Register and block access to a camera through the IEEE 1394 camera
// driver. Every access opens the camera's device path, sends one request
// (up to five tries) and closes the path again. Registers travel big-endian
// on the bus; the request records are little-endian.
#pragma once

#include <cstdint>
#include <span>

#include "modules/ieee1394/camera_slot.h"

// Driver requests (device type 0x22, buffered, any access).
namespace ieee1394_ioctl {
constexpr DWORD kReadQuadlet = 0x220000;
constexpr DWORD kWriteQuadlet = 0x220040;
constexpr DWORD kReadBlock = 0x220080;
constexpr DWORD kWriteBlock = 0x2200C0;
constexpr DWORD kListenStart = 0x220100;
constexpr DWORD kListenInfo = 0x220180;
constexpr DWORD kListenStop = 0x2201C0;
constexpr DWORD kSetSpeed = 0x2203C0;
constexpr uint32_t kWriteBlockRecordSize = 4144;  // always sent at full size
constexpr uint32_t kWriteBlockMaxData = 4132;
constexpr int kTries = 5;
}  // namespace ieee1394_ioctl

// Registers the module uses outside the mailbox.
namespace ieee1394_reg {
constexpr uint32_t kIdentity = 0xF0F00700;
constexpr uint32_t kLegacyReady = 0xF0F0070C;
constexpr uint32_t kLegacyFirmware = 0xF0F00770;
constexpr uint32_t kLegacySerial = 0xF0F00838;
constexpr uint32_t kLegacyControl614 = 0xF0F00614;
constexpr uint32_t kLegacyControl730 = 0xF0F00730;
}  // namespace ieee1394_reg

// The legacy ready register is polled at most this often before an access
// is given up (a camera that never becomes ready would otherwise stall the
// caller for good).
constexpr int kLegacyReadyPolls = 1000;

// Register value in host order, or -1 (also when the path does not open).
int64_t ReadQuadlet(const CameraSlot& slot, uint32_t address);
// First byte of the register on the bus (0-255), or -1.
int ReadQuadletByte(const CameraSlot& slot, uint32_t address);
// 1; -1 on failure; 0 when the path does not open.
int WriteQuadlet(const CameraSlot& slot, uint32_t address, uint32_t value);
// Writes the low byte of value as the first byte on the bus, then three
// zero bytes: 1; -1 on failure or when the path does not open.
int WriteQuadletByte(const CameraSlot& slot, uint32_t address, uint32_t value);
// 1; -1 on failure; 0 when the path does not open.
int ReadBlock(const CameraSlot& slot, uint32_t address, uint32_t packetSize, uint32_t length, void* buffer);
// 1; -1 on failure (also a length beyond one request); 0 when the path does not open.
int WriteBlock(const CameraSlot& slot, uint32_t address, uint32_t packetSize, uint32_t length, const void* data);
// 1; -1 on failure; 0 when the path does not open. Sent once.
int SetBusSpeed(const CameraSlot& slot, uint32_t speed);
// First byte of the legacy ready register on an open handle (0 = not
// ready), or -1 when five tries failed.
int WaitLegacyReady(HANDLE device);

// The isochronous receive around one transfer: open the listen handle,
// start the listen (it stays pending until the data has arrived) and hand
// back the listen information for the set-up command, let the camera send,
// wait for the data and stop the listen, close the handle.
constexpr DWORD kIsoCompletionWaitMs = 5100;
constexpr uint32_t kIsoStopValue = 2000;

// 1; -1 when a listen handle is already open or the path does not open.
int OpenListenHandle(CameraSlot& slot);
// 1; -1 when none is open.
int CloseListenHandle(CameraSlot& slot);
// 1 when the listen information reports ready; -1 otherwise (also a byte
// count beyond the receive buffer); 0 when no listen handle is open or the
// path does not open. The receive buffer must stay valid until the listen
// is stopped or its handle closed.
int StartIsoListen(CameraSlot& slot, std::span<uint8_t> receiveBuffer, uint32_t byteCount, uint32_t packetSize,
                   uint32_t& info1, uint32_t& info2);
// Waits for the data (5100 ms at most) and stops the listen: 1; -1 on
// time-out, when no bytes arrived or the stop failed; 0 when the path does
// not open. `received` gets the number of bytes that arrived.
int StopIsoListen(CameraSlot& slot, uint32_t* received = nullptr);
