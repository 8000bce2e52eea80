// The command frame of the Gigabit-Ethernet cameras: one camera command or
// reply as a 12-byte message, and the payload form that carries a code and
// data (the tone-table upload). Every 32-bit word travels as its low 16-bit
// half and then its high half, each half big-endian. Shared by the camera
// module and the simulated camera.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct GEthCommandFrame {
    uint32_t code = 0;
    uint32_t param1 = 0;
    uint32_t param2 = 0;
};

constexpr size_t kGEthCommandFrameBytes = 12;
constexpr size_t kGEthPayloadHeaderBytes = 4;

// The 12 bytes of a command; the code's high half goes as zeros.
std::array<uint8_t, kGEthCommandFrameBytes> EncodeGEthCommandFrame(const GEthCommandFrame& frame);
// A reply: all three words by the same rule, code included.
GEthCommandFrame DecodeGEthCommandFrame(std::span<const uint8_t, kGEthCommandFrameBytes> bytes);
// The payload form: code (bits 15-0), two zero bytes, then the payload.
std::vector<uint8_t> EncodeGEthPayloadFrame(uint32_t code, std::span<const uint8_t> payload);

// Reply codes the camera may answer a command with: (c & 0x7F) + 48 for
// codes 0-96 and 100-111; 177 or c + 16 for 97-99 and from 112 on. The
// payload form takes (c & 0x7F) + 48 below 112, 97-99 included.
bool GEthReplyCodeAccepted(uint32_t commandCode, uint32_t replyCode);
bool GEthPayloadReplyCodeAccepted(uint32_t commandCode, uint32_t replyCode);
