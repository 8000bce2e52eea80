// Host memory as the bus sees it: locked pages, the map step of a DMA
// adapter and common buffers.
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/device_object.h"
#include "platform/kernel/dma.h"
#include "platform/kernel/mdl.h"
#include "platform/kernel/nt_status.h"

namespace kdx::kernel {
namespace {

TEST(KernelMdl, ProbeAndLockNeedsEveryPageMappedWithTheAccessAsked) {
    auto* base = static_cast<uint8_t*>(
        mmap(nullptr, 3 * PAGE_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(static_cast<void*>(base), MAP_FAILED);
    // The three pages now differ: the first can be written, the second only read, and the third is
    // gone after the next call, so the pages a case touches decide its status.
    ASSERT_EQ(mprotect(base + PAGE_SIZE, PAGE_SIZE, PROT_READ), 0);
    munmap(base + 2 * PAGE_SIZE, PAGE_SIZE);
    const auto at = [&](size_t offset) { return reinterpret_cast<uint64_t>(base) + offset; };
    const struct {
        uint64_t address;
        uint32_t length;
        LOCK_OPERATION operation;
        NTSTATUS status;
    } cases[] = {
        {at(0), PAGE_SIZE, LOCK_OPERATION::IoWriteAccess, STATUS_SUCCESS},
        {at(100), PAGE_SIZE, LOCK_OPERATION::IoWriteAccess, STATUS_ACCESS_VIOLATION},  // runs into read-only
        {at(PAGE_SIZE), PAGE_SIZE, LOCK_OPERATION::IoReadAccess, STATUS_SUCCESS},
        {at(PAGE_SIZE), 2 * PAGE_SIZE, LOCK_OPERATION::IoReadAccess, STATUS_ACCESS_VIOLATION},  // into the hole
        {0, PAGE_SIZE, LOCK_OPERATION::IoWriteAccess, STATUS_ACCESS_VIOLATION},
    };
    // Each case gets a fresh list, destroyed at the end of its round, so the pages one case locked
    // are unmapped before the next.
    for (const auto& c : cases) {
        auto mdl = IoAllocateMdl(c.address, c.length);
        ASSERT_TRUE(mdl);
        EXPECT_EQ(MmProbeAndLockPages(*mdl, KPROCESSOR_MODE::UserMode, c.operation), c.status) << c.address - at(0);
        EXPECT_EQ(mdl->Locked(), c.status == STATUS_SUCCESS);
    }
    EXPECT_FALSE(IoAllocateMdl(at(0), 0)) << "nothing to describe";
    // The start is 2^64 - 11, and 100 more wraps to 89, below the start, so no list is made.
    EXPECT_FALSE(IoAllocateMdl(~0ull - 10, 100)) << "wraps";
    munmap(base, 2 * PAGE_SIZE);
}

TEST(KernelDma, MapTransferGivesOneMaximalRunPerContiguousPieceAndTheBoardReachesTheBuffer) {
    std::vector<uint8_t> buffer(40 * PAGE_SIZE, 0);
    // From this start, 37 pages' worth of bytes touch 38 pages unless the address falls on a page
    // boundary, so the check below asks PageCount instead of assuming a number.
    const uint64_t va = reinterpret_cast<uint64_t>(buffer.data()) + 100;
    const uint32_t length = 37 * PAGE_SIZE;
    auto mdl = IoAllocateMdl(va, length);
    ASSERT_TRUE(mdl);
    // Taken before locking, so the checks compare differences and pages mapped earlier do not
    // matter.
    const size_t mappedBefore = HardwareBus::Instance().MappedPages();
    ASSERT_EQ(MmProbeAndLockPages(*mdl, KPROCESSOR_MODE::UserMode, LOCK_OPERATION::IoWriteAccess), STATUS_SUCCESS);
    EXPECT_EQ(HardwareBus::Instance().MappedPages(), mappedBefore + mdl->PageCount());

    DEVICE_DESCRIPTION description;
    description.Master = true;
    description.ScatterGather = true;
    description.Dma32BitAddresses = true;
    description.MaximumLength = 0x8000;
    uint32_t mapRegisters = 0x100000;
    DriverObject driver("test");
    DeviceObject pdo(driver, nullptr, 0, false);
    auto adapter = IoGetDmaAdapter(pdo, description, mapRegisters);
    ASSERT_TRUE(adapter);
    EXPECT_GE(mapRegisters, 40u);

    std::vector<std::pair<PHYSICAL_ADDRESS, uint32_t>> runs;
    uint64_t current = va;
    uint32_t remaining = length;
    while (remaining) {
        // run goes in as the bytes left and comes back as the length of the piece at address. A
        // zero would keep the loop from ending, hence the ASSERT on it.
        uint32_t run = remaining;
        PHYSICAL_ADDRESS address = adapter->MapTransfer(*mdl, MapRegisterBase{mapRegisters}, current, run, false);
        ASSERT_GT(run, 0u);
        // Dma32BitAddresses was set, so each piece has to start below 4 GiB.
        ASSERT_LT(address, 1ull << 32);
        runs.emplace_back(address, run);
        current += run;
        remaining -= run;
    }
    ASSERT_GT(runs.size(), 1u) << "scattered pages";
    for (size_t i = 0; i + 1 < runs.size(); ++i)
        EXPECT_NE(runs[i].first + runs[i].second, runs[i + 1].first) << "a run stops only where the bus address jumps";

    // What a bus master writes run by run lands in the buffer in order.
    uint32_t offset = 0;
    for (const auto& [address, run] : runs) {
        std::vector<uint8_t> data(run);
        // Byte k of the whole transfer is k * 7 cut to 8 bits, so k = 37 gives 259 - 256 = 3;
        // offset carries the position from one run to the next.
        for (uint32_t k = 0; k < run; ++k) data[k] = static_cast<uint8_t>((offset + k) * 7);
        ASSERT_TRUE(HardwareBus::Instance().WriteMemory(address, data.data(), run));
        offset += run;
    }
    for (uint32_t k = 0; k < length; ++k) ASSERT_EQ(buffer[100 + k], static_cast<uint8_t>(k * 7)) << k;
    // The byte just before the described range keeps its zero.
    EXPECT_EQ(buffer[99], 0);

    // Kept to show that an address written with success above fails once destroying the list has
    // unlocked its page.
    const PHYSICAL_ADDRESS first = runs.front().first;
    mdl.reset();
    EXPECT_EQ(HardwareBus::Instance().MappedPages(), mappedBefore) << "unlocked pages leave the bus";
    uint8_t byte = 1;
    EXPECT_FALSE(HardwareBus::Instance().WriteMemory(first, &byte, 1)) << "master abort";

    auto common = adapter->AllocateCommonBuffer(0x8000, true);
    ASSERT_TRUE(common);
    // Filled through the host pointer and read back through the bus address in a single call, so
    // the 0x8000 bytes have to follow one another on the bus.
    std::memset(common->Virtual(), 0x5A, 0x8000);
    std::vector<uint8_t> seen(0x8000);
    ASSERT_TRUE(HardwareBus::Instance().ReadMemory(common->Logical(), seen.data(), seen.size())) << "contiguous";
    EXPECT_EQ(seen.back(), 0x5A);
}

TEST(KernelStatus, StatusesReachTheCallerAsTheirSystemErrorCodes) {
    // The two time-outs differ: STATUS_TIMEOUT is 0x102, a success value, and gives 0, while
    // STATUS_IO_TIMEOUT is negative and gives 121.
    const struct {
        NTSTATUS status;
        uint32_t error;
    } cases[] = {{STATUS_SUCCESS, 0},          {STATUS_TIMEOUT, 0},           {STATUS_IO_TIMEOUT, 121},
                 {STATUS_UNSUCCESSFUL, 31},    {STATUS_INVALID_PARAMETER, 87}, {STATUS_DELETE_PENDING, 5},
                 {STATUS_NO_SUCH_DEVICE, 2},   {STATUS_INSUFFICIENT_RESOURCES, 1450}};
    for (const auto& c : cases) EXPECT_EQ(NtStatusToWin32(c.status), c.error) << std::hex << c.status;
}

}  // namespace
}  // namespace kdx::kernel
