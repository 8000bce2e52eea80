// The PCI board access layer over QXBDRV and simulated RhoPCI boards:
// device lookup, register and DMA requests, the EEPROM protocol, and the
// power-resume hook, in virtual time.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drivers/pci_rho/qxb_registers.h"
#include "modules/pci_rho/access/pci_board_access.h"
#include "modules/pci_rho/access/power_resume.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/window_messages.h"
#include "simulated/pci/plugged_rho_board.h"

namespace {

using namespace qlox_pci;
using kdx::sim::RhoBoard;

// Plugs two simulated boards before each test and opens the first, so boards_[0], First() and
// Handle() refer to the same board. The device registry and the clock are process-wide singletons;
// SetUp clears and sets them, and TearDown puts them back so that the next test starts from
// nothing.
class PciAccess : public ::testing::Test {
protected:
    void SetUp() override {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        // The ids run 3 then 1, so plug order and id order differ. The tests pair path index 0
        // with boards_[0], which holds only while the lookup follows plug order.
        for (uint32_t id : {3u, 1u}) {
            kdx::sim::RhoBoardConfig config;
            config.deviceId = id;
            // The first identity word tells the boards apart: 0x1003 on the first, 0x1001 on the
            // second.
            config.identity[0] = static_cast<uint16_t>(0x1000 + id);
            // A small frame keeps the DMA test cheap: 64 x 16 pixels at 2 bytes are 2048 bytes.
            config.head.width = 64;
            config.head.height = 16;
            std::string error;
            auto board = kdx::sim::PlugRhoBoard(config, error);
            ASSERT_TRUE(board) << error;
            boards_.push_back(board);
        }
        std::string path;
        ASSERT_EQ(GetBoardDevicePath(kRhoInterface, path, 0), 1);
        handle_ = kdx::DeviceHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(handle_);
    }
    void TearDown() override {
        // The handle closes while its board is still plugged in; only then are the boards removed.
        handle_.Reset();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
    }

    RhoBoard& First() { return boards_[0]->Board(); }
    HANDLE Handle() const { return handle_.Get(); }

    // The bits the EEPROM saw on rising clock edges while selected, from
    // the bridge writes of one operation.
    std::vector<int> ClockedBits() {
        // Replays the logged control writes in order and samples the data line where the clock
        // goes from low to high, which is when the serial part takes a bit.
        std::vector<int> bits;
        uint32_t previous = 0;
        for (const auto& w : First().Writes()) {
            if (w.window != RhoBoard::Window::Bridge || w.offset != kEepromControl) continue;
            // A write with select low empties the list, so only bits clocked since the last
            // deselection remain. A sequence that ends with select low therefore returns an empty
            // list.
            if (!(w.value & qxb::bridge::kEepromSelect)) bits.clear();  // a new command starts after deselection
            const bool rising = (w.value & qxb::bridge::kEepromClock) && !(previous & qxb::bridge::kEepromClock);
            if (rising && (w.value & qxb::bridge::kEepromSelect))
                bits.push_back((w.value & qxb::bridge::kEepromDataIn) ? 1 : 0);
            // Remembered even when the write was not a rising edge; a clock held high over two
            // writes would otherwise count as two bits.
            previous = w.value;
        }
        return bits;
    }

