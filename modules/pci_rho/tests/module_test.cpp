// QloxPciB loaded as a plug-in over simulated RhoPCI boards (QXBDRV on
// each), driven through DriverProc: start-up, board identification and
// camera numbering, camera open and close, and the board service.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/module_loader.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/pci/plugged_rho_board.h"
#include "modules/pci_rho/tests/rho_fixture.h"
#include "tests/support/exit_with_module_loaded.h"

namespace {

using namespace rho_test;

// The device count is refused like the other messages: with no board plugged in the caller gets
// -1, not a count of 0.
TEST_F(QloxPciB, WithoutBoardsEveryMessageAnswersMinusOne) {
    Load();
    for (int msg : {int{DP_GET_DEVICE_COUNT}, int{DP_OPEN}, int{DP_CLOSE}, int{DP_GET_PROPERTY}, kReadStatus})
        EXPECT_EQ(Call(msg, 0), -1) << msg;
}

// Device numbers follow ascending device id, not the order in which boards are found; equal ids
// keep discovery order. Ids {5, 0, 2} sort to 0, 2, 5, so devices 1, 2 and 3 reach boards 1, 2 and
// 0.
TEST_F(QloxPciB, CamerasAreNumberedByDeviceId) {
    struct Case {
        std::vector<uint32_t> ids;
        std::vector<size_t> boardOfDevice;  // board (discovery order) reached by devices 1, 2, ...
    } cases[] = {
        {{3, 1}, {1, 0}},
        {{2, 2}, {0, 1}},
        {{5, 0, 2}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        for (uint32_t id : c.ids) Plug(Config(id));
        Load();
        EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), static_cast<int>(c.ids.size()));
        for (size_t d = 0; d < c.boardOfDevice.size(); ++d) {
            const int status = Call(kReadStatus, static_cast<int>(d + 1));
            EXPECT_EQ(static_cast<uint32_t>(status), Board(c.boardOfDevice[d]).StatusWord())
                << "device " << d + 1 << " of " << c.ids.size();
        }
        EXPECT_EQ(Call(kReadStatus, 0), Call(kReadStatus, 1)) << "device 0 is device 1";
        // Numbers past the last camera, and negative ones, are answered as unsupported; only 0 is
        // taken as an alias of device 1.
        EXPECT_EQ(Call(kReadStatus, static_cast<int>(c.ids.size()) + 1), DP_RESULT_UNSUPPORTED);
        EXPECT_EQ(Call(kReadStatus, 100), DP_RESULT_UNSUPPORTED);
        EXPECT_EQ(Call(kReadStatus, -5), DP_RESULT_UNSUPPORTED);
        // Each case counts its boards from index 0, so the fixture is torn down and set up again
        // by hand. Without this the boards of one case would still be there in the next. The
        // framework's own teardown then ends the last fresh set-up.
        TearDown();
        SetUp();
    }
}

