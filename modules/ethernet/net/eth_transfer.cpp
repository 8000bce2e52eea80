#include "modules/ethernet/net/eth_transfer.h"

#include <algorithm>
#include <cstring>

#include "modules/ethernet/net/eth_wire.h"

namespace kdx::eth {

void EthUdpTransfer::Start(uint8_t* reply, uint32_t replyLength) {
    Reply = reply;
    ReplyLength = replyLength;
    NextPacket = 0;
    MissingCount = 0;
    Complete = false;
    Refused = false;
}

EthPieceResult EthPlaceDatagram(EthUdpTransfer& t, std::span<const uint8_t> datagram) {
    auto refuse = [&t] {
        t.Refused = true;
        return EthPieceResult::kRefused;
    };
    EthDataPacket p;
    if (!DecodeEthPacketHeader(datagram, p)) return refuse();
    // The piece must lie inside the reply and inside what arrived; sums in
    // 64 bits, so no offset and length wrap round into the buffer.
    const int64_t offset = p.Offset;
    const int64_t length = p.Length;
    if (offset < 0 || length < 0 || offset + length > int64_t{t.ReplyLength} ||
        int64_t{kEthPacketHeaderBytes} + length > static_cast<int64_t>(datagram.size()))
        return refuse();
    if (length > 0) std::memcpy(t.Reply + offset, datagram.data() + kEthPacketHeaderBytes, static_cast<size_t>(length));

    // Skipped numbers are listed up to the list's size; a far jump stops
    // there instead of walking to the packet number.
    if (p.PacketNumber > t.NextPacket) {
        const uint64_t skipped = uint64_t{p.PacketNumber} - t.NextPacket;
        const uint64_t room = kEthMaxMissing - t.MissingCount;
        const uint32_t take = static_cast<uint32_t>(std::min(skipped, room));
        for (uint32_t i = 0; i < take; ++i) t.Missing[t.MissingCount++] = t.NextPacket + i;
    }
    t.NextPacket = p.PacketNumber + 1;
    if (offset + length == int64_t{t.ReplyLength} || p.PacketNumber == p.PacketCount - 1) {
        t.Complete = true;
        return EthPieceResult::kComplete;
    }
    return EthPieceResult::kPlaced;
}

}  // namespace kdx::eth
