// Properties and lists of the network cameras: the edge cases of the
// getters and setters as one table, the value lists, the model name, the
// refusals that guard the frame size and the bit shift, and the command
// after which the network layer refuses every command.
#include <algorithm>
#include <cstring>

#include "eth_module_fixture.h"

namespace qloxeth_test {
namespace {

class EthPropertyTest : public EthModuleTest {
protected:
    void SetUp() override {
        EthModuleTest::SetUp();
        late_ = &AddCamera(2, Head(20, 215));
        early_ = &AddCamera(3, Head(20, 50));
        StoreDetection(-1, {Address(2), Address(3)});
        Load();
        ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    }
    // The codes camera 1 received while `action` ran.
    template <class F>
    std::vector<uint8_t> CodesDuring(F action) {
        const size_t before = late_->Commands().size();
        action();
        auto all = Codes(*late_);
        return {all.begin() + static_cast<long>(before), all.end()};
    }
    SimEthernetCamera* late_ = nullptr;
    SimEthernetCamera* early_ = nullptr;
};

TEST_F(EthPropertyTest, GettersAndSettersFollowTheirRows) {
    late_->Head().SetValue(22, 30, 0);
    late_->Head().SetValue(19, 512u << 16 | 256, 0);
    struct Case {
        const char* what;
        int msg;
        int id;
        intptr_t value;
        int expected;
        std::vector<uint8_t> codes;
    } cases[] = {
        {"a rate of 30 reads as 2000", DP_GET_PROPERTY, 6, 0, 2000, {22}},
        {"the orientation is stored", DP_SET_PROPERTY, 49, 1, 1, {}},
        {"a turned image swaps the size", DP_GET_PROPERTY, 3, 0, 256 << 16 | 512, {19}},
        {"orientation back", DP_SET_PROPERTY, 49, 0, 1, {}},
        {"an unknown trigger top byte", DP_SET_PROPERTY, 11, 0x9000000, -1, {25}},
        {"a negative bit shift", DP_SET_PROPERTY, 46, -1, -1, {}},
        {"the bit shift kept", DP_GET_PROPERTY, 46, 0, 0, {}},
        {"a bit shift of 2", DP_SET_PROPERTY, 46, 2, 1, {}},
        {"a size the frame path cannot read", DP_SET_PROPERTY, 3, 0x7FFF0010, -1, {}},
        {"shading beyond 6", DP_SET_PROPERTY, 50, 7, -1, {}},
        {"no gain level on kind 20", DP_GET_PROPERTY, 10, 0, -2, {}},
        {"live resolution 3", DP_SET_PROPERTY, 51, 3, -1, {}},
        {"chroma mode 2", DP_SET_PROPERTY, 54, 2, -1, {}},
        {"shutter", DP_SET_PROPERTY, 5, 2000, 0, {117}},
        {"no such property", DP_GET_PROPERTY, 12345, 0, -2, {}},
        {"random frames", DP_GET_PROPERTY, 61, 0, 10, {}},
    };
    for (const Case& c : cases) {
        int result = 0;
        auto codes = CodesDuring([&] { result = Call(c.msg, 1, c.id, c.value); });
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(codes, c.codes) << c.what;
    }
    EXPECT_EQ(Get(1, 3), 512 << 16 | 256) << "the refused size left the frame size alone";

    // The tone tables go as the payload of command 187: three for colour.
    EXPECT_EQ(CodesDuring([&] { EXPECT_EQ(Set(1, 60, 0), 1); }), std::vector<uint8_t>{187});
    auto payloads = late_->LutPayloads();
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].size(), 3072u);
    EXPECT_EQ(late_->Commands().back().command.Param1, 0u);

    // A failed exchange answers -1, never the request's own parameter.
    late_->FailReplies(5, 1);
    EXPECT_EQ(Get(1, 76, 20), -1);
    late_->FailReplies(5, 1);
    EXPECT_EQ(Set(1, 5, 123), -1);
    late_->FailReplies(5, 1);
    EXPECT_EQ(Get(1, 34), -1);
    EXPECT_EQ(Get(1, 76, 20), 0) << "answered again";
}

TEST_F(EthPropertyTest, ListsFollowTheRateTableAndTheCurrentRate) {
    uint32_t rates[64] = {};
    const int rateCount = Call(DP_GET_RECORD_RATE_LIST, 2, P(rates));
    ASSERT_EQ(rateCount, 19) << "firmware 50: the 19-record table";

    early_->Head().SetValue(22, 2000, 0);
    uint32_t shutters[64] = {};
    const int count = Call(DP_GET_SHUTTER_SPEED_LIST, 2, P(shutters));
    std::vector<uint32_t> expected;
    for (int i = 0; i < rateCount; ++i)
        if (rates[i] >= 2000) expected.push_back(rates[i]);
    EXPECT_EQ(expected.front(), 2000u);
    EXPECT_EQ(expected.back(), 100000u);
    for (uint32_t v : {1u, 1000u, 3000u, 250000u}) expected.push_back(v);
    EXPECT_EQ(std::vector<uint32_t>(shutters, shutters + std::max(count, 0)), expected);

    // A rate above every record takes the last record's sizes.
    uint32_t atTop[128] = {}, beyond[128] = {};
    early_->Head().SetValue(22, 100000, 0);
    const int topCount = Call(DP_GET_RESOLUTION_LIST, 2, P(atTop));
    early_->Head().SetValue(22, 200000, 0);
    const int beyondCount = Call(DP_GET_RESOLUTION_LIST, 2, P(beyond));
    ASSERT_GT(topCount, 0);
    EXPECT_EQ(beyondCount, topCount);
    EXPECT_TRUE(std::equal(atTop, atTop + topCount, beyond));

    // Model names by raw kind; a raw kind without a name leaves the buffer.
    char name[64] = "untouched";
    EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 1, P(name)), 1);
    EXPECT_STREQ(name, "QUILLOX-RUR 120KC");
    EXPECT_EQ(Call(DP_CLOSE, 2), 1);
    early_->Head().SetValue(16, 24, 1);
    EXPECT_EQ(Call(DP_OPEN, 2), 1);
    std::strcpy(name, "untouched");
    EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 2, P(name)), 0);
    EXPECT_STREQ(name, "untouched");
}

TEST_F(EthPropertyTest, AfterHeadInfoIsSetEveryExchangeOfEveryCameraFails) {
    EXPECT_EQ(Get(1, 5) >= 0, true);
    EXPECT_EQ(CodesDuring([&] { Set(1, 77, 3); }), std::vector<uint8_t>{147});
    EXPECT_EQ(Get(1, 5), -1);
    EXPECT_EQ(Get(2, 5), -1);
    EXPECT_EQ(Set(2, 5, 1000), -1);
}

}  // namespace
}  // namespace qloxeth_test
