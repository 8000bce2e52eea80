// The command frame's byte order, the reply-code rules, and the detection
// functions that need no network: probe lists, answer order, answer kinds,
// the link configuration and the stored detection settings.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <filesystem>

#include "modules/gige/geth_command_frame.h"
#include "modules/gige/geth_detection.h"
#include "modules/gige/geth_module_state.h"
#include "platform/registry.h"
#include "tests/support/temp_folder.h"

namespace {

// Parameter 0x01000000 splits into the low half 0x0000 and the high half 0x0100. The low half goes
// first, so its four bytes are 00 00 01 00. The code 19 takes only two bytes, 00 13, and two zero
// bytes follow it.
TEST(GEthCommandFrame, EachWordGoesLowHalfFirstEachHalfBigEndian) {
    const auto bytes = EncodeGEthCommandFrame(GEthCommandFrame{19, 0, 0x01000000});
    const std::array<uint8_t, 12> expected{0x00, 0x13, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(bytes, expected);

    // Decoding reverses this: 02 00 is the low half 0x0200 and 00 04 the high half 0x0004, which
    // join to 0x00040200.
    const std::array<uint8_t, 12> reply{0x00, 0x43, 0, 0, 0x02, 0x00, 0x00, 0x04, 0, 0, 0, 0};
    const GEthCommandFrame r = DecodeGEthCommandFrame(reply);
    EXPECT_EQ(r.code, 67u);
    EXPECT_EQ(r.param1, 0x00040200u);
    EXPECT_EQ(r.param2, 0u);

    // A round trip keeps every bit of the parameters; the code's high half
    // is not sent.
    const GEthCommandFrame back =
        DecodeGEthCommandFrame(EncodeGEthCommandFrame(GEthCommandFrame{0x12345, 0xDEADBEEF, 0x80000001}));
    EXPECT_EQ(back.code, 0x2345u);
    EXPECT_EQ(back.param1, 0xDEADBEEFu);
    EXPECT_EQ(back.param2, 0x80000001u);
}

// The payload begins at byte 4, right after the code and two zero bytes, where a plain frame has
// its first parameter. Its bytes are not swapped in halves, and the frame is as long as the
// payload plus 4.
TEST(GEthCommandFrame, PayloadFormCarriesTheCodeAndTheBytesUnchanged) {
    const std::vector<uint8_t> payload{1, 2, 3};
    EXPECT_EQ(EncodeGEthPayloadFrame(187, payload), (std::vector<uint8_t>{0, 187, 0, 0, 1, 2, 3}));
}

// Command 97 is the one that separates the two rules: the plain form takes 177 and 113 (97 + 16)
// but not 145 (97 + 48), the payload form the reverse. Adding 48 is not enough for each command,
// since 144 refuses 192.
TEST(GEthCommandFrame, ReplyCodes) {
    struct Case {
        uint32_t command, reply;
        bool accepted, payloadAccepted;
    };
    const Case cases[] = {
        {19, 67, true, true},    {19, 163, false, false}, {183, 177, true, true},  {183, 199, true, true},
        {97, 177, true, false},  {97, 113, true, false},  {97, 145, false, true},  {110, 158, true, true},
        {0, 48, true, true},     {112, 128, true, true},  {144, 177, true, true},  {144, 192, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GEthReplyCodeAccepted(c.command, c.reply), c.accepted) << c.command << " " << c.reply;
        EXPECT_EQ(GEthPayloadReplyCodeAccepted(c.command, c.reply), c.payloadAccepted)
            << c.command << " " << c.reply;
    }
}

// A scan covers hosts 1 to 254 of the base network without the machine's own address, here host
// 10, which leaves 253. List mode keeps the stored order and leaves out the own address too.
TEST(GEthDetection, ProbeLists) {
    NetDetectionSettings base;  // scan of 192.168.0.0
    const auto scan = GEthProbeList(base, 0xC0A8000A);
    ASSERT_EQ(scan.size(), 253u);
    EXPECT_EQ(scan.front(), 0xC0A80001u);
    EXPECT_EQ(scan.back(), 0xC0A800FEu);
    EXPECT_EQ(std::count(scan.begin(), scan.end(), 0xC0A8000Au), 0);

    NetDetectionSettings other;
    other.baseAddress = 0x0A010203;  // only the top three bytes count
    EXPECT_EQ(GEthProbeList(other, 0).front(), 0x0A010201u);

    NetDetectionSettings list;
    list.mode = -1;
    list.count = 3;
    list.addresses = {0x7F000002, 0x7F000001, 0x7F000003};
    EXPECT_EQ(GEthProbeList(list, 0x7F000001), (std::vector<uint32_t>{0x7F000002, 0x7F000003}));
}

// The answers carry their address in network byte order, hence the conversions on the way in and
// out. The two answers from 0xC0A80003 check that the sort is stable: 33 was given before 38 and
// must stay there.
TEST(GEthDetection, AnswersSortByAddressAndMapToKinds) {
    std::vector<DINT_DEVICE_INFO> answers{
        {34, htonl(0xC0A80014)}, {33, htonl(0xC0A80003)}, {38, htonl(0xC0A80003)}, {36, htonl(0x0A000001)}};
    SortGEthAnswers(answers);
    EXPECT_EQ(ntohl(answers[0].address), 0x0A000001u);
    EXPECT_EQ(answers[1].answer, 33u);  // equal addresses keep their order
    EXPECT_EQ(answers[2].answer, 38u);
    EXPECT_EQ(ntohl(answers[3].address), 0xC0A80014u);

    // 37 and 38 fold into the kinds 33 and 34, while 36 and 0 give 0, no kind.
    const std::pair<uint32_t, uint32_t> kinds[] = {{33, 33}, {37, 33}, {34, 34}, {38, 34}, {36, 0}, {0, 0}};
    for (auto [answer, kind] : kinds) EXPECT_EQ(GEthKindOfAnswer(answer), kind) << answer;
}

TEST(GEthDetection, LinkConfig) {
    NetDetectionSettings s;
    const uint32_t base = 0x7F000000;
    // The low half of the first word is the number of addresses that follow, here 3; the high half
    // reads back as 0xFFFF.
    const uint32_t block[4] = {0xFFFF0003, 0x7F000002, 0x7F000003, 0x7F000004};
    // Link kind 2 is refused, and a refusal must leave the settings as they were.
    EXPECT_EQ(SetGEthDetectionSettings(s, 2, &base, block), -1);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.count, 0u);

    ASSERT_EQ(SetGEthDetectionSettings(s, 4, &base, block), 1);
    EXPECT_EQ(s.mode, -1);
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(s.baseAddress, base);

    int32_t kind = 0;
    // Room for the leading count word and the longest list.
    uint32_t backBase = 0, back[1 + kMaxListedAddresses] = {};
    ASSERT_EQ(GetGEthDetectionSettings(s, &kind, &backBase, back), 1);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(backBase, base);
    EXPECT_EQ(back[0], 0xFFFF0003u);
    EXPECT_EQ(back[3], 0x7F000004u);

    // A count above 64 is cut to 64.
    std::vector<uint32_t> many(1 + 100, 0x7F000005);
    // Asks for 100 addresses and supplies them all, so the cut comes from the limit and not from a
    // short block.
    many[0] = 0xFFFF0000u | 100;
    ASSERT_EQ(SetGEthDetectionSettings(s, 4, &base, many.data()), 1);
    EXPECT_EQ(s.count, 64u);
}

class GEthStoredDetection : public ::testing::Test {
protected:
    // Set before the test body runs, because the first load there must find no key.
    void SetUp() override { setenv("KDX_REGISTRY_DIR", folder_.Path().c_str(), 1); }
    kdx::test::TempFolder folder_;
};

TEST_F(GEthStoredDetection, MissingKeyKeepsDefaultsAndCountsAreBounded) {
    NetDetectionSettings s;
    // 0 reports that nothing was stored; the defaults stay, a scan of 192.168.0.0.
    EXPECT_EQ(LoadGEthDetectionSettings(s), 0);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.baseAddress, 0xC0A80000u);

    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxGEth");
    ASSERT_TRUE(key);
    key.SetDword("AutoDetectionMode", 0xFFFFFFFF);
    // The stored count claims 80 while the list holds 64 addresses, so the loaded count must come
    // out as 64.
    key.SetDword("NumberOfIPAddressList", 80);
    std::vector<uint8_t> list;
    for (uint32_t n = 1; n <= 64; ++n)
        for (int k = 0; k < 4; ++k) list.push_back(static_cast<uint8_t>((0x7F000000u | n) >> (8 * k)));
    key.SetBinary("IpAddressList", list);
    ASSERT_EQ(LoadGEthDetectionSettings(s), 1);
    EXPECT_EQ(s.mode, -1);
    EXPECT_EQ(s.count, 64u);
    EXPECT_EQ(s.addresses[63], 0x7F000040u);

    // A list longer than the count's room is refused whole.
    key.SetDword("NumberOfIPAddressList", 2);
    // The load still returns 1. A count of 2 has room for 8 bytes but the stored list has 256, so
    // no address is taken and the count becomes 0.
    ASSERT_EQ(LoadGEthDetectionSettings(s), 1);
    EXPECT_EQ(s.count, 0u);

    // Saved and read back.
    s.count = 2;
    s.addresses[0] = 0x7F000009;
    s.addresses[1] = 0x7F00000A;
    SaveGEthDetectionSettings(s);
    // A fresh object, so the values compared can only come from the registry.
    NetDetectionSettings again;
    ASSERT_EQ(LoadGEthDetectionSettings(again), 1);
    EXPECT_EQ(again.count, 2u);
    EXPECT_EQ(again.addresses[1], 0x7F00000Au);
}

}  // namespace
