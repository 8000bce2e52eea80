// Settings of the Gigabit-Ethernet transport. The device-interface library
// reads them from HKEY_CURRENT_USER SOFTWARE\TALVERN\KDX\DINTNET when it
// starts, so a change takes effect at its next start.
#include <cstdint>

#include "camera_control/camera/camera_control.h"
#include "platform/registry.h"

namespace {

constexpr char kDintNetKey[] = "SOFTWARE\\TALVERN\\KDX\\DINTNET";
constexpr char kPacketSize[] = "PacketSize";
constexpr char kSendPort[] = "SendPort";
constexpr char kReceivePort[] = "ReceivePort";
constexpr char kConnectMode[] = "ConnectMode";

// Connect mode 0 runs the camera with a fixed datagram size.
constexpr uint32_t kFixedModePacketSize = 722;
// Frame sizes the camera takes: 58 bytes of headers plus a multiple of 8,
// from 498 (a standard frame) up to 8994 (a jumbo frame).
constexpr uint32_t kPacketOverhead = 58;
constexpr uint32_t kSmallestPacket = 498;
constexpr uint32_t kLargestPacket = 8994;
constexpr uint32_t kSmallestAccepted = 500;
constexpr uint32_t kLargestAccepted = 9000;
constexpr uint32_t kDefaultConnectMode = 1;

// The frame size written for a requested one. 0 lets the library find the
// size by probing the camera.
uint32_t PacketSizeToStore(uint32_t size, uint32_t connectMode) {
    if (connectMode == 0) return kFixedModePacketSize;
    if (size == 0) return 0;
    if (size < kSmallestAccepted) return kSmallestPacket;
    if (size > kLargestAccepted) return kLargestPacket;
    return ((size - kPacketOverhead) & ~7u) + kPacketOverhead;
}

// The frame size reported for a stored one: kept within the bounds, not
// rounded (a value written by other tools is shown as it is).
uint32_t PacketSizeRead(uint32_t stored, uint32_t connectMode) {
    uint32_t size = connectMode == 0 ? kFixedModePacketSize : stored;
    if (size > kLargestAccepted) size = kLargestPacket;
    else if (size >= 1 && size < kSmallestAccepted) size = kSmallestPacket;
    return size;
}

}  // namespace

int CCameraControl::SetGEtherConfig(uint32_t packetSize, uint32_t sendPort, uint32_t receivePort,
                                    uint32_t connectMode) {
    const uint32_t stored = PacketSizeToStore(packetSize, connectMode);
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, kDintNetKey, KEY_ALL_ACCESS);
    // A setting that did not reach the registry is reported, so the caller
    // does not believe the transport will use it.
    if (!key) return ZVC_FAILED;
    if (!key.SetDword(kPacketSize, stored) || !key.SetDword(kSendPort, sendPort) ||
        !key.SetDword(kReceivePort, receivePort) || !key.SetDword(kConnectMode, connectMode)) {
        return ZVC_FAILED;
    }
    return ZVC_SUCCESS;
}

int CCameraControl::GetGEtherConfig(uint32_t* packetSize, uint32_t* sendPort, uint32_t* receivePort,
                                    uint32_t* connectMode) {
    const kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, kDintNetKey, KEY_READ);
    if (!key) return ZVC_NO_CONFIG;
    const uint32_t mode = key.GetDword(kConnectMode).value_or(kDefaultConnectMode);
    const uint32_t size = PacketSizeRead(key.GetDword(kPacketSize).value_or(0), mode);
    if (packetSize != nullptr) *packetSize = size;
    if (sendPort != nullptr) *sendPort = key.GetDword(kSendPort).value_or(0);
    if (receivePort != nullptr) *receivePort = key.GetDword(kReceivePort).value_or(0);
    if (connectMode != nullptr) *connectMode = mode;
    return ZVC_SUCCESS;
}