TEST_F(QloxPciB, StartUpOpensEachCameraWithItsDefaults) {
    RhoBoard& board = Plug(Config(0));
    // Loading alone opens the camera: the register writes checked next happen before any DP_OPEN
    // is sent.
    Load();
    // Reset, ready, then the board programmed from the defaults.
    EXPECT_EQ(board.Resets(), 2u) << "identification and camera open each reset the board";
    EXPECT_EQ(board.BridgeRegister(0x94) & 0xBC0u, 0xBC0u);
    const auto modes = BoardWrites(0, 8);
    ASSERT_GE(modes.size(), 4u);
    // Bits 8-23 hold the exposure count 0x880 = 2176, which is 1,088,000 / 500, one whole frame
    // period at the default rate. The low byte 0x90 is the rate code. The gain code in bits 28-30
    // is still 0 in this first write.
    EXPECT_EQ(modes[0], 0x88090u);
    // Gain level 0: gain code 4, written with the load strobe in the middle.
    EXPECT_EQ(std::vector<uint32_t>(modes.begin() + 1, modes.begin() + 4),
              (std::vector<uint32_t>{0x40088090u, 0xC0088090u, 0x40088090u}));
    EXPECT_EQ(BoardWrites(0, 28), std::vector<uint32_t>{0u});
    const auto resolution = BoardWrites(0, 12);
    ASSERT_FALSE(resolution.empty());
    EXPECT_EQ(resolution.back(), 512u << 16 | 512u);
    EXPECT_EQ(BoardWrites(0, 72), (std::vector<uint32_t>{2u, 0u})) << "the head's information frame was read";
    EXPECT_EQ(BoardWrites(0, 56), std::vector<uint32_t>{512u * 512u / 16u}) << "one random frame";

    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_EQ(Call(DP_GET_GAMMA_LIST, 1), DP_RESULT_UNSUPPORTED) << "open camera: no list, and not busy";
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_CAMERA_MODE), 1) << "live after the open";
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_RECORD_RATE), 500) << "default rate";
    board.ClearWrites();
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    // Closing leaves a single write in the mode register: the start-up word with gain code 4 and
    // bit 31, the load strobe, clear.
    EXPECT_EQ(BoardWrites(0, 8), std::vector<uint32_t>{0x40088090u});
    EXPECT_EQ(Call(DP_GET_GAMMA_LIST, 1), DP_RESULT_UNSUPPORTED) << "closed camera";
    board.ClearWrites();
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_TRUE(board.Writes().empty()) << "closing a closed camera does nothing";
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_EQ(Call(DP_GET_GAMMA_LIST, 1), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Call(kSetFlag, 1, 12345), 1);
    EXPECT_EQ(Call(9999, 1), DP_RESULT_UNSUPPORTED);
}

TEST_F(QloxPciB, BoardsThatFailToOpenLeaveTheNumbering) {
    // A board that never reports ready is taken out of service; the other
    // keeps device 1 even though it has the larger device id.
    RhoBoard& stuck = Plug(Config(0));
    stuck.NeverReady(true);
    RhoBoard& good = Plug(Config(4));
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    EXPECT_EQ(static_cast<uint32_t>(Call(kReadStatus, 1)), good.StatusWord());
    EXPECT_EQ(Call(kReadStatus, 2), DP_RESULT_UNSUPPORTED);
    // The module is unloaded before its boards are pulled out, and the list is emptied so that the
    // next board plugged in is the only one. NeverReady has to be set before Load because the open
    // happens during loading.
    Unload();
    for (auto& b : boards_) b->SurpriseRemove();
    boards_.clear();

    Plug(Config(0)).NeverReady(true);
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), -1) << "one board whose open failed: no camera";
}

TEST_F(QloxPciB, HeadInformationWithAnOversizedDefectCountStillOpens) {
    RhoBoardConfig config = Config(1);
    // The count is read from the head during start-up, so it cannot serve as a loop bound as it
    // stands. A value of 16383 must neither stop the open nor cost the camera its place in the
    // count.
    config.headInformation.reportedDefectCount = 0x3FFF;  // far past the 500 the frame can hold
    Plug(config);
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
}

TEST_F(QloxPciB, HeadInformationFrameThatCannotBeReadFailsTheOpen) {
    // The head's information is read while the camera opens, so stalled memory reads make the open
    // itself fail. With its only camera gone, the module answers as if no board were there.
    Plug(Config(1)).StallMemoryReads(true);
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), -1);
}

