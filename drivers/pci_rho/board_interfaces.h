// The device interfaces under which the PCI capture boards' drivers
// register their boards, and the device name each board module appends to
// the interface path it opens. Every board generation's driver serves the
// same request set (qxb_requests.h); only these two values tell them apart.
#pragma once

#include "drivers/pci_rho/qxb_requests.h"

namespace qlox_pci {

struct BoardInterface {
    GUID interfaceClass;
    const char* deviceName;  // appended to the interface path after "\"
};

// RhoPCI board (QXBDRV).
inline constexpr BoardInterface kRhoBoardInterface{kQxbInterfaceClass, kQxbDeviceName};

// SigPCI board: {BF58F0EA-DAEE-40CC-9149-9219C4738BBE}, "QXCDRV".
inline constexpr BoardInterface kSigBoardInterface{
    {0xBF58F0EA, 0xDAEE, 0x40CC, {0x91, 0x49, 0x92, 0x19, 0xC4, 0x73, 0x8B, 0xBE}}, "QXCDRV"};

// TauPCI board: {7BDE740A-E46F-4263-9351-CD9CEB21C2CC}, "PCID2K".
inline constexpr BoardInterface kTauBoardInterface{
    {0x7BDE740A, 0xE46F, 0x4263, {0x93, 0x51, 0xCD, 0x9C, 0xEB, 0x21, 0xC2, 0xCC}}, "PCID2K"};

// Second-revision PCI board: {5E6BE01C-04CC-4F6B-9B3A-D4BD3A3F2614}, "QPCI2DRV".
inline constexpr BoardInterface kPci2BoardInterface{
    {0x5E6BE01C, 0x04CC, 0x4F6B, {0x9B, 0x3A, 0xD4, 0xBD, 0x3A, 0x3F, 0x26, 0x14}}, "QPCI2DRV"};

}  // namespace qlox_pci
