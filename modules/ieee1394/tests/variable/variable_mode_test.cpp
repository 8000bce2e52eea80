// Variable-resolution mode of Qlox1394 through its DriverProc, over
// simulated IEEE 1394 cameras of kinds 33/34: the variable rate lists, the
// size and rate limits, the mirrored entries and the mode state, and how
// the mode shapes the resolution list.
#include <algorithm>
#include <cmath>
#include <functional>

#include "plugin_fixture.h"

namespace qlox_test {
namespace {

// Width goes in the high half and height in the low half, the packing the driver uses for a frame
// size: 768 x 400 is 0x03000190. The height has to stay below 65536 or it would run into the
// width.
constexpr uint32_t Size(uint32_t w, uint32_t h) { return w << 16 | h; }
// Clocks per second. Dividing by a rate gives the frame period the read-out is held against: 1000
// frames/s leaves 63000 clocks.
constexpr int32_t kClock = 63000000;

// The read-out of a w x h frame in clocks, as the camera's sensor needs it.
int64_t Readout(int64_t w, int64_t h) { return static_cast<int64_t>(std::trunc((w / 32.0 + 7) * h / 2.0 + 150)); }

// Helpers for the messages of device 1. They pack the arguments the way the driver unpacks them,
// so the tests can speak of entries, rates and sizes.
class VariableModeTest : public PluginTest {
protected:

