/*
 * Turns register accesses, DMA transfers and EEPROM traffic into driver requests, all of which
 * pass through Request, where one flag shared by the module lets a single request run at a time.
 * The register functions build on it, and the EEPROM functions build on those by switching four
 * lines of one bridge register in a fixed order. BoardTable owns the open handles and maps board
 * numbers to them. Failures travel up as -1 from the register and DMA functions.
 */
#include "modules/pci_rho/access/pci_board_access.h"

#include <atomic>
#include <cstring>

#include "platform/clock.h"
#include "platform/held_flag.h"

namespace qlox_pci {

namespace {

std::atomic<bool> g_busy{false};
std::atomic<uint64_t> g_busyWaits{0};

// Holds the module's busy flag for one driver request.
class BusyFlag {
public:
    BusyFlag() {
        // Must not be nested: a thread that already holds the flag would wait for itself. The
        // release in the destructor lets the next holder see what this one wrote.
        kdx::TakeFlag(g_busy, [] { g_busyWaits.fetch_add(1, std::memory_order_relaxed); });
    }
    ~BusyFlag() { g_busy.store(false, std::memory_order_release); }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;
};

bool Valid(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }

// One request under the flag, tried twice in all with no pause.
bool Request(HANDLE handle, uint32_t code, const void* in, DWORD inSize, void* out, DWORD outSize) {
    // Held across both tries but not between requests, so other threads can get in between two
    // register accesses.
    BusyFlag busy;
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD returned = 0;
        if (DeviceIoControl(handle, code, in, inSize, out, outSize, &returned, nullptr)) return true;
    }
    return false;
}

uint32_t ReadBridge(HANDLE handle, uint32_t offset) {
    return static_cast<uint32_t>(BoardRegRead(handle, QXB_IOCTL_READ_PLX32, offset));
}
void WriteBridge(HANDLE handle, uint32_t offset, uint32_t value) {
    BoardRegWrite(handle, QXB_IOCTL_WRITE_PLX32, offset, value);
}

constexpr uint32_t kClock = 1u << 24;
constexpr uint32_t kSelect = 1u << 25;
constexpr uint32_t kDataIn = 1u << 26;
constexpr uint32_t kDataOut = 1u << 27;
// Covers the clock, select and both data bits (24 to 27), so one mask lowers the lines and leaves
// the rest of the register as read.
constexpr uint32_t kLines = 0xFu << 24;

}  // namespace

uint64_t BusyWaits() { return g_busyWaits.load(); }

int GetBoardDevicePath(const BoardInterface& board, std::string& path, int n) {
    if (n < 0) return 0;
    kdx::DeviceInterfaceList interfaces(board.interfaceClass);
    std::string found;
    if (!interfaces.Path(static_cast<size_t>(n), found)) return 0;
    found += '\\';
    found += board.deviceName;
    // The added 1 is the terminator: 255 characters still fit and 256 do not. The path is built in
    // a local string so that the caller's stays untouched on failure.
    if (found.size() + 1 > kDevicePathChars) return 0;  // as if there were no such board
    path = found;
    return 1;
}

int32_t BoardRegRead(HANDLE handle, uint32_t readCode, uint32_t offset) {
    if (!Valid(handle)) return -1;
    QxbRegAccess access{offset, 0};
    // The same structure is input and output: it carries the offset down and brings the value
    // back. A register holding 0xFFFFFFFF looks the same as a failure, since both give -1.
    if (!Request(handle, readCode, &access, sizeof access, &access, sizeof access)) return -1;
    return static_cast<int32_t>(access.value);
}

int32_t BoardRegWrite(HANDLE handle, uint32_t writeCode, uint32_t offset, uint32_t value) {
    if (!Valid(handle)) return -1;
    QxbRegAccess access{offset, value};
    return Request(handle, writeCode, &access, sizeof access, nullptr, 0) ? 1 : -1;
}

int BuildDmaChain(HANDLE handle, uint32_t byteLength, void* buffer) {
    if (!Valid(handle)) return -1;
    QxbDmaRequest request{0, byteLength, reinterpret_cast<uint64_t>(buffer)};
    return Request(handle, QXB_IOCTL_BUILD_DMA_CHAIN, &request, sizeof request, nullptr, 0) ? 1 : -1;
}

int StartDmaAndWait(HANDLE handle) {
    if (!Valid(handle)) return -1;
    // A failed start does not return at once. The loop still waits for the done bit or the
    // time-out, and then answers -1.
    const bool started = Request(handle, QXB_IOCTL_START_DMA, nullptr, 0, nullptr, 0);
    const DWORD since = GetTickCount();
    for (;;) {
        // A failed status read answers -1, which has the done bit set: it
        // is a failure, not the end of the transfer.
        const int32_t status = BoardRegRead(handle, QXB_IOCTL_READ_PLX32, kDmaStatus);
        if (status == -1) return -1;
        if (static_cast<uint32_t>(status) & kDmaDoneBit) return started ? 1 : -1;
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms. The check follows the status read, so a transfer found done is not reported
        // as late.
        if (GetTickCount() - since > kDmaWaitMs) return -1;
    }
}

