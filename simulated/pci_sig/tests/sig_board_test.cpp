// The simulated SigPCI board on its own: its memory layout, the head's
// information frame, recordings driven through the board registers, and
// the hardware-file section.
#include <fstream>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "simulated/pci_sig/sig_board.h"
#include "simulated/pci_sig/sig_hardware_section.h"

namespace {

using kdx::sim::SigBoard;
using kdx::sim::SigBoardConfig;
using kdx::sim::SigMemoryGeometry;

// Runs the board on virtual time, so ready delays and frame periods pass through AdvanceUs rather
// than by sleeping. The clock is a shared instance, hence TearDown switches it back for later
// tests. A test must call Make before using logic_, which is null until then.
class SimSigBoard : public ::testing::Test {
protected:
    void SetUp() override { kdx::Clock::Instance().UseVirtualTime(true, 1000); }
    void TearDown() override { kdx::Clock::Instance().UseVirtualTime(false); }
    void Make(const SigBoardConfig& config) {
        board_ = std::make_shared<SigBoard>(config);
        logic_ = board_->BoardWindow();
    }
    std::shared_ptr<SigBoard> board_;
    std::shared_ptr<kdx::kernel::RegisterSpace> logic_;
};

TEST(SigMemoryGeometryTest, FramesAndAddresses) {
    struct Case {
        // The first case by hand: a 1024-wide line pair takes 5 * 32 = 160 columns, so 12 fit a
        // 2048-column row; 8192 rows hold 98304 pairs, and at 512 pairs a frame that is 192
        // frames. A 4096-column row fits 25 pairs, giving 400 frames or, with 16384 rows, 800.
        uint32_t dimm, width, height, perBlock;
    } cases[] = {{1, 1024, 1024, 192}, {3, 1024, 1024, 400}, {4, 1024, 1024, 800}, {1, 128, 16, 104448}};
    for (const auto& c : cases) {
        SigMemoryGeometry g{c.dimm, c.width, c.height};
        EXPECT_EQ(g.FramesPerBlock(), c.perBlock) << c.dimm << " " << c.width << "x" << c.height;
        // The frame numbers straddle a block boundary, where the last frame of a block must count
        // as ending there and the next one must start a new block.
        for (uint32_t f : {0u, 1u, c.perBlock - 1, c.perBlock, 3 * c.perBlock + 7}) {
            EXPECT_EQ(g.FrameAt(g.FrameAddress(f)), f) << c.dimm << " frame " << f;
            EXPECT_EQ(g.FrameAt(g.EndAddress(f + 1)), f + 1) << c.dimm << " end of " << f + 1 << " frames";
        }
    }
    SigMemoryGeometry g{1, 1024, 1024};
    EXPECT_EQ(g.FrameAddress(192), 1u << 26);  // the next block starts a frame
    // Frame 0 fills 42 rows of 12 pairs (504) and 8 pairs more, so frame 1 starts in row 42 at
    // column 160 * 8 = 1280.
    EXPECT_EQ(g.FrameAddress(1), (42u << 12) | (5u * 32 * (512 - 12 * 42)));
}

TEST_F(SimSigBoard, IdentityAndInformationFrame) {
    SigBoardConfig config;
    config.deviceId = 5;
    config.boardKind = 42;
    config.slaveCapable = false;
    config.head.colour = true;
    config.head.maxRateType = 2;
    config.head.defects = {3 | 4u << 16, 1000 | 1023u << 16};
    Make(config);
    EXPECT_EQ(logic_->Read32(0), 42u << 24 | 1u << 11 | 5u << 8);
    logic_->Write32(24, 0);
    EXPECT_FALSE(logic_->Read32(4) & (1u << 4)) << "not ready right after a reset";
    kdx::Clock::Instance().AdvanceUs(kdx::sim::sig_layout::kReadyDelayUs);
    EXPECT_TRUE(logic_->Read32(4) & (1u << 4));

    logic_->Write32(72, 2);
    const auto image = board_->LiveImage();
    ASSERT_EQ(image.size(), 1024u * 1024 * 2);
    // A block byte rides in bits 2-9 of a 10-bit sample, so the two little-endian bytes are joined
    // and shifted down by 2.
    auto byteAt = [&image](size_t i) { return static_cast<uint8_t>((image[2 * i] | image[2 * i + 1] << 8) >> 2); };
    EXPECT_EQ(byteAt(1), 1);
    EXPECT_EQ(byteAt(3), 2);
    EXPECT_EQ(byteAt(12), 0x12);
    EXPECT_EQ(byteAt(13), 0x34);
    EXPECT_EQ(byteAt(21), 24) << "preset 0 is stored blue first";
    EXPECT_EQ(byteAt(23), 20);
    EXPECT_EQ(byteAt(51), 2);
    // A defect is sent y first, each half high byte first: 3 | 4 << 16 arrives as 4, then 3.
    EXPECT_EQ(byteAt(52) << 8 | byteAt(53), 4);
    EXPECT_EQ(byteAt(54) << 8 | byteAt(55), 3);
    EXPECT_EQ(byteAt(56) << 8 | byteAt(57), 1023);
    logic_->Write32(72, 16);
    const auto live = board_->LiveImage();
    EXPECT_EQ(live[2 * 1025], 2) << "the pattern at sensor (1, 1)";
}

TEST_F(SimSigBoard, StartRecordingFillsItsWindow) {
    Make(SigBoardConfig{});
    const SigMemoryGeometry g{1, 1024, 1024};
    logic_->Write32(8, 1000);
    logic_->Write32(28, 0);
    logic_->Write32(40, g.FrameAddress(10));
    logic_->Write32(44, g.EndAddress(20));
    // With trigger code 0, command 1 only arms; frames start at the software trigger below.
    logic_->Write32(0, 1);
    EXPECT_EQ(logic_->Read32(4) & 6u, 0u) << "armed, waiting for the trigger";
    logic_->Write32(20, 0);
    EXPECT_EQ(logic_->Read32(4) & 6u, 6u);
    // The window holds frames 10 to 19, and at 1000 frames a second these ten take 10 ms.
    kdx::Clock::Instance().AdvanceUs(10 * 1000);
    EXPECT_EQ(logic_->Read32(4) & 6u, 0u);
    // The whole register is compared, so this also requires bit 31 (wrapped) to be clear.
    EXPECT_EQ(logic_->Read32(32), g.EndAddress(20));

    // Leaving live shows memory: frame index 12 reads with seed 13.
    logic_->Write32(0, 6);
    logic_->Write32(32, g.FrameAddress(12));
    logic_->Write32(4, 32);
    EXPECT_TRUE(logic_->Read32(4) & (1u << 6));
}

TEST_F(SimSigBoard, CentreRecordingWrapsAroundItsRing) {
    Make(SigBoardConfig{});
    const SigMemoryGeometry g{1, 1024, 1024};
    logic_->Write32(8, 1000);
    logic_->Write32(28, 1);
    logic_->Write32(40, g.FrameAddress(0));
    logic_->Write32(44, g.EndAddress(100));
    logic_->Write32(36, g.EndAddress(11));  // span of 11 frames
    logic_->Write32(0, 1);
    // Trigger code 1 records from the arm command on, so running shows before any trigger.
    EXPECT_EQ(logic_->Read32(4) & 6u, 2u);
    // 150 frames into a 100-frame ring pass its end once.
    kdx::Clock::Instance().AdvanceUs(150 * 1000);
    board_->ExternalTrigger();
    EXPECT_EQ(logic_->Read32(4) & 6u, 6u);
    kdx::Clock::Instance().AdvanceUs(11 * 1000);
    const uint32_t status = logic_->Read32(4);
    EXPECT_EQ(status & 6u, 0u);
    EXPECT_TRUE(status & (1u << 3));
    const uint32_t end = logic_->Read32(32);
    EXPECT_TRUE(end & (1u << 31)) << "the ring wrapped";
    const uint32_t trigger = logic_->Read32(36);
    // Adding 100 before the modulo keeps the unsigned distance right when the end has wrapped past
    // the trigger: an end count of 6 and a trigger at frame 95 give (6 + 100 - 95) % 100 = 11.
    EXPECT_EQ((g.FrameAt(end & 0x7FFFFFFF) + 100 - g.FrameAt(trigger)) % 100, 11u);
}

TEST(SigHardwareSection, ReadsBoardsAndRefusesBadEntries) {
    auto doc = nlohmann::json::parse(R"({"pci_sig": [{"device_id": 3, "board_kind": 42, "color": true,
        "identity": [1, 2, 3, 0, 0, 0, "0x0303", 0, 9, 0], "head_value": 50, "defects": [65537]}]})");
    std::vector<SigBoardConfig> boards;
    std::string error;
    ASSERT_TRUE(kdx::sim::ParseSigSection(doc, boards, error)) << error;
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0].deviceId, 3u);
    EXPECT_EQ(boards[0].identity[6], 0x0303);
    EXPECT_TRUE(boards[0].head.colour);
    EXPECT_EQ(boards[0].head.headValue, 50);
    EXPECT_EQ(boards[0].head.defects, std::vector<uint32_t>{65537});

    // One case each: a value above its maximum, an unknown key, too few identity words, a section
    // that is not a list.
    for (const char* bad : {R"({"pci_sig": [{"device_id": 8}]})", R"({"pci_sig": [{"colour": true}]})",
                            R"({"pci_sig": [{"identity": [1, 2]}]})", R"({"pci_sig": {}})"}) {
        std::vector<SigBoardConfig> none;
        EXPECT_FALSE(kdx::sim::ParseSigSection(nlohmann::json::parse(bad), none, error)) << bad;
    }

    std::ifstream example(KDX_HARDWARE_EXAMPLES "/pci_sig.json");
    std::vector<SigBoardConfig> examples;
    ASSERT_TRUE(kdx::sim::ParseSigSection(nlohmann::json::parse(example), examples, error)) << error;
    ASSERT_EQ(examples.size(), 2u);
    EXPECT_EQ(examples[0].identity[6], 0x0303);
    EXPECT_FALSE(examples[1].slaveCapable);
    // Both example heads show a moving live picture; without the key the
    // live picture stays.
    for (const SigBoardConfig& config : examples) {
        EXPECT_TRUE(config.movingLive);
        const auto board = std::make_shared<SigBoard>(config);
        // Each call counts as one live image read out, so the seeds are 0 and 1 and the pictures
        // differ.
        EXPECT_NE(board->LiveImage(), board->LiveImage());
    }
    // Parsing appends, so the two example boards stay and the new one is the last.
    ASSERT_TRUE(kdx::sim::ParseSigSection(nlohmann::json::parse(R"({"pci_sig": [{"device_id": 1}]})"), examples,
                                          error));
    const auto still = std::make_shared<SigBoard>(examples.back());
    EXPECT_EQ(still->LiveImage(), still->LiveImage());
}

}  // namespace
