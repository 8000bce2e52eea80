/*
 * Turns commands into bytes and bytes into replies, and decides whether a reply code fits its
 * command. One pair of word helpers does the byte order for both directions, so they must stay
 * exact inverses.
 */
#include "modules/gige/geth_command_frame.h"

namespace {

// 0x12345678 goes out as 56 78 12 34.
void PutWord(uint8_t* at, uint32_t word) {
    at[0] = static_cast<uint8_t>(word >> 8);
    at[1] = static_cast<uint8_t>(word);
    at[2] = static_cast<uint8_t>(word >> 24);
    at[3] = static_cast<uint8_t>(word >> 16);
}

uint32_t GetWord(const uint8_t* at) {
    return (uint32_t(at[0]) << 8 | at[1]) | (uint32_t(at[2]) << 24 | uint32_t(at[3]) << 16);
}

}  // namespace

std::array<uint8_t, kGEthCommandFrameBytes> EncodeGEthCommandFrame(const GEthCommandFrame& frame) {
    std::array<uint8_t, kGEthCommandFrameBytes> bytes{};
    PutWord(bytes.data(), frame.code & 0xFFFF);
    PutWord(bytes.data() + 4, frame.param1);
    PutWord(bytes.data() + 8, frame.param2);
    return bytes;
}

GEthCommandFrame DecodeGEthCommandFrame(std::span<const uint8_t, kGEthCommandFrameBytes> bytes) {
    return GEthCommandFrame{GetWord(bytes.data()), GetWord(bytes.data() + 4), GetWord(bytes.data() + 8)};
}

std::vector<uint8_t> EncodeGEthPayloadFrame(uint32_t code, std::span<const uint8_t> payload) {
    std::vector<uint8_t> bytes(kGEthPayloadHeaderBytes + payload.size(), 0);
    bytes[0] = static_cast<uint8_t>(code >> 8);
    bytes[1] = static_cast<uint8_t>(code);
    // The payload is copied byte for byte, without the swapping of halves that command words get.
    for (size_t i = 0; i < payload.size(); ++i) bytes[kGEthPayloadHeaderBytes + i] = payload[i];
    return bytes;
}

// Command 5 is answered by 53 only, command 98 by 177 or 114, command 187 by 177 or 203.
bool GEthReplyCodeAccepted(uint32_t c, uint32_t reply) {
    if (c <= 96 || (c >= 100 && c <= 111)) return reply == (c & 0x7F) + 48;
    return reply == 177 || reply == c + 16;
}

// Differs from the rule above only for 97 to 99: here 98 needs 146.
bool GEthPayloadReplyCodeAccepted(uint32_t c, uint32_t reply) {
    if (c < 112) return reply == (c & 0x7F) + 48;
    return reply == 177 || reply == c + 16;
}
