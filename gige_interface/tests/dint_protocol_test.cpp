// The datagram codec and the 16-bit numbering.
#include <vector>

#include <gtest/gtest.h>

#include "gige_interface/protocol/dint_datagram.h"
#include "gige_interface/protocol/dint_numbering.h"

namespace {

using namespace kdx::dint;

// Checks the datagram and numbering functions by direct calls with fixed inputs, without sockets
// or a clock. The datagram cases pin the padded size, the exact bytes of a connect datagram and
// its way back through the parser, and the refusal of truncated input. The numbering case covers
// arithmetic that skips zero at the wrap. The tests share no state.
TEST(DintDatagramTest, WireLengthPadsToSixtyFourAndEightByteSteps) {
    // The smallest wire length is 68, and longer ones grow from there in steps of 8: 69 becomes
    // 76, and 1916 stays because it is 68 + 231 * 8.
    const struct {
        size_t length, wire;
    } cases[] = {{12, 68}, {18, 68}, {64, 68}, {68, 68}, {69, 76}, {1914, 1916}, {1916, 1916}, {1917, 1924}};
    for (const auto& c : cases) EXPECT_EQ(WireLength(c.length), c.wire) << c.length;
}

TEST(DintDatagramTest, HeaderIsBigEndianAndPaddingIsZero) {
    DintHeader h{0x0102, 0x0304, kConnect, 0x0506, 0, 0};
    ConnectParams p;
    p.handle = 7;
    p.packetSize = 8994;
    p.hostAddress = 0x0100007F;  // 127.0.0.1 as it lies in a socket address
    p.receivePort = 0x1234;
    p.leTimer = 5;
    p.replyWaitTimer = 0xFFFFFFFF;
    p.dsCountMax = 128;
    p.maxRetryCount = 3;
    p.connectMode = 1;
    const auto payload = EncodeConnect(p);
    const std::vector<uint8_t> d = EncodeDatagram(h, payload.data(), payload.size());
    ASSERT_EQ(d.size(), 68u);
    const std::vector<uint8_t> head(d.begin(), d.begin() + 12);
    // The header was built with length 0, and the encoder filled in the payload's 22. Header and
    // payload end at 12 + 22 = 34, where the padding check below starts.
    EXPECT_EQ(head, (std::vector<uint8_t>{1, 2, 3, 4, 'C', 'E', 5, 6, 0, 22, 0, 0}));
    EXPECT_EQ(d[12 + 4], 127);  // the address keeps its network order
    for (size_t i = 34; i < d.size(); ++i) EXPECT_EQ(d[i], 0) << i;

    const auto view = ParseDatagram(d.data(), d.size());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->header.handle, 0x0102);
    EXPECT_EQ(view->header.command, kConnect);
    const auto back = DecodeConnect(*view);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->packetSize, 8994);
    EXPECT_EQ(back->hostAddress, 0x0100007Fu);
    EXPECT_EQ(back->replyWaitTimer, 0xFFFFFFFFu);
    EXPECT_EQ(back->connectMode, 1);
}

TEST(DintDatagramTest, ShortDatagramsAndShortPayloadsAreNotRead) {
    const std::vector<uint8_t> eleven(11, 0);
    EXPECT_FALSE(ParseDatagram(eleven.data(), eleven.size()));
    // Length field 6, but only 4 bytes follow the header.
    std::vector<uint8_t> d = {0, 0, 0, 0, 'R', 'Q', 0, 0, 0, 6, 0, 0, 1, 0, 0, 0};
    EXPECT_FALSE(ParseDatagram(d.data(), d.size()));
    // The same 16 bytes now parse, as 12 + 4 fits exactly. The payload's first two bytes, 1 and 0,
    // read big-endian as code 256.
    d[9] = 4;
    const auto view = ParseDatagram(d.data(), d.size());
    ASSERT_TRUE(view);
    const auto request = DecodeRequest(*view);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->code, 256);
    EXPECT_FALSE(request->sequence);
    // An answer without its value, a connect without its parameters.
    d[9] = 2;
    const auto shortView = ParseDatagram(d.data(), d.size());
    EXPECT_FALSE(DecodeAnswer(*shortView));
    EXPECT_FALSE(DecodeConnect(*shortView));
    EXPECT_FALSE(DecodeQuery(*shortView));
}

TEST(DintNumberingTest, NumbersWrapToOneAndBoundsNeverBecomeZero) {
    EXPECT_EQ(NextNumber(65535), 1);
    EXPECT_EQ(NextNumber(1), 2);
    EXPECT_EQ(AddToBound(65535, 1), 1);
    // 66000 is past the end, and the ring has 65535 numbers because zero is left out: 66000 -
    // 65535 = 465, where plain 16-bit overflow would give 464.
    EXPECT_EQ(AddToBound(65000, 1000), 465);
    EXPECT_EQ(AddToBound(1, 128), 129);
    // Before 1 comes 65535; a number just before the wrap is behind one
    // just after it, and a window that wrapped holds both ends.
    EXPECT_EQ(PreviousNumber(1), 65535);
    EXPECT_EQ(PreviousNumber(2), 1);
    // A plain comparison would call 65535 the later number; the order has to follow the shorter
    // way round the ring.
    EXPECT_TRUE(BehindNumber(65535, 1));
    EXPECT_FALSE(BehindNumber(1, 65535));
    EXPECT_TRUE(BehindNumber(5, 9));
    EXPECT_FALSE(BehindNumber(9, 9));
    EXPECT_TRUE(InRange(65535, 65500, 100));
    EXPECT_TRUE(InRange(3, 65500, 100));
    EXPECT_FALSE(InRange(0, 65500, 100));
    EXPECT_FALSE(InRange(200, 65500, 100));
    EXPECT_TRUE(InRange(7, 1, 128));
    for (uint16_t amount : {uint16_t{1}, uint16_t{3}, uint16_t{128}, uint16_t{65535}}) {
        // The counter is wider than the numbers it tests: a 16-bit one would wrap after 65535 and
        // the loop would not end.
        for (uint32_t bound = 1; bound <= 0xFFFF; ++bound) {
            ASSERT_NE(AddToBound(static_cast<uint16_t>(bound), amount), 0) << bound << " + " << amount;
        }
    }
}

}  // namespace
