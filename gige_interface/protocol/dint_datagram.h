// The DintNet datagram: a 12-byte big-endian header (handle, sequence,
// two-letter command, block, payload length, reserved) and its payload,
// padded on the wire. Written and read byte by byte; the host library and
// the simulated camera share this one codec.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kdx::dint {

constexpr size_t kHeaderSize = 12;
// The shortest datagram on the wire, before the part after the header is
// rounded up to a multiple of 8 (so 68 bytes).
constexpr size_t kShortestDatagram = 64;
// Ethernet, IPv4, UDP, header and frame check bytes around a payload.
constexpr int32_t kPacketOverhead = 58;
// The largest UDP payload an IPv4 datagram can carry.
constexpr size_t kLargestDatagram = 65507;

enum Command : uint16_t {
    kQuery = 0x4351,         // 'CQ'
    kConnect = 0x4345,       // 'CE'
    kReinitialise = 0x4945,  // 'IE'
    kClose = 0x4F45,         // 'OE'
    kKeepAlive = 0x4C45,     // 'LE'
    kDataSegment = 0x4453,   // 'DS'
    kDataEnd = 0x4445,       // 'DE'
    kReply = 0x5252,         // 'RR'
    kRequest = 0x5251,       // 'RQ'
};

struct DintHeader {
    uint16_t handle = 0;
    uint16_t sequence = 0;
    uint16_t command = 0;
    uint16_t block = 0;
    uint16_t length = 0;  // payload bytes that carry meaning
    uint16_t reserved = 0;
};

// A received datagram: its header and the payload its length field names.
struct DatagramView {
    DintHeader header;
    const uint8_t* payload = nullptr;  // null when the length field is 0
    size_t payloadLength = 0;
};

// Payload sizes.
constexpr size_t kQueryPayload = 6;      // 'CQ': host address, receive port
constexpr size_t kAnswerPayload = 4;     // 'RR' to a 'CQ': device answer value
constexpr size_t kConnectPayload = 22;   // 'CE' and its echo
constexpr size_t kRequestCodeOnly = 4;   // 'RQ' carrying only its code
constexpr size_t kRequestPayload = 6;    // 'RQ' with sequence and block
// A detection probe: 36 bytes before padding.
constexpr size_t kDetectionProbeLength = 36;

// 'RQ' codes.
enum RequestCode : uint16_t {
    kRequestReinitialise = 32,
    kRequestResend = 256,
    kRequestResendToo = 261,  // resend, as 256
    kRequestRefused = 257,
    kRequestTooLong = 262,
};

// DINT_CONNECT_PARAMS, the 'CE' payload.
struct ConnectParams {
    uint16_t handle = 0;
    uint16_t packetSize = 0;
    uint32_t hostAddress = 0;  // network byte order, as in a socket address
    uint16_t receivePort = 0;
    uint16_t leTimer = 0;
    uint32_t replyWaitTimer = 0;
    uint16_t dsCountMax = 0;
    uint16_t maxRetryCount = 0;
    uint16_t connectMode = 0;
};

struct QueryParams {
    uint32_t hostAddress = 0;  // network byte order
    uint16_t receivePort = 0;
};

struct RequestParams {
    uint16_t code = 0;
    std::optional<uint16_t> sequence;  // present with a 6-byte payload
    std::optional<uint16_t> block;
};

// Big-endian byte helpers.
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    PutU16(p, static_cast<uint16_t>(v >> 16));
    PutU16(p + 2, static_cast<uint16_t>(v));
}
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t GetU32(const uint8_t* p) { return (static_cast<uint32_t>(GetU16(p)) << 16) | GetU16(p + 2); }
// An address in network byte order kept as it lies in memory.
void PutAddress(uint8_t* p, uint32_t networkOrder);
uint32_t GetAddress(const uint8_t* p);

// Length on the wire of a datagram of `length` bytes: at least 64, and the
// part after the header rounded up to a multiple of 8.
size_t WireLength(size_t length);

// Writes header and payload into out (at least `minLength` bytes before
// padding) with zeroed padding. Returns the wire length, or 0 when it does
// not fit `capacity` or the payload does not fit the length field.
size_t EncodeDatagram(uint8_t* out, size_t capacity, const DintHeader& header, const uint8_t* payload,
                      size_t payloadLength, size_t minLength = 0);
// The same into a vector sized to the wire length.
std::vector<uint8_t> EncodeDatagram(const DintHeader& header, const uint8_t* payload, size_t payloadLength,
                                    size_t minLength = 0);

// Reads a received datagram. Nothing for one under 12 bytes or shorter
// than its length field says.
std::optional<DatagramView> ParseDatagram(const uint8_t* data, size_t size);

std::array<uint8_t, kQueryPayload> EncodeQuery(const QueryParams& query);
std::array<uint8_t, kConnectPayload> EncodeConnect(const ConnectParams& params);
std::array<uint8_t, kAnswerPayload> EncodeAnswer(uint32_t value);
std::array<uint8_t, kRequestPayload> EncodeRequest(uint16_t code, uint16_t sequence, uint16_t block);

// Payload readers: nothing when the datagram's payload is too short.
std::optional<QueryParams> DecodeQuery(const DatagramView& view);
std::optional<ConnectParams> DecodeConnect(const DatagramView& view);
std::optional<uint32_t> DecodeAnswer(const DatagramView& view);
std::optional<RequestParams> DecodeRequest(const DatagramView& view);

// Two-letter name of a command, for messages and tests ("CQ").
std::array<char, 3> CommandName(uint16_t command);

}  // namespace kdx::dint
