// One UDP data transfer as the host assembles it: where each datagram's
// piece goes in the reply, which packet numbers were skipped, and when the
// transfer is over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kdx::eth {

constexpr uint32_t kEthMaxMissing = 1024;

struct EthUdpTransfer {
    uint8_t* Reply = nullptr;  // the reply buffer, ReplyLength bytes
    uint32_t ReplyLength = 0;
    uint32_t NextPacket = 0;   // next expected packet number
    std::array<uint32_t, kEthMaxMissing> Missing{};
    uint32_t MissingCount = 0;
    bool Complete = false;     // the last piece or the last packet arrived
    bool Refused = false;      // a datagram did not fit the reply

    // Back to the start of a transfer into `reply`.
    void Start(uint8_t* reply, uint32_t replyLength);
};

enum class EthPieceResult : uint8_t {
    kPlaced,    // copied; the transfer goes on
    kComplete,  // copied; the transfer is complete
    kRefused,   // not copied; the transfer ends as failed
};

// Takes one datagram (header and piece, `datagram.size()` bytes as
// received) into the transfer. The piece must lie inside the reply and
// inside what was received; packet numbers above the next expected one are
// recorded as missing (at most kEthMaxMissing of them).
EthPieceResult EthPlaceDatagram(EthUdpTransfer& transfer, std::span<const uint8_t> datagram);

}  // namespace kdx::eth
