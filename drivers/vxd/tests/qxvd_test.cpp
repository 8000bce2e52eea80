// QXVD over simulated first PCI boards, loaded as the device layer loads it
// and driven through CreateFile and DeviceIoControl as the board module
// drives it.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "drivers/vxd/qxvd_requests.h"
#include "platform/device_io.h"
#include "platform/kernel/hardware_bus.h"
#include "platform/process_windows.h"
#include "simulated/pci_first/plugged_first_board.h"

namespace {

using namespace qxvd;

// Fixture for tests that reach the driver only through its device paths and check the effect on
// the simulated boards. A test calls Plug first, then sends requests over the shared virtual
// device; the boards stay reachable through boards_ so that registers can be compared from both
// sides.
class Qxvd : public ::testing::Test {
protected:
    void Plug(int boards) {
        // The boards must be in place before the load, because the driver looks for them only when
        // it initialises.
        for (int i = 0; i < boards; ++i) boards_.push_back(kdx::sim::PlugFirstPciBoard({}));
        std::string error;
        ASSERT_TRUE(kdx::sim::LoadFirstPciDriver(error)) << error;
        device_ = kdx::DeviceHandle::Open(kVxdDevicePath, FILE_FLAG_OVERLAPPED);
        ASSERT_TRUE(device_);
    }
    void TearDown() override {
        // The order matters: the handle is closed before its device goes, and the driver unmaps
        // the register windows while the boards behind them still exist.
        device_.Reset();
        kdx::sim::UnloadFirstPciDriver();
        boards_.clear();
    }

    // One request: the system error number (0 for success).
    DWORD Request(uint32_t code, const void* in, size_t inSize, void* out, size_t outSize,
                  DWORD* returned = nullptr) {
        DWORD bytes = 0;
        // The null OVERLAPPED makes this a synchronous request, although the handle was opened for
        // overlapped use.
        BOOL ok = DeviceIoControl(device_.Get(), code, in, static_cast<DWORD>(inSize), out,
                                  static_cast<DWORD>(outSize), &bytes, nullptr);
        if (returned) *returned = bytes;
        return ok ? 0 : GetLastError();
    }

    // One record serves as input and output, which works because the driver copies the input
    // before it writes the answer. The checks are non-fatal, so the record is returned even when
    // the lock fails.
    QXVD_LOCK_INFO Lock(std::vector<uint8_t>& buffer) {
        QXVD_LOCK_INFO info{};
        info.bufferAddress = reinterpret_cast<uint64_t>(buffer.data());
        info.length = static_cast<uint32_t>(buffer.size());
        DWORD returned = 0;
        EXPECT_EQ(Request(IOCTL_LOCK, &info, sizeof info, &info, sizeof info, &returned), 0u);
        EXPECT_EQ(returned, sizeof info);
        return info;
    }

    // Follows the chain through bus memory by physical address, as the board would. The end bit is
    // tested before next is followed, since the last descriptor's next carries that bit, and the
    // limit of 4096 stops a chain that never ends.
    std::vector<BoardDescriptor> Chain(uint32_t physical) {
        std::vector<BoardDescriptor> chain;
        for (uint32_t at = physical; chain.size() < 4096;) {
            BoardDescriptor d;
            EXPECT_TRUE(kdx::kernel::HardwareBus::Instance().ReadMemory(at, reinterpret_cast<uint8_t*>(&d), sizeof d));
            chain.push_back(d);
            if (d.next & kEndOfChain) break;
            at = d.next;
        }
        return chain;
    }

