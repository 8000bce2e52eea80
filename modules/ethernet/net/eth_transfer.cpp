#include "modules/ethernet/net/eth_transfer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "modules/ethernet/net/eth_wire.h"

namespace kdx::eth {

void EthUdpTransfer::Start(uint8_t* reply, uint32_t replyLength) {
    Reply = reply;
    ReplyLength = replyLength;
    NextPacket = 0;
    PacketCount = 0;
    MissingCount = 0;
    Written.clear();  // keeps its storage for the next transfer
    Complete = false;
    Refused = false;
}

bool EthUdpTransfer::Covered() const {
    if (ReplyLength == 0) return true;
    return Written.size() == 1 && Written.front().first == 0 && Written.front().second >= ReplyLength;
}

namespace {

// Adds [begin, end) to the sorted, merged list of written ranges.
void NoteWritten(std::vector<std::pair<uint32_t, uint32_t>>& written, uint32_t begin, uint32_t end) {
    if (begin >= end) return;
    // The common case: the piece follows on from the last range.
    if (!written.empty() && written.back().first <= begin && begin <= written.back().second) {
        written.back().second = std::max(written.back().second, end);
        return;
    }
    auto at = std::lower_bound(written.begin(), written.end(), std::make_pair(begin, end));
    at = written.insert(at, {begin, end});
    // Merge with the range before, then swallow the ranges it now reaches.
    if (at != written.begin() && std::prev(at)->second >= at->first) {
        std::prev(at)->second = std::max(std::prev(at)->second, at->second);
        at = std::prev(written.erase(at));
    }
    auto next = std::next(at);
    while (next != written.end() && next->first <= at->second) {
        at->second = std::max(at->second, next->second);
        next = written.erase(next);
    }
}

}  // namespace

EthPieceResult EthPlaceDatagram(EthUdpTransfer& t, std::span<const uint8_t> datagram) {
    auto refuse = [&t] {
        t.Refused = true;
        return EthPieceResult::kRefused;
    };
    EthDataPacket p;
    if (!DecodeEthPacketHeader(datagram, p)) return refuse();
    // A datagram of another transfer (an earlier reply's late piece) must
    // neither write this reply nor end it.
    if (p.PacketCount == 0 || p.PacketNumber >= p.PacketCount ||
        (t.PacketCount != 0 && p.PacketCount != t.PacketCount))
        return EthPieceResult::kIgnored;
    // The piece must lie inside the reply and inside what arrived; sums in
    // 64 bits, so no offset and length wrap round into the buffer.
    const int64_t offset = p.Offset;
    const int64_t length = p.Length;
    if (offset < 0 || length < 0 || offset + length > int64_t{t.ReplyLength} ||
        int64_t{kEthPacketHeaderBytes} + length > static_cast<int64_t>(datagram.size()))
        return refuse();
    t.PacketCount = p.PacketCount;
    if (length > 0) std::memcpy(t.Reply + offset, datagram.data() + kEthPacketHeaderBytes, static_cast<size_t>(length));
    NoteWritten(t.Written, static_cast<uint32_t>(offset), static_cast<uint32_t>(offset + length));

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
