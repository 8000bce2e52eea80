// The open and close of a new-generation camera through DriverProc: the
// switches the open settles from the camera's kind, firmware and answers,
// the commands each kind is asked, the buffers the close gives back, and
// the close of every camera still open when the module is unloaded.
#include <algorithm>

#include "plugin_fixture.h"

namespace qlox_test {
namespace {

// CP_DEBUG_FLAGS: gain 1, black level 2, crosstalk 4, kind default gains 8.
constexpr int kGain = 1, kBlack = 2, kCrosstalk = 4, kKindGains = 8;
constexpr uint32_t kNoAnswer = 0xFFFFFFFF;  // the command is refused

bool Asked(const std::vector<HeadCommand>& log, uint16_t code, uint32_t a = kNoAnswer) {
    return std::any_of(log.begin(), log.end(),
                       [&](const HeadCommand& c) { return c.code == code && (a == kNoAnswer || c.a == a); });
}

TEST_F(PluginTest, OpenSettlesTheCorrectionSwitchesFromKindFirmwareAndCamera) {
    struct Case {
        uint32_t rawKind;
        uint32_t firmware;
        uint32_t crosstalkAnswer;   // command 70, a = 0 (kNoAnswer: refused)
        uint32_t blackLevelAnswer;  // command 55 (kNoAnswer: refused)
        bool blackLevelAsked;
        int flags;
    } cases[] = {
        // Kinds 33/34: crosstalk on below firmware 114; black level from 55.
        {33, 113, 1, 1, true, kGain | kBlack | kCrosstalk | kKindGains},
        {33, 114, 1, 0, true, kGain | kKindGains},
        {34, 114, 0, 3, true, kGain | kBlack | kKindGains},
        {34, 200, 0, 2, true, kGain | kKindGains},
        // Kinds 20/21: crosstalk on below 211, from 211 the camera decides.
        {20, 210, 0, 2, true, kGain | kCrosstalk | kKindGains},
        {20, 211, 1, 5, true, kGain | kBlack | kCrosstalk | kKindGains},  // 5 leaves black level on
        {21, 211, 0, 1, true, kGain | kBlack | kKindGains},
        {20, 211, kNoAnswer, 1, true, kGain | kBlack | kKindGains},
        // Black level state asked only above firmware 101 on kinds 20/21.
        {20, 101, 0, 0, false, kGain | kBlack | kCrosstalk | kKindGains},
        {21, 102, 0, 0, true, kGain | kCrosstalk | kKindGains},
        // Kinds 22/23 always ask it; other kinds keep crosstalk on.
        {22, 100, 0, 0, true, kGain | kCrosstalk | kKindGains},
        {23, 100, 0, kNoAnswer, true, kGain | kBlack | kCrosstalk | kKindGains},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("raw kind " + std::to_string(c.rawKind) + " firmware " + std::to_string(c.firmware));
        auto camera = Add(Camera(c.rawKind, c.firmware));
        if (c.crosstalkAnswer == kNoAnswer)
            camera->Head().RejectCode(70);
        else
            camera->Head().SetValue(70, c.crosstalkAnswer, 0);
        if (c.blackLevelAnswer == kNoAnswer)
            camera->Head().RejectCode(55);
        else
            camera->Head().SetValue(55, c.blackLevelAnswer, 0);
        Load();
        ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_DEBUG_FLAGS), c.flags);
        EXPECT_EQ(Asked(camera->Head().Log(), 55), c.blackLevelAsked);
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(PluginTest, EachKindIsAskedItsOwnOpenCommands) {
    // Kind 23 before firmware 100 reads no channel gain and, before 111, no
    // head information.
    auto early = Add(Camera(23, 99, false));
    // Kinds 33/34: black calibration map, sync mode, reference map, camera
    // id, then variable entries, edge level, colour matrix and auto
    // exposure; no channel gains and no head information.
    auto variable = Add(Camera(33, 215));
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);

    EXPECT_EQ(Codes(early->Head().Log()), (std::vector<uint16_t>{16, 17, 183, 54, 144, 185, 55, 43}));

    auto log = variable->Head().Log();
    std::vector<uint16_t> codes = Codes(log);
    std::vector<uint16_t> head(codes.begin(), codes.begin() + std::min<size_t>(codes.size(), 10));
    EXPECT_EQ(head, (std::vector<uint16_t>{16, 17, 183, 54, 144, 185, 55, 31, 185, 43}));
    EXPECT_EQ(log[5], (HeadCommand{185, 0, 1})) << "black calibration map";
    EXPECT_EQ(log[8], (HeadCommand{185, 1, 1})) << "reference map";
    EXPECT_FALSE(Asked(log, 49));
    EXPECT_FALSE(Asked(log, 58));
    for (uint32_t n : {1u, 20u}) EXPECT_TRUE(Asked(log, 70, n)) << "variable entry " << n;
    EXPECT_FALSE(Asked(log, 70, 0)) << "kinds 33/34 ask no crosstalk switch";
    EXPECT_TRUE(Asked(log, 71));
}

TEST_F(PluginTest, FailedOpenLeavesTheSlotClosedAndTheNextOpenRunsInFull) {
    // The start-up value is refused once, at the open during enumeration.
    auto camera = Add(Camera(20, 215));
    camera->Head().RejectCode(144, 1);
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1) << "counted whatever the open gave";
    auto codes = Codes(camera->Head().Log());
    EXPECT_EQ(codes, (std::vector<uint16_t>{16, 17, 183, 54, 144})) << "the open ends at the refused command";