    std::vector<std::unique_ptr<kdx::sim::PluggedFirstBoard>> boards_;
    kdx::DeviceHandle device_;
};

TEST_F(Qxvd, OneBoardIsFoundMadeBusMasterAndItsWindowMappedForTheCaller) {
    Plug(1);
    uint32_t count = 0;
    ASSERT_EQ(Request(IOCTL_NBOARD, nullptr, 0, &count, 4), 0u);
    EXPECT_EQ(count, 1u);
    // Bit 2 of the PCI command register is the bus-master enable that discovery sets.
    EXPECT_TRUE(boards_[0]->Board().PciCommand() & 4);
    EXPECT_EQ(boards_[0]->Board().LatencyTimer(), 0x80);

    WindowAddress window = 0;
    DWORD returned = 0;
    ASSERT_EQ(Request(BoardCode(IOCTL_OPEN, 0), nullptr, 0, &window, sizeof window, &returned), 0u);
    EXPECT_EQ(returned, sizeof window);
    ASSERT_NE(window, 0u);
    // The window reaches the board's registers directly.
    kdx::WriteProcessRegister32(window + 0x54, 0x12345678);
    EXPECT_EQ(boards_[0]->Board().Read32(0x54), 0x12345678u);
    uint32_t base = 0;
    ASSERT_EQ(Request(BoardCode(IOCTL_BASE, 0), nullptr, 0, &base, 4), 0u);
    EXPECT_EQ(base, boards_[0]->Window());

    // Board 1 is not there; a code outside the set is not served.
    EXPECT_EQ(Request(BoardCode(IOCTL_OPEN, 1), nullptr, 0, &window, sizeof window), 87u);
    // 0x22204C falls in none of the per-board ranges, so the answer is 1 (not served) and not 87
    // (bad parameter).
    EXPECT_EQ(Request(IOCTL_NBOARD + 4, nullptr, 0, &count, 4), 1u);
    // Short buffers.
    EXPECT_EQ(Request(BoardCode(IOCTL_OPEN, 0), nullptr, 0, &count, 2), 87u);
    // Close demands room for a window address in its input, so an empty input is refused.
    EXPECT_EQ(Request(BoardCode(IOCTL_CLOSE, 0), nullptr, 0, nullptr, 0), 87u);
    EXPECT_EQ(Request(BoardCode(IOCTL_CLOSE, 0), &window, sizeof window, nullptr, 0), 0u);
}

// Discovery finds nothing for board 0 and fails, and the control procedure returns before it
// registers any device, which is why the path cannot be opened either.
TEST_F(Qxvd, WithoutABoardTheDriverDoesNotLoad) {
    std::string error;
    EXPECT_FALSE(kdx::sim::LoadFirstPciDriver(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(kdx::DeviceHandle::Open(kVxdDevicePath));
}

TEST_F(Qxvd, ALockedBufferIsDescribedByAChainTheBoardFollows) {
    Plug(1);
    // Two full descriptors of 0x80000 bytes and 100 bytes more, so even physically contiguous
    // memory needs at least three descriptors.
    std::vector<uint8_t> buffer(0x100000 + 100);
    const QXVD_LOCK_INFO info = Lock(buffer);
    // For 1048676 bytes this is (256 + 1) x 16 = 4112. The size may be larger, because the driver
    // makes room for more descriptors when the locked regions need them.
    EXPECT_GE(info.chainSize, (info.length / 4096 + 1) * 16);
    const auto chain = Chain(info.chainPhysical);
    uint64_t total = 0;
    for (size_t i = 0; i < chain.size(); ++i) {
        EXPECT_LE(chain[i].count, kMaxDescriptorBytes);
        const bool last = i + 1 == chain.size();
        EXPECT_EQ((chain[i].flags & kLastDescriptorFlag) != 0, last);
        EXPECT_EQ(chain[i].flags & 1u, 1u);
        total += chain[i].count;
    }
    EXPECT_EQ(total, buffer.size());

    // The board's reply channel writes along the chain into the buffer.
    WindowAddress window = 0;
    ASSERT_EQ(Request(BoardCode(IOCTL_OPEN, 0), nullptr, 0, &window, sizeof window), 0u);
    // With the first 32 bytes cleared, the 40 found in byte 4 below must have been written by the
    // board.
    std::memset(buffer.data(), 0, 32);
    buffer[0] = 129;  // device version
    // Both transfers are given the same chain, so they work on the same buffer.
    kdx::WriteProcessRegister32(window + 0x54, info.chainPhysical);
    kdx::WriteProcessRegister32(window + 0x50, 1);
    kdx::WriteProcessRegister32(window + 0x64, info.chainPhysical);
    kdx::WriteProcessRegister32(window + 0x60, 1);
    // Mask 6 is command done and reply done together; the open above cleared both bits, so they
    // belong to these transfers.
    EXPECT_EQ(kdx::ReadProcessRegister32(window + 0xAC) & 6u, 6u);
    EXPECT_EQ(buffer[0], 129);
    EXPECT_EQ(buffer[4], 40);

    EXPECT_EQ(Request(IOCTL_UNLOCK, &info, sizeof info, nullptr, 0), 0u);
    // The lock record is gone: a second unlock is refused.
    EXPECT_EQ(Request(IOCTL_UNLOCK, &info, sizeof info, nullptr, 0), 1003u);
}

TEST_F(Qxvd, LockRequestsWithBadRecordsOrBuffersAreRefused) {
    Plug(1);
    QXVD_LOCK_INFO info{};
    std::vector<uint8_t> buffer(4096);
    info.bufferAddress = reinterpret_cast<uint64_t>(buffer.data());
    info.length = 4096;
    // The record is 40 bytes, so 16 is too short on either side, and each side is checked by
    // itself.
    EXPECT_EQ(Request(IOCTL_LOCK, &info, 16, &info, sizeof info), 87u);
    EXPECT_EQ(Request(IOCTL_LOCK, &info, sizeof info, &info, 16), 87u);
    EXPECT_EQ(Request(IOCTL_UNLOCK, &info, 16, nullptr, 0), 87u);
    // A buffer that is not mapped in the process cannot be locked.
    info.bufferAddress = 0x10;
    EXPECT_EQ(Request(IOCTL_LOCK, &info, sizeof info, &info, sizeof info), 1003u);
    info.bufferAddress = reinterpret_cast<uint64_t>(buffer.data());
    // The valid address is restored first, so only the zero length can cause this refusal.
    info.length = 0;
    EXPECT_EQ(Request(IOCTL_LOCK, &info, sizeof info, &info, sizeof info), 1003u);
}

TEST_F(Qxvd, AWaitNeedsAnOverlappedRequestAndEndsWithTheCancelOfItsBoard) {
    Plug(1);
    // Without an OVERLAPPED the wait reaches the synchronous handler, which refuses it.
    EXPECT_EQ(Request(BoardCode(IOCTL_WAIT, 0), nullptr, 0, nullptr, 0), 87u);

    kdx::Event done;
    OVERLAPPED ov{};
    ov.hEvent = &done;
    DWORD bytes = 0;
    EXPECT_FALSE(DeviceIoControl(device_.Get(), BoardCode(IOCTL_WAIT, 0), nullptr, 0, nullptr, 0, &bytes, &ov));
    EXPECT_EQ(GetLastError(), 997u);
    EXPECT_TRUE(boards_[0]->Board().Read32(0xB4) & (1u << 24));
    // With FALSE the call does not block; it fails because the wait is still pending.
    EXPECT_FALSE(GetOverlappedResult(device_.Get(), &ov, &bytes, FALSE));

    // The cancel completes the stored wait with success, which lets the blocking call below return
    // true.
    EXPECT_EQ(Request(BoardCode(IOCTL_CANCEL, 0), nullptr, 0, nullptr, 0), 0u);
    EXPECT_TRUE(GetOverlappedResult(device_.Get(), &ov, &bytes, TRUE));
    // A wait for a board that is not there.
    OVERLAPPED other{};
    // Code 0x222090 gives index 2, beyond the single board, so the request is refused at once and
    // never becomes pending.
    EXPECT_FALSE(DeviceIoControl(device_.Get(), BoardCode(IOCTL_WAIT, 2), nullptr, 0, nullptr, 0, &bytes, &other));
    EXPECT_EQ(GetLastError(), 87u);
}

// A stalled board lets the bounded polling run out, so the request returns 1003 instead of
// hanging.
TEST_F(Qxvd, AHandshakeWhoseDoneBitsNeverComeEndsWithAFailure) {
    Plug(1);
    boards_[0]->Board().SetStalled(true);
    EXPECT_EQ(Request(BoardCode(QXVD_IOCTL_HANDSHAKE, 0), nullptr, 0, nullptr, 0), 1003u);
}

TEST_F(Qxvd, TwoBoardsOnTheSharedDeviceAndOneDeviceABoardForTheLaterSystems) {
    Plug(2);
    uint32_t count = 0;
    ASSERT_EQ(Request(IOCTL_NBOARD, nullptr, 0, &count, 4), 0u);
    EXPECT_EQ(count, 2u);
    WindowAddress w0 = 0, w1 = 0;
    ASSERT_EQ(Request(BoardCode(IOCTL_OPEN, 0), nullptr, 0, &w0, sizeof w0), 0u);
    ASSERT_EQ(Request(BoardCode(IOCTL_OPEN, 1), nullptr, 0, &w1, sizeof w1), 0u);
    EXPECT_NE(w0, w1);

    EXPECT_TRUE(kdx::DeviceHandle::Open(kNtDevicePath));
    auto second = kdx::DeviceHandle::Open(std::string(kWdmDevicePrefix) + "1");
    ASSERT_TRUE(second);
    // Per-board paths exist only for the boards found, here with suffixes 0 and 1.
    EXPECT_FALSE(kdx::DeviceHandle::Open(std::string(kWdmDevicePrefix) + "2"));
    WindowAddress w = 0;
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(second.Get(), BoardCode(IOCTL_OPEN, 0), nullptr, 0, &w, sizeof w, &bytes, nullptr));
    // Index 0 on the second board's own device means board 1, so the window equals the one the
    // shared device gave for index 1.
    EXPECT_EQ(w, w1);
    // Board 1 exists, but a per-board device accepts no index other than 0.
    EXPECT_FALSE(DeviceIoControl(second.Get(), BoardCode(IOCTL_OPEN, 1), nullptr, 0, &w, sizeof w, &bytes, nullptr));
}

}  // namespace
