// QXBDRV on the simulated RhoPCI board, driven through CreateFile and
// DeviceIoControl as the board module drives it, in virtual time.
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "drivers/pci_rho/qxb_registers.h"
#include "drivers/pci_rho/qxb_requests.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/kernel/hardware_bus.h"
#include "platform/kernel/pnp_manager.h"
#include "simulated/pci/plugged_rho_board.h"

namespace {

using kdx::sim::RhoBoard;

// Each test gets a freshly plugged simulated board, already started by the driver, and an open
// handle to it. Requests go in through the fixture's helpers, which return 0 or the Win32 error,
// so one comparison checks both success and the kind of failure. Effects are then checked from the
// other side, on the simulated board or in bus memory, rather than by trusting the driver's
// answer. The last tests act on the device node instead, for power changes and removal, where open
// handles decide the outcome.
constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kNoAccess = 998;
constexpr DWORD kDeletePending = 5;
// Size of the configuration the board must have received by the end of the start, before any test
// sends its own.
constexpr size_t kBuiltInImageBytes = 246002;

// Owns the plugged board and one handle. A test may give up either early, as the removal tests do,
// and TearDown copes with that.
class Qxbdrv : public ::testing::Test {
protected:
    // Virtual time is switched on before the board is plugged in, so the driver's start runs in it
    // as well. The start status is asserted separately because a board can be plugged in and still
    // fail to start.
    void SetUp() override {
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        kdx::sim::RhoBoardConfig config;
        config.head.width = 64;
        config.head.height = 32;
        config.memoryBits = 14;  // one unit of memory
        std::string error;
        plugged_ = kdx::sim::PlugRhoBoard(config, error);
        ASSERT_TRUE(plugged_) << error;
        ASSERT_EQ(plugged_->Node().StartStatus(), kdx::kernel::STATUS_SUCCESS);
        device_ = kdx::DeviceHandle::Open(plugged_->DevicePath());
        ASSERT_TRUE(device_);
    }

    // The handle is closed first, since a removal completes only after the last close. plugged_
    // may already be empty after a removal test. The clock is one shared instance, so it is set
    // back for the tests that follow.
    void TearDown() override {
        device_.Reset();
        if (plugged_) plugged_->SurpriseRemove();
        plugged_.reset();
        kdx::Clock::Instance().UseVirtualTime(false);
    }

    RhoBoard& Board() { return plugged_->Board(); }

    // Gives back 0 on success and the thread's last error otherwise; the byte count is passed on
    // in both cases.
    DWORD Request(uint32_t code, const void* in, size_t inSize, void* out, size_t outSize, DWORD* returned = nullptr) {
        DWORD bytes = 0;
        BOOL ok = DeviceIoControl(device_.Get(), code, in, static_cast<DWORD>(inSize), out,
                                  static_cast<DWORD>(outSize), &bytes, nullptr);
        if (returned) *returned = bytes;
        return ok ? 0 : GetLastError();
    }
    DWORD Read(uint32_t code, uint32_t offset, uint32_t& value) {
        // The value is filled with a pattern so that a narrow read which failed to clear the upper
        // bytes would show, and a driver that returned nothing would not look like a zero.
        QxbRegAccess access{offset, 0xDEADBEEF};
        DWORD bytes = 0;
        const DWORD error = Request(code, &access, sizeof access, &access, sizeof access, &bytes);
        if (error == 0) {
            EXPECT_EQ(bytes, sizeof access);
        }
        value = access.value;
        return error;
    }
    // Sends no output buffer: the driver asks for one only on reads.
    DWORD Write(uint32_t code, uint32_t offset, uint32_t value) {
        QxbRegAccess access{offset, value};
        return Request(code, &access, sizeof access, nullptr, 0);
    }
    DWORD Chain(uint32_t boardAddress, uint32_t length, const void* buffer) {
        // The address travels as a plain 64-bit number inside the record, so the driver itself has
        // to check and lock that memory; DeviceIoControl knows nothing of it.
        QxbDmaRequest request{boardAddress, length, reinterpret_cast<uint64_t>(buffer)};
        return Request(QXB_IOCTL_BUILD_DMA_CHAIN, &request, sizeof request, nullptr, 0);
    }
    // For offsets that must be readable: an error is reported as a test failure and the result is
    // then not meaningful.
    uint32_t Plx(uint32_t offset) {
        uint32_t v = 0;
        EXPECT_EQ(Read(QXB_IOCTL_READ_PLX32, offset, v), 0u);
        return v;
    }