    // A list message into a block of `room` entries; the entries written,
    // with a check that nothing was written past them.
    std::vector<int32_t> List(int msg, int* result, int room = 128, intptr_t b = 128) {
        // The 16 extra words behind `room` are guard space: an overrun lands in them and shows as
        // a changed pattern instead of corrupting the heap.
        std::vector<int32_t> block(room + 16, 0x5A5A5A5A);
        const int n = Call(msg, 1, P(block.data()), b);
        *result = n;
        // A negative answer counts as nothing written, so a refused message must leave the whole
        // block untouched.
        for (size_t i = n > 0 ? n : 0; i < block.size(); ++i) EXPECT_EQ(block[i], 0x5A5A5A5A) << "written past " << n;
        block.resize(n > 0 ? n : 0);
        return block;
    }
    // The entry number takes the low byte and the rate the bits above it: entry 3 at 1000 is 3 |
    // 256000 = 256003.
    int SetEntry(int n, int rate, uint32_t size, uint32_t position) {
        return Call(DP_SET_VARIABLE_SETTING, 1, n | rate << 8, static_cast<int32_t>(size),
                    static_cast<int32_t>(position));
    }
    // The answer is the entry's rate, 0 for an empty entry, or a negative refusal; size and
    // position come back through the references.
    int GetEntry(int n, int32_t& size, int32_t& position) {
        return Call(DP_GET_VARIABLE_SETTING, 1, n, P(&size), P(&position));
    }
};

TEST_F(VariableModeTest, RateListFollowsSensorVariantAndVideoStandard) {
    struct Case {
        uint8_t sensorVariant, video;
        size_t count;
        int32_t first, last;
    };
    for (Case c : {Case{0, 0, 72, 60, 250000}, Case{0, 1, 73, 50, 250000}, Case{1, 0, 64, 60, 100000},
                   Case{1, 1, 65, 50, 100000}}) {
        // The framework has already run SetUp for the first case, so each pass ends the running
        // fixture before starting a new one. The last one is ended by the framework.
        PluginTest::TearDown();
        PluginTest::SetUp();
        auto config = Camera(34, 120);
        config.head.sensorVariant = c.sensorVariant;
        config.head.monitorStandard = c.video;
        Open(config);
        int n = 0;
        const auto rates = List(DP_GET_VARIABLE_RATE_LIST, &n);
        ASSERT_EQ(rates.size(), c.count) << int(c.sensorVariant) << " " << int(c.video);
        EXPECT_EQ(rates.front(), c.first);
        EXPECT_EQ(rates.back(), c.last);
        EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
    }
}

TEST_F(VariableModeTest, RateListKeepsToTheCallersBlockAndToVariableKinds) {
    Open(Camera(33, 120));
    int n = 0;
    const auto rates = List(DP_GET_VARIABLE_RATE_LIST, &n, 10, 10);
    EXPECT_EQ(n, 10) << "a block of 10 takes the first 10 rates";
    EXPECT_EQ(rates.back(), 1200);
    EXPECT_EQ(Call(DP_GET_VARIABLE_RATE_LIST, 1, 0, 128), -1) << "no block";

    PluginTest::TearDown();
    PluginTest::SetUp();
    // Kind 20 has no variable mode. The list message refuses with -1, while the entry and mode
    // messages refuse with -2.
    Open(Camera(20, 250));
    List(DP_GET_VARIABLE_RATE_LIST, &n);
    EXPECT_EQ(n, -1);
    int32_t size = 0, position = 0;
    EXPECT_EQ(GetEntry(1, size, position), -2);
    EXPECT_EQ(SetEntry(1, 1000, Size(256, 256), 0), -2);
    EXPECT_EQ(Call(DP_GET_VARIABLE_CAM_MODE, 1, P(&size), P(&position)), -2);
}

TEST_F(VariableModeTest, FrameRateLimitHoldsTheReadoutAndMargin) {
    // The limits need no camera and no variable kind.
    Open(Camera(20, 250));
    // The expected rate is the clock divided by the read-out plus 5 clocks, rounded down. For 512
    // x 256 that is (16 + 7) * 128 + 150 = 3094, so 63000000 / 3099; for 128 x 16 it is 238 + 5,
    // giving 259259. A side of zero or less has no answer.
    struct Case {
        int w, h, rate;
    } cases[] = {{1024, 1024, 3130}, {128, 16, 259259}, {512, 256, 63000000 / 3099}, {0, 16, -1}, {128, -16, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Call(DP_GET_VARIABLE_MAX_FRAME_RATE, 1, c.w, c.h), c.rate) << c.w << " x " << c.h;
}

TEST_F(VariableModeTest, WidthAndHeightLimits) {
    Open(Camera(33, 120));
    // `other` is the side held fixed: the height when the width is asked for, the width when the
    // height is. At 250000 the period is 252 clocks, so 128 x 16 with its 238 still fits below
    // 247.
    struct Case {
        int msg, rate, other, expected;
    } cases[] = {
        {DP_GET_VARIABLE_MAX_WIDTH, 250000, 16, 128},  // even 256 x 16 (270 clocks) misses 252 - 5
        {DP_GET_VARIABLE_MAX_WIDTH, 60, 1024, 1024},   // everything fits: capped
        {DP_GET_VARIABLE_MAX_HEIGHT, 250000, 128, 16},
        {DP_GET_VARIABLE_MAX_HEIGHT, 60, 1024, 1024},
    };
    for (const Case& c : cases) {
        int32_t out = -7;
        EXPECT_EQ(Call(c.msg, 1, c.rate, c.other, P(&out)), 1);
        EXPECT_EQ(out, c.expected) << c.msg << " at " << c.rate;
    }
    // In between: the answer fits with the margin, one step more does not.
    for (int rate : {1000, 5000, 20000, 60000}) {
        // Widths move in steps of 128 and heights in steps of 16, so testing the answer and its
        // next step pins the limit exactly. At 20000 the bound is 3145 clocks: 512 x 256 needs
        // 3094 and fits, 640 x 256 needs 3606 and does not.
        const int64_t p = kClock / rate;
        int32_t w = 0, h = 0;
        ASSERT_EQ(Call(DP_GET_VARIABLE_MAX_WIDTH, 1, rate, 256, P(&w)), 1);
        EXPECT_EQ(w % 128, 0);
        // The fit is checked only above the smallest width, because at 60000 the bound is 1045
        // clocks and even 128 x 256 needs 1558.
        if (w > 128) {
            EXPECT_LT(Readout(w, 256), p - 5) << rate;
        }
        // At 1024 the cap sets the answer, not the read-out, so a wider frame might still fit the
        // period.
        if (w < 1024) {
            EXPECT_GE(Readout(w + 128, 256), p - 5) << rate;
        }
        ASSERT_EQ(Call(DP_GET_VARIABLE_MAX_HEIGHT, 1, rate, 512, P(&h)), 1);
        EXPECT_EQ(h % 16, 0);
        if (h > 16) {
            EXPECT_LT(Readout(512, h), p - 5) << rate;
        }
        if (h < 1024) {
            EXPECT_GE(Readout(512, h + 16), p - 5) << rate;
        }
    }
    // The odd start value shows that a refused call leaves the output alone.
    int32_t out = -7;
    EXPECT_EQ(Call(DP_GET_VARIABLE_MAX_WIDTH, 1, 0, 256, P(&out)), -1) << "rate 0 has no period";
    EXPECT_EQ(out, -7);
}

// The search runs from 128 x 16 through growing heights up to a square, then widens by 128 at the
// same height and grows the height again. Read-out rises at each step, so the last size that fits
// is the only right answer.
TEST_F(VariableModeTest, LargestFrameGrowsSquareBySquare) {
    Open(Camera(33, 120));
    auto limit = [&](int rate) {
        int32_t w = 0, h = 0;
        EXPECT_EQ(Call(DP_GET_VARIABLE_MAX_RESOLUTION, 1, rate, P(&w), P(&h)), 1);
        return Size(w, h);
    };
    EXPECT_EQ(limit(60), Size(1024, 1024));
    EXPECT_EQ(limit(3000), Size(1024, 1024)) << "20118 clocks fit 21000 - 5";
    EXPECT_EQ(limit(250000), Size(128, 16)) << "128 x 32 (326 clocks) misses 252";
    // These rates all stop the search below 1024, so a next size exists to test. At 4000 the bound
    // is 15745 clocks: 896 x 880 needs 15550 and fits, 896 x 896 needs 15830 and does not.
    for (int rate : {4000, 10000, 50000, 125000}) {
        const uint32_t s = limit(rate);
        const int64_t w = s >> 16, h = s & 0xFFFF, p = kClock / rate;
        EXPECT_LT(Readout(w, h), p - 5) << rate;
        EXPECT_TRUE(h <= w && w % 128 == 0 && h % 16 == 0) << rate;
        // The next size of the sequence no longer fits.
        ASSERT_LT(w, 1024) << rate;
        // Below a square the height grows by 16; at a square the width grows by 128 and the height
        // stays.
        const int64_t nw = h < w ? w : w + 128, nh = h < w ? h + 16 : h;
        EXPECT_GE(Readout(nw, nh), p - 5) << rate;
    }
    int32_t w = -7, h = -7;
    EXPECT_EQ(Call(DP_GET_VARIABLE_MAX_RESOLUTION, 1, -5, P(&w), P(&h)), -1);
}

TEST_F(VariableModeTest, OpenMirrorsTheStoredEntries) {
    auto config = Camera(33, 120);
    auto camera = Add(config);
    auto& head = camera->Head();
    const uint32_t entry7[5] = {2000, 31500, Size(768, 400), 128u << 16 | 312, 27000};
    // The entry has to be in the camera before Load, since the open is what copies the entries
    // into the module.
    for (uint32_t f = 0; f < 5; ++f) head.SetVariableEntry(7, f, entry7[f]);
    Load();
    int reads = 0;
    for (const auto& c : head.Log())
        if (c.code == 70) ++reads;
    EXPECT_EQ(reads, 60) << "three reads for each of 20 entries";
    head.ClearLog();
    int32_t size = 0, position = 0;
    EXPECT_EQ(GetEntry(7, size, position), 2000);
    EXPECT_EQ(static_cast<uint32_t>(size), Size(768, 400));
    EXPECT_EQ(static_cast<uint32_t>(position), 128u << 16 | 312);
    EXPECT_EQ(GetEntry(6, size, position), 0) << "an empty entry";
    EXPECT_TRUE(head.Log().empty()) << "entries come from the module's copy";
    // Entries are numbered 1 to 20, so both neighbours of that range are refused.
    for (int n : {0, 21, -1}) EXPECT_EQ(GetEntry(n, size, position), -1) << n;
}

TEST_F(VariableModeTest, SetWritesTheFiveFieldsOfAnEntry) {
    auto camera = Open(Camera(33, 120));
    auto& head = camera->Head();
    EXPECT_EQ(SetEntry(3, 1000, Size(512, 256), 64u << 16 | 32), 0);
    const auto log = head.Log();
    ASSERT_EQ(log.size(), 5u);
    // The fields are rate, period, size, position and the clocks left after the read-out. At 1000
    // the period is 63000 and 512 x 256 takes 3094, which leaves 59906.
    const uint32_t expected[5] = {1000, 63000, Size(512, 256), 64u << 16 | 32, 63000 - 3094};
    for (uint32_t f = 0; f < 5; ++f) {
        // The first parameter holds the entry in its high half and the field in its low half, and
        // the fields must arrive in ascending order.
        EXPECT_EQ(log[f], (HeadCommand{132, 3u << 16 | f, expected[f]}));
        EXPECT_EQ(head.VariableEntry(3, f), expected[f]);
    }
    int32_t size = 0, position = 0;
    EXPECT_EQ(GetEntry(3, size, position), 1000);
    EXPECT_EQ(static_cast<uint32_t>(size), Size(512, 256));

    // Only the last write decides; the module keeps the values either way.
    head.RejectCode(132, 4);
    EXPECT_EQ(SetEntry(4, 2000, Size(256, 256), 0), 0);
    // An entry takes five writes, so four rejections spare the last one and five reach it too.
    head.RejectCode(132, 5);
    EXPECT_EQ(SetEntry(5, 2000, Size(256, 128), 0), -1);
    EXPECT_EQ(GetEntry(5, size, position), 2000);

    // Nothing reaches the camera for an entry it does not keep or a rate
    // without a frame period.
    head.ClearLog();
    EXPECT_EQ(SetEntry(0, 1000, Size(256, 256), 0), -1);
    EXPECT_EQ(SetEntry(21, 1000, Size(256, 256), 0), -1);
    EXPECT_EQ(SetEntry(2, 0, Size(256, 256), 0), -1);
    EXPECT_TRUE(head.Log().empty());
}

TEST_F(VariableModeTest, CamModeReportsStateAndEntry) {
    auto camera = Open(Camera(34, 120));
    auto& head = camera->Head();
    head.SetValue(69, 1, 0x00ABCD05);
    int32_t state = -7, entry = -7;
    EXPECT_EQ(Call(DP_GET_VARIABLE_CAM_MODE, 1, P(&state), P(&entry)), 1);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(entry, 5) << "the low byte of the second word";
    // A single rejected read has to fail the message without touching the outputs.
    head.RejectCode(69, 1);
    state = entry = -7;
    EXPECT_EQ(Call(DP_GET_VARIABLE_CAM_MODE, 1, P(&state), P(&entry)), -1);
    EXPECT_EQ(state, -7);
}

TEST_F(VariableModeTest, ResolutionListInTheVariableMode) {
    auto camera = Open(Camera(33, 120));
    auto& head = camera->Head();
    // The camera reports 2000 as its current rate, which the automatic size further down depends
    // on.
    head.SetValue(22, 2000, 0);
    ASSERT_EQ(SetEntry(2, 2000, Size(768, 400), 0), 0);
    ASSERT_EQ(Set(CP_VARIABLE_CHANNEL, 2), 0);
    EXPECT_EQ(static_cast<uint32_t>(Get(CP_RESOLUTION)), Size(768, 400));
    // Fixed sizes stay in the list only if both sides fit within the entry's 768 x 400; 512 x 384
    // does, while anything 512 high would not.
    const std::vector<uint32_t> inside = {Size(512, 384), Size(512, 256), Size(512, 128), Size(512, 64),
                                          Size(320, 240), Size(256, 256), Size(256, 128), Size(256, 64),
                                          Size(256, 32),  Size(128, 256), Size(128, 128), Size(128, 64),
                                          Size(128, 48),  Size(128, 32),  Size(128, 16)};
    int n = 0;
    auto sizes = List(DP_GET_RESOLUTION_LIST, &n);
    std::vector<uint32_t> expected = {Size(768, 400)};
    expected.insert(expected.end(), inside.begin(), inside.end());
    EXPECT_EQ(std::vector<uint32_t>(sizes.begin(), sizes.end()), expected);

    // Rotated by 90 degrees every size comes with its halves swapped.
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 1), 1);
    sizes = List(DP_GET_RESOLUTION_LIST, &n);
    ASSERT_EQ(sizes.size(), expected.size());
    // The shift left drops the old width out of the 32 bits, so the halves swap without a mask:
    // 768 x 400 becomes 400 x 768.
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(static_cast<uint32_t>(sizes[i]), expected[i] << 16 | expected[i] >> 16);
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 0), 1);

    // Automatic size: the largest frame at the current rate comes first.
    head.SetValue(69, 2, 0);
    int32_t w = 0, h = 0;
    ASSERT_EQ(Call(DP_GET_VARIABLE_MAX_RESOLUTION, 1, 2000, P(&w), P(&h)), 1);
    sizes = List(DP_GET_RESOLUTION_LIST, &n);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(static_cast<uint32_t>(sizes[0]), Size(w, h));
    for (size_t i = 1; i < sizes.size(); ++i) {
        EXPECT_LE(static_cast<uint32_t>(sizes[i]) >> 16, static_cast<uint32_t>(w));
        EXPECT_LE(static_cast<uint32_t>(sizes[i]) & 0xFFFF, static_cast<uint32_t>(h));
    }

    // An entry number the camera should not report names no frame.
    head.SetValue(69, 1, 25);
    // The answer is an empty list, not an error, for entry 25 of 20.
    List(DP_GET_RESOLUTION_LIST, &n);
    EXPECT_EQ(n, 0);
    // Out of the mode the fixed tables apply again.
    ASSERT_EQ(Set(CP_VARIABLE_CHANNEL, 0), 0);
    sizes = List(DP_GET_RESOLUTION_LIST, &n);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(static_cast<uint32_t>(sizes[0]), Size(1024, 1024));
}

