// The value lists of Qlox1394 through its DriverProc: record rates,
// shutter speeds, frame sizes, trigger modes, gain levels and the model
// name, chosen by kind, firmware and the flags of the identify reply.
#include <cstring>

#include "plugin_fixture.h"

namespace qlox_test {
namespace {

// Width goes in the upper 16 bits and height in the lower 16, so Size(512, 256) is 0x02000100. A
// height above 65535 would spill into the width.
constexpr uint32_t Size(uint32_t w, uint32_t h) { return w << 16 | h; }

// Tests that need several cameras call TearDown and SetUp by hand between them, since the
// framework runs the pair just once per test.
class ValueListTest : public PluginTest {
protected:
    // A list message into a 128-entry block (what ZvcLib passes); the
    // entries written, or empty with the answer in `result`.
    std::vector<uint32_t> List(int msg, int* result = nullptr) {
        // The filler marks entries the driver did not write.
        std::vector<uint32_t> block(128, 0xDEADBEEF);
        const int n = Call(msg, 1, reinterpret_cast<intptr_t>(block.data()), 128);
        if (result) *result = n;
        // For an answer of 20, entries 20 to 127 must still hold the filler. With 0 or a negative
        // answer the check starts at entry 0, so an empty or refused list must leave the whole
        // block untouched.
        for (size_t i = n > 0 ? n : 0; i < block.size(); ++i) EXPECT_EQ(block[i], 0xDEADBEEF) << "written past " << n;
        // An empty vector stands for both an empty list and a refusal. A caller that has to tell
        // them apart passes `result`.
        if (n <= 0) return {};
        block.resize(n);
        return block;
    }
};

TEST_F(ValueListTest, Kind20SecondFirmwareAt4500FramesPerSecond) {
    auto camera = Open(Camera(20, 150));
    // Command 22 answers with the current record rate. Changing its value after the open is enough
    // to change the next list.
    camera->Head().SetValue(22, 4500, 0);
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST),
              (std::vector<uint32_t>{Size(512, 512), Size(512, 256), Size(512, 128), Size(512, 64), Size(256, 256),
                                     Size(256, 128), Size(256, 64), Size(256, 32), Size(128, 32), Size(128, 16)}));
    // Unlike the sizes, the rates are not cut down by the current one: at 4500 the list still runs
    // from 60 to 120000.
    const auto rates = List(DP_GET_RECORD_RATE_LIST);
    ASSERT_EQ(rates.size(), 20u);
    EXPECT_EQ(rates.front(), 60u);
    EXPECT_EQ(rates.back(), 120000u);
    EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
}

// The size list shrinks as the rate rises: 17 sizes at 60, two at 100000 and none at 200000.
TEST_F(ValueListTest, FirstFirmwareSizesAtTheEndsOfTheTable) {
    auto camera = Open(Camera(21, 100, false));
    camera->Head().SetValue(22, 60, 0);
    const auto sizes = List(DP_GET_RESOLUTION_LIST);
    ASSERT_EQ(sizes.size(), 17u);
    EXPECT_EQ(sizes.front(), Size(1024, 1024));
    EXPECT_EQ(sizes.back(), Size(64, 32));
    camera->Head().SetValue(22, 100000, 0);
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST), (std::vector<uint32_t>{Size(128, 32), Size(64, 32)}));
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST).size(), 19u);
    // Faster than every record: no size at all.
    camera->Head().SetValue(22, 200000, 0);
    // The count itself is checked here, because 0 means that no size fits, while a refusal would
    // be negative.
    int result = -9;
    List(DP_GET_RESOLUTION_LIST, &result);
    EXPECT_EQ(result, 0);
}

TEST_F(ValueListTest, RotatedSizesComeBackWithTheirHalvesSwapped) {
    auto camera = Open(Camera(21, 250, false));
    camera->Head().SetValue(22, 3000, 0);
    // This setting answers 1 on success, where CP_EXTERNAL_SYNC_MODE below answers 0.
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_GEOMETRIC_CONVERT, 1), 1);
    const auto sizes = List(DP_GET_RESOLUTION_LIST);
    ASSERT_EQ(sizes.size(), 13u);
    EXPECT_EQ(sizes.front(), Size(1024, 512));
    // The unturned entry is Size(128, 16), so 0x00800010 comes back as 0x00100080.
    EXPECT_EQ(sizes.back(), Size(16, 128));
}

