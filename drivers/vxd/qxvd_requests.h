// The device I/O control requests of the first PCI board's driver, shared by
// the driver (QXVD) and the board module. The per-board codes carry the
// board index (0-3) in bits 3-4. Results are system error numbers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qxvd {

// The driver's device paths: the virtual device of the Windows 9x family,
// the single device of NT 4, and one device a board on later NT systems
// (the prefix followed by the decimal board index).
inline constexpr const char kVxdDevicePath[] = "\\\\.\\QXVD.VXD";
inline constexpr const char kNtDevicePath[] = "\\\\.\\Qxvd_NT";
inline constexpr const char kWdmDevicePrefix[] = "\\\\.\\Qxvd2000";

constexpr uint32_t kMaxBoards = 4;
constexpr uint32_t kWindowLength = 256;
constexpr uint32_t kVendorId = 0x1F3E;  // the board's PCI vendor id setting
constexpr uint32_t kDeviceId = 0x0101;

constexpr uint32_t IOCTL_OPEN = 0x222000;       // + 8 x board
constexpr uint32_t IOCTL_CLOSE = 0x222004;      // + 8 x board
constexpr uint32_t IOCTL_LOCK = 0x222040;
constexpr uint32_t IOCTL_UNLOCK = 0x222044;
constexpr uint32_t IOCTL_NBOARD = 0x222048;
constexpr uint32_t IOCTL_WAIT = 0x222080;       // + 8 x board
constexpr uint32_t IOCTL_CANCEL = 0x222084;     // + 8 x board
constexpr uint32_t QXVD_IOCTL_HANDSHAKE = 0x2220C0;  // + 8 x board
constexpr uint32_t IOCTL_BASE = 0x222100;       // + 8 x board

constexpr uint32_t BoardCode(uint32_t base, uint32_t board) { return base + 8 * board; }

// Results (system error numbers).
constexpr uint32_t kOk = 0;
constexpr uint32_t kNotServed = 1;
constexpr uint32_t kNoMemory = 8;
constexpr uint32_t kBadParameter = 87;
constexpr uint32_t kPending = 997;
constexpr uint32_t kCannotComplete = 1003;

// The in/out record of IOCTL_LOCK and IOCTL_UNLOCK. The caller fills the
// buffer's address and length; the lock fills the rest. The buffer's and the
// chain's addresses in the process are 64 bits wide here (32 on the original
// system, where the record was 32 bytes); the chain's bus address stays 32
// bits, as the board's transfer-address registers are. The chain and lock
// fields hold driver handles, never pointers.
struct QXVD_LOCK_INFO {
    uint64_t bufferAddress;  // caller
    uint32_t length;         // caller: bytes
    uint32_t chainSize;      // (length / 4096 + 1) x 16
    uint64_t chainLinear;    // the chain's handle in the driver
    uint32_t chainPhysical;  // bus address of the descriptor chain
    uint32_t chainHandle;    // the same handle as chainLinear; frees the chain
    uint32_t lockRecord;     // the page lock of the caller's buffer
    uint32_t unused;
};
static_assert(sizeof(QXVD_LOCK_INFO) == 40);
static_assert(offsetof(QXVD_LOCK_INFO, chainPhysical) == 24);
static_assert(offsetof(QXVD_LOCK_INFO, lockRecord) == 32);

// The window address IOCTL_OPEN answers: an address in the process, 64 bits
// here (4 bytes on the original system).
using WindowAddress = uint64_t;
static_assert(sizeof(WindowAddress) == 8);

// One descriptor of the board's transfer chain (little-endian words).
struct BoardDescriptor {
    uint32_t next;   // bus address of the next descriptor; bit 0 on the last
    uint32_t count;  // bytes, at most kMaxDescriptorBytes
    uint32_t data;   // bus address of the data
    uint32_t flags;  // 1; bit 24 on the last
};
static_assert(sizeof(BoardDescriptor) == 16);
constexpr uint32_t kMaxDescriptorBytes = 0x80000;
constexpr uint32_t kEndOfChain = 1;
constexpr uint32_t kDescriptorFlags = 1;
constexpr uint32_t kLastDescriptorFlag = 1u << 24;

// Register offsets the driver uses in a board's window.
namespace reg {
constexpr uint32_t kImageStart = 0x40;  // 16-bit in the handshake
constexpr uint32_t kA8 = 0xA8;
constexpr uint32_t kStatus = 0xAC;      // bit 0 image done, bit 1 command done, bit 2 reply done; write 1 clears
constexpr uint32_t kControlB0 = 0xB0;   // byte
constexpr uint32_t kInterrupt = 0xB4;   // bit 24 interrupt enable
constexpr uint32_t kFifoControl = 0xB8;
constexpr uint32_t kInterruptEnable = 1u << 24;
}  // namespace reg

}  // namespace qxvd
