// The bytes between the host and a network camera: the framed control and
// header message on every TCP connection and in the greeting, the 9-byte
// camera command, and the header of a data datagram. Every record is read
// and written byte by byte (little-endian words, big-endian command
// parameters), never overlaid on memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "modules/ethernet/net/eth_error.h"

namespace kdx::eth {

// Fixed ports of the protocol.
constexpr uint16_t kGreetingPort = 9317;     // UDP, camera: greeting from the host
constexpr uint16_t kHelloPort = 9318;        // TCP, host: hello of a version-1 camera
constexpr uint16_t kHelloPort11 = 9418;      // TCP, host: hello of a version-1.1 camera
constexpr uint16_t kCommandPort = 9319;      // TCP, camera: the command connection
constexpr uint16_t kDataPort = 9320;         // UDP, host: data datagrams
constexpr uint16_t kEndPort = 9321;          // TCP, host: the camera's second connection

constexpr uint32_t kEthMagic = 0xABCD;
constexpr uint32_t kEthMessageMaxBytes = 48;
constexpr uint32_t kEthMessageMaxLength = kEthMessageMaxBytes - 8;  // the length word's limit

constexpr uint32_t kEthKindControl = 1;
constexpr uint32_t kEthKindCommand = 2;

// Control codes (kind 1).
constexpr uint32_t kEthGreeting = 0x101;
constexpr uint32_t kEthHello = 0x102;
constexpr uint32_t kEthCheck = 0x103;
constexpr uint32_t kEthSetting = 0x104;
constexpr uint32_t kEthGreet = 0x105;

// Request flags of a command header.
constexpr uint32_t kEthFlagUdpData = 1;      // the reply data comes as datagrams
constexpr uint32_t kEthFlagEndOnSecond = 2;  // the end is announced on the second connection

// The framed message: magic, length of the rest, kind, then the words the
// kind gives meaning to (control code or request length, a status, buffer
// size, capacity or error code, request flags). Words past the length read
// as 0.
struct EthMessage {
    uint32_t Magic = kEthMagic;
    uint32_t Length = 8;
    uint32_t Kind = 0;
    uint32_t Code = 0;   // control code (kind 1), request or reply length (kind 2)
    uint32_t Value = 0;  // greet status, buffer size, reply capacity or error code
    uint32_t Flags = 0;  // request flags of the command header
};

EthMessage EthControlMessage(uint32_t code);                       // 8-byte body
EthMessage EthControlMessage(uint32_t code, uint32_t value);       // 12-byte body
EthMessage EthCommandHeader(uint32_t requestLength, uint32_t capacity, uint32_t flags);  // 24 bytes

// 8 + Length bytes (Length at most 40; words past the sixth are zero).
std::vector<uint8_t> EncodeEthMessage(const EthMessage& message);

// Reads one message from the front of `bytes`. 0 with `used` set when a
// whole message is there; kRecvMagic or kRecvLength (a length word over 40
// or not a multiple of 4) when the stream can not be a message; `used` 0
// and result 0 when more bytes are needed.
EthErrorCode DecodeEthMessage(std::span<const uint8_t> bytes, EthMessage& message, size_t& used);

// The host's checks of what it receives.
EthErrorCode CheckGreet(const EthMessage& greet);           // kGreetInvalid, kGreetRefused or 0
EthErrorCode CheckControlAnswer(const EthMessage& answer, uint32_t code);  // kSettingInvalid or 0
// A version-1 reply header against the announced capacity: the reply
// length on success; a failed command's error turned into its result (the
// reply length is then 0); kReplyKind; kReplyTooLong for a length that is
// negative or beyond the capacity.
EthErrorCode CheckReplyHeader(const EthMessage& header, uint32_t capacity, uint32_t& replyLength);

// The camera command: code byte and two big-endian parameters.
struct EthCommandRequest {
    uint8_t Code = 0;
    uint32_t Param1 = 0;
    uint32_t Param2 = 0;
};
constexpr size_t kEthCommandBytes = 9;
std::array<uint8_t, kEthCommandBytes> EncodeEthCommand(const EthCommandRequest& command);
EthCommandRequest DecodeEthCommand(const uint8_t* bytes);  // 9 bytes

// The code byte of the command after which the host sends no more commands.
constexpr uint8_t kEthLastCommandCode = 0x93;

// One data datagram: a 128-byte header, then the piece.
struct EthDataPacket {
    uint32_t Tag = 0;  // not read by the host
    uint32_t PacketNumber = 0;
    uint32_t PacketCount = 0;
    int32_t Offset = 0;
    int32_t Length = 0;
};
constexpr size_t kEthPacketHeaderBytes = 128;
constexpr size_t kEthDatagramMaxBytes = 8192;
constexpr size_t kEthPieceMaxBytes = kEthDatagramMaxBytes - kEthPacketHeaderBytes;
void EncodeEthPacketHeader(const EthDataPacket& packet, uint8_t* header);  // 128 bytes, unread ones zero
// False when fewer than 20 bytes are given.
bool DecodeEthPacketHeader(std::span<const uint8_t> datagram, EthDataPacket& packet);

// Little-endian and big-endian word helpers.
inline uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t ReadBe32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void WriteBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace kdx::eth
