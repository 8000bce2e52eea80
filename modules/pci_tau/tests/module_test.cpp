// QloxPciD start-up, DriverProc and camera open and close: boards found
// behind PCID2K, identified from register 0 and the EEPROM, ranked by
// their ID switch, the defaults of a first open, and the answers of
// closed cameras and unknown messages.
#include <cstring>

#include "tau_fixture.h"
#include "tests/support/exit_with_module_loaded.h"

namespace tau_test {
namespace {

struct IdentityCase {
    uint32_t kind, version, rateType, memoryCode;
    bool slave;
    int32_t deviceType, maxFrame, syncMode;
    const char* name;
};

TEST_F(QloxPciD, IdentifiesBoardsFromRegisterZero) {
    const IdentityCase cases[] = {
        {12, 0x60, 1, 6, false, kColour, 3072, -2, "QUILLOX-X TauPCI model 4KC"},
        {13, 0x21, 3, 10, true, kMono, 2048, 0, "QUILLOX-X TauPCI model 500"},
        {12, 0x05, 0, 14, true, kColour, 1024, 0, "QUILLOX-X TauPCI model 16KC"},
        {13, 0x05, 2, 5, true, kMono, 0, 0, "QUILLOX-X TauPCI model 1K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TauBoardConfig config = Config();
        config.kind = c.kind;
        config.deviceVersion = c.version;
        config.maxRateType = c.rateType;
        config.memoryCode = c.memoryCode;
        config.slaveCapable = c.slave;
        Plug(config);
        Load();
        EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
        EXPECT_EQ(Get(CP_DEVICE_TYPE), c.deviceType);
        EXPECT_EQ(Get(CP_COLOR), c.kind == 12 ? 1 : 0);
        EXPECT_EQ(Get(CP_DEVICE_VERSION), static_cast<int>(c.version));
        EXPECT_EQ(Get(CP_MAX_FRAME), c.maxFrame);
        EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), c.syncMode);
        char name[64] = {};
        EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 1, P(name)), 1);
        EXPECT_STREQ(name, c.name);
        Unload();
        boards_.back()->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(QloxPciD, DevicesFollowTheBoardIdSwitch) {
    Plug(Config(3));
    Plug(Config(1));
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    EXPECT_EQ(Get(CP_CAMERA_ID, 0, 1), 1);
    EXPECT_EQ(Get(CP_CAMERA_ID, 0, 2), 3);
    EXPECT_EQ(Get(CP_CAMERA_ID, 0, 0), 3);  // device 0 is camera 1
    EXPECT_EQ(Call(DP_GET_PROPERTY, 3, CP_CAMERA_ID), DP_RESULT_UNSUPPORTED);
}

TEST_F(QloxPciD, EqualIdsKeepBoardOrderAndAFifthBoardIsNotUsed) {
    for (int i = 0; i < 5; ++i) Plug(Config(2));
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 4);
    uint16_t words[6] = {};
    ASSERT_EQ(Call(kReadId, 1, P(words)), 1);
    EXPECT_EQ(words[4], 0x1002);
    EXPECT_TRUE(BoardWrites(8, 4).empty());
}

TEST_F(QloxPciD, WithoutBoardsEveryMessageAnswersMinusOne) {
    Load();
    for (int msg : {int{DP_OPEN}, int{DP_GET_DEVICE_COUNT}, int{DP_GET_PROPERTY}, int{DP_TRANSFER_FRAME}, 10, kReadId})
        EXPECT_EQ(Call(msg, 0), -1) << msg;
}

TEST_F(QloxPciD, ABoardOfUnknownTypeRefusesTheLoad) {
    Plug(Config());
    TauBoardConfig odd = Config(1);
    odd.kind = 14;
    Plug(odd);
    EXPECT_EQ(LoadLibraryA("QloxPciD.dll"), nullptr);
    EXPECT_NE(kdx::ModuleLoadError().find("refused"), std::string::npos);
    // The good board still opens after the bad one is gone.
    boards_.back()->SurpriseRemove();
    boards_.pop_back();
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
}