void PulseEepromClock(HANDLE handle) {
    // Starts from the register's present value, so the select and data lines stay as the caller
    // set them while the clock goes up and down.
    const uint32_t v = ReadBridge(handle, kEepromControl);
    WriteBridge(handle, kEepromControl, v | kClock);
    WriteBridge(handle, kEepromControl, v & ~kClock);
}

void SerialShiftOut(HANDLE handle, uint32_t word, int bits) {
    const uint32_t v = ReadBridge(handle, kEepromControl) & ~kLines;
    // Lowering the lines before raising select ends an earlier command and begins a new one. Bits
    // go out highest first, with data in place before the clock rises, and select stays high for
    // the data that follows.
    WriteBridge(handle, kEepromControl, v);
    WriteBridge(handle, kEepromControl, v | kSelect);
    for (int bit = bits - 1; bit >= 0; --bit) {
        WriteBridge(handle, kEepromControl, v | kSelect | (((word >> bit) & 1u) ? kDataIn : 0u));
        PulseEepromClock(handle);
    }
}

void ReadEepromWord(HANDLE handle, uint32_t byteAddress, uint16_t* word) {
    // Eleven bits are a start bit, a two-bit operation and an eight-bit word address. Byte address
    // 4 gives (4 | 0xC00) >> 1 = 0x602, which is word 2.
    SerialShiftOut(handle, EepromReadCommand(byteAddress), 11);
    WriteBridge(handle, kEepromControl, ReadBridge(handle, kEepromControl) | kDataIn);
    uint32_t value = 0;
    uint32_t last = 0;
    for (int bit = 0; bit < 16; ++bit) {
        PulseEepromClock(handle);
        // Repeated reads give the data line time to settle; the last one supplies the bit.
        for (int settle = 0; settle < 10; ++settle) last = ReadBridge(handle, kEepromControl);
        value = (value << 1) | ((last & kDataOut) ? 1u : 0u);
    }
    WriteBridge(handle, kEepromControl, last & ~kLines);
    if (word) *word = static_cast<uint16_t>(value);
}

void WriteEepromWord(HANDLE handle, uint32_t byteAddress, uint16_t value) {
    // The chip refuses writes until they are enabled, so this command has to come first; the
    // matching disable is sent at the end even if the chip never reported ready.
    SerialShiftOut(handle, kEepromWriteEnable, 11);
    SerialShiftOut(handle, EepromWriteCommand(byteAddress), 11);
    const uint32_t base = (ReadBridge(handle, kEepromControl) & ~(kClock | kDataIn | kDataOut)) | kSelect;
    for (int bit = 15; bit >= 0; --bit) {
        WriteBridge(handle, kEepromControl, base | (((value >> bit) & 1u) ? kDataIn : 0u));
        PulseEepromClock(handle);
    }
    // Dropping select starts the chip's internal write, and raising it again makes the chip show
    // on its data line when it is done. The number of polls is limited so that a silent chip
    // cannot hang the caller.
    WriteBridge(handle, kEepromControl, base & ~kSelect);
    WriteBridge(handle, kEepromControl, base);
    uint32_t last = 0;
    for (uint32_t reads = 0; reads < kEepromReadyReads; ++reads) {
        last = ReadBridge(handle, kEepromControl);
        if (last & kDataOut) break;
    }
    SerialShiftOut(handle, kEepromWriteDisable, 11);
    WriteBridge(handle, kEepromControl, last & ~kLines);
    kdx::Clock::Instance().SleepMs(1);
}

HANDLE BoardTable::Handle(int board) const {
    // Boards count from 1. An invalid handle for a bad number makes the register functions answer
    // -1, so the callers below need no range check.
    if (board < 1 || board > kMaxBoards) return INVALID_HANDLE_VALUE;
    return handles_[board - 1].Get();
}

void BoardTable::SetHandle(int board, kdx::DeviceHandle handle) {
    // The handle is passed by value, so for a bad board number it is simply destroyed on return
    // and the table stays as it was.
    if (board < 1 || board > kMaxBoards) return;
    handles_[board - 1] = std::move(handle);
}

void BoardTable::CloseAll() {
    for (auto& h : handles_) h.Reset();
}

int32_t BoardTable::ReadControlReg(int board, uint32_t offset) const {
    // Addresses the board logic behind the bridge; the bridge's own registers use the PLX32 codes,
    // so the same offset means a different register there.
    return BoardRegRead(Handle(board), QXB_IOCTL_READ_BOARD32, offset);
}

int32_t BoardTable::WriteControlReg(int board, uint32_t offset, uint32_t value) const {
    return BoardRegWrite(Handle(board), QXB_IOCTL_WRITE_BOARD32, offset, value);
}

}  // namespace qlox_pci