TEST_F(ValueListTest, RecordRateTablesByFirmwareAndIdentifyFlags) {
    struct Case {
        uint32_t raw, firmware;
        uint8_t sensorVariant, video;
        size_t count;
        uint32_t first, last;
    };
    // Cases that differ only in `video` show its effect: one more entry, 50, at the front. For
    // kind 33, a sensor variant of 1 goes with a list that ends at 100000 instead of 250000.
    for (Case c : {Case{20, 250, 0, 0, 21, 60, 120000}, Case{20, 250, 0, 1, 22, 50, 120000},
                   Case{33, 107, 0, 0, 25, 60, 250000}, Case{33, 107, 0, 1, 26, 50, 250000},
                   Case{34, 108, 0, 0, 26, 60, 250000}, Case{34, 108, 0, 1, 27, 50, 250000},
                   Case{33, 108, 1, 0, 21, 60, 100000}, Case{33, 108, 1, 1, 22, 50, 100000},
                   Case{22, 200, 0, 0, 10, 60, 32000}, Case{47, 200, 0, 0, 6, 60, 2000}}) {
        PluginTest::TearDown();
        PluginTest::SetUp();
        auto config = Camera(c.raw, c.firmware);
        // The flags must be set before Open, because the camera is identified during the open.
        config.head.sensorVariant = c.sensorVariant;
        config.head.monitorStandard = c.video;
        Open(config);
        const auto rates = List(DP_GET_RECORD_RATE_LIST);
        ASSERT_EQ(rates.size(), c.count) << c.raw << " " << c.firmware;
        EXPECT_EQ(rates.front(), c.first) << c.raw << " " << c.firmware;
        EXPECT_EQ(rates.back(), c.last) << c.raw << " " << c.firmware;
        EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
    }
}

TEST_F(ValueListTest, ExternalSyncGivesOnlyTheCurrentRate) {
    auto camera = Open(Camera(20, 215));
    camera->Head().SetValue(22, 4321, 0);
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_EXTERNAL_SYNC_MODE, 3), 0);
    // The single entry follows the camera's answer to command 22, not a fixed table.
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST), (std::vector<uint32_t>{4321}));
    const auto shutters = List(DP_GET_SHUTTER_SPEED_LIST);
    ASSERT_FALSE(shutters.empty());
    EXPECT_EQ(shutters.front(), 4321u) << "the current rate leads the shutter list";
}

TEST_F(ValueListTest, ShutterListsPerKind) {
    {
        auto camera = Open(Camera(21, 215, false));
        camera->Head().SetValue(22, 2000, 0);
        const auto shutters = List(DP_GET_SHUTTER_SPEED_LIST);
        ASSERT_GE(shutters.size(), 4u);
        EXPECT_EQ(shutters.front(), 2000u);
        // The tail starts again at 1 after larger entries, so this list is not sorted as a whole.
        EXPECT_EQ(std::vector<uint32_t>(shutters.end() - 4, shutters.end()),
                  (std::vector<uint32_t>{1, 1000, 3000, 250000}));
        camera->Head().SetValue(22, 250000, 0);
        // At 250000 the list no longer leads with the rate, and 3000 is gone from the tail.
        EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST), (std::vector<uint32_t>{1, 1000, 250000}));
    }
    PluginTest::TearDown();
    PluginTest::SetUp();
    {
        auto camera = Open(Camera(23, 200, false));
        camera->Head().SetValue(22, 60, 0);
        EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST).size(), 61u) << "the longest list";
        camera->Head().SetValue(22, 100000, 0);
        // Each entry lies above the current 100000, and the rate itself is not listed.
        EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST),
                  (std::vector<uint32_t>{109000, 121000, 136000, 155500, 181500, 217500, 272000}));
    }
    PluginTest::TearDown();
    PluginTest::SetUp();
    {
        auto camera = Open(Camera(34, 120, false));
        camera->Head().SetValue(22, 90000, 0);
        // The last argument, 5, selects the column of the shutter table, so commands 21 and 22
        // both shape this list.
        camera->Head().SetValue(21, 90000, 5);
        // Column 5: rows above 90000 from 91000 on.
        EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST),
                  (std::vector<uint32_t>{90000, 91000, 100000, 150000, 200000, 250000, 500000, 1000000}));
        // Command 21 is refused once. The list then fails with -1, while a kind that has no such
        // list answers -2.
        camera->Head().RejectCode(21, 1);
        int result = 0;
        List(DP_GET_SHUTTER_SPEED_LIST, &result);
        EXPECT_EQ(result, -1);
    }
}