    std::shared_ptr<kdx::sim::PluggedRhoBoard> plugged_;
    kdx::DeviceHandle device_;
};

// Nothing is requested here; the values are what the start in SetUp left behind. The interrupt
// register must hold its setup value with the PCI interrupt enable added.
TEST_F(Qxbdrv, StartSetsUpTheBridgeAndLoadsTheBuiltInConfiguration) {
    EXPECT_EQ(Board().BridgeRegister(qxb::bridge::kArbitration), 0x018B04FFu);
    EXPECT_EQ(Board().BridgeRegister(qxb::bridge::kDmaMode), 0xBC3u);
    EXPECT_EQ(Board().BridgeRegister(qxb::bridge::kInterruptControl), 0x10800u | qxb::bridge::kPciInterruptEnable);
    EXPECT_EQ(Board().Configuration().size(), kBuiltInImageBytes);
    EXPECT_TRUE(Board().Configured());
}

TEST_F(Qxbdrv, RegisterRequestsCheckWidthWindowAndBufferSizes) {
    const uint32_t length = kdx::sim::rho_layout::kBridgeWindowLength;
    // The cases sit on both sides of the window's end: at length - 2 a 16-bit read just fits while
    // a 32-bit one runs over, and at length - 1 only an 8-bit read fits. Offset 0xFFFFFFFE plus 4
    // would be 2 in 32 bits.
    struct Case {
        uint32_t code;
        uint32_t offset;
        DWORD error;
    } cases[] = {
        {QXB_IOCTL_READ_PLX32, 0xA8, 0},
        {QXB_IOCTL_READ_PLX32, length, kInvalidParameter},
        {QXB_IOCTL_READ_PLX32, length - 2, kInvalidParameter},
        {QXB_IOCTL_READ_PLX32, 0xFFFFFFFE, kInvalidParameter},  // must not wrap past the check
        {QXB_IOCTL_READ_PLX16, length - 2, 0},
        {QXB_IOCTL_READ_PLX16, length - 1, kInvalidParameter},
        {QXB_IOCTL_READ_PLX8, length - 1, 0},
        {QXB_IOCTL_READ_BOARD32, 0, 0},
        {QXB_IOCTL_READ_BOARD8, kdx::sim::rho_layout::kBoardWindowLength, kInvalidParameter},
    };
    for (const Case& c : cases) {
        uint32_t v = 0;
        EXPECT_EQ(Read(c.code, c.offset, v), c.error) << std::hex << c.code << " at " << c.offset;
    }
    // Short output for a read, short input for any request, and the codes outside the set.
    QxbRegAccess access{0, 0};
    EXPECT_EQ(Request(QXB_IOCTL_READ_PLX32, &access, 8, &access, 4), kInvalidParameter);
    EXPECT_EQ(Request(QXB_IOCTL_WRITE_PLX32, &access, 4, nullptr, 0), kInvalidParameter);
    // 0x230030 is the gap between the last register code and QXB_IOCTL_START_DMA, and 0x230040 is
    // one step past QXB_IOCTL_LOAD_FPGA. Both fall to the register handler, whose decoding refuses
    // them.
    EXPECT_EQ(Request(0x230030, &access, 8, &access, 8), kInvalidParameter);
    EXPECT_EQ(Request(0x230040, &access, 8, &access, 8), kInvalidParameter);
}

TEST_F(Qxbdrv, NarrowAccessesTouchOnlyTheirBytes) {
    uint32_t v = 0;
    ASSERT_EQ(Read(QXB_IOCTL_READ_BOARD32, 0, v), 0u);
    EXPECT_EQ(v, Board().StatusWord());
    ASSERT_EQ(Read(QXB_IOCTL_READ_BOARD8, 3, v), 0u);
    EXPECT_EQ(v, Board().StatusWord() >> 24) << "zero-extended top byte";
    // An unaligned 16-bit read: offset 1 covers bytes 1 and 2 of the status word, hence the shift
    // by 8.
    ASSERT_EQ(Read(QXB_IOCTL_READ_BOARD16, 1, v), 0u);
    EXPECT_EQ(v, (Board().StatusWord() >> 8) & 0xFFFF);

    // The word at 72 starts as bytes 44 33 22 11, lowest first. The 8-bit write changes byte 73 to
    // AB, the 16-bit write puts EF CD at 74 and 75, and the result reads 0xCDEFAB44.
    ASSERT_EQ(Write(QXB_IOCTL_WRITE_BOARD32, 72, 0x11223344), 0u);
    ASSERT_EQ(Write(QXB_IOCTL_WRITE_BOARD8, 73, 0xAB), 0u);
    ASSERT_EQ(Write(QXB_IOCTL_WRITE_BOARD16, 74, 0xCDEF), 0u);
    ASSERT_EQ(Read(QXB_IOCTL_READ_BOARD32, 72, v), 0u);
    EXPECT_EQ(v, 0xCDEFAB44u);
}

TEST_F(Qxbdrv, ChainOverScatteredPagesMovesTheReadOutIntoTheBuffer) {
    EXPECT_EQ(Request(QXB_IOCTL_START_DMA, nullptr, 0, nullptr, 0), kInvalidParameter) << "no chain yet";

    const size_t bytes = 64 * 32 * 2;  // the live image
    // Filled with 0xEE so that any byte the transfer touches outside its range can be seen. The
    // chain covers 12 of the 16 pages and leaves room to check behind it.
    std::vector<uint8_t> buffer(16 * 4096 + 100, 0xEE);
    uint8_t* start = buffer.data() + 100;  // not page aligned
    // The chain is longer than the 4096-byte image on purpose: the bytes after the image must come
    // out as zeros, not as the old 0xEE.
    ASSERT_EQ(Chain(0, 12 * 4096, start), 0u);
    ASSERT_EQ(Write(QXB_IOCTL_WRITE_BOARD32, 4, 32), 0u);  // read out the live image
    ASSERT_EQ(Request(QXB_IOCTL_START_DMA, nullptr, 0, nullptr, 0), 0u);
    EXPECT_TRUE(Plx(qxb::bridge::kDmaCommand) & qxb::bridge::kDmaDone);
    const auto live = Board().LiveImage();
    ASSERT_EQ(live.size(), bytes);
    EXPECT_EQ(std::memcmp(start, live.data(), bytes), 0);
    EXPECT_EQ(buffer[99], 0xEE) << "nothing before the buffer";
    EXPECT_EQ(start[12 * 4096], 0xEE) << "nothing past the chain's length";
    EXPECT_EQ(start[bytes], 0) << "the read-out's tail is zeros";

    // The chain: one descriptor per bus-contiguous run, each pointing at
    // the next (OR 9), the last ending it (11), and counts adding up.
    const kdx::kernel::PHYSICAL_ADDRESS chain = Plx(qxb::bridge::kDmaDescriptor) & ~0xFu;
    auto& bus = kdx::kernel::HardwareBus::Instance();
    uint32_t total = 0, n = 0, local = 0;
    for (;; ++n) {
        uint32_t d[4];
        // Read through the bus at the logical address, as the bridge would fetch it, so a wrong
        // address in a link shows up here.
        ASSERT_TRUE(bus.ReadMemory(chain + 16 * n, reinterpret_cast<uint8_t*>(d), sizeof d));
        // The chain was built for board address 0, so the expected address of each run is the sum
        // of the counts before it.
        EXPECT_EQ(d[1], local) << "board addresses follow the runs";
        local += d[2];
        total += d[2];
        if (d[3] == 11) break;
        ASSERT_EQ(d[3], static_cast<uint32_t>(chain + 16 * (n + 1)) | 9u) << n;
    }
    EXPECT_EQ(total, 12u * 4096);
    // n is the index of the last descriptor, so a value above 0 means at least two.
    EXPECT_GT(n, 0u) << "a 12-page buffer spans several runs";

    // Stopped, a memory read: the frame at the address register comes out.
    ASSERT_EQ(Write(QXB_IOCTL_WRITE_BOARD32, 0, 6), 0u);
    std::vector<uint8_t> frame(bytes);
    // The pattern takes all 256 byte values before it repeats, so it differs from the live image
    // and from zeros.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
    // Byte address 3200 is 100 * 32, and 100 is what the address register gets below: it counts in
    // steps of 32 bytes.
    Board().WriteMemory(100 * 32, frame);
    ASSERT_EQ(Write(QXB_IOCTL_WRITE_BOARD32, 32, 100), 0u);
    ASSERT_EQ(Write(QXB_IOCTL_WRITE_BOARD32, 4, 32), 0u);
    // Started again without a new build: a chain stays valid after use, and the same buffer is
    // overwritten.
    ASSERT_EQ(Request(QXB_IOCTL_START_DMA, nullptr, 0, nullptr, 0), 0u);
    EXPECT_EQ(std::memcmp(start, frame.data(), bytes), 0);
}

TEST_F(Qxbdrv, ChainBuildRefusesBadRequestsAndLeavesTheChainInvalid) {
    std::vector<uint8_t> buffer(8192);
    // A good chain exists before each case, so the refused start afterwards proves that the failed
    // build ended it.
    ASSERT_EQ(Chain(0, 4096, buffer.data()), 0u);
    const uint64_t memory = Board().MemoryBytes();
    // Readable but not writable, to make the lock for modification fail; the other cases are
    // refused before any locking.
    void* guarded = mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(guarded, MAP_FAILED);
    // Board address 0xFFFFF000 plus 0x2000 is 0x100001000, which would be only 0x1000 in 32 bits
    // and look as if it fitted.
    struct Case {
        uint32_t boardAddress;
        uint32_t length;
        const void* buffer;
        DWORD error;
    } cases[] = {
        {0, 0, buffer.data(), kInvalidParameter},
        {0, 4096, nullptr, kInvalidParameter},
        {static_cast<uint32_t>(memory - 100), 4096, buffer.data(), kInvalidParameter},
        {0xFFFFF000u, 0x2000, buffer.data(), kInvalidParameter},  // wraps in 32 bits
        {0, 4096, guarded, kNoAccess},                           // not writable
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Chain(c.boardAddress, c.length, c.buffer), c.error) << c.boardAddress << " " << c.length;
        EXPECT_EQ(Request(QXB_IOCTL_START_DMA, nullptr, 0, nullptr, 0), kInvalidParameter)
            << "a failed build leaves no chain";
        // Restores a valid chain for the next case and, after the last one, for the second-handle
        // check below.
        ASSERT_EQ(Chain(0, 4096, buffer.data()), 0u);
    }
    munmap(guarded, 8192);
    // A new handle (create) forgets the chain too.
    kdx::DeviceHandle second = kdx::DeviceHandle::Open(plugged_->DevicePath());
    ASSERT_TRUE(second);
    // Sent through the first handle, which built the chain, to show that the other handle's create
    // ended it for the whole device.
    EXPECT_EQ(Request(QXB_IOCTL_START_DMA, nullptr, 0, nullptr, 0), kInvalidParameter);
}

