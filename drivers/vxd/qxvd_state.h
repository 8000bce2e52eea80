// The driver-wide state of QXVD: the board table found at initialisation,
// the descriptor chains and page locks of locked buffers (by handle), and
// the device files the driver serves.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "drivers/vxd/qxvd_requests.h"
#include "platform/device_registry.h"
#include "platform/kernel/vxd_services.h"

namespace qxvd {

struct QxvdBoard {
    kdx::kernel::DEVNODE node = 0;
    uint32_t physical = 0;       // base address register 0
    uint8_t interruptLine = 0;   // read, never connected
    uint64_t linear = 0;         // the register window's address
    std::shared_ptr<kdx::AsyncRequest> pendingWait;
};

struct QxvdDriver {
    std::mutex mutex;
    uint32_t boardCount = 0;
    QxvdBoard boards[kMaxBoards];
    uint32_t nextHandle = 1;
    std::map<uint32_t, std::unique_ptr<kdx::kernel::ContiguousMemory>> chains;
    std::map<uint32_t, std::unique_ptr<kdx::kernel::PageLock>> locks;
    std::vector<std::string> devicePaths;
};

QxvdDriver& Driver();

// Board discovery; false when no board is found or a board cannot be set up.
bool DiscoverBoards(QxvdDriver& driver);
// The transfer register reset of IOCTL_OPEN and IOCTL_CLOSE.
void ResetTransferRegisters(uint64_t window);

// The request handler; `boardBase` is the board a per-board device's board-1
// codes reach (0 on the shared device). Answers a system error number.
uint32_t QxvdDeviceIoControl(uint32_t boardBase, bool perBoard, uint32_t code, std::span<const uint8_t> in,
                             std::span<uint8_t> out, uint32_t& returned);
uint32_t QxvdLock(QxvdDriver& driver, std::span<const uint8_t> in, std::span<uint8_t> out, uint32_t& returned);
uint32_t QxvdUnlock(QxvdDriver& driver, std::span<const uint8_t> in);

}  // namespace qxvd
