// QXVD: the virtual device driver of the first PCI board. Its control
// procedure finds the boards when the driver is loaded, and its devices
// serve the requests of qxvd_requests.h: the board count, each board's
// register window mapped into the caller, buffers locked for the board's
// bus-master transfers, and a wait and cancel pair. The devices of the NT
// family take the same requests, so the driver serves those paths too: the
// single NT device like the virtual device, and one device a board for
// the later systems.
#include <cstdio>
#include <cstring>
#include <utility>

#include "drivers/vxd/qxvd_state.h"
#include "platform/process_windows.h"

namespace qxvd {

using namespace kdx::kernel;

namespace {

// Both the shared paths and the per-board paths are registered under this one class.
constexpr GUID kQxvdClass = {0x5d1c7a40, 0x1e2f, 0x4a7b, {0x9c, 0x31, 0x0b, 0x6e, 0x52, 0x8d, 0x17, 0xa4}};
// Polls of a done bit the handshake makes before giving up.
constexpr uint32_t kHandshakePolls = 100000;

// Copies with memcpy because the caller's buffer need not be aligned. The count is set only on
// success, so a short buffer leaves it at the zero the request handler put there.
uint32_t OutputWord(std::span<uint8_t> out, uint32_t& returned, uint32_t value) {
    if (out.size() < 4) return kBadParameter;
    std::memcpy(out.data(), &value, 4);
    returned = 4;
    return kOk;
}

// The bit argument is a mask, not a bit number: 2 means bit 1. The limit is a number of reads, not
// a time.
bool WaitStatusBit(uint64_t window, uint32_t bit) {
    for (uint32_t i = 0; i < kHandshakePolls; ++i)
        if (kdx::ReadProcessRegister32(window + reg::kStatus) & bit) return true;
    return false;
}

// Waits for two done bits in order, command done (mask 2) and then image done (mask 1). Each is
// written back once seen, because writing 1 clears it and a stale bit would satisfy the next
// handshake at once. The request handler holds the driver mutex throughout.
uint32_t Handshake(uint64_t window) {
    kdx::WriteProcessRegister16(window + reg::kImageStart, 1);
    kdx::WriteProcessRegister8(window + reg::kControlB0,
                               static_cast<uint8_t>(kdx::ReadProcessRegister8(window + reg::kControlB0) | 0x80));
    if (!WaitStatusBit(window, 2)) return kCannotComplete;
    kdx::WriteProcessRegister16(window + reg::kStatus, 2);
    if (!WaitStatusBit(window, 1)) return kCannotComplete;
    kdx::WriteProcessRegister16(window + reg::kStatus, 1);
    return kOk;
}

// A device file of the driver.
class QxvdDevice : public kdx::Device {
public:
    // The shared device is built as (0, false) and takes the board from the request code. A
    // per-board device is built as (k, true) and accepts only index 0, which then means board k.
    QxvdDevice(uint32_t boardBase, bool perBoard) : boardBase_(boardBase), perBoard_(perBoard) {}

    uint32_t Control(uint64_t, uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out,
                     uint32_t& returned) override {
        return QxvdDeviceIoControl(boardBase_, perBoard_, code, in, out, returned);
    }

