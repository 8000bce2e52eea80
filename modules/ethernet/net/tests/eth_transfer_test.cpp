// How datagrams are placed into a UDP transfer: bounds of each piece,
// packet numbering and the end of the transfer.
#include <gtest/gtest.h>

#include <vector>

#include "modules/ethernet/net/eth_transfer.h"
#include "modules/ethernet/net/eth_wire.h"

namespace kdx::eth {
namespace {

// The length in the header and the bytes really present are separate arguments, so a test can
// build a datagram that claims more than it carries.
std::vector<uint8_t> Datagram(uint32_t number, uint32_t count, int32_t offset, int32_t length, size_t dataBytes,
                              uint8_t fill = 0x5A) {
    std::vector<uint8_t> d(kEthPacketHeaderBytes + dataBytes, fill);
    EncodeEthPacketHeader({0, number, count, offset, length}, d.data());
    return d;
}

// The reply has 16 bytes more than Start is told about, so a write just past the end lands in
// memory the tests can inspect. The transfer works on the vector's own storage: don't copy a
// Transfer or resize its reply after construction.
struct Transfer {
    explicit Transfer(uint32_t length) : reply(length + 16, 0) { t.Start(reply.data(), length); }
    EthPieceResult Place(const std::vector<uint8_t>& d) { return EthPlaceDatagram(t, d); }
    // Only the first MissingCount entries have meaning, so the rest of the list is left out.
    std::vector<uint32_t> Missing() const { return {t.Missing.begin(), t.Missing.begin() + t.MissingCount}; }
    std::vector<uint8_t> reply;
    EthUdpTransfer t;
};

TEST(EthTransfer, AGapIsRecordedAndTheLastPacketCompletes) {
    Transfer x(400);
    EXPECT_EQ(x.Place(Datagram(0, 4, 0, 100, 100, 1)), EthPieceResult::kPlaced);
    EXPECT_EQ(x.Place(Datagram(1, 4, 100, 100, 100, 2)), EthPieceResult::kPlaced);
    // Packet 2 was expected, so 3 records it as missing; being number count - 1, it also ends the
    // transfer. kComplete therefore means ended, not whole.
    EXPECT_EQ(x.Place(Datagram(3, 4, 300, 100, 100, 4)), EthPieceResult::kComplete);
    EXPECT_EQ(x.Missing(), std::vector<uint32_t>{2});
    EXPECT_EQ(x.reply[0], 1);
    EXPECT_EQ(x.reply[150], 2);
    EXPECT_EQ(x.reply[250], 0) << "the missing piece stays empty";
    EXPECT_EQ(x.reply[399], 4);
}

TEST(EthTransfer, ReorderedDatagramsCountAsMissingAndOldOnesMoveTheCounter) {
    Transfer x(400);
    x.Place(Datagram(0, 4, 0, 100, 100));
    x.Place(Datagram(2, 4, 200, 100, 100));
    // The expected number goes 1, 3, 2 over the three datagrams. The late piece does not take 1
    // off the list again, so a reordered transfer still counts as having a gap.
    x.Place(Datagram(1, 4, 100, 100, 100));
    EXPECT_EQ(x.t.NextPacket, 2u) << "the next expected number follows the last datagram, also an old one";
    EXPECT_EQ(x.Missing(), std::vector<uint32_t>{1});
}

TEST(EthTransfer, AFarJumpRecordsAtMostTheListsSize) {
    Transfer x(1 << 20);
    EXPECT_EQ(x.Place(Datagram(0, 0xFFFFFFFF, 0, 10, 10)), EthPieceResult::kPlaced);
    // The jump from 1 to 0xFFFFFFF0 skips billions of numbers. Entry n holds n + 1 until the list
    // is full, and recording must stop there.
    EXPECT_EQ(x.Place(Datagram(0xFFFFFFF0u, 0xFFFFFFFF, 10, 10, 10)), EthPieceResult::kPlaced);
    ASSERT_EQ(x.t.MissingCount, kEthMaxMissing);
    EXPECT_EQ(x.t.Missing[0], 1u);
    EXPECT_EQ(x.t.Missing[kEthMaxMissing - 1], kEthMaxMissing);
    // Skips seven more numbers, 0xFFFFFFF1 to 0xFFFFFFF7, with no room left for them.
    EXPECT_EQ(x.Place(Datagram(0xFFFFFFF8u, 0xFFFFFFFF, 20, 10, 10)), EthPieceResult::kPlaced);
    EXPECT_EQ(x.t.MissingCount, kEthMaxMissing) << "a full list takes no more";
}

TEST(EthTransfer, PiecesOutsideTheReplyOrTheDatagramAreRefused) {
    struct Case {
        const char* what;
        int32_t offset, length;
        size_t dataBytes;
    } cases[] = {
        {"negative offset", -1, 10, 10},
        {"negative length", 0, -1, 10},
        {"past the reply's end", 395, 10, 10},
        {"offset and length wrap in 32 bits", 0x7FFFFFF0, 0x7FFFFFF0, 10},
        {"longer than what arrived", 0, 200, 100},
        {"no room for the header", 0, 0, 0},
    };
    // For the wrapping case, 0x7FFFFFF0 twice adds up to 0xFFFFFFE0, which is -32 as a signed
    // number and would pass a plain "not past 400" test.
    for (const auto& c : cases) {
        // A new transfer for each case, so a Refused flag set by one cannot satisfy the next.
        Transfer x(400);
        auto d = Datagram(0, 4, c.offset, c.length, c.dataBytes, 0xEE);
        if (c.dataBytes == 0) d.resize(64);
        EXPECT_EQ(x.Place(d), EthPieceResult::kRefused) << c.what;
        EXPECT_TRUE(x.t.Refused) << c.what;
        EXPECT_EQ(std::count(x.reply.begin(), x.reply.end(), 0xEE), 0) << c.what << ": nothing written";
    }
    Transfer shortOne(400);
    EXPECT_EQ(shortOne.Place(std::vector<uint8_t>(19, 0)), EthPieceResult::kRefused) << "no header at all";
}

TEST(EthTransfer, ALastPacketThatLeavesBytesUnwrittenCompletesUncovered) {
    Transfer x(400);
    EXPECT_EQ(x.Place(Datagram(0, 1, 0, 100, 100)), EthPieceResult::kComplete);
    EXPECT_TRUE(x.Missing().empty());
    EXPECT_FALSE(x.t.Covered()) << "bytes 100-399 never came";

    Transfer whole(400);  // pieces out of order and overlapping cover it all
    whole.Place(Datagram(0, 4, 200, 200, 200));
    whole.Place(Datagram(1, 4, 0, 150, 150));
    EXPECT_FALSE(whole.t.Covered());
    // The first two pieces leave 150-199 open, and 100-219 closes it. The lengths add up to 470
    // for 400 bytes, so coverage cannot be a plain sum of what arrived.
    whole.Place(Datagram(2, 4, 100, 120, 120));
    EXPECT_TRUE(whole.t.Covered());
}

TEST(EthTransfer, DatagramsOfAnotherTransferAreIgnored) {
    Transfer x(400);
    ASSERT_EQ(x.Place(Datagram(0, 4, 0, 100, 100, 1)), EthPieceResult::kPlaced);
    struct Case {
        const char* what;
        uint32_t number, count;
    } cases[] = {{"another packet count", 3, 2}, {"a number past the count", 4, 4}, {"count 0", 0, 0}};
    // The first datagram fixed the count at 4, so valid numbers are 0 to 3. Ignored differs from
    // refused: the transfer stays open and unmarked, ready for its own datagrams.
    for (const auto& c : cases) {
        EXPECT_EQ(x.Place(Datagram(c.number, c.count, 300, 100, 100, 0xEE)), EthPieceResult::kIgnored) << c.what;
        EXPECT_EQ(std::count(x.reply.begin(), x.reply.end(), 0xEE), 0) << c.what << ": nothing written";
        EXPECT_TRUE(x.Missing().empty()) << c.what;
        EXPECT_FALSE(x.t.Complete || x.t.Refused) << c.what;
    }
    // Had an ignored datagram moved the counter, the genuine packet 1 would no longer be the
    // expected one.
    EXPECT_EQ(x.t.NextPacket, 1u);
}

TEST(EthTransfer, TheReplysLastByteCompletesBeforeTheLastPacket) {
    Transfer x(200);
    // Offset 100 plus length 100 reaches the reply's 200 bytes, which ends the transfer although
    // packet 1 is far from the last of 9. Packet 0 is still recorded as missing.
    EXPECT_EQ(x.Place(Datagram(1, 9, 100, 100, 100)), EthPieceResult::kComplete);
    EXPECT_EQ(x.Missing(), std::vector<uint32_t>{0});
}

}  // namespace
}  // namespace kdx::eth
