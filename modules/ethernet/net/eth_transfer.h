// One UDP data transfer as the host assembles it: where each datagram's
// piece goes in the reply, which packet numbers were skipped, and when the
// transfer is over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kdx::eth {

constexpr uint32_t kEthMaxMissing = 1024;

struct EthUdpTransfer {
    uint8_t* Reply = nullptr;  // the reply buffer, ReplyLength bytes
    uint32_t ReplyLength = 0;
    uint32_t NextPacket = 0;   // next expected packet number
    uint32_t PacketCount = 0;  // the transfer's packet count, from its first datagram (0: none yet)
    std::array<uint32_t, kEthMaxMissing> Missing{};
    uint32_t MissingCount = 0;
    // The byte ranges [begin, end) of the reply written so far, sorted and
    // merged; pieces come in order, so this stays one range or a few.
    std::vector<std::pair<uint32_t, uint32_t>> Written;
    bool Complete = false;     // the last piece or the last packet arrived
    bool Refused = false;      // a datagram did not fit the reply

    // Back to the start of a transfer into `reply`.
    void Start(uint8_t* reply, uint32_t replyLength);
    // True when the written pieces cover the whole reply, so that no byte
    // of it is left from before the transfer.
    bool Covered() const;
};

enum class EthPieceResult : uint8_t {
    kPlaced,    // copied; the transfer goes on
    kComplete,  // copied; the transfer is complete
    kRefused,   // not copied; the transfer ends as failed
    kIgnored,   // not copied: a datagram of another transfer; this one goes on
};

// Takes one datagram (header and piece, `datagram.size()` bytes as
// received) into the transfer. The piece must lie inside the reply and
// inside what was received; packet numbers above the next expected one are
// recorded as missing (at most kEthMaxMissing of them). The first datagram
// fixes the transfer's packet count: a datagram that names another count,
// or a packet number beyond it, belongs to another transfer and is
// ignored. Complete means the transfer is over, not that it succeeded: that
// takes no missing packet and a covered reply.
EthPieceResult EthPlaceDatagram(EthUdpTransfer& transfer, std::span<const uint8_t> datagram);

}  // namespace kdx::eth
