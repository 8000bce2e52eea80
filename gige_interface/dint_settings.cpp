#include "gige_interface/dint_settings.h"

#include <optional>

#include "gige_interface/protocol/dint_datagram.h"
#include "platform/registry.h"

namespace kdx::dint {

const char kDintNetKeyPath[] = "SOFTWARE\\Talvern\\KDX\\DINTNET";

namespace {

constexpr int32_t kProbingPacketSize = 9273;
constexpr int32_t kLargestPacketSize = 0xFFFF;  // carried as 16 bits in the connect request
constexpr uint32_t kAbsentBufferSize = 0x600000;
// The largest message buffer taken: every open connection holds four
// buffers of this size (the send buffer and three ring slots) and the
// socket asks for ten times it, so the value bounds the memory an open
// costs. Far above the largest frame a camera sends.
constexpr uint32_t kLargestBufferSize = 0x2000000;
constexpr uint32_t kAbsentDsCountMax = 128;

std::string Replaced(const char* name, uint32_t value, const std::string& used) {
    return std::string("DintNet: registry value ") + name + " = " + std::to_string(value) +
           " cannot be used; " + used + " is used";
}

}  // namespace

SettingsReadResult ReadDintSettings() {
    SettingsReadResult result;
    DintSettings& s = result.settings;
    const RegKey key = RegKey::Open(HKEY_CURRENT_USER, kDintNetKeyPath, KEY_QUERY_VALUE);
    if (!key) {
        // Built-in values: the frame size the camera takes without probing.
        result.keyMissing = true;
        s.payloadSize = s.packetSize - kPacketOverhead;
        return result;
    }
    auto get = [&](const char* name, uint32_t absent) { return key.GetDword(name).value_or(absent); };
    s.mode = get("Mode", 11);
    s.connectMode = get("ConnectMode", 1);
    s.bufferSize = get("BufferSize", kAbsentBufferSize);
    s.sendCompleteTimer = get("SendCompleteTimer", 1000);
    s.replyWaitTimer = get("ReplyWaitTimer", 5000);
    if (s.replyWaitTimer == 0) s.replyWaitTimer = kUnlimited;
    s.leTimer = get("LeTimer", 5);
    s.maxRetryCount = get("MaxRetryCount", 3);
    s.dsCountMax = get("DsCountMax", kAbsentDsCountMax);
    s.dsDeTimer = get("DsDeTimer", 1000);

    const std::optional<uint32_t> packet = key.GetDword("PacketSize");
    if (!packet || *packet == 0) {
        s.packetSize = kProbingPacketSize;
        s.probe = true;
    } else if (*packet < static_cast<uint32_t>(kPacketOverhead + 8) ||
               *packet > static_cast<uint32_t>(kLargestPacketSize)) {
        result.warnings.push_back(Replaced("PacketSize", *packet, "probing"));
        s.packetSize = kProbingPacketSize;
        s.probe = true;
    } else {
        s.packetSize = static_cast<int32_t>(*packet);
    }
    s.payloadSize = s.packetSize - kPacketOverhead;

    if (s.dsCountMax == 0) {
        result.warnings.push_back(Replaced("DsCountMax", 0, std::to_string(kAbsentDsCountMax)));
        s.dsCountMax = kAbsentDsCountMax;
    }
    // Every datagram is received whole into a buffer of this size.
    if (s.bufferSize < kLargestDatagram) {
        result.warnings.push_back(Replaced("BufferSize", s.bufferSize, std::to_string(kAbsentBufferSize)));
        s.bufferSize = kAbsentBufferSize;
    } else if (s.bufferSize > kLargestBufferSize) {
        result.warnings.push_back(Replaced("BufferSize", s.bufferSize, std::to_string(kLargestBufferSize)));
        s.bufferSize = kLargestBufferSize;
    }

    s.sendPort = static_cast<uint16_t>(get("SendPort", 0));
    s.receivePort = static_cast<uint16_t>(get("ReceivePort", 0));
    s.devicePort = static_cast<uint16_t>(get("DevicePort", 2000));
    return result;
}

}  // namespace kdx::dint