TEST_F(QloxPciB, BoardServiceReadsAndWritesTheIdentityAndUploadsTables) {
    RhoBoard& board = Plug(Config(2));
    Load();
    uint16_t identity[10] = {};
    ASSERT_EQ(Call(kReadId, 1, P(identity)), 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(identity[i], board.Config().identity[static_cast<size_t>(i)]) << i;
    const uint16_t fresh[10] = {0x1234, 0x1412, 0x0042, 1, 2, 3, 4, 5, 77, 9};
    // The ten identity words go to EEPROM words 80 to 89, in the same order as in the caller's
    // buffer.
    ASSERT_EQ(Call(kWriteId, 1, P(fresh)), 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(board.Eeprom().Word(80 + static_cast<uint32_t>(i)), fresh[i]) << i;
    EXPECT_EQ(Call(kReadId, 1, 0), -1) << "no buffer";
    EXPECT_EQ(Call(kWriteId, 1, 0), -1);

    std::vector<uint32_t> table(1000);
    // Counting values make the prefix comparison below sensitive to a shifted, repeated or dropped
    // word.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint32_t>(i + 1);
    struct Case {
        int count;
        size_t words;
    } cases[] = {{600, 508}, {0, 8}, {3, 11}, {-7, 8}};
    // The upload is the count, held between 0 and 500, plus 8 words: 600 gives 508, 3 gives 11,
    // and both 0 and -7 give 8. The extra 8 come from the caller's table too, so a caller must
    // supply a buffer at least 8 words longer than the count it passes.
    for (const Case& c : cases) {
        EXPECT_EQ(Call(kUploadTable, 1, P(table.data()), c.count), 1) << c.count;
        const auto uploaded = board.UploadedTable();
        EXPECT_EQ(uploaded.size(), c.words) << c.count;
        EXPECT_EQ(std::vector<uint32_t>(table.begin(), table.begin() + static_cast<long>(uploaded.size())), uploaded);
    }
    EXPECT_EQ(Call(kUploadTable, 1, 0, 5), -1);

    EXPECT_EQ(static_cast<uint32_t>(Call(kReadStatus, 1)), board.StatusWord());
    EXPECT_EQ(Call(kSetTableMode, 1, 5), 1);
    EXPECT_EQ(BoardWrites(0, 72).back(), 5u);
    // The read-back is compared with the last value written to register 8, so it must follow the
    // most recent mode word.
    EXPECT_EQ(static_cast<uint32_t>(Call(kReadReg8, 1)), BoardWrites(0, 8).back());
    EXPECT_EQ(Call(kSetRawOutput, 1, 1), 1);
    EXPECT_EQ(Call(kSetRawOutput, 1, 0), 1);
}

TEST_F(QloxPciB, UnloadClosesTheBoardsSoTheyCanBeRemoved) {
    Plug(Config(1));
    Load();
    // The node refuses an orderly removal as long as the module has the board open. Unload must
    // release it, otherwise the second request would fail as well.
    EXPECT_FALSE(boards_[0]->Node().RequestRemove()) << "the module holds the board open";
    Unload();
    EXPECT_TRUE(boards_[0]->Node().RequestRemove());
    boards_.clear();
}

}  // namespace

namespace {

TEST_F(QloxPciB, TheHardwareFileBringsTheBoardsUpBeforeTheModuleLoads) {
    setenv("KDX_HARDWARE", KDX_HARDWARE_EXAMPLES "/pci_rho.json", 1);
    // Nothing is plugged in by the test itself; with the registry emptied, the two boards counted
    // below come from the file named in the environment, which must be set before Load.
    kdx::DeviceRegistry::Instance().Clear();
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    // Device 1 is the monochrome board (device id 0), device 2 the colour one.
    EXPECT_EQ(static_cast<uint32_t>(Call(kReadStatus, 1)) >> 24, 19u);
    EXPECT_EQ(static_cast<uint32_t>(Call(kReadStatus, 2)) >> 24, 18u);
    uint16_t identity[10] = {};
    ASSERT_EQ(Call(kReadId, 2, P(identity)), 1);
    EXPECT_EQ(identity[1], 0x1412);
    EXPECT_EQ(identity[8], 2);
    // Both heads show a moving live picture: no two live frames alike.
    for (int device : {1, 2}) {
        // The buffers are sized for three colour channels. A monochrome frame fills only the first
        // third, and the rest stays zero in both, so a difference can come only from the pictures.
        std::vector<uint16_t> first(512 * 512 * 3), second(first.size());
        ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, device, 0, 0, P(first.data())), 1);
        ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, device, 0, 0, P(second.data())), 1);
        EXPECT_NE(first, second) << "device " << device;
    }
    // The variable belongs to the whole process, so it is removed again before later tests load
    // the module.
    unsetenv("KDX_HARDWARE");
}

}  // namespace