TEST_F(VariableModeTest, ModeFollowsRateAndResolutionReads) {
    auto camera = Open(Camera(33, 120));
    auto& head = camera->Head();
    // Each call is held back in a function so that the log can be cleared right before it. The
    // codes are compared in order: 69 reads the mode and closes the first three sequences, while
    // setting the rate only reads the resolution again with 19 and 73.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::vector<uint16_t> codes;
    } cases[] = {
        {"rate get", [&] { Get(CP_RECORD_RATE); }, {22, 69}},
        {"resolution get", [&] { Get(CP_RESOLUTION); }, {19, 73, 69}},
        {"resolution set", [&] { Set(CP_RESOLUTION, Size(768, 400)); }, {115, 73, 69}},
        {"rate set, no refresh", [&] { Set(CP_RECORD_RATE, 1000); }, {118, 19, 73}},
    };
    for (const Case& c : cases) {
        head.ClearLog();
        c.call();
        EXPECT_EQ(Codes(head.Log()), c.codes) << c.what;
    }
}

TEST_F(VariableModeTest, DeleteClearsTheEntryTheCameraDropped) {
    auto camera = Open(Camera(33, 120));
    auto& head = camera->Head();
    ASSERT_EQ(SetEntry(3, 1000, Size(512, 256), 0), 0);
    ASSERT_EQ(SetEntry(4, 500, Size(512, 512), 0), 0);
    int32_t size = 0, position = 0;

    // Only the next delete is rejected. The module's copy must survive it, or it would no longer
    // match the camera; the second try then goes through and clears both.
    head.RejectCode(131, 1);
    EXPECT_EQ(Set(CP_DELETE_VARIABLE_ENTRY, 3), -1);
    EXPECT_EQ(GetEntry(3, size, position), 1000) << "unanswered: the entry stays";

    EXPECT_EQ(Set(CP_DELETE_VARIABLE_ENTRY, 3), 0);
    EXPECT_EQ(GetEntry(3, size, position), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(head.VariableEntry(3, 0), 0u);
    EXPECT_EQ(GetEntry(4, size, position), 500) << "other entries stay";

    EXPECT_EQ(Set(CP_DELETE_VARIABLE_ENTRY, 30), -1) << "the camera's -1 is passed on";
    EXPECT_EQ(GetEntry(4, size, position), 500);
}

}  // namespace
}  // namespace qlox_test
