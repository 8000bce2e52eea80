// Access to the first PCI boards: the driver opened on each platform, the
// boards' register windows mapped into the process, the three transfer
// buffers locked per transfer, and the command, reply and image transfers
// run on a board's registers directly. Boards are numbered 1-5 here; the
// image transfer takes the 0-based board index.
#pragma once

#include <cstdint>

#include "modules/pci_early/early_module.h"

namespace early {

HANDLE OpenVxdDevice(int* boardCount);
int CountWdmDevices();
HANDLE OpenWdmDevice(int index);
BOOL MapBoardRegisters(HANDLE device, uint64_t* windows, int count);
void UnmapBoardRegisters(HANDLE device, const uint64_t* windows, int count);
BOOL MapSingleBoard(HANDLE device, uint64_t* window);
void UnmapSingleBoard(HANDLE device, uint64_t window);
BOOL LockTransferBuffer(HANDLE device, qxvd::QXVD_LOCK_INFO* info);
void UnlockTransferBuffer(HANDLE device, qxvd::QXVD_LOCK_INFO* info);
int ResetTransferRegisters(const uint64_t* windows, int count);

int SendBoardCommand(const uint8_t command[kRecordBytes], int board);
int ReadBoardReply(uint8_t reply[kRecordBytes], int board);
int ReadBoardImage(int boardIndex, uint8_t command[kRecordBytes]);

int InitPciBoard(int board);
// Process attach and detach.
void AttachModule();
void DetachModule();

}  // namespace early
