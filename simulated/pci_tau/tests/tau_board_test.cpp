// The simulated TauPCI board on its own, driven through its register
// windows in virtual time: the identity word, the packed read-out of the
// centred window, and the recording ring in each trigger mode.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "simulated/hardware/hardware_file.h"
#include "simulated/pci_tau/tau_board.h"
#include "simulated/pci_tau/tau_hardware_section.h"

namespace {

using kdx::sim::TauBoard;
using kdx::sim::TauBoardConfig;
using kdx::sim::TauColourSensorPixel;

// Each fixture test gets a new board under virtual time, arms a recording through the board's
// registers, triggers it and moves the clock on by whole frames. It then compares the status bits
// and the recorded addresses with counts worked out by hand. Addresses count units of ten pixels,
// so a frame takes 512 units, and frame n of a recording starts at unit (n - 1) * 512 until the
// ring wraps. The last two tests need no clock and check how the hardware file's board section is
// parsed.
constexpr uint32_t kStride = 160 * 32 / 10;  // units of a 160 x 32 frame

class SimTauBoard : public ::testing::Test {
protected:
    void SetUp() override {
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        board_ = std::make_shared<TauBoard>(TauBoardConfig{});
        logic_ = board_->BoardWindow();
        logic_->Write32(12, 32u << 16 | 160);  // 160 x 32 window
    }
    // The clock is a process-wide singleton, so virtual time left on would carry over into later
    // tests.
    void TearDown() override { kdx::Clock::Instance().UseVirtualTime(false); }

    // Records into a window of `frames` frames with the trigger code.
    void Start(uint32_t code, uint32_t frames, uint32_t afterUnits = 0) {
        // The trigger code goes in the high half of register 8. Registers 40 and 44 hold the
        // ring's first and last unit, both inclusive, so 8 frames end at 4095. Register 0 starts
        // the recording and is written last, once the window is complete.
        logic_->Write32(8, code << 16 | 0x0300);
        logic_->Write32(40, 0);
        logic_->Write32(44, frames * kStride - 1);
        logic_->Write32(36, afterUnits);
        logic_->Write32(0, 1);
    }
    // A frame lasts 2000 us. The extra 100 us puts the clock just past the last frame's end, not
    // on the boundary, and adds up over repeated calls.
    void Frames(uint32_t n) { kdx::Clock::Instance().AdvanceUs(uint64_t{n} * 2000 + 100); }
    uint32_t Status() { return logic_->Read32(4); }

