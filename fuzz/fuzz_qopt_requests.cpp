// Requests to the optical-link board's driver. The input is a short list of
// device-control requests, each: one byte choosing the code (and, for a
// FIFO DMA, where its buffer lies), 16-bit input and output sizes, then the
// input bytes. A FIFO DMA buffer lies in the target's own buffer (between
// pages that are not mapped), at address 0, in a page that is not mapped,
// or in a read-only page. The driver runs on the simulated board with two
// cameras, in virtual time.
//
// Properties: every request returns; no more output than asked is
// reported and nothing past it is written; a DMA writes only inside its
// own range of the target buffer; codes outside the set answer success
// with no output; a refused request reports an error code.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drivers/optical/qoptdrv_requests.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "simulated/optical_board/plugged_board.h"

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kTargetBytes = 16 * kPage;
constexpr size_t kMaxRequests = 8;
constexpr size_t kMaxSize = 8192;
constexpr uint8_t kFill = 0xA5;

const uint32_t kCodes[] = {QOPT_IOCTL_READ_REGISTERS, QOPT_IOCTL_SEND_COMMAND,  QOPT_IOCTL_READ_REPLY,
                           QOPT_IOCTL_SEND_COMMAND_DATA, QOPT_IOCTL_READ_FIFO, QOPT_IOCTL_READ_REGISTER,
                           QOPT_IOCTL_READ_FIFO_DMA};

struct Machine {
    std::shared_ptr<kdx::sim::PluggedOpticalBoard> board;
    kdx::DeviceHandle device;
    uint8_t* region = nullptr;  // guard page, target, guard page, read-only page, hole
    uint8_t* target = nullptr;
    uint8_t* readOnly = nullptr;
    uint8_t* hole = nullptr;

    Machine() {
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        kdx::sim::OpticalBoardConfig config;
        kdx::sim::OpticalCameraConfig camera;
        camera.head.width = 64;
        camera.head.height = 64;
        camera.linkId = 1;
        config.cameras.push_back(camera);
        camera.linkId = 2;
        config.cameras.push_back(camera);
        std::string error;
        board = kdx::sim::PlugOpticalBoard(config, error);
        if (!board) {
            std::fprintf(stderr, "fuzz_qopt_requests: %s\n", error.c_str());
            std::abort();
        }
        device = kdx::DeviceHandle::Open(board->DevicePath());
        KDX_FUZZ_CHECK(device.Valid());
        const size_t total = kTargetBytes + 4 * kPage;
        void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        KDX_FUZZ_CHECK(p != MAP_FAILED);
        region = static_cast<uint8_t*>(p);
        target = region + kPage;
        readOnly = target + kTargetBytes + kPage;
        hole = readOnly + kPage;
        KDX_FUZZ_CHECK(mprotect(region, kPage, PROT_NONE) == 0);
        KDX_FUZZ_CHECK(mprotect(target + kTargetBytes, kPage, PROT_NONE) == 0);
        KDX_FUZZ_CHECK(mprotect(readOnly, kPage, PROT_READ) == 0);
        KDX_FUZZ_CHECK(munmap(hole, kPage) == 0);
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Machine& m = TheMachine();
    size_t pos = 0;
    for (size_t n = 0; n < kMaxRequests && pos + 5 <= size; ++n) {
        const uint8_t op = data[pos];
        const size_t inSize = Le16(data + pos + 1) % kMaxSize;
        const size_t outSize = Le16(data + pos + 3) % kMaxSize;
        pos += 5;
        std::vector<uint8_t> in(inSize, 0);
        const size_t take = std::min(inSize, size - pos);
        if (take) std::memcpy(in.data(), data + pos, take);
        pos += take;

        uint32_t code = 0x220010;
        if ((op & 7) < 7) {
            code = kCodes[op & 7];
        } else if (inSize >= 4) {
            std::memcpy(&code, in.data(), 4);
        }

        uint64_t dmaStart = 0, dmaEnd = 0;
        const bool dma = code == QOPT_IOCTL_READ_FIFO_DMA && inSize >= sizeof(QoptFifoDmaRequest);
        if (dma) {
            QoptFifoDmaRequest request;
            std::memcpy(&request, in.data(), sizeof request);
            switch ((op >> 3) & 3) {
            case 0:
                request.address = reinterpret_cast<uint64_t>(m.target) + request.address % kTargetBytes;
                break;
            case 1:
                request.address = 0;
                break;
            case 2:
                request.address = reinterpret_cast<uint64_t>(m.hole) + request.address % kPage;
                break;
            default:
                request.address = reinterpret_cast<uint64_t>(m.readOnly) + request.address % kPage;
                break;
            }
            std::memcpy(in.data(), &request, sizeof request);
            dmaStart = request.address;
            dmaEnd = request.address + request.length;
            std::memset(m.target, kFill, kTargetBytes);
        }

        std::vector<uint8_t> out(outSize + 16, kFill);
        DWORD returned = 0xFFFFFFFF;
        const BOOL ok = DeviceIoControl(m.device.Get(), code, in.empty() ? nullptr : in.data(),
                                        static_cast<DWORD>(inSize), out.data(), static_cast<DWORD>(outSize),
                                        &returned, nullptr);
        KDX_FUZZ_CHECK(returned <= outSize);
        for (size_t i = returned; i < out.size(); ++i) KDX_FUZZ_CHECK(out[i] == kFill);
        if (!ok) KDX_FUZZ_CHECK(GetLastError() != 0);
        const bool inSet = std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
        if (!inSet) KDX_FUZZ_CHECK(ok && returned == 0);
        if (dma) {
            const uint64_t base = reinterpret_cast<uint64_t>(m.target);
            for (size_t i = 0; i < kTargetBytes; ++i) {
                const uint64_t at = base + i;
                if (at < dmaStart || at >= dmaEnd) KDX_FUZZ_CHECK(m.target[i] == kFill);
            }
        }
    }
    return 0;
}