TEST_F(Qxbdrv, LoadFpgaAlwaysSucceedsAndStopsAtTheErrorLine) {
    const std::vector<uint8_t> image = {0x12, 0x34, 0x56, 0x78};
    ASSERT_EQ(Request(QXB_IOCTL_LOAD_FPGA, image.data(), image.size(), nullptr, 0), 0u);
    // The board holds just these four bytes: a load replaces the built-in configuration rather
    // than adding to it.
    EXPECT_EQ(Board().Configuration(), image);
    EXPECT_TRUE(Board().Configured());

    Board().FailConfigurationAfter(2);
    // Still 0, because the driver does not report the outcome of a load; a caller learns of a
    // failed one only from the board.
    ASSERT_EQ(Request(QXB_IOCTL_LOAD_FPGA, image.data(), image.size(), nullptr, 0), 0u);
    EXPECT_FALSE(Board().Configured());
    EXPECT_EQ(Board().Configuration().size(), 2u) << "the load stops at the error";
    EXPECT_TRUE(Board().BridgeRegister(qxb::bridge::kControl) & qxb::bridge::kGeneralOutput);
}

TEST_F(Qxbdrv, PowerUpAndRestartLoadTheConfigurationAgain) {
    // Counted from here, since the start has already loaded once.
    const uint32_t loads = Board().ConfigurationLoads();
    kdx::kernel::PowerParameters power;
    power.systemPower = false;
    power.state = 4;  // D3
    ASSERT_EQ(plugged_->Node().SetPower(power), kdx::kernel::STATUS_SUCCESS);
    // Powering down loads nothing; the load belongs to the return to D0.
    EXPECT_EQ(Board().ConfigurationLoads(), loads);
    power.state = 1;  // D0
    ASSERT_EQ(plugged_->Node().SetPower(power), kdx::kernel::STATUS_SUCCESS);
    EXPECT_EQ(Board().ConfigurationLoads(), loads + 1);
    // A system sleep and wake goes through the device states.
    power.systemPower = true;
    power.state = 4;
    // State 4 is not the working state, so the driver asks its own device for D3; the wake then
    // asks for D0 and causes the second extra load.
    ASSERT_EQ(plugged_->Node().SetPower(power), kdx::kernel::STATUS_SUCCESS);
    power.state = 1;
    ASSERT_EQ(plugged_->Node().SetPower(power), kdx::kernel::STATUS_SUCCESS);
    EXPECT_EQ(Board().ConfigurationLoads(), loads + 2);
    uint32_t v = 0;
    // Register access has to work again after the sleep, not just the configuration load.
    EXPECT_EQ(Read(QXB_IOCTL_READ_BOARD32, 0, v), 0u);
}