namespace {

// A 10-bit pattern level sits in the top bits of the 16-bit element, so level 1023 becomes 65472.
// Seed 0 is the live picture, and recorded frame n is compared with seed n.
uint16_t Level16(uint32_t x, uint32_t y, uint32_t seed) {
    return static_cast<uint16_t>(kdx::sim::FramePatternPixel(x, y, seed) << 6);
}

TEST_F(QloxPciB, LiveFrameArrivesInTheCallersBuffer) {
    Plug(Config(1, false));
    Load();
    // Eight spare elements with a known fill show whether the transfer runs past 512 x 512.
    std::vector<uint16_t> frame(512 * 512 + 8, 0xEEEE);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(frame.data())), 1);
    EXPECT_EQ(frame[0], Level16(0, 0, 0));
    EXPECT_EQ(frame[3 * 512 + 7], Level16(7, 3, 0));
    EXPECT_EQ(frame[512 * 512 - 1], Level16(511, 511, 0));
    EXPECT_EQ(frame[512 * 512], 0xEEEE) << "nothing past the frame";

    std::vector<uint8_t> bytes(512 * 512 + 8, 0xEE);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(bytes.data())), 1);
    EXPECT_EQ(bytes[5 * 512 + 100], kdx::sim::FramePatternPixel(100, 5, 0) >> 2);
    EXPECT_EQ(bytes[512 * 512], 0xEE);

    // The raw diagnostic dump: ten lines of bytes.
    ASSERT_EQ(Call(1007, 1, 1), 1);
    std::fill(bytes.begin(), bytes.end(), 0xEE);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(bytes.data())), 1);
    EXPECT_EQ(bytes[1], static_cast<uint8_t>(kdx::sim::FramePatternPixel(1, 0, 0) >> 2));
    EXPECT_EQ(bytes[512 + 2], static_cast<uint8_t>(kdx::sim::FramePatternPixel(2, 1, 0)));
    EXPECT_EQ(bytes[10 * 512], 0xEE) << "the dump is ten lines";
    ASSERT_EQ(Call(1007, 1, 0), 1);

    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, 0), -1) << "no buffer";
    // DMA and memory reads are stalled one after the other, with the first released before the
    // second, so each is shown to fail the transfer on its own.
    Board().StallDma(true);
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(frame.data())), -1);
    Board().StallDma(false);
    Board().StallMemoryReads(true);
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(frame.data())), -1);
    Board().StallMemoryReads(false);

    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(bytes.data())), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME_USE_GAIN, 1, P(frame.data())), -1) << "no transfer buffer after the close";
}