    std::shared_ptr<TauBoard> board_;
    std::shared_ptr<kdx::kernel::RegisterSpace> logic_;
};

TEST_F(SimTauBoard, IdentityWordCarriesTheConfiguration) {
    TauBoardConfig c;
    c.kind = 12;
    c.deviceVersion = 0x60;
    c.deviceId = 0;
    c.maxRateType = 1;
    c.memoryCode = 6;
    c.slaveCapable = false;
    auto board = std::make_shared<TauBoard>(c);
    // The top byte is kind 12 (0x0C) and the next one is the device version, 0x60.
    EXPECT_EQ(board->BoardWindow()->Read32(0), 0x0C602460u);
}

TEST_F(SimTauBoard, LiveReadOutPacksTheCentreOfTheSensorInGroupsOfTen) {
    board_->SetSensorPixel(560 + 13, 496 + 2, 0x77);
    const auto frame = board_->PackedFrame(0);
    // Ten pixels take 12 bytes, so a 160-pixel row is 16 * 12 = 192 bytes.
    ASSERT_EQ(frame.size(), 32u * 192);
    // The default head is a colour one: the scene through its mosaic.
    EXPECT_EQ(frame[0], TauColourSensorPixel(560, 496, 0));
    EXPECT_EQ(frame[9], TauColourSensorPixel(569, 496, 0));
    EXPECT_EQ(frame[10], 0xEE);
    EXPECT_EQ(frame[11], 0xEE);
    EXPECT_EQ(frame[12], TauColourSensorPixel(570, 496, 0));
    // Pixel 13 of row 2 is the fourth of its row's second group: two rows of 192, one group of 12,
    // then 3.
    EXPECT_EQ(frame[2 * 192 + 12 + 3], 0x77);
}

TEST_F(SimTauBoard, StartTriggerFillsTheWindowOnce) {
    Start(0, 8);
    EXPECT_EQ(Status() & 7u, 1u);  // set up, waiting for the trigger
    logic_->Write32(20, 0);
    EXPECT_EQ(Status() & 7u, 7u);
    Frames(8);
    EXPECT_EQ(Status() & 7u, 1u);
    EXPECT_EQ(logic_->Read32(32), 8 * kStride - 1);
    // Sequence numbers start at 1, so slot 3 holds frame 4.
    EXPECT_EQ(board_->RecordedSequence(3 * kStride), 4u);
    logic_->Write32(0, 0);
    EXPECT_EQ(Status() & 7u, 0u);
}

TEST_F(SimTauBoard, CentreTriggerRecordsTheFramesAfterTheTriggerAndWrapsTheRing) {
    Start(1, 8, 3 * kStride - 1);
    EXPECT_EQ(Status() & 7u, 3u);  // recording before the trigger
    Frames(10);                    // the ring goes round
    logic_->Write32(20, 0);
    EXPECT_EQ(Status() & 7u, 7u);
    // Frames 1 to 8 fill slots 0 to 7, and 9 and 10 overwrite slots 0 and 1. Register 36 took the
    // after-trigger length when written, but reads back as the trigger position.
    EXPECT_EQ(logic_->Read32(36), 2 * kStride);  // frame 11 lands in slot 2
    Frames(3);
    EXPECT_EQ(Status() & 6u, 0u);
    // The trigger frame counts as one of the three, so 11, 12 and 13 land in slots 2 to 4 and the
    // end is unit 2559. The top bit tells that the ring has wrapped.
    EXPECT_EQ(logic_->Read32(32), (4 * kStride + kStride - 1) | 0x80000000u);
    EXPECT_EQ(board_->RecordedSequence(4 * kStride), 13u);
    // Slot 5 is the next to be overwritten and so holds the oldest frame left, 6.
    EXPECT_EQ(board_->RecordedSequence(5 * kStride), 6u);
}

TEST_F(SimTauBoard, EndTriggerStopsAfterTheTriggerFrame) {
    Start(2, 8);
    Frames(3);
    logic_->Write32(20, 0);
    Frames(1);
    EXPECT_EQ(Status() & 6u, 0u);
    EXPECT_EQ(logic_->Read32(32), 4 * kStride - 1);
    EXPECT_EQ(logic_->Read32(36), 4 * kStride - 1);
}

TEST_F(SimTauBoard, RandomRecordingWaitsBetweenEventsUntilTheRingIsFull) {
    Start(0x13, 4);  // two frames an event
    logic_->Write32(20, 0);
    EXPECT_EQ(Status() & 0x406u, 0x406u);
    Frames(2);
    // Bit 10 stays set between events while bits 1 and 2 drop. It clears once two events of two
    // frames have filled the four slots.
    EXPECT_EQ(Status() & 0x406u, 0x400u);  // waiting for the next event
    logic_->Write32(20, 0);
    Frames(2);
    EXPECT_EQ(Status() & 0x406u, 0u);
    EXPECT_EQ(logic_->Read32(32), 4 * kStride - 1);
}

TEST_F(SimTauBoard, StopCommandsEndARecordingEarly) {
    Start(1, 8, 3 * kStride - 1);
    Frames(2);
    logic_->Write32(0, 5);
    logic_->Write32(0, 4);
    EXPECT_EQ(Status() & 7u, 0u);
    // The clock stands 100 us into the third frame, which is left out of the end address.
    EXPECT_EQ(logic_->Read32(32), 2 * kStride - 1);
    logic_->Write32(0, 6);
    EXPECT_EQ(Status() & 0x40u, 0x40u);
}

TEST_F(SimTauBoard, PulledBoardReadsAllOnes) {
    board_->Pull();
    // The window was fetched before the pull, so one already held must change too.
    EXPECT_EQ(logic_->Read32(0), 0xFFFFFFFFu);
    EXPECT_EQ(board_->BridgeWindow()->Read32(0x6C), 0xFFFFFFFFu);
}

TEST(TauHardwareSection, ExampleFileListsTwoBoards) {
    std::string error;
    auto hw = kdx::sim::LoadHardwareFile(KDX_HARDWARE_EXAMPLES "/pci_tau.json", error);
    ASSERT_TRUE(hw && hw->document) << error;
    std::vector<TauBoardConfig> boards;
    ASSERT_TRUE(kdx::sim::ParseTauSection(*hw->document, boards, error)) << error;
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].RegisterZero(), 0x0C102160u);
    EXPECT_EQ(boards[0].identity[4], 0x1234);
    EXPECT_EQ(boards[1].kind, 13u);
    EXPECT_FALSE(boards[1].slaveCapable);
}

TEST(TauHardwareSection, BadEntriesRefuseTheFile) {
    for (const char* text : {R"({"pci_tau": {}})", R"({"pci_tau": [{"device_id": 4}]})",
                             R"({"pci_tau": [{"identity": [1, 2, 3]}]})", R"({"pci_tau": [{"colour": true}]})",
                             R"({"pci_tau": [{"slave": 1}]})", R"({"pci_tau": [{}, {}, {}, {}, {}]})"}) {
        // Both are new for each text, so a message from an earlier entry cannot satisfy the check
        // below.
        std::vector<TauBoardConfig> boards;
        std::string error;
        EXPECT_FALSE(kdx::sim::ParseTauSection(nlohmann::json::parse(text), boards, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