TEST_F(Qxbdrv, RemovalWaitsForHandlesAndRequestsAfterItAreRefused) {
    EXPECT_FALSE(plugged_->Node().RequestRemove()) << "a handle is open";
    uint32_t v = 0;
    // The refused removal must leave the device accepting requests, or the open handle would be
    // useless from here on.
    EXPECT_EQ(Read(QXB_IOCTL_READ_PLX32, 0xA8, v), 0u) << "a vetoed remove changes nothing";
    device_.Reset();
    EXPECT_TRUE(plugged_->Node().RequestRemove());
    EXPECT_TRUE(plugged_->Node().Removed());
    // The interface was disabled by the removal, so the old path no longer opens.
    EXPECT_FALSE(kdx::DeviceHandle::Open(plugged_->DevicePath()));
    plugged_.reset();
}

TEST_F(Qxbdrv, SurpriseRemovalEndsWithTheLastClose) {
    // The board leaves the bus before the driver is told, as when a card is pulled out, so the
    // removal has to finish without the hardware.
    plugged_->Board().Pull();
    plugged_->Node().SurpriseRemove();
    EXPECT_FALSE(plugged_->Node().Removed()) << "a handle is open";
    // This close gives back the last handle reference, which is what the removal was held up by.
    device_.Reset();
    EXPECT_TRUE(plugged_->Node().Removed());
    plugged_.reset();
}

}  // namespace
