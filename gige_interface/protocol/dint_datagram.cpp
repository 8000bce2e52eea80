/*
 * Turns headers and payloads into wire bytes and back, without keeping any state. The encoders for
 * single payloads fill fixed-size arrays, which EncodeDatagram then wraps in a header and padding.
 * In the other direction ParseDatagram checks the lengths first, and the payload decoders work on
 * the view it returns. That view points into the received buffer, so it is valid only as long as
 * the buffer is.
 */
#include "gige_interface/protocol/dint_datagram.h"

#include <algorithm>
#include <cstring>

namespace kdx::dint {

void PutAddress(uint8_t* p, uint32_t networkOrder) { std::memcpy(p, &networkOrder, 4); }

uint32_t GetAddress(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

size_t WireLength(size_t length) {
    // Raising the length first also keeps the subtraction below from wrapping for lengths under
    // 12. A length of 1914 has 1902 bytes after the header, rounded up to 1904, giving 1916.
    length = std::max(length, kShortestDatagram);
    return kHeaderSize + (length - kHeaderSize + 7) / 8 * 8;
}

// The length field is taken from payloadLength; header.length is ignored. Both refusals come
// before the first write, so out is untouched when 0 is returned.
size_t EncodeDatagram(uint8_t* out, size_t capacity, const DintHeader& header, const uint8_t* payload,
                      size_t payloadLength, size_t minLength) {
    if (payloadLength > 0xFFFF) return 0;
    const size_t wire = WireLength(std::max(kHeaderSize + payloadLength, minLength));
    if (wire > capacity) return 0;
    // The six header words, the payload, and zeros up to the wire length.
    PutU16(out, header.handle);
    PutU16(out + 2, header.sequence);
    PutU16(out + 4, header.command);
    PutU16(out + 6, header.block);
    PutU16(out + 8, static_cast<uint16_t>(payloadLength));
    PutU16(out + 10, header.reserved);
    if (payloadLength != 0) std::memcpy(out + kHeaderSize, payload, payloadLength);
    // WireLength never returns less than header plus payload, so this count cannot wrap. A 22-byte
    // payload travels in 68 bytes, 34 of them zeros.
    std::memset(out + kHeaderSize + payloadLength, 0, wire - kHeaderSize - payloadLength);
    return wire;
}

std::vector<uint8_t> EncodeDatagram(const DintHeader& header, const uint8_t* payload, size_t payloadLength,
                                    size_t minLength) {
    std::vector<uint8_t> out(WireLength(std::max(kHeaderSize + payloadLength, minLength)));
    // A refused payload yields 0 here, which leaves the vector empty.
    out.resize(EncodeDatagram(out.data(), out.size(), header, payload, payloadLength, minLength));
    return out;
}

std::optional<DatagramView> ParseDatagram(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kHeaderSize) return std::nullopt;
    DatagramView view;
    view.header.handle = GetU16(data);
    view.header.sequence = GetU16(data + 2);
    view.header.command = GetU16(data + 4);
    view.header.block = GetU16(data + 6);
    view.header.length = GetU16(data + 8);
    view.header.reserved = GetU16(data + 10);
    // Only a shortfall is refused; bytes beyond the length field are padding and stay out of the
    // view. The size test above keeps this subtraction from wrapping.
    if (size - kHeaderSize < view.header.length) return std::nullopt;
    view.payloadLength = view.header.length;
    if (view.payloadLength != 0) view.payload = data + kHeaderSize;
    return view;
}

std::array<uint8_t, kQueryPayload> EncodeQuery(const QueryParams& query) {
    std::array<uint8_t, kQueryPayload> p{};
    PutAddress(p.data(), query.hostAddress);
    PutU16(p.data() + 4, query.receivePort);
    return p;
}

// The offsets must match those in DecodeConnect, so change both together. The host address alone
// goes through PutAddress, being in network order already.
std::array<uint8_t, kConnectPayload> EncodeConnect(const ConnectParams& c) {
    std::array<uint8_t, kConnectPayload> p{};
    PutU16(p.data(), c.handle);
    PutU16(p.data() + 2, c.packetSize);
    PutAddress(p.data() + 4, c.hostAddress);
    PutU16(p.data() + 8, c.receivePort);
    PutU16(p.data() + 10, c.leTimer);
    PutU32(p.data() + 12, c.replyWaitTimer);
    PutU16(p.data() + 16, c.dsCountMax);
    PutU16(p.data() + 18, c.maxRetryCount);
    PutU16(p.data() + 20, c.connectMode);
    return p;
}

std::array<uint8_t, kAnswerPayload> EncodeAnswer(uint32_t value) {
    std::array<uint8_t, kAnswerPayload> p{};
    PutU32(p.data(), value);
    return p;
}

std::array<uint8_t, kRequestPayload> EncodeRequest(uint16_t code, uint16_t sequence, uint16_t block) {
    std::array<uint8_t, kRequestPayload> p{};
    PutU16(p.data(), code);
    PutU16(p.data() + 2, sequence);
    PutU16(p.data() + 4, block);
    return p;
}

// The length test also guards the pointer, which is null for an empty payload. Longer payloads are
// accepted and their extra bytes ignored, as in the decoders below.
std::optional<QueryParams> DecodeQuery(const DatagramView& view) {
    if (view.payloadLength < kQueryPayload) return std::nullopt;
    return QueryParams{GetAddress(view.payload), GetU16(view.payload + 4)};
}

std::optional<ConnectParams> DecodeConnect(const DatagramView& view) {
    if (view.payloadLength < kConnectPayload) return std::nullopt;
    const uint8_t* p = view.payload;
    ConnectParams c;
    c.handle = GetU16(p);
    c.packetSize = GetU16(p + 2);
    c.hostAddress = GetAddress(p + 4);
    c.receivePort = GetU16(p + 8);
    c.leTimer = GetU16(p + 10);
    c.replyWaitTimer = GetU32(p + 12);
    c.dsCountMax = GetU16(p + 16);
    c.maxRetryCount = GetU16(p + 18);
    c.connectMode = GetU16(p + 20);
    return c;
}

std::optional<uint32_t> DecodeAnswer(const DatagramView& view) {
    if (view.payloadLength < kAnswerPayload) return std::nullopt;
    return GetU32(view.payload);
}

// Two bytes are enough for the code. Sequence and block are set together or not at all: a 4-byte
// payload gives the code alone, a 6-byte one all three.
std::optional<RequestParams> DecodeRequest(const DatagramView& view) {
    if (view.payloadLength < 2) return std::nullopt;
    RequestParams r;
    r.code = GetU16(view.payload);
    if (view.payloadLength >= kRequestPayload) {
        r.sequence = GetU16(view.payload + 2);
        r.block = GetU16(view.payload + 4);
    }
    return r;
}

// The high byte is the first letter, so 0x4351 gives "CQ". Bytes outside printable ASCII become
// '?', and the closing zero lets the array be used as a C string.
std::array<char, 3> CommandName(uint16_t command) {
    auto printable = [](int c) { return static_cast<char>(c >= 0x20 && c < 0x7F ? c : '?'); };
    return {printable(command >> 8), printable(command & 0xFF), '\0'};
}

}  // namespace kdx::dint
