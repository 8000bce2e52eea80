// The PCI board access layer: every PCI board module reaches its capture
// boards only through here. It finds the boards by their device interface,
// reads and writes 32-bit registers of the board's bus-master bridge and of
// the board logic behind it through the board driver's requests, hands the
// driver the buffer of the descriptor chain and starts and waits for a DMA
// transfer, and reads and writes the bridge's serial EEPROM bit by bit.
//
// One busy flag serialises every driver request of the module across all
// boards and threads; a waiter looks again every millisecond. The layer has
// no threads of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "drivers/pci_rho/board_interfaces.h"
#include "drivers/pci_rho/qxb_requests.h"
#include "platform/device_io.h"

namespace qlox_pci {

// The RhoPCI board module's interface and device name.
inline constexpr BoardInterface kRhoInterface = kRhoBoardInterface;

constexpr int kMaxBoards = 15;
// A board's path buffer, terminator included.
constexpr size_t kDevicePathChars = 256;

// Bridge registers the layer touches.
constexpr uint32_t kEepromControl = 0x6C;
constexpr uint32_t kDmaStatus = 0xA8;
constexpr uint32_t kDmaDoneBit = 1u << 4;
constexpr uint32_t kDmaWaitMs = 1000;
constexpr uint32_t kEepromReadyReads = 10000;

// 1 when the n-th (0-based) present interface exists and its path, followed
// by "\" and the module's device name, fits into `path` (which then holds
// it); else 0 and `path` is left as it was.
int GetBoardDevicePath(const BoardInterface& board, std::string& path, int n);

// Driver requests under the busy flag, each tried twice.
int32_t BoardRegRead(HANDLE handle, uint32_t readCode, uint32_t offset);
int32_t BoardRegWrite(HANDLE handle, uint32_t writeCode, uint32_t offset, uint32_t value);
int BuildDmaChain(HANDLE handle, uint32_t byteLength, void* buffer);
int StartDmaAndWait(HANDLE handle);

// The serial EEPROM (16-bit words, addressed by byte address).
void PulseEepromClock(HANDLE handle);
void SerialShiftOut(HANDLE handle, uint32_t word, int bits);
void ReadEepromWord(HANDLE handle, uint32_t byteAddress, uint16_t* word);
void WriteEepromWord(HANDLE handle, uint32_t byteAddress, uint16_t value);

// The READ and WRITE command words of a byte address (11 bits each).
constexpr uint32_t EepromReadCommand(uint32_t byteAddress) { return ((byteAddress & 0x1FF) | 0xC00) >> 1; }
constexpr uint32_t EepromWriteCommand(uint32_t byteAddress) { return ((byteAddress & 0x1FF) | 0xA00) >> 1; }
constexpr uint32_t kEepromWriteEnable = 0x4C0;
constexpr uint32_t kEepromWriteDisable = 0x400;

// The board handle table, indexed by board number minus one.
class BoardTable {
public:
    HANDLE Handle(int board) const;
    void SetHandle(int board, kdx::DeviceHandle handle);
    void CloseAll();

    int32_t ReadControlReg(int board, uint32_t offset) const;
    int32_t WriteControlReg(int board, uint32_t offset, uint32_t value) const;

private:
    std::array<kdx::DeviceHandle, kMaxBoards> handles_;
};

// Times the layer's requests waited for the busy flag (for tests).
uint64_t BusyWaits();

}  // namespace qlox_pci