    std::vector<std::shared_ptr<kdx::sim::PluggedRhoBoard>> boards_;
    kdx::DeviceHandle handle_;
};

// Each refused index must also leave the caller's string as it was, hence the reset to "unchanged"
// after the lookup that succeeds.
TEST_F(PciAccess, DevicePathsNameEveryBoardAndStopPastTheLast) {
    std::string path = "unchanged";
    ASSERT_EQ(GetBoardDevicePath(kRhoInterface, path, 1), 1);
    EXPECT_EQ(path, boards_[1]->DevicePath() + "\\QX16M2DRV");
    path = "unchanged";
    EXPECT_EQ(GetBoardDevicePath(kRhoInterface, path, 2), 0);
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(GetBoardDevicePath(kRhoInterface, path, -1), 0);
    BoardInterface longName{kQxbInterfaceClass, nullptr};
    // The device name alone takes up the whole path limit, so with the board's own path in front
    // the result is too long whatever that path is.
    const std::string name(kDevicePathChars, 'x');
    longName.deviceName = name.c_str();
    EXPECT_EQ(GetBoardDevicePath(longName, path, 0), 0) << "a path that does not fit is no board";
    EXPECT_EQ(path, "unchanged");
}

TEST_F(PciAccess, RegistersOfBothWindowsAndTheInvalidHandle) {
    EXPECT_EQ(static_cast<uint32_t>(BoardRegRead(Handle(), QXB_IOCTL_READ_BOARD32, 0)), First().StatusWord());
    EXPECT_EQ(BoardRegWrite(Handle(), QXB_IOCTL_WRITE_BOARD32, 72, 0x1234), 1);
    EXPECT_EQ(BoardRegRead(Handle(), QXB_IOCTL_READ_BOARD32, 72), 0x1234);
    EXPECT_EQ(BoardRegWrite(Handle(), QXB_IOCTL_WRITE_PLX32, 0x94, 0xBC0), 1);
    EXPECT_EQ(First().BridgeRegister(0x94), 0xBC0u);
    EXPECT_EQ(BoardRegRead(Handle(), QXB_IOCTL_READ_BOARD32, 0x1000), -1) << "outside the window: refused twice";

    EXPECT_EQ(BoardRegRead(INVALID_HANDLE_VALUE, QXB_IOCTL_READ_BOARD32, 0), -1);
    EXPECT_EQ(BoardRegWrite(INVALID_HANDLE_VALUE, QXB_IOCTL_WRITE_BOARD32, 0, 0), -1);
    // The fixture's address only stands in for some non-null buffer; the invalid handle has to be
    // refused first.
    EXPECT_EQ(BuildDmaChain(INVALID_HANDLE_VALUE, 4096, this), -1);
    EXPECT_EQ(StartDmaAndWait(INVALID_HANDLE_VALUE), -1);

    BoardTable table;
    EXPECT_EQ(table.ReadControlReg(1, 0), -1) << "a camera without a board";
    EXPECT_EQ(table.ReadControlReg(0, 0), -1);
    EXPECT_EQ(table.ReadControlReg(16, 0), -1);
    // The table owns the handle from here on, so the remaining accesses go through the table and
    // not through Handle().
    table.SetHandle(1, std::move(handle_));
    EXPECT_EQ(static_cast<uint32_t>(table.ReadControlReg(1, 0)), First().StatusWord());
    EXPECT_EQ(table.WriteControlReg(1, 72, 7), 1);
    EXPECT_EQ(table.ReadControlReg(1, 72), 7);
}

// A command is 11 bits: a start bit, two operation bits (10 read, 01 write) and an 8-bit word
// address. Byte address 160 is word 80, sent as 01010000, and 161 halves to the same word.
TEST_F(PciAccess, EepromCommandBitsAndWordsRoundTrip) {
    struct Case {
        uint32_t command;
        std::vector<int> bits;
    } cases[] = {
        {EepromReadCommand(160), {1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0}},
        {EepromWriteCommand(160), {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0}},
        {EepromReadCommand(161), {1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0}},  // bit 0 of the byte address dropped
    };
    for (const Case& c : cases) {
        // ClockedBits() reads the whole log, so the writes of the previous case have to go first.
        First().ClearWrites();
        SerialShiftOut(Handle(), c.command, 11);
        EXPECT_EQ(ClockedBits(), c.bits) << std::hex << c.command;
    }

    const auto& identity = First().Config().identity;
    for (uint32_t i = 0; i < identity.size(); ++i) {
        // Preset to a value that differs from identity[0], 0x1003, so a read that never fills the
        // word is noticed there.
        uint16_t word = 0xFFFF;
        ReadEepromWord(Handle(), 160 + 2 * i, &word);
        EXPECT_EQ(word, identity[i]) << i;
    }
    // Byte address 178 is word 89 (178 / 2), which is the word checked in the simulated part
    // below.
    WriteEepromWord(Handle(), 178, 0xA55A);
    uint16_t word = 0;
    ReadEepromWord(Handle(), 178, &word);
    EXPECT_EQ(word, 0xA55A);
    EXPECT_EQ(First().Eeprom().Word(89), 0xA55A);
    // Writing has to be enabled for the store to succeed, so finding it disabled shows that the
    // sequence also switched it off again.
    EXPECT_FALSE(First().Eeprom().WriteEnabled());
    EXPECT_FALSE(First().Eeprom().Selected()) << "every sequence ends with the lines low";
}

// A part that never reports ready must not hang the caller, and the sequence must still end with
// writing disabled and the part deselected.
TEST_F(PciAccess, EepromWriteThatNeverFinishesGivesUpWriteDisabled) {
    First().EepromNeverReady(true);
    const uint64_t before = kdx::Clock::Instance().NowUs();
    WriteEepromWord(Handle(), 160, 0x4242);
    // Each bus read costs the simulated board's poll step: the 10000
    // status reads are all there.
    EXPECT_GE(kdx::Clock::Instance().NowUs() - before, 10000u * kdx::sim::rho_layout::kPollStepUs);
    EXPECT_FALSE(First().Eeprom().WriteEnabled());
    EXPECT_FALSE(First().Eeprom().Selected());
    // Byte address 160 is word 80, the first identity word; it must still hold 0x1003 and not
    // 0x4242.
    EXPECT_EQ(First().Eeprom().Word(80), First().Config().identity[0]);
}

TEST_F(PciAccess, DmaIntoTheCallersBufferAndItsFailures) {
    // The frame needs 2048 bytes; the 64 bytes of 0xEE behind it reveal a transfer that runs past
    // its end.
    std::vector<uint8_t> buffer(64 * 16 * 2 + 64, 0xEE);
    ASSERT_EQ(BuildDmaChain(Handle(), 64 * 16 * 2, buffer.data()), 1);
    ASSERT_EQ(BoardRegWrite(Handle(), QXB_IOCTL_WRITE_BOARD32, 4, 32), 1);
    ASSERT_EQ(StartDmaAndWait(Handle()), 1);
    const auto live = First().LiveImage();
    EXPECT_EQ(std::memcmp(buffer.data(), live.data(), live.size()), 0);
    EXPECT_EQ(buffer[live.size()], 0xEE);

    First().StallDma(true);
    const uint64_t before = kdx::Clock::Instance().NowMs();
    EXPECT_EQ(StartDmaAndWait(Handle()), -1);
    // The wait has to last longer than the whole limit, so a start that fails at once would not
    // pass as a timeout.
    EXPECT_GT(kdx::Clock::Instance().NowMs() - before, kDmaWaitMs);
    First().StallDma(false);

    // A refused build also leaves no earlier chain usable: the start on the next line fails
    // although the first chain of this test had worked.
    EXPECT_EQ(BuildDmaChain(Handle(), 0, buffer.data()), -1);
    EXPECT_EQ(StartDmaAndWait(Handle()), -1) << "no chain: the start fails, the done bit does not help";

    ASSERT_EQ(BuildDmaChain(Handle(), 4096, buffer.data()), 1);
    First().Pull();
    EXPECT_EQ(StartDmaAndWait(Handle()), -1) << "a status read of all ones is a failure, not the end";
}

// The hook and the window handler write to one list, so the list proves the order: boards first,
// then the window. 536 is WM_POWERBROADCAST (0x218), 7 the resume event and 4 the suspend event.
TEST_F(PciAccess, PowerResumeHookReinitialisesEveryBoardOnResumeOnly) {
    std::vector<std::string> seen;
    int count = 2;
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    sink->SetSendHandler([&](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
        seen.push_back("window " + std::to_string(msg) + " " + std::to_string(wParam));
        return 0;
    });
    kdx::WindowBinding window(sink);
    // The count is captured by reference and asked for on each resume, so changing the variable
    // later changes how many boards are called.
    InstallPowerResumeHook({[&](int board) { seen.push_back("board " + std::to_string(board)); }, [&] { return count; }});
    EXPECT_TRUE(PowerResumeHookInstalled());
    // A second start-up keeps the one hook.
    InstallPowerResumeHook({[&](int board) { seen.push_back("board " + std::to_string(board)); }, [&] { return count; }});

    SendMessage(window.Hwnd(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"board 1", "board 2", "window 536 7"}));
    seen.clear();
    SendMessage(window.Hwnd(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    SendMessage(window.Hwnd(), 0x10, PBT_APMRESUMESUSPEND, 0);
    // A window-procedure hook sees sent messages, not posted ones. The posted broadcast also stays
    // in the queue here, so neither the boards nor the window add an entry for it.
    PostMessage(window.Hwnd(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"window 536 4", "window 16 7"}));
    seen.clear();
    count = 0;
    SendMessage(window.Hwnd(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    EXPECT_EQ(seen, std::vector<std::string>{"window 536 7"}) << "no board in use: nothing is called";

    RemovePowerResumeHook();
    EXPECT_FALSE(PowerResumeHookInstalled());
    count = 2;
    seen.clear();
    // After the removal the window still gets the broadcast, but no board is called although the
    // count is 2 again.
    SendMessage(window.Hwnd(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    EXPECT_EQ(seen, std::vector<std::string>{"window 536 7"});
}

}  // namespace