    // Takes only the wait codes, every eighth value from IOCTL_WAIT, and leaves the rest to the
    // base class. 0x222088 gives n = 1, while the cancel code 0x222084 lies in the same range but
    // leaves remainder 4.
    uint32_t ControlAsync(uint64_t fileId, std::shared_ptr<kdx::AsyncRequest> request) override {
        const uint32_t code = request->Code();
        if (code < IOCTL_WAIT || code >= IOCTL_WAIT + 8 * kMaxBoards || (code - IOCTL_WAIT) % 8 != 0)
            return kdx::Device::ControlAsync(fileId, request);
        auto& d = Driver();
        std::shared_ptr<kdx::AsyncRequest> earlier;
        {
            std::lock_guard lock(d.mutex);
            const uint32_t n = (code - IOCTL_WAIT) / 8;
            const uint32_t board = boardBase_ + n;
            if ((perBoard_ && n != 0) || board >= d.boardCount) {
                request->Complete(kBadParameter);
                return kBadParameter;
            }
            // A board holds one pending wait. The new request is stored before the interrupt is
            // armed, and the one it displaces is carried out of the locked block to be completed
            // without the mutex.
            earlier = std::exchange(d.boards[board].pendingWait, request);
            // Arming the board's interrupt (the scheduled event).
            const uint64_t w = d.boards[board].linear;
            kdx::WriteProcessRegister32(w + reg::kInterrupt,
                                        kdx::ReadProcessRegister32(w + reg::kInterrupt) | reg::kInterruptEnable);
        }
        // A wait replaced by a new one would never end: it ends as aborted.
        if (earlier) earlier->Complete(kdx::device_status::kOperationAborted);
        return kPending;
    }

private:
    const uint32_t boardBase_;
    const bool perBoard_;
};

// Needs the board count from DiscoverBoards: two boards give the suffixes 0 and 1. Only paths the
// registry accepted are recorded, so Shutdown unregisters no others.
void RegisterDevices(QxvdDriver& d) {
    auto& registry = kdx::DeviceRegistry::Instance();
    auto shared = std::make_shared<QxvdDevice>(0, false);
    for (const char* path : {kVxdDevicePath, kNtDevicePath})
        if (registry.Register(kQxvdClass, path, shared)) d.devicePaths.emplace_back(path);
    for (uint32_t k = 0; k < d.boardCount; ++k) {
        const std::string path = kWdmDevicePrefix + std::to_string(k);
        if (registry.Register(kQxvdClass, path, std::make_shared<QxvdDevice>(k, true))) d.devicePaths.push_back(path);
    }
}

// Also cleans up after a discovery that failed halfway, so it walks the whole table and goes by
// the mapped address, not by boardCount, which may still be 0. Waits and paths are collected under
// the mutex but handled after its release.
void Shutdown(QxvdDriver& d) {
    std::vector<std::shared_ptr<kdx::AsyncRequest>> waits;
    std::vector<std::string> paths;
    {
        std::lock_guard lock(d.mutex);
        for (uint32_t k = 0; k < kMaxBoards; ++k) {
            if (d.boards[k].pendingWait) waits.push_back(std::move(d.boards[k].pendingWait));
            if (d.boards[k].linear) UnmapLinear(d.boards[k].linear);
            d.boards[k] = QxvdBoard{};
        }
        d.boardCount = 0;
        d.chains.clear();
        d.locks.clear();
        paths.swap(d.devicePaths);
    }
    for (const auto& path : paths) kdx::DeviceRegistry::Instance().Unregister(path);
    for (auto& w : waits) w->Complete(kdx::device_status::kOperationAborted);
}

}  // namespace

QxvdDriver& Driver() {
    static QxvdDriver driver;
    return driver;
}

// Leaves no interrupt enable or done bit from an earlier use of the board. The last write clears
// status bits by writing ones; its low byte 0x3F covers the done bits 0 to 2.
void ResetTransferRegisters(uint64_t window) {
    kdx::WriteProcessRegister32(window + reg::kInterrupt, 0);
    kdx::WriteProcessRegister32(window + reg::kFifoControl, 0x01013F00);
    kdx::WriteProcessRegister32(window + reg::kFifoControl, 0);
    kdx::WriteProcessRegister32(window + reg::kA8, 0);
    kdx::WriteProcessRegister32(window + reg::kStatus, 0x000F0F3F);
}

bool DiscoverBoards(QxvdDriver& d) {
    char path[128];
    // From configuration manager version 4.10 (0x40A) the key also names subsystem and revision;
    // before that it ends at the device id, as in VEN_1F3E&DEV_0101.
    if (CM_Get_Version() >= 0x40A)
        std::snprintf(path, sizeof path, "ENUM\\PCI\\VEN_%04X&DEV_%04X&SUBSYS_00000000&REV_01", kVendorId, kDeviceId);
    else
        std::snprintf(path, sizeof path, "ENUM\\PCI\\VEN_%04X&DEV_%04X", kVendorId, kDeviceId);
    const std::string key(path);
    // Drops the five characters of the ENUM prefix and its backslash, since device node ids begin
    // at the bus name.
    const std::string withoutEnum = key.substr(5);
    const std::vector<std::string> subkeys = VxdEnumerateHardwareKey(key);

    std::lock_guard lock(d.mutex);
    for (uint32_t k = 0; k < kMaxBoards; ++k) {
        // The k-th subkey whose device node is found is board k.
        DEVNODE node = 0;
        uint32_t found = 0;
        bool have = false;
        for (const auto& subkey : subkeys) {
            DEVNODE n = 0;
            if (CM_Locate_DevNode(n, withoutEnum + "\\" + subkey) != CR_SUCCESS) continue;
            // Only subkeys with a device node count. If the first of three has none, board 0 is
            // the second and board 1 the third; k = 2 then finds nothing and the table ends at two
            // boards.
            if (found++ == k) {
                node = n;
                have = true;
                break;
            }
        }
        if (!have) {
            d.boardCount = k;
            return k > 0;
        }
        QxvdBoard& b = d.boards[k];
        b.node = node;
        uint32_t command = 0, latency = 0, bar = 0, line = 0;
        // Bit 2 of the PCI command register lets the board act as bus master, which its transfers
        // need. A failure from here on returns with earlier boards still mapped; the control
        // procedure undoes that through Shutdown.
        if (CM_Read_PCI_Config(node, 4, 2, command) != CR_SUCCESS ||
            CM_Write_PCI_Config(node, 4, 2, command | 4) != CR_SUCCESS ||
            CM_Read_PCI_Config(node, 0x0D, 1, latency) != CR_SUCCESS)
            return false;
        if (latency < 0x80 && CM_Write_PCI_Config(node, 0x0D, 1, 0x80) != CR_SUCCESS) return false;
        if (CM_Read_PCI_Config(node, 0x10, 4, bar) != CR_SUCCESS) return false;
        // The low four bits of a memory base address register are flags: 0xFEB00008 gives
        // 0xFEB00000.
        b.physical = bar & ~0xFu;
        b.linear = MapPhysToLinear(b.physical, kWindowLength);
        if (b.linear == 0) return false;
        if (CM_Read_PCI_Config(node, 0x3C, 1, line) != CR_SUCCESS) return false;
        b.interruptLine = static_cast<uint8_t>(line);
    }
    d.boardCount = kMaxBoards;
    return true;
}

uint32_t QxvdDeviceIoControl(uint32_t boardBase, bool perBoard, uint32_t code, std::span<const uint8_t> in,
                             std::span<uint8_t> out, uint32_t& returned) {
    auto& d = Driver();
    returned = 0;
    // Lock and unlock take the driver mutex themselves, so they must be handed over before it is
    // taken here; std::mutex cannot be locked twice by one thread.
    if (code == IOCTL_LOCK) return QxvdLock(d, in, out, returned);
    if (code == IOCTL_UNLOCK) return QxvdUnlock(d, in);
    if (code == IOCTL_NBOARD) {
        std::lock_guard lock(d.mutex);
        return OutputWord(out, returned, perBoard ? 1 : d.boardCount);
    }
    // The per-board codes: base + 8 x n.
    uint32_t base = 0;
    // The open and close ranges overlap, as do wait and cancel, and the remainder tells them
    // apart: 0x22200C is 12 past IOCTL_OPEN, no multiple of 8, but 8 past IOCTL_CLOSE, so it
    // closes board 1.
    for (uint32_t b : {IOCTL_OPEN, IOCTL_CLOSE, IOCTL_WAIT, IOCTL_CANCEL, QXVD_IOCTL_HANDSHAKE, IOCTL_BASE})
        if (code >= b && code < b + 8 * kMaxBoards && (code - b) % 8 == 0) base = b;
    if (base == 0) return kNotServed;
    const uint32_t n = (code - base) / 8;
    std::unique_lock lock(d.mutex);
    const uint32_t board = boardBase + n;
    if ((perBoard && n != 0) || board >= d.boardCount) return kBadParameter;
    QxvdBoard& b = d.boards[board];
    switch (base) {
    case IOCTL_OPEN: {
        if (out.size() < sizeof(WindowAddress)) return kBadParameter;
        ResetTransferRegisters(b.linear);
        const WindowAddress w = b.linear;
        std::memcpy(out.data(), &w, sizeof w);
        returned = sizeof w;
        return kOk;
    }
    case IOCTL_CLOSE:
        // Only the size is checked; the board comes from the code and the address passed in is not
        // read.
        if (in.size() < sizeof(WindowAddress)) return kBadParameter;
        ResetTransferRegisters(b.linear);
        return kOk;
    case IOCTL_WAIT:
        return kBadParameter;  // only as an overlapped request (QxvdDevice::ControlAsync)
    case IOCTL_CANCEL: {
        // Moving the pointer out empties the slot, so a repeated cancel finds no wait and still
        // answers kOk. The wait itself ends as a success here, unlike one that is replaced or cut
        // off by Shutdown.
        auto wait = std::move(b.pendingWait);
        lock.unlock();
        if (wait) wait->Complete(kOk);
        return kOk;
    }
    case QXVD_IOCTL_HANDSHAKE:
        return Handshake(b.linear);
    case IOCTL_BASE:
        return OutputWord(out, returned, b.physical);
    default:
        return kNotServed;
    }
}

}  // namespace qxvd

// The control procedure, by system message.
extern "C" __attribute__((visibility("default"))) uint32_t QxvdControlProc(uint32_t message) {
    using namespace kdx::kernel;
    auto& d = qxvd::Driver();
    switch (message) {
    case Device_Init:
    case Sys_Dynamic_Device_Init:
        // Discovery must succeed before any device is registered, so a failed load leaves no path
        // behind, and Shutdown unmaps whatever boards were already set up.
        if (!qxvd::DiscoverBoards(d)) {
            qxvd::Shutdown(d);
            return 1;
        }
        qxvd::RegisterDevices(d);
        return 0;
    case Sys_Dynamic_Device_Exit:
        // The windows are unmapped and the devices go with the driver.
        qxvd::Shutdown(d);
        return 0;
    default:
        return 0;
    }
}
