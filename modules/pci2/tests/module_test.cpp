// QloxPci2's start-up, board order, DriverProc selection, camera open and
// close, board-service messages and memory partitions, driven through
// DriverProc over simulated boards.
#include <array>
#include <initializer_list>

#include "modules/pci2/tests/pci2_fixture.h"
#include "tests/support/exit_with_module_loaded.h"

namespace pci2_test {
namespace {

TEST_F(QloxPci2, WithoutBoardsEveryMessageAnswersBusy) {
    Load();
    for (int msg : std::initializer_list<int>{DP_OPEN, DP_CLOSE, DP_GET_DEVICE_COUNT, DP_GET_PROPERTY, kReadId, 10})
        EXPECT_EQ(Call(msg, 0), -1) << msg;
}

TEST_F(QloxPci2, StartUpResetsIdentifiesAndOpensEveryBoard) {
    Pci2BoardConfig config = Config(2, 2, 41);
    config.identity[9] = 0x0005;  // board configuration: bits 29-31 of the mode word
    Pci2Board& board = Plug(config);
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_DEVICE_VERSION), 41);
    EXPECT_EQ(board.Writes(24), (std::vector<uint32_t>{0, 0}));  // start-up, then the open
    EXPECT_EQ(board.Writes(8), (std::vector<uint32_t>{0x11B00}));
    EXPECT_EQ(board.Writes(28).back(), 5u << 29);
    EXPECT_EQ(board.Writes(12).back(), 480u << 16 | 512u);
    EXPECT_EQ(board.Writes(56), (std::vector<uint32_t>{0}));  // one random frame
    EXPECT_EQ(Mode(), CM_LIVE);
}

TEST_F(QloxPci2, MemorySizeClassComesFromIdentityWordSix) {
    struct Case {
        uint16_t word6;
        int blocks;
    };
    for (const Case& c : {Case{0x0104, 16}, Case{0x0204, 32}, Case{0x0304, 48}, Case{0x0704, 64}, Case{0x0004, 64}}) {
        SCOPED_TRACE(c.word6);
        Pci2BoardConfig config = Config(0);
        config.identity[6] = c.word6;
        Plug(config);
        Load();
        int32_t partitions = 0, blocks = 0, perBlock = 0;
        EXPECT_EQ(Call(DP_GET_PARTITION_INFO, 1, P(&partitions), P(&blocks), P(&perBlock)), 1);
        EXPECT_EQ(partitions, 8);
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(perBlock, 34);
        int32_t list[8] = {};
        EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list)), 1);
        EXPECT_EQ(list[0], c.blocks);  // the first open gives the whole memory to partition 1
        Unload();
        boards_.back()->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

// Device n reaches the board of the n-th smallest device id; device 0 the
// first board found; equal ids keep the order the boards were found in.
TEST_F(QloxPci2, DevicesFollowTheBoardsDeviceIds) {
    struct Case {
        std::vector<uint32_t> ids;
        std::vector<int> versions;  // board version seen by devices 1..n (boards have version 10 + index)
    };
    const Case cases[] = {
        {{3, 1}, {11, 10}},
        {{2, 2}, {10, 11}},
        {{2, 0, 1}, {11, 12, 10}},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.ids.size(); ++i) Plug(Config(c.ids[i], 1, static_cast<uint16_t>(10 + i)));
        Load();
        ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), static_cast<int>(c.ids.size()));
        for (size_t d = 0; d < c.versions.size(); ++d)
            EXPECT_EQ(Call(DP_GET_PROPERTY, static_cast<int>(d + 1), CP_DEVICE_VERSION), c.versions[d]) << d;
        EXPECT_EQ(Call(DP_GET_PROPERTY, 0, CP_DEVICE_VERSION), 10);
        // A device number past the boards names no camera.
        EXPECT_EQ(Call(DP_GET_PROPERTY, static_cast<int>(c.ids.size() + 1), CP_DEVICE_VERSION), DP_RESULT_UNSUPPORTED);
        EXPECT_EQ(Call(DP_OPEN, 99), DP_RESULT_UNSUPPORTED);
        EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 99), static_cast<int>(c.ids.size()));
        Unload();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(QloxPci2, ClosedCameraAnswersUnsupportedButServesTheBoardService) {
    Pci2Board& board = Plug(Config(0));
    Load();
    board.ClearWrites();
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(board.Writes(28), (std::vector<uint32_t>{0}));
    EXPECT_EQ(board.Writes(8), (std::vector<uint32_t>{0x11B00}));
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    std::array<uint8_t, 512 * 480 * 3> image{};
    for (int msg : std::initializer_list<int>{DP_GET_PROPERTY, DP_SET_PROPERTY, DP_TRANSFER_FRAME, 37, DP_GET_PARTITION_BLOCK_LIST,
                    DP_GET_PARTITION_INFO})
        EXPECT_EQ(Call(msg, 1, CP_CAMERA_MODE, 0, P(image.data())), DP_RESULT_UNSUPPORTED) << msg;
    std::array<uint16_t, 10> words{};
    EXPECT_EQ(Call(kReadId, 1, P(words.data())), 1);
    EXPECT_EQ(words, board.Config().identity);

    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_EQ(Mode(), CM_LIVE);
    EXPECT_EQ(Call(10, 1), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Call(-3, 1), DP_RESULT_UNSUPPORTED);
}