TEST_F(QloxPciD, FirstOpenSetsTheDefaultsOnTheBoard) {
    Plug();
    Load();
    EXPECT_EQ(LastWrite(8), 0x300u);
    EXPECT_EQ(LastWrite(28), 0x4000000u);
    EXPECT_EQ(LastWrite(12), 1024u << 16 | 1280);
    EXPECT_EQ(Get(CP_MAX_FRAME), 3072);
    EXPECT_EQ(Get(CP_RECORD_RATE), 500);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 500);
    EXPECT_EQ(Get(CP_RESOLUTION), static_cast<int>(1280u << 16 | 1024));
    EXPECT_EQ(Get(CP_CAMERA_MODE), 1);
    EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 1), 1);
    int32_t blocks[8] = {};
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(blocks)), 1);
    EXPECT_EQ(blocks[0], 48);
    int32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(Call(DP_GET_PARTITION_INFO, 1, P(&a), P(&b), P(&c)), 1);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, 48);
    EXPECT_EQ(c, 64);
}

TEST_F(QloxPciD, ClosedCameraRefusesCameraMessagesButServesTheBoard) {
    Plug();
    Load();
    Set(CP_RECORD_RATE, 1000);
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(LastWrite(8), 0x300u);  // back to 500 frames/s, the stored word kept
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    std::vector<uint8_t> image(1280 * 1024 * 3, 0);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(image.data())), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Get(CP_MAX_FRAME), DP_RESULT_UNSUPPORTED);
    uint16_t words[6] = {};
    EXPECT_EQ(Call(kReadId, 1, P(words)), 1);
    EXPECT_EQ(words[4], 0x1000);
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);  // the settings came back from the registry
    for (int msg : {10, 12, 15, 21, 28, 36, 57, -1, 1003})
        EXPECT_EQ(Call(msg, 1), DP_RESULT_UNSUPPORTED) << msg;
}

TEST_F(QloxPciD, WritesTheEepromIdentityAndTakesTheNewSerialNumber) {
    Plug();
    Load();
    const uint16_t words[6] = {1, 2, 3, 4, 0xBEEF, 0x12AB};
    EXPECT_EQ(Call(kWriteId, 1, P(words)), 1);
    uint16_t back[6] = {};
    EXPECT_EQ(Call(kReadId, 1, P(back)), 1);
    EXPECT_EQ(std::memcmp(words, back, sizeof words), 0);
    EXPECT_EQ(Board().Eeprom().Word(84), 0xBEEF);
    // The defect list file is named by the new serial number.
    const uint32_t defect = 5 | 7u << 16;
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 1, P(&defect)), 1);
    EXPECT_TRUE(std::filesystem::exists("Tlq_data/tlq_ht01FF000B_sn00ABBEEF.dat"));
}

}  // namespace
}  // namespace tau_test

namespace tau_test {
namespace {

TEST_F(QloxPciD, TheHardwareFileBringsTheBoardsUpBeforeTheModuleLoads) {
    setenv("KDX_HARDWARE", KDX_HARDWARE_EXAMPLES "/pci_tau.json", 1);
    kdx::DeviceRegistry::Instance().Clear();
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    // Device 1 is the monochrome board (ID 0), device 2 the colour one.
    EXPECT_EQ(Get(CP_DEVICE_TYPE, 0, 1), kMono);
    EXPECT_EQ(Get(CP_DEVICE_TYPE, 0, 2), kColour);
    EXPECT_EQ(Get(CP_MAX_FRAME, 0, 1), 2048);
    uint16_t identity[6] = {};
    ASSERT_EQ(Call(kReadId, 2, P(identity)), 1);
    EXPECT_EQ(identity[1], 0x0D2A);
    EXPECT_EQ(identity[4], 0x1234);
    // Both heads show a moving live picture: no two live frames alike.
    for (int device : {1, 2}) {
        std::vector<uint8_t> first(1280 * 1024 * 3), second(first.size());
        ASSERT_EQ(Call(DP_TRANSFER_FRAME, device, 0, 0, P(first.data())), 1);
        ASSERT_EQ(Call(DP_TRANSFER_FRAME, device, 0, 0, P(second.data())), 1);
        EXPECT_NE(first, second) << "device " << device;
    }
    unsetenv("KDX_HARDWARE");
}

// A process may end with the module still loaded, after a resume reached
// its power-resume hook; its unload hook then runs when the statics are
// already gone and must not touch them.
TEST_F(QloxPciD, ProcessEndsCleanlyWithTheModuleLoaded) {
    kdx::test::ExpectCleanExitWithModuleLoaded([this] {
        Plug(Config());
        Load();
        return proc_ && Call(DP_GET_DEVICE_COUNT, 0) == 1;
    });
}

}  // namespace
}  // namespace tau_test
