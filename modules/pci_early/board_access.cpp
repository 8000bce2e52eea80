/*
 * Reaches the camera boards through their kernel driver: it opens the devices, maps each board's
 * register window into the process and runs the command, reply and image transfers. A transfer has
 * the driver lock a buffer, writes the buffer's chain address and a start to the window, and polls
 * the status register. AttachModule prepares the buffers and then the boards, and DetachModule
 * undoes this in an order that keeps the boards reachable until their settings are saved. The
 * state lives in Module(), whose three buffers serve all boards, so transfers are claimed through
 * one busy flag. Handles and windows count boards from 1, board records from 0.
 */
#include "modules/pci_early/board_access.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "modules/pci_early/camera_commands.h"
#include "platform/clock.h"
#include "platform/held_flag.h"
#include "platform/os_version.h"
#include "platform/process_windows.h"

namespace early {

using namespace qxvd;

namespace {

constexpr uint32_t kTransferTimeoutMs = 300;

// Register offsets of a board's window.
constexpr uint32_t kImageClear = 0x0C, kCommandClear = 0x1C, kReplyClear = 0x2C;
// The three channels share one layout, 0x10 apart: start, then address, then stop.
constexpr uint32_t kImageStart = 0x40, kImageAddress = 0x44, kImageStop = 0x48;
constexpr uint32_t kCommandStart = 0x50, kCommandAddress = 0x54, kCommandStop = 0x58;
constexpr uint32_t kReplyStart = 0x60, kReplyAddress = 0x64, kReplyStop = 0x68;
constexpr uint32_t kFifo = 0x94, k9C = 0x9C, kStatus = 0xAC, kB4 = 0xB4, kB8 = 0xB8, kA8 = 0xA8;
constexpr uint32_t kControl0 = 0xB0, kControl1 = 0xB1, kControl2 = 0xB2;

void W32(uint64_t window, uint32_t offset, uint32_t value) { kdx::WriteProcessRegister32(window + offset, value); }
uint32_t R32(uint64_t window, uint32_t offset) { return kdx::ReadProcessRegister32(window + offset); }
void SetBits8(uint64_t window, uint32_t offset, uint8_t set, uint8_t clear) {
    // The clear mask is applied before the set mask, so a bit named in both ends up set. The other
    // bits keep the value read.
    const uint8_t v = kdx::ReadProcessRegister8(window + offset);
    kdx::WriteProcessRegister8(window + offset, static_cast<uint8_t>((v & ~clear) | set));
}

// A strobed control byte: the value, latched by setting bit 6, clearing it
// and setting bit 7.
void LatchControlByte(uint64_t window, uint32_t offset, uint8_t value) {
    // With a register that reads back what was written, 0x0D passes through 0x4D and 0x0D and ends
    // as 0x8D.
    kdx::WriteProcessRegister8(window + offset, value);
    SetBits8(window, offset, 0x40, 0);
    SetBits8(window, offset, 0, 0x40);
    SetBits8(window, offset, 0x80, 0);
}

// The device a transfer of board n (1-based) goes through.
HANDLE DeviceOf(int board) {
    // Without per-board devices one handle, kept in entry 1, serves every board.
    EarlyModule& m = Module();
    return m.perBoardDevices ? m.handles[board].Get() : m.handles[1].Get();
}

uint64_t WindowOf(int board) {
    // A number out of range gives 0, the same answer as an unmapped board, so callers need a
    // single test.
    return board >= 1 && board <= kMaxDevices ? Module().windows[board] : 0;
}

// Claims the shared transfer buffers for a scope. The destructor clears the flag unconditionally,
// so a claim nested inside another would end the outer one early; callers must close their scope
// before calling a function that makes its own.
class TransferBusy {
public:
    TransferBusy() {
        kdx::TakeFlag(Module().transferBusy);
    }
    ~TransferBusy() { Module().transferBusy = false; }
    TransferBusy(const TransferBusy&) = delete;
    TransferBusy& operator=(const TransferBusy&) = delete;
};

// Polls a status bit 1 ms apart; on a time-out stops the channel.
void WaitDone(uint64_t window, uint32_t bit, uint32_t stopRegister) {
    const DWORD start = GetTickCount();
    while (!(R32(window, kStatus) & bit)) {
        // The unsigned difference stays right when the tick count wraps around.
        if (GetTickCount() - start > kTransferTimeoutMs) {
            // The callers unlock the buffer soon after this returns, so a channel that is still
            // running has to be stopped first. The time-out is not reported to them.
            W32(window, stopRegister, 0);
            return;
        }
        Sleep(1);
    }
}

HANDLE OpenPath(const std::string& path, DWORD access) {
    return CreateFileA(path.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

// Both values occur: OpenWdmDevice gives null outside the NT family, and CreateFileA gives
// INVALID_HANDLE_VALUE when it fails.
bool HandleValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

void AllocateBuffer(TransferBuffer& buffer, uint32_t bytes) {
    // A buffer that already has memory is kept. The driver is given the address recorded below, so
    // the vector must not be resized while the info is in use.
    if (!buffer.memory.empty()) return;
    buffer.info = {};
    buffer.memory.assign(bytes, 0);
    buffer.info.bufferAddress = reinterpret_cast<uint64_t>(buffer.memory.data());
    buffer.info.length = bytes;
}

void FreeBuffer(TransferBuffer& buffer) {
    // Emptying the memory makes AllocateBuffer fill the buffer anew at a later attach.
    buffer.memory = {};
    buffer.info = {};
}

}  // namespace

// The caller owns the returned handle and must check it. If the count query fails or returns other
// than 4 bytes, the handle is still returned and boardCount keeps its former value.
HANDLE OpenVxdDevice(int* boardCount) {
    EarlyModule& m = Module();
    HANDLE h = m.ntFlag ? OpenPath(kNtDevicePath, GENERIC_READ | GENERIC_WRITE) : OpenPath(kVxdDevicePath, 0);
    if (HandleValid(h)) {
        uint32_t count = 0;
        DWORD bytes = 0;
        if (DeviceIoControl(h, IOCTL_NBOARD, nullptr, 0, &count, sizeof count, &bytes, nullptr) && bytes == 4)
            *boardCount = static_cast<int>(count);
    }
    return h;
}

// Probes device numbers from 0 and stops at the first that does not open, so devices 0, 1 and 3
// count as 2. Each probe is closed again; InitPciBoard opens the devices for use.
int CountWdmDevices() {
    const kdx::OsVersion v = kdx::GetOsVersion();
    if (!v.ntFamily || v.major < 5) return 0;
    int n = 0;
    for (; n < kMaxDevices; ++n) {
        HANDLE h = OpenPath(kWdmDevicePrefix + std::to_string(n), GENERIC_READ | GENERIC_WRITE);
        if (!HandleValid(h)) break;
        CloseHandle(h);
    }
    return n;
}

HANDLE OpenWdmDevice(int index) {
    if (!kdx::GetOsVersion().ntFamily) return nullptr;
    return OpenPath(kWdmDevicePrefix + std::to_string(index), GENERIC_READ | GENERIC_WRITE);
}

// Fills entries 1 to count and leaves entry 0 alone. A board whose request fails or returns a
// short answer gets window 0, and that entry, not the return value, tells whether a given board is
// mapped.
BOOL MapBoardRegisters(HANDLE device, uint64_t* windows, int count) {
    BOOL result = FALSE;
    for (int board = 1; board <= std::min<int>(count, kMaxBoards); ++board) {
        WindowAddress w = 0;
        DWORD bytes = 0;
        result = DeviceIoControl(device, BoardCode(IOCTL_OPEN, board - 1), nullptr, 0, &w, sizeof w, &bytes, nullptr);
        windows[board] = result && bytes == sizeof w ? w : 0;
    }
    return result;
}

void UnmapBoardRegisters(HANDLE device, const uint64_t* windows, int count) {
    for (int board = 1; board <= std::min<int>(count, kMaxBoards); ++board) {
        const WindowAddress w = windows[board];
        DWORD bytes = 0;
        DeviceIoControl(device, BoardCode(IOCTL_CLOSE, board - 1), &w, sizeof w, nullptr, 0, &bytes, nullptr);
    }
}

BOOL MapSingleBoard(HANDLE device, uint64_t* window) {
    WindowAddress w = 0;
    DWORD bytes = 0;
    // The plain code carries no board number because this device stands for one board.
    const BOOL ok = DeviceIoControl(device, IOCTL_OPEN, nullptr, 0, &w, sizeof w, &bytes, nullptr);
    *window = ok && bytes == sizeof w ? w : 0;
    return ok;
}

void UnmapSingleBoard(HANDLE device, uint64_t window) {
    const WindowAddress w = window;
    DWORD bytes = 0;
    DeviceIoControl(device, IOCTL_CLOSE, &w, sizeof w, nullptr, 0, &bytes, nullptr);
}

// The structure goes in with the buffer's address and length and comes back with chainPhysical,
// which the board's address register needs. A transfer must therefore lock before it writes that
// register.
BOOL LockTransferBuffer(HANDLE device, QXVD_LOCK_INFO* info) {
    DWORD bytes = 0;
    return DeviceIoControl(device, IOCTL_LOCK, info, sizeof *info, info, sizeof *info, &bytes, nullptr);
}

void UnlockTransferBuffer(HANDLE device, QXVD_LOCK_INFO* info) {
    DWORD bytes = 0;
    DeviceIoControl(device, IOCTL_UNLOCK, info, sizeof *info, nullptr, 0, &bytes, nullptr);
}

// The array is read from its entry 0, so callers pass the address of the first board's window, not
// the start of the module's 1-based array.
int ResetTransferRegisters(const uint64_t* windows, int count) {
    for (int i = 0; i < count; ++i) {
        const uint64_t w = windows[i];
        if (!w) continue;
        W32(w, kB4, 0);
        W32(w, kB8, 0x01013F00);
        W32(w, kB8, 0);
        W32(w, kB4, 0x10000);
        W32(w, kA8, 0);
        W32(w, kStatus, 0x000F0F3F);
    }
    return 1;
}

// Returns 1 on every path, also when no window exists or the lock fails and nothing is sent.
int SendBoardCommand(const uint8_t command[kRecordBytes], int board) {
    const uint64_t window = WindowOf(board);
    if (!window) return 1;  // a board without a window is never touched
    EarlyModule& m = Module();
    TransferBusy busy;
    HANDLE device = DeviceOf(board);
    if (!LockTransferBuffer(device, &m.command.info)) return 1;
    std::memcpy(m.command.memory.data(), command, kRecordBytes);
    W32(window, kCommandClear, 0);
    // The address has to be in place before the start is written.
    W32(window, kCommandAddress, m.command.info.chainPhysical);
    W32(window, kCommandStart, 1);
    WaitDone(window, 2, kCommandStop);
    // The done bit is written back after the wait; WaitDone returns at once if it finds its bit
    // already set.
    W32(window, kStatus, 2);
    UnlockTransferBuffer(device, &m.command.info);
    return 1;
}

// The reply is left untouched when the board has no window or the lock fails, so the caller should
// fill it beforehand.
int ReadBoardReply(uint8_t reply[kRecordBytes], int board) {
    const uint64_t window = WindowOf(board);
    if (!window) return 1;
    EarlyModule& m = Module();
    TransferBusy busy;
    HANDLE device = DeviceOf(board);
    if (!LockTransferBuffer(device, &m.reply.info)) return 1;
    W32(window, kReplyClear, 0);
    W32(window, kReplyAddress, m.reply.info.chainPhysical);
    W32(window, kReplyStart, 1);
    WaitDone(window, 4, kReplyStop);
    W32(window, kStatus, 4);
    std::memcpy(reply, m.reply.memory.data(), kRecordBytes);
    UnlockTransferBuffer(device, &m.reply.info);
    return 1;
}

// Leaves the pixels in the module's image buffer and changes the caller's command record. Takes a
// 0-based index, unlike the two functions above.
int ReadBoardImage(int boardIndex, uint8_t command[kRecordBytes]) {
    const int board = boardIndex + 1;
    const uint64_t window = WindowOf(board);
    if (!window || !BoardReady(boardIndex)) return 1;
    EarlyModule& m = Module();
    {
        TransferBusy busy;
        const BoardFrameInfo& rec = m.boards[boardIndex];
        // The frame never exceeds the image buffer, whatever the record says.
        const uint64_t frameBytes = uint64_t(std::max(rec.Height, 0)) * uint64_t(std::max(rec.RowBytes, 0));
        // Negative dimensions count as 0 and the product is formed in 64 bits: 480 rows of 512
        // bytes give 245760, and 70000 by 70000 is capped instead of wrapping. The length is set
        // before the lock because the driver reads it there.
        m.image.info.length = static_cast<uint32_t>(std::min<uint64_t>(frameBytes, kImageBufferBytes));
        for (int i = 0; i < 3; ++i) W32(window, kB8, R32(window, kB8) | 1);
        W32(window, kB8, R32(window, kB8) & ~1u);
        for (int i = 0; i < 4; ++i) W32(window, kFifo, 8);
        W32(window, kFifo, 12);
        // The strobe of LatchControlByte applied to the value already present: bit 7 is dropped
        // first and the low six bits stay.
        for (uint32_t reg : {kControl0, kControl1}) {
            SetBits8(window, reg, 0, 0x80);
            SetBits8(window, reg, 0x40, 0);
            SetBits8(window, reg, 0, 0x40);
            SetBits8(window, reg, 0x80, 0);
        }
        HANDLE device = DeviceOf(board);
        const bool commandLocked = LockTransferBuffer(device, &m.command.info);
        // An empty frame is not locked, which skips the transfer below but not the closing command
        // and reply.
        const bool imageLocked = commandLocked && m.image.info.length > 0 && LockTransferBuffer(device, &m.image.info);
        if (commandLocked && imageLocked) {
            std::memcpy(m.command.memory.data(), command, kRecordBytes);
            W32(window, kStatus, R32(window, kStatus));
            W32(window, kImageClear, 0);
            W32(window, kCommandClear, 0);
            W32(window, kImageAddress, m.image.info.chainPhysical);
            W32(window, kCommandAddress, m.command.info.chainPhysical);
            // Both channels are started before either is waited for, with both addresses already
            // written.
            W32(window, kCommandStart, 1);
            W32(window, kImageStart, 1);
            WaitDone(window, 2, kCommandStop);
            W32(window, kStatus, 2);
            WaitDone(window, 1, kImageStop);
            W32(window, kStatus, 1);
        }
        if (imageLocked) UnlockTransferBuffer(device, &m.image.info);
        if (commandLocked) UnlockTransferBuffer(device, &m.command.info);
    }
    // The busy scope has ended by now, as SendBoardCommand and ReadBoardReply each claim the
    // buffers themselves. The reply is read and dropped.
    command[0] = 191;
    SendBoardCommand(command, board);
    uint8_t scratch[kRecordBytes] = {};
    ReadBoardReply(scratch, board);
    return 1;
}

// Returns 1 only for a board that was mapped, set up and started.
int InitPciBoard(int board) {
    EarlyModule& m = Module();
    if (board < 1 || board > kBoardsSetUp) return 0;
    if (m.perBoardDevices) {
        if (board > m.boardCount) return 0;
        HANDLE h = OpenWdmDevice(board - 1);
        if (!HandleValid(h)) return 0;
        // From here on the module owns the handle, and DetachModule closes it even if the mapping
        // below fails.
        m.handles[board] = kdx::DeviceHandle(h);
        if (MapSingleBoard(h, &m.windows[board])) ResetTransferRegisters(&m.windows[board], 1);
    } else {
        if (!m.openedOnce) {
            // Set before the attempt, so a failed open is not repeated for the remaining boards.
            // DetachModule clears it.
            m.openedOnce = true;
            HANDLE h = OpenVxdDevice(&m.boardCount);
            if (!HandleValid(h)) return 0;
            m.handles[1] = kdx::DeviceHandle(h);
            // The first call maps all boards of the shared device; later calls find their window
            // ready.
            if (MapBoardRegisters(h, m.windows, m.boardCount))
                ResetTransferRegisters(m.windows + 1, std::min<int>(m.boardCount, kMaxBoards));
        }
        if (!m.handles[1]) return 0;
        if (board > m.boardCount) return 0;
    }
    // A board whose window was not obtained is left alone (and not set up).
    const uint64_t window = WindowOf(board);
    if (!window) return 0;

    LatchControlByte(window, kControl0, 0x0D);
    LatchControlByte(window, kControl1, 0x03);
    LatchControlByte(window, kControl2, 0x01);
    W32(window, k9C, 12);
    W32(window, kFifo, 0);
    Sleep(1);
    for (int i = 0; i < 7; ++i) W32(window, kFifo, 0);
    W32(window, kFifo, 12);
    // Boards are set up one after another, so two mapped boards hold up AttachModule for at least
    // 5 seconds.
    Sleep(2500);
    W32(window, kStatus, R32(window, kStatus));

    SetBoardDefaults(board - 1);
    StartBoardCamera(board - 1);
    return 1;
}

void AttachModule() {
    EarlyModule& m = Module();
    const kdx::OsVersion v = kdx::GetOsVersion();
    m.ntFlag = v.ntFamily;
    if (v.ntFamily && v.major >= 5) {
        // With a shared device the count stays unset here and comes from OpenVxdDevice during the
        // first InitPciBoard.
        m.perBoardDevices = true;
        m.boardCount = CountWdmDevices();
    }
    for (auto& rec : m.boards) rec.HardWareType = -1;
    // The buffers must exist before the boards are set up, because SendBoardCommand copies into
    // them.
    AllocateBuffer(m.image, kImageBufferBytes);
    AllocateBuffer(m.command, kRecordBytes);
    AllocateBuffer(m.reply, kRecordBytes);
    for (int board = 1; board <= kBoardsSetUp; ++board) InitPciBoard(board);
}

void DetachModule() {
    EarlyModule& m = Module();
    for (int b = 0; b < std::min(m.boardCount, kBoardRecords); ++b) {
        if (!BoardReady(b)) continue;
        // Settings are saved and the camera put at rest while the buffers, windows and handles are
        // all still there.
        SavePciCameraSettings(b);
        LeaveCameraAtRest(b);
    }
    FreeBuffer(m.image);
    FreeBuffer(m.reply);
    FreeBuffer(m.command);
    if (m.perBoardDevices) {
        for (int board = 1; board <= kMaxDevices; ++board) {
            if (!m.handles[board]) continue;
            // Unmapping goes through the device, so it comes before the handle is closed.
            UnmapSingleBoard(m.handles[board].Get(), m.windows[board]);
            m.handles[board].Reset();
            m.windows[board] = 0;
        }
    } else if (m.handles[1]) {
        UnmapBoardRegisters(m.handles[1].Get(), m.windows, m.boardCount);
        m.handles[1].Reset();
        // Zeroed windows make WindowOf report every board as unmapped.
        for (auto& w : m.windows) w = 0;
    }
    m.openedOnce = false;
    ReleaseModule();
}

}  // namespace early