TEST_F(QloxPciB, StartTriggerRecordingIsFollowedAndItsFramesRead) {
    Plug(Config(1, false));
    Load();
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_CAMERA_MODE, 4), -1) << "record before arming";
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_CAMERA_MODE, 2), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_CAMERA_MODE), 2) << "record ready";
    EXPECT_EQ(BoardWrites(0, 40).back(), 0u);
    // Registers 40 and 44 take the first and last address of the partition in units of 16 pixels.
    // One frame is 512 x 512 / 16 = 16384 units, and the end is inclusive, hence the minus 1.
    EXPECT_EQ(BoardWrites(0, 44).back(), 4096u * 16384u - 1u) << "the whole partition: 4096 frames of 512 x 512";
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_CAMERA_MODE, 4), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_CAMERA_MODE), 4) << "recording";
    // Filling 4096 frames at the default 500 frames a second takes 8.192 seconds, so 10 simulated
    // seconds are enough for the recording to end. The next mode read then reports live without a
    // further set.
    kdx::Clock::Instance().AdvanceMs(10000);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_CAMERA_MODE), 1) << "the recording ended: live";
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_CAMERA_MODE, 0), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_CAMERA_MODE), 0) << "stopped";

    std::vector<uint16_t> frame(512 * 512);
    // Recorded frames are numbered from 1, since 0 asks for the live picture; 4096 is the last
    // frame of the partition.
    for (int n : {1, 5, 4096}) {
        ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, n, 0, P(frame.data())), 1) << n;
        EXPECT_EQ(frame[0], Level16(0, 0, static_cast<uint32_t>(n))) << n;
        EXPECT_EQ(frame[10 * 512 + 20], Level16(20, 10, static_cast<uint32_t>(n))) << n;
    }
    EXPECT_EQ(Call(DP_TRANSFER_FRAME_USE_GAIN, 1, P(frame.data())), -1) << "no live image while stopped";
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_CAMERA_MODE, 1), 1);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME_USE_GAIN, 1, P(frame.data())), 1);
    EXPECT_EQ(frame[7], Level16(7, 0, 0));
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_CAMERA_MODE, 3), -1) << "no such mode";
}

TEST_F(QloxPciB, PartitionBlockListsAreCheckedBeforeTheyChangeAnything) {
    Plug(Config(1));
    Load();
    struct Case {
        std::vector<int32_t> values;
        int result;
    } cases[] = {
        {{8, 8, 0}, -1}, {{40, 30}, -1}, {{-4, 8}, -1}, {{1, 1, 1, 1, 1, 1, 1, 1, 1}, -1}, {{}, -1}, {{32, 32}, 1},
    };
    // Blocks must be positive, at most 64 in total and not too many: {32, 32} adds up to 64 and
    // passes, {40, 30} adds up to 70 and is refused, and nine blocks of 1 are refused for their
    // number. The accepted list comes last so that it is the one read back.
    for (const Case& c : cases) {
        EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, static_cast<intptr_t>(c.values.size()), P(c.values.data())),
                  c.result)
            << c.values.size();
    }
    int32_t blocks[8] = {};
    // The answer is the number of blocks written to the buffer, not a plain success code.
    ASSERT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(blocks)), 2);
    EXPECT_EQ(blocks[0], 32);
    EXPECT_EQ(blocks[1], 32);
    int32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(Call(DP_GET_PARTITION_INFO, 1, P(&a), P(&b), P(&c)), 1);
    EXPECT_EQ(a, 8);
    EXPECT_EQ(b, 16);
    EXPECT_EQ(c, 256);
    EXPECT_EQ(Call(DP_GET_TWO_STAGE_TRIGGER_INFO, 1, P(&a), P(&b), P(&c)), 0);
    EXPECT_EQ(a, -1);
    const int32_t event = 11;
    EXPECT_EQ(Call(DP_GET_RAND_CENTER_MANUAL_FRAMES, 1, P(&event), P(&a)), -1);
    EXPECT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, 0), -1);
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, 0), -1);
}

// A process may end with the module still loaded, after a resume reached
// its power-resume hook; its unload hook then runs when the statics are
// already gone and must not touch them.
TEST_F(QloxPciB, ProcessEndsCleanlyWithTheModuleLoaded) {
    // The set-up runs inside the callback, which reports whether the module loaded and found its
    // one board, so the exit is tried with a camera really open.
    kdx::test::ExpectCleanExitWithModuleLoaded([this] {
        Plug(Config(1));
        Load();
        return proc_ && Call(DP_GET_DEVICE_COUNT, 0) == 1;
    });
}

}  // namespace
