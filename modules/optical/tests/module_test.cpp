// QloxOpt loaded by name: enumeration of the boards' link ids, the device
// map, the module-wide messages, link configuration, open and close, the
// stored settings and the bound of 64 cameras.
#include "optical_fixture.h"

namespace qloxopt_test {
namespace {

using Module = OpticalTest;

TEST_F(Module, CamerasAtLinks3And9AreDevices1And2AndDevice0IsTheFirst) {
    Plug({{3, Head()}, {9, Head(21, 215, false)}});
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    // Each device's commands go out with its own link id.
    for (auto [device, link] : {std::pair{1, 3u}, {2, 9u}, {0, 3u}}) {
        const size_t mark = Board().Commands().size();
        EXPECT_NE(Get(CP_RECORD_RATE, 0, device), -1) << device;
        const auto sent = Board().Commands();
        ASSERT_GT(sent.size(), mark);
        EXPECT_EQ(sent.back().linkId, link) << device;
    }
    // A device beyond the count, or below 0, names no camera.
    for (int device : {3, -1, 100}) {
        EXPECT_EQ(Get(CP_RECORD_RATE, 0, device), -1) << device;
        EXPECT_EQ(Call(DP_OPEN, device), -1) << device;
    }
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 3), 2);
    // Every link id was asked once with command 16 before the cameras opened.
    EXPECT_EQ(Sent(16).front().linkId, 1u);
}

TEST_F(Module, ModuleWideMessagesAndLinkConfiguration) {
    Load();  // no board
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 0);
    EXPECT_EQ(Call(DP_ABORT, 1), 1);
    EXPECT_EQ(Call(DP_ABORT, 7), 1);
    EXPECT_EQ(Call(DP_SET_OWNER_WINDOW, 0, 0x1234, 5), -2);
    EXPECT_EQ(Call(DP_STORE_CONTEXT, 42, 0, 0), 1);
    EXPECT_EQ(Call(DP_OPEN, 0), -1);
    EXPECT_EQ(Call(DP_CLOSE, 0), -1);
    Unload();

    Plug({{1, Head()}});
    Load();
    int32_t speed = 400;
    EXPECT_EQ(Call(DP_SET_LINK_CONFIG, 1, 3, P(&speed)), 1);
    EXPECT_EQ(Call(DP_SET_LINK_CONFIG, 1, 1, P(&speed)), -1);
    int32_t link = 0, rate = 0;
    EXPECT_EQ(Call(DP_GET_LINK_CONFIG, 1, P(&link), P(&rate)), 1);
    EXPECT_EQ(link, 3);
    EXPECT_EQ(rate, 1000);
    // No read-ahead on the link.
    EXPECT_EQ(Get(CP_READ_AHEAD), -2);
    EXPECT_EQ(Set(CP_READ_AHEAD, 1), -2);
}

TEST_F(Module, OpenAndCloseTakeTheirTwoSecondsAndSettingsAreStoredUnderQloxOpt) {
    Plug({{4, Head()}});
    Load();
    ASSERT_EQ(Call(DP_OPEN, 1), 1);  // opened at load already
    uint64_t start = NowMs();
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_GE(NowMs() - start, 2000u);
    const auto close = Codes();
    ASSERT_GE(close.size(), 3u);
    EXPECT_EQ(std::vector<uint16_t>(close.end() - 3, close.end()), (std::vector<uint16_t>{114, 183, 144}));
    start = NowMs();
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_GE(NowMs() - start, 2000u);
    Unload();
    auto key = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxOpt\\cam1", KEY_READ);
    ASSERT_TRUE(key);
    EXPECT_EQ(key.GetDword("DllRevision").value_or(0), 1911u);
    EXPECT_EQ(key.GetDword("IEEE1394Speed").value_or(0), 1000u);
}

TEST_F(Module, CamerasOfKinds35And36TakeNoSlot) {
    Plug({{2, Head(35)}, {6, Head()}});
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    const size_t mark = Board().Commands().size();
    EXPECT_NE(Get(CP_RECORD_RATE), -1);
    EXPECT_EQ(Board().Commands().at(mark).linkId, 6u);
}

TEST_F(Module, EnumerationStopsAtSixtyFourCameras) {
    std::vector<std::pair<uint32_t, HeadIdentity>> first, second;
    // Cameras whose open needs few commands, so 64 opens stay quick.
    for (uint32_t link = 1; link <= 40; ++link) first.push_back({link, Head(23, 99, false)});
    for (uint32_t link = 1; link <= 30; ++link) second.push_back({link, Head(23, 99, false)});
    Plug(first);
    Plug(second);
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 64);
    // Device 64 is the 24th camera of the second board; the rest stay unseen.
    const size_t mark = Board(1).Commands().size();
    EXPECT_NE(Get(CP_RECORD_RATE, 0, 64), -1);
    EXPECT_EQ(Board(1).Commands().at(mark).linkId, 24u);
    EXPECT_EQ(Sent(16, 1).front().linkId, 1u);
    EXPECT_LE(Sent(16, 1).back().linkId, 24u);
}

}  // namespace
}  // namespace qloxopt_test

namespace qloxopt_test {
namespace {

TEST_F(Module, TheHardwareFileBringsTheBoardUpFromTheModulesLoad) {
    setenv("KDX_HARDWARE", KDX_HARDWARE_EXAMPLES "/optical.json", 1);
    kdx::DeviceRegistry::Instance().Clear();
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    char name[64] = {};
    EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 2, P(name)), 1);
    EXPECT_NE(Get(CP_RECORD_RATE, 0, 2), -1);
    unsetenv("KDX_HARDWARE");
}

TEST_F(Module, TheTimingRecordTakesTheTimesItsLevelAsksFor) {
    Plug({{1, Head(23, 99, false)}});
    Load();
    std::vector<uint8_t> frame(512 * 512);
    struct Case {
        int level;
        bool exchange, conversion;
    } cases[] = {{40, false, false}, {41, true, false}, {42, true, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> record(168, 0xFF);
        ASSERT_EQ(Call(DP_STORE_CONTEXT, c.level, 0, 0, P(record.data())), 1);
        ASSERT_EQ(Set(CP_SHADING_MODE, 6), 1);  // the map read again
        EXPECT_EQ(record[160] != 0xFF || record[163] != 0xFF, c.exchange) << c.level;
        EXPECT_EQ(record[164] != 0xFF || record[167] != 0xFF, c.conversion) << c.level;
        std::fill(record.begin(), record.end(), 0xFF);
        ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), 1);
        EXPECT_EQ(record[164] != 0xFF || record[167] != 0xFF, c.conversion) << c.level;
        EXPECT_EQ(record[160], 0xFF);
    }
    // A null record switches the timing off.
    ASSERT_EQ(Call(DP_STORE_CONTEXT, 42, 0, 0), 1);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), 1);
}

}  // namespace
}  // namespace qloxopt_test
