// The simulated RhoPCI board on its own: the serial EEPROM driven bit by
// bit through the bridge's control register, the FPGA configuration lines,
// the chain DMA out of a memory read, and the hardware-file section.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "drivers/pci_rho/qxb_registers.h"
#include "platform/clock.h"
#include "simulated/pci/rho_board.h"
#include "simulated/pci/rho_hardware_section.h"

namespace {

using kdx::sim::RhoBoard;
using kdx::sim::RhoBoardConfig;

// Gives each test a fresh default board on virtual time and reaches it through its two bus
// windows. The EEPROM helpers build on each other: Lines sets levels, Bits clocks out a command,
// and ReadWord and WriteWord run whole transactions.
class SimRhoBoard : public ::testing::Test {
protected:
    void SetUp() override {
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        board_ = std::make_shared<RhoBoard>(RhoBoardConfig{});
        bridge_ = board_->BridgeWindow();
        logic_ = board_->BoardWindow();
    }
    // The clock is a process-wide instance, so it goes back to real time for whatever test runs
    // next.
    void TearDown() override { kdx::Clock::Instance().UseVirtualTime(false); }

    // Writes the whole control register, so the bits other than these three lines are cleared as
    // well.
    void Lines(bool select, bool clock, bool data) {
        bridge_->Write32(qxb::bridge::kControl, (select ? qxb::bridge::kEepromSelect : 0) |
                                                    (clock ? qxb::bridge::kEepromClock : 0) |
                                                    (data ? qxb::bridge::kEepromDataIn : 0));
    }
    void Bits(uint32_t word, int count) {
        // Deselecting first ends an earlier command, so the next set bit is taken as a start bit.
        Lines(false, false, false);
        for (int i = count - 1; i >= 0; --i) {
            const bool bit = (word >> i) & 1;
            // Data is set while the clock is low and held over the rising edge, where the EEPROM
            // samples it.
            Lines(true, false, bit);
            Lines(true, true, bit);
            Lines(true, false, bit);
        }
    }
    bool DataOut() { return bridge_->Read32(qxb::bridge::kControl) & qxb::bridge::kEepromDataOut; }
    uint16_t ReadWord(uint32_t address) {
        // Eleven bits: start bit, opcode 10 and the address. For word 80 this is 0x650.
        Bits(0x600 | address, 11);
        uint16_t w = 0;
        for (int i = 0; i < 16; ++i) {
            // Each rising edge puts the next bit on data-out, highest first, and it is sampled
            // after the clock falls.
            Lines(true, true, false);
            Lines(true, false, false);
            w = static_cast<uint16_t>(w << 1 | (DataOut() ? 1 : 0));
        }
        Lines(false, false, false);
        return w;
    }
    bool WriteWord(uint32_t address, uint16_t value, bool enable) {
        // Start bit, opcode 00 and address 0xC0, whose two top bits enable writes.
        if (enable) Bits(0x4C0, 11);
        Bits(0x500 | address, 11);
        // Clocked by hand because Bits deselects first, which would abandon the write before its
        // data arrived.
        for (int i = 15; i >= 0; --i) {
            const bool bit = (value >> i) & 1;
            Lines(true, false, bit);
            Lines(true, true, bit);
            Lines(true, false, bit);
        }
        // The deselection programs the word, and the selection after it puts the ready state on
        // data-out.
        Lines(false, false, false);
        Lines(true, false, false);
        const bool ready = DataOut();
        // Opcode 00 with a zero address disables writes again, so each call has to enable them
        // itself.
        Bits(0x400, 11);
        Lines(false, false, false);
        return ready;
    }

    std::shared_ptr<RhoBoard> board_;
    std::shared_ptr<kdx::kernel::RegisterSpace> bridge_, logic_;
};

TEST_F(SimRhoBoard, EepromReadsIdentityAndWritesOnlyWhenEnabled) {
    const RhoBoardConfig config;
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ReadWord(80 + i), config.identity[i]) << i;
    // Ready is still reported with writes disabled, so the result alone does not show that the
    // word changed.
    EXPECT_TRUE(WriteWord(81, 0xBEEF, false));
    EXPECT_EQ(ReadWord(81), config.identity[1]) << "a write without EWEN changes nothing";
    EXPECT_TRUE(WriteWord(81, 0xBEEF, true));
    EXPECT_EQ(ReadWord(81), 0xBEEF);
    EXPECT_FALSE(board_->Eeprom().WriteEnabled()) << "EWDS at the end";
    board_->EepromNeverReady(true);
    EXPECT_FALSE(WriteWord(82, 0x1234, true));
    EXPECT_EQ(ReadWord(82), config.identity[2]);
    EXPECT_FALSE(board_->Eeprom().WriteEnabled()) << "EWDS is taken after a write that never finished";
}

