/*
 * Checks the encoding, decoding and checking of messages on byte buffers alone, without a
 * connection. Messages are little-endian words, while the parameters of a camera command are
 * big-endian, and the tests pin both orders byte by byte. A decoded message is judged in a second
 * step, where a reply header's Code is read as a length and its Value as an error. Results are
 * error codes with 0 for success, and decoding also reports how many bytes it used.
 */
#include <gtest/gtest.h>

#include <vector>

#include "modules/ethernet/net/eth_error.h"
#include "modules/ethernet/net/eth_transfer.h"
#include "modules/ethernet/net/eth_wire.h"

namespace kdx::eth {
namespace {

// Shifts put the lowest byte first whatever the host's own order: 0xABCD becomes CD AB 00 00.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

TEST(EthWire, MessagesGoOutAsTheirLittleEndianWords) {
    // The second word counts the bytes behind the first two words: 8 for kind and code, 12 with a
    // value, 16 for a command header.
    EXPECT_EQ(EncodeEthMessage(EthControlMessage(kEthGreeting)), Words({0xABCD, 8, 1, 0x101}));
    EXPECT_EQ(EncodeEthMessage(EthControlMessage(kEthSetting, 0x280000)), Words({0xABCD, 12, 1, 0x104, 0x280000}));
    EXPECT_EQ(EncodeEthMessage(EthCommandHeader(9, 105, 3)), Words({0xABCD, 16, 2, 9, 105, 3}));
}

TEST(EthWire, DecodingTakesExactlyTheAnnouncedLength) {
    EthMessage m;
    size_t used = 99;
    auto greet = Words({0xABCD, 12, 1, 0x105, 1, 0x77777777});  // one word beyond the message
    ASSERT_EQ(DecodeEthMessage(greet, m, used), 0u);
    // 8 bytes in front plus the announced 12; the last four of the 24 stay for the next message.
    EXPECT_EQ(used, 20u);
    EXPECT_EQ(m.Kind, 1u);
    EXPECT_EQ(m.Code, 0x105u);
    EXPECT_EQ(m.Value, 1u);
    EXPECT_EQ(m.Flags, 0u) << "words past the length read as 0";

    auto partial = Words({0xABCD, 8, 1});
    // Success with 0 bytes used means wait for more, so a caller has to look at the used count
    // before it takes the message.
    EXPECT_EQ(DecodeEthMessage(partial, m, used), 0u);
    EXPECT_EQ(used, 0u) << "more bytes needed";

    struct Case {
        std::vector<uint8_t> bytes;
        EthErrorCode result;
    } refused[] = {
        {Words({0xABCE, 8, 1, 0x103}), eth_error::kRecvMagic},
        {Words({0xABCD, 41}), eth_error::kRecvLength},  // refused before the body is read
        {Words({0xABCD, 0xFFFFFFFF}), eth_error::kRecvLength},
        // Not whole words: the tail of the last word would be dropped.
        {Words({0xABCD, 9, 1, 0x105, 0, 0}), eth_error::kRecvLength},
        {Words({0xABCD, 2, 0}), eth_error::kRecvLength},
    };
    // The length has to be checked before anything is added to it: 0xFFFFFFFF + 8 wraps to 7 in 32
    // bits and would look like a message already complete.
    for (const auto& c : refused) {
        EXPECT_EQ(DecodeEthMessage(c.bytes, m, used), c.result);
        EXPECT_EQ(used, 0u);
    }
    // 40 is the largest length accepted, so a whole message takes at most 48 bytes.
    auto longest = Words({0xABCD, 40, 2, 9, 9, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(DecodeEthMessage(longest, m, used), 0u);
    EXPECT_EQ(used, 48u);
}

TEST(EthWire, ReplyHeaderResults) {
    struct Case {
        uint32_t kind, length, error;
        EthErrorCode result;
        uint32_t replyLength;
    } cases[] = {
        {2, 105, 0, 0, 105},
        {2, 0, 0, 0, 0},
        {2, 0xFFFFFFFF, 1, 0x43000835, 0},
        {2, 0xFFFFFFFF, 2, 0x43000836, 0},
        {2, 0xFFFFFFFF, 3, 0x43000831, 0},
        {2, 0xFFFFFFFF, 4, 0x43000807, 0},
        {2, 0xFFFFFFFF, 9, 0x43000800, 0},
        {1, 105, 0, 0x43000623, 0},
        {2, 106, 0, 0x43000622, 0},         // beyond the capacity
        {2, 0x80000000, 0, 0x43000622, 0},  // negative
    };
    // A reported error decides before the length does: 0xFFFFFFFF with error 1 gives that error's
    // code, not the one for a bad length. Error 9 has no code of its own and falls back to
    // 0x43000800.
    for (const auto& c : cases) {
        EthMessage h;
        h.Kind = c.kind;
        h.Code = c.length;
        h.Value = c.error;
        // Starts at a value no case expects, so the 0 after a failure must have been written by
        // the check.
        uint32_t length = 77;
        EXPECT_EQ(CheckReplyHeader(h, 105, length), c.result) << c.length << " error " << c.error;
        EXPECT_EQ(length, c.replyLength);
    }
}

TEST(EthWire, GreetAndControlAnswers) {
    EXPECT_EQ(CheckGreet(EthControlMessage(kEthGreet, 0)), 0u);
    EXPECT_EQ(CheckGreet(EthControlMessage(kEthGreet, 2)), 0u) << "any status but 1 accepts";
    EXPECT_EQ(CheckGreet(EthControlMessage(kEthGreet, 1)), 0x44000837u);
    EXPECT_EQ(CheckGreet(EthControlMessage(kEthHello)), 0x44000623u);
    EXPECT_EQ(CheckControlAnswer(EthControlMessage(kEthCheck), kEthCheck), 0u);
    // A control message with the wrong code and a command header in place of one give the same
    // error.
    EXPECT_EQ(CheckControlAnswer(EthControlMessage(kEthSetting), kEthCheck), 0x42000623u);
    EXPECT_EQ(CheckControlAnswer(EthCommandHeader(9, 9, 0), kEthSetting), 0x42000623u);
}

TEST(EthWire, CommandParametersAreBigEndian) {
    // One byte of code and two four-byte parameters make the 9 bytes; each parameter differs
    // between its bytes, so a swapped order would show.
    auto bytes = EncodeEthCommand({183, 0x01020304, 0x00010400});
    const std::array<uint8_t, 9> expected = {183, 1, 2, 3, 4, 0, 1, 4, 0};
    EXPECT_EQ(bytes, expected);
    auto back = DecodeEthCommand(bytes.data());
    EXPECT_EQ(back.Code, 183);
    EXPECT_EQ(back.Param1, 0x01020304u);
    EXPECT_EQ(back.Param2, 0x00010400u);
}

TEST(EthWire, ErrorCodesAndTheirNames) {
    EXPECT_EQ(eth_error::kGreetRefused, 0x44000837u);
    EXPECT_EQ(eth_error::kRequestState, 0x31000724u);
    EXPECT_EQ(eth_error::kUdpMiss, 0x45000616u);
    EXPECT_EQ(EthErrorText(0x43000831), "COMMAND_COMMAND, DRIVER, TIMEOUT");
    // The part without a name still leaves its separator, so the text begins with a comma.
    EXPECT_EQ(EthErrorText(0x45000616), ", COMMAND, MISS") << "the end of a UDP transfer has no name";
}

}  // namespace
}  // namespace kdx::eth