    // Not open: a close sends nothing and the next open runs every step.
    camera->Head().ClearLog();
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_TRUE(camera->Head().Log().empty());
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    codes = Codes(camera->Head().Log());
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ(std::vector<uint16_t>(codes.begin(), codes.begin() + 5), (std::vector<uint16_t>{16, 17, 183, 54, 144}));
    EXPECT_EQ(codes.back(), 71) << "through to the colour-matrix preset";
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_EQ(Codes(camera->Head().Log()), codes) << "open now";
}

TEST_F(PluginTest, OpenFailingAfterClearingTheStartupValueGivesItBack) {
    // The open clears the camera's start-up value (command 144, a = 0) and
    // the close gives it back; an open that fails later must give it back
    // itself, or the next open reads 0 and the value is lost.
    struct Case {
        uint32_t rawKind;
        uint16_t refused;
        int skip;  // answered properly this many times first
    } cases[] = {{33, 31, 0}, {20, 49, 9}, {22, 49, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.rawKind) + " refusing " + std::to_string(c.refused));
        auto camera = Add(Camera(c.rawKind, 215));
        camera->Head().RejectCode(c.refused, 1, c.skip);
        Load();
        auto log = camera->Head().Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), (HeadCommand{144, 0x5A, 0}));
        EXPECT_EQ(camera->Head().StartupValue(), 0x5Au);

        // The next open and close keep the camera's own value.
        ASSERT_EQ(Call(DP_OPEN, 1), 1);
        EXPECT_EQ(camera->Head().StartupValue(), 0u);
        ASSERT_EQ(Call(DP_CLOSE, 1), 1);
        EXPECT_EQ(camera->Head().StartupValue(), 0x5Au);
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(PluginTest, KindsWithoutHandlersAreIdentifiedButNotOpened) {
    // Raw kinds 35/39 and 36/40 map to kinds 35 and 36, which no handler
    // serves: the open stops after identification and leaves the camera's
    // state and start-up value alone. The camera still counts as a device.
    for (uint32_t raw : {35u, 39u, 36u, 40u}) {
        SCOPED_TRACE("raw kind " + std::to_string(raw));
        auto camera = Add(Camera(raw, 215));
        Load();
        EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
        EXPECT_EQ(Codes(camera->Head().Log()), (std::vector<uint16_t>{16}));
        EXPECT_EQ(camera->Head().StartupValue(), 0x5Au);
        camera->Head().ClearLog();
        Unload();
        EXPECT_TRUE(camera->Head().Log().empty()) << "nothing to close at unload";
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(PluginTest, CloseGivesTheBuffersBackAndOpenMakesThemAgain) {
    Add(Camera(21, 215, false));
    Load();
    std::vector<uint16_t> lut(1024, 0xEEEE);
    ASSERT_EQ(Call(DP_GET_LUT, 1, 0, 0, reinterpret_cast<intptr_t>(lut.data())), 1);
    EXPECT_EQ(lut[1023], 1023u << 6) << "the open computed the tone table";

    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    std::fill(lut.begin(), lut.end(), uint16_t{0xEEEE});
    EXPECT_EQ(Call(DP_GET_LUT, 1, 0, 0, reinterpret_cast<intptr_t>(lut.data())), -1)
        << "a closed camera has no tone table to copy";
    EXPECT_EQ(lut[0], 0xEEEEu);

    ASSERT_EQ(Call(DP_OPEN, 1), 1);
    ASSERT_EQ(Call(DP_GET_LUT, 1, 0, 0, reinterpret_cast<intptr_t>(lut.data())), 1);
    EXPECT_EQ(lut[512], 512u << 6);
}

TEST_F(PluginTest, UnloadClosesEachCameraTheWayOfItsKind) {
    Ieee1394CameraConfig legacy;
    legacy.identity = 11;
    legacy.legacyFirmware = 114;
    auto old = Add(legacy);
    auto camera = Add(Camera(22, 215));
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    camera->Head().ClearLog();
    Unload();
    EXPECT_EQ(Codes(camera->Head().Log()), (std::vector<uint16_t>{114, 183, 144}));
    // Both records were saved, each by its own close.
    auto legacyKey = CamKey(1);
    auto newKey = CamKey(2);
    ASSERT_TRUE(legacyKey);
    ASSERT_TRUE(newKey);
    EXPECT_EQ(legacyKey.GetDword("HardWareType"), 11u);
    EXPECT_EQ(newKey.GetDword("HardWareType"), 22u);
}

}  // namespace
}  // namespace qlox_test