TEST_F(QloxPci2, WriteIdentityProgramsTheEepromAndRefreshesTheMemorySize) {
    Pci2Board& board = Plug(Config(0, 1, 3));
    Load();
    std::array<uint16_t, 10> words{1, 2, 3, 4, 5, 6, 0x0304, 0x0010, 77, 2};
    EXPECT_EQ(Call(kWriteId, 1, P(words.data())), 1);
    for (uint32_t i = 0; i < words.size(); ++i) EXPECT_EQ(board.Eeprom().Word(80 + i), words[i]) << i;
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_DEVICE_VERSION), 77);
    int32_t partitions = 0, blocks = 0, perBlock = 0;
    Call(DP_GET_PARTITION_INFO, 1, P(&partitions), P(&blocks), P(&perBlock));
    EXPECT_EQ(blocks, 48);
    int32_t list[8] = {};
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list)), 1);
    EXPECT_EQ(list[0], 48);
    EXPECT_EQ(Call(kWriteId, 1, 0), -1);
    EXPECT_EQ(Call(kReadId, 1, 0), -1);
}

TEST_F(QloxPci2, AuxMessagesReachRegistersFortyEightAndFiftyTwo) {
    Pci2Board& board = Plug(Config(0));
    Load();
    EXPECT_EQ(Call(kWriteAux, 1, 0x1234), 1);
    EXPECT_EQ(board.Register(48), 0x1234u);
    EXPECT_EQ(Call(kClearAux, 1), 1);
    EXPECT_EQ(board.Writes(52), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Call(kReadAux, 1), 0);
}

TEST_F(QloxPci2, PartitionBlockListIsCheckedAgainstTheBoardsMemory) {
    Pci2Board& board = Plug(Config(0, 2));
    Load();
    const int32_t tooMany[] = {16, 17};
    EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, P(tooMany)), -1);
    const int32_t zero[] = {16, 0};
    EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, P(zero)), -1);
    // Nine partitions would run past the table of eight.
    const int32_t nine[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 9, P(nine)), -1);
    EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 0, P(nine)), -1);
    int32_t list[8] = {};
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list)), 1);
    EXPECT_EQ(list[0], 32);

    const int32_t three[] = {8, 8, 16};
    EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 3, P(three)), 1);
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list)), 3);
    EXPECT_EQ(std::vector<int32_t>(list, list + 3), (std::vector<int32_t>{8, 8, 16}));
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_PARTITION_BLOCK_INFO), 3);
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_PARTITION, 4), -1);
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_PARTITION, 0), -1);
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_PARTITION, 3), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_PARTITION), 3);
    // Partition 3 starts after the 16 blocks of partitions 1 and 2 and holds 16 x 34 frames.
    board.ClearWrites();
    ASSERT_EQ(SetMode(CM_SET_RECORD_READY), 1);
    EXPECT_EQ(board.Writes(40), (std::vector<uint32_t>{Address(16, 0)}));
    EXPECT_EQ(board.Writes(44), (std::vector<uint32_t>{Address(16 + 15, 33 * kFrameUnits + kFrameUnits - 1)}));

    // Fewer partitions pull the current one back.
    const int32_t one[] = {32};
    EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 1, P(one)), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_PARTITION), 1);
}

}  // namespace
}  // namespace pci2_test

namespace pci2_test {
namespace {

TEST_F(QloxPci2, HardwareFileBringsUpItsBoards) {
    setenv("KDX_HARDWARE", KDX_HARDWARE_EXAMPLES "/pci2.json", 1);
    kdx::DeviceRegistry::Instance().Clear();
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    // Device 1 is the board with device id 0 (version 4), device 2 the other.
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_DEVICE_VERSION), 4);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 2, CP_DEVICE_VERSION), 5);
    int32_t partitions = 0, blocks = 0, perBlock = 0;
    ASSERT_EQ(Call(DP_GET_PARTITION_INFO, 2, P(&partitions), P(&blocks), P(&perBlock)), 1);
    EXPECT_EQ(blocks, 32);
    // Both heads show a moving live picture: no two live frames alike.
    for (int device : {1, 2}) {
        std::vector<uint8_t> first(1024 * 1024 * 3), second(first.size());
        ASSERT_EQ(Call(DP_TRANSFER_FRAME, device, 0, 0, P(first.data())), 1);
        ASSERT_EQ(Call(DP_TRANSFER_FRAME, device, 0, 0, P(second.data())), 1);
        EXPECT_NE(first, second) << "device " << device;
    }
    unsetenv("KDX_HARDWARE");
}

}  // namespace
}  // namespace pci2_test

namespace pci2_test {
namespace {

// Identity word 7's low byte 16 names a colour head; the service tool's
// identity write reports a monochrome one until the module is loaded again.
TEST_F(QloxPci2, IdentityWordSevenNamesTheHead) {
    struct Case {
        uint16_t word7;
        int kind;
    };
    for (const Case& c : {Case{0x0010, 17}, Case{0x0110, 17}, Case{0x0011, 16}}) {
        SCOPED_TRACE(c.word7);
        Pci2BoardConfig config = Config(0);
        config.identity[7] = c.word7;
        Plug(config);
        Load();
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_DEVICE_TYPE), c.kind);
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_COLOR), c.kind == 17 ? 1 : 0);
        std::array<uint16_t, 10> words = config.identity;
        ASSERT_EQ(Call(kWriteId, 1, P(words.data())), 1);
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_DEVICE_TYPE), 16);
        Unload();
        boards_.back()->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

// A process may end with the module still loaded, after a resume reached
// its power-resume hook; its unload hook then runs when the statics are
// already gone and must not touch them.
TEST_F(QloxPci2, ProcessEndsCleanlyWithTheModuleLoaded) {
    kdx::test::ExpectCleanExitWithModuleLoaded([this] {
        Plug(Config(1));
        Load();
        return proc_ && Call(DP_GET_DEVICE_COUNT, 0) == 1;
    });
}

}  // namespace
}  // namespace pci2_test
