// Properties and lists of the Gigabit-Ethernet cameras through DriverProc:
// one table of property cases and one of list cases, each against a camera
// head whose identity or values the case sets.
#include <cstring>

#include "geth_module_fixture.h"

namespace qloxgeth_test {
namespace {

using kdx::sim::HeadCommand;

// The last command of `code` the head executed.
HeadCommand Last(GigeHeadCamera& camera, uint16_t code) {
    HeadCommand found;
    for (const auto& c : camera.Head().Log())
        if (c.code == code) found = c;
    return found;
}

TEST_F(GEthModuleTest, PropertyCases) {
    GigeHeadCamera& mono = AddCamera(2, 33, Head(33, 110, false));
    StoreDetection({Address(2)});
    Load();
    ASSERT_EQ(Call(DP_OPEN, 0), 1);

    // The resolution set says whether the size is a standard one.
    EXPECT_EQ(Set(1, CP_RESOLUTION, 512 << 16 | 512), 0);
    EXPECT_EQ(Last(mono, 115), (HeadCommand{115, 512u << 16 | 512u, 0}));
    EXPECT_EQ(Set(1, CP_RESOLUTION, 512 << 16 | 496), 0);
    EXPECT_EQ(Last(mono, 115), (HeadCommand{115, 512u << 16 | 496u, 1}));
    EXPECT_EQ(Set(1, CP_RESOLUTION, 512 << 16 | 500), 0);
    EXPECT_EQ(Last(mono, 115), (HeadCommand{115, 512u << 16 | 500u, 1}));
    EXPECT_EQ(Set(1, CP_RESOLUTION, 512 << 16 | 501), -1) << "an odd side is refused";

    // Turned by 90 degrees, the caller sees width and height swapped.
    mono.Head().SetValue(19, 512u << 16 | 256u, 0);
    ASSERT_EQ(Set(1, CP_GEOMETRIC_CONVERT, 1), 1);
    EXPECT_EQ(Get(1, CP_RESOLUTION_WIDTH), 256);
    EXPECT_EQ(Get(1, CP_RESOLUTION), static_cast<int>(256u << 16 | 512u));
    ASSERT_EQ(Set(1, CP_GEOMETRIC_CONVERT, 0), 1);

    // Manual trigger with 16 frames: the camera's own code for manual.
    EXPECT_EQ(Set(1, CP_TRIGGER_MODE, 0x4000010), 0);
    EXPECT_EQ(Last(mono, 121), (HeadCommand{121, 0x3000000, 16}));

    EXPECT_EQ(Set(1, CP_LIVE_RESOLUTION_MODE, 3), -1);
    EXPECT_EQ(Get(1, CP_LIVE_RESOLUTION_MODE), 0);

    mono.Head().SetValue(22, 30, 0);
    EXPECT_EQ(Get(1, CP_RECORD_RATE), 2000);

    // A monochrome camera has no colour temperature.
    EXPECT_EQ(Get(1, CP_COLOR_TEMPERATURE), -1);
    // The camera's number is its address, CameraID its last byte.
    EXPECT_EQ(static_cast<uint32_t>(Get(1, CP_CAMERA_ID)), Address(2));

    // Variable entries outside 1-20 and rate 0 are refused before the camera.
    mono.Head().ClearLog();
    EXPECT_EQ(Set(1, CP_DELETE_VARIABLE_ENTRY, 0), -1);
    EXPECT_EQ(Set(1, CP_DELETE_VARIABLE_ENTRY, 21), -1);
    EXPECT_EQ(Call(DP_SET_VARIABLE_SETTING, 1, 0 << 8 | 3, 256 << 16 | 64, 0), -1);
    EXPECT_EQ(Call(DP_SET_VARIABLE_SETTING, 1, 1000 << 8 | 0, 256 << 16 | 64, 0), -1);
    EXPECT_EQ(Call(DP_SET_VARIABLE_SETTING, 1, 1000 << 8 | 21, 256 << 16 | 64, 0), -1);
    EXPECT_TRUE(mono.Head().Log().empty());
    EXPECT_NE(Call(DP_SET_VARIABLE_SETTING, 1, 1000 << 8 | 3, 256 << 16 | 64, 0), -1);
    int32_t size = 0, position = 0;
    EXPECT_EQ(Call(DP_GET_VARIABLE_SETTING, 1, 3, P(&size), P(&position)), 1000);
    EXPECT_EQ(size, 256 << 16 | 64);

    // The partition block count comes from the camera; the caller's list
    // gets at most 128 entries.
    mono.Head().SetValue(30, 0, 500);
    std::vector<uint32_t> blocks(130, 0xEEEEEEEE);
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(blocks.data())), 128);
    EXPECT_EQ(blocks[128], 0xEEEEEEEEu);
}

struct ListCase {
    const char* name;
    uint32_t rawKind, firmware;
    uint8_t variant, memory, monitor;
};

TEST_F(GEthModuleTest, ListCases) {
    HeadIdentity h = Head(38, 110, true);
    h.sensorVariant = 1;
    h.monitorStandard = 1;
    h.partitionFlag = 3;
    h.width = 1024;
    h.height = 1024;
    GigeHeadCamera& colour = AddCamera(2, 38, h);
    HeadIdentity plain = Head(38, 110, true);
    AddCamera(3, 38, plain);
    StoreDetection({Address(2), Address(3)});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    (void)colour;

    std::vector<int32_t> list(256, 0);
    // Variant 1 with the 50 frames/s tables.
    ASSERT_EQ(Call(DP_GET_RECORD_RATE_LIST, 1, P(list.data())), 22);
    EXPECT_EQ(list[0], 50);
    EXPECT_EQ(list[21], 100000);

    ASSERT_EQ(Call(DP_GET_TRIGGER_MODE_LIST, 1, P(list.data())), 11);
    EXPECT_EQ(list[3], 0x4000000);
    EXPECT_EQ(list[4], 0x3000000);

    char name[64] = {};
    EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 2, P(name)), 1);
    EXPECT_STREQ(name, "QUILLOX-ORX RS 250KC");
    EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 1, P(name)), 1);
    EXPECT_STREQ(name, "QUILLOX-ORX RS 100KC");

    ASSERT_EQ(Get(1, CP_RESOLUTION), static_cast<int>(1024u << 16 | 1024u));
    int32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(Call(DP_GET_PARTITION_INFO, 1, P(&a), P(&b), P(&c)), 1);
    EXPECT_EQ(a, 64);
    EXPECT_EQ(b, 14336);
    EXPECT_EQ(c, -1);

    // Variant 1, monitor-out 1: 64 rates with 50 in front.
    const int rates = Call(DP_GET_VARIABLE_RATE_LIST, 1, P(list.data()));
    ASSERT_EQ(rates, 65);
    EXPECT_EQ(list[0], 50);
    EXPECT_EQ(list[1], 60);
    EXPECT_EQ(list[64], 100000);
}

}  // namespace
}  // namespace qloxgeth_test