TEST_F(ValueListTest, MicrosecondShutterListOfKind33IsNonIncreasing) {
    auto camera = Open(Camera(33, 120));
    camera->Head().SetValue(22, 20000, 0);
    camera->Head().SetValue(21, 20000, 0);
    // The value is 2584, and (2584 - 64) / 63 gives back the 40 that leads the list.
    camera->Head().SetValue(72, 63 * 40 + 64, 0);  // the camera allows 40 us at this rate
    const auto us = List(DP_GET_SHUTTER_SPEED_TYPE2_LIST);
    ASSERT_FALSE(us.empty());
    EXPECT_EQ(us.front(), 40u);
    // Rows 24 to 40 are 17 entries, plus the leading 40 from the camera.
    EXPECT_EQ(us.size(), 1u + 17u) << "rows faster than 20000: rows 24-40";
    // Sorted in reverse means that no entry rises; equal neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(us.rbegin(), us.rend()));
    EXPECT_EQ(us.back(), 1u) << "1000000/s is one microsecond";

    PluginTest::TearDown();
    PluginTest::SetUp();
    Open(Camera(20, 215));
    int result = 0;
    List(DP_GET_SHUTTER_SPEED_TYPE2_LIST, &result);
    EXPECT_EQ(result, -2);
}

TEST_F(ValueListTest, TriggerAndGainLists) {
    {
        Open(Camera(22, 100));
        const auto codes = List(DP_GET_TRIGGER_MODE_LIST);
        // Kind 22 lacks 0x5000000, which kind 20 below does list.
        EXPECT_EQ(codes.size(), 10u);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x5000000u), 0);
        EXPECT_EQ(List(DP_GET_GAIN_LEVEL_LIST), (std::vector<uint32_t>{0, 2, 3, 4}));
    }
    PluginTest::TearDown();
    PluginTest::SetUp();
    Open(Camera(20, 215));
    // The order is part of the check: 0x4000000 comes before 0x3000000.
    EXPECT_EQ(List(DP_GET_TRIGGER_MODE_LIST),
              (std::vector<uint32_t>{0, 0x1000000, 0x2000000, 0x4000000, 0x3000000, 0x5000000, 0x6000000, 0x7000000,
                                     0x8000001, 0x8000002, 0x8000003}));
    int result = 0;
    List(DP_GET_GAIN_LEVEL_LIST, &result);
    EXPECT_EQ(result, -2);
}

TEST_F(ValueListTest, ModelNameByRawKindAndSensorVariant) {
    struct Case {
        uint32_t raw;
        uint8_t sensorVariant;
        const char* name;
    };
    // A null name marks a raw kind without a model name, for which the call must answer 0 and
    // write nothing.
    for (Case c : {Case{38, 0, "QUILLOX-ORX RS 250KC"}, Case{37, 1, "QUILLOX-ORX RS 100K"},
                   Case{30, 0, "QUILLOX-RUR 120K I2 VORSETH Univ. Ver."}, Case{47, 0, "QUILLOX-LYN 2K I2"},
                   Case{99, 0, nullptr}}) {
        PluginTest::TearDown();
        PluginTest::SetUp();
        auto config = Camera(c.raw, 215);
        config.head.sensorVariant = c.sensorVariant;
        Open(config);
        char block[64];
        std::memset(block, 'x', sizeof block);
        // No block length is passed, so the caller must provide enough room for the name and its
        // terminating zero.
        const int result = Call(DP_GET_DEVICE_NAME, 1, reinterpret_cast<intptr_t>(block));
        if (c.name) {
            EXPECT_EQ(result, 1) << c.raw;
            EXPECT_STREQ(block, c.name);
            // For a 17-character name the zero sits at index 17, and index 18 must still hold the
            // filler.
            EXPECT_EQ(block[std::strlen(c.name) + 1], 'x') << "nothing after the terminating zero";
        } else {
            EXPECT_EQ(result, 0) << c.raw;
            EXPECT_EQ(block[0], 'x');
        }
    }
}

}  // namespace
}  // namespace qlox_test