TEST_F(SimRhoBoard, StatusWordCarriesTheIdentityBits) {
    RhoBoardConfig config;
    config.head.colorSensor = true;
    config.deviceId = 2;
    config.memoryBits = 1;
    config.maxRateType = 4;
    config.externalSync = false;
    RhoBoard board(config);
    // The fields add up to 0x12004A10. The memory code counts down from 15, so code 1 means 14
    // units.
    EXPECT_EQ(board.StatusWord(), 18u << 24 | 4u << 12 | 1u << 11 | 2u << 8 | 1u << 4);
    EXPECT_EQ(board.MemoryBytes(), 14ull * qxb::kMemoryUnitBytes);
}

TEST_F(SimRhoBoard, ConfigurationBytesAreClockedLeastSignificantBitFirst) {
    // While this pin is set and the output pin is low, writes to board register 0 drive the
    // configuration lines.
    bridge_->Write32(qxb::bridge::kControl, qxb::bridge::kGeneralSelect);
    for (uint8_t byte : {0xA5, 0x3C}) {
        for (int bit = 0; bit < 8; ++bit) {
            const uint32_t data = ((byte >> bit) & 1) << 1;
            // Enable is 4, clock is 1 and the data bit sits between them: a one is written as 6,
            // 7, 6 and a zero as 4, 5, 4.
            logic_->Write32(0, 4 | data);
            logic_->Write32(0, 5 | data);
            logic_->Write32(0, 4 | data);
        }
    }
    // Raising the general output ends the load.
    bridge_->Write32(qxb::bridge::kControl, qxb::bridge::kGeneralSelect | qxb::bridge::kGeneralOutput);
    EXPECT_EQ(board_->Configuration(), (std::vector<uint8_t>{0xA5, 0x3C}));
    EXPECT_TRUE(board_->Configured());
    EXPECT_EQ(logic_->Read32(0), board_->StatusWord()) << "register 0 reads the identity again";
}

TEST_F(SimRhoBoard, ResetReadyAndPulledBoard) {
    logic_->Write32(24, 0);
    EXPECT_FALSE(logic_->Read32(4) & 0x10);
    // Ten milliseconds is well past the 5000 microsecond ready delay, and virtual time makes the
    // step instant.
    kdx::Clock::Instance().AdvanceMs(10);
    EXPECT_TRUE(logic_->Read32(4) & 0x10);
    board_->Pull();
    EXPECT_EQ(logic_->Read32(4), 0xFFFFFFFFu);
    EXPECT_EQ(bridge_->Read32(qxb::bridge::kDmaCommand), 0xFFFFFFFFu);
}

TEST(SimRhoSection, ParsesBoardsAndRefusesBadEntries) {
    std::vector<RhoBoardConfig> boards;
    std::string error;
    // One identity word is given as hexadecimal text to show that both spellings are accepted.
    auto doc = nlohmann::json::parse(R"({"pci_rho": [{"device_id": 3, "color": false, "external_sync": false,
        "identity": [1, "0x1412", 2, 0, 0, 0, 0, 0, 7, 0]}]})");
    ASSERT_TRUE(kdx::sim::ParseRhoSection(doc, boards, error)) << error;
    ASSERT_EQ(boards.size(), 1u);
    EXPECT_EQ(boards[0].deviceId, 3u);
    EXPECT_FALSE(boards[0].head.colorSensor);
    EXPECT_FALSE(boards[0].externalSync);
    EXPECT_EQ(boards[0].identity[1], 0x1412);
    EXPECT_EQ(boards[0].head.width, 512u);

    // In order: a section that is no list, a device id above 7, too few words, an unknown key and
    // a word over 16 bits.
    for (const char* bad : {R"({"pci_rho": {}})", R"({"pci_rho": [{"device_id": 8}]})",
                            R"({"pci_rho": [{"identity": [1, 2]}]})", R"({"pci_rho": [{"bogus": 1}]})",
                            R"({"pci_rho": [{"identity": [70000,0,0,0,0,0,0,0,0,0]}]})"}) {
        boards.clear();
        // Cleared so that a reason left by the previous case cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(kdx::sim::ParseRhoSection(nlohmann::json::parse(bad), boards, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
