// The request set of the RhoPCI board driver (QXBDRV): the device
// interface, the device-control codes and the two request records, shared
// by the driver and the board modules that send them.
//
// Every field is a little-endian 32-bit word, except the caller's buffer
// address of the DMA chain request: a 64-bit process's address does not fit
// the board's original 32-bit field, so it is carried in 64 bits and the
// record grows from 12 to 16 bytes (the board memory address and the length
// keep their offsets).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/device_registry.h"

// {7C0AA8B7-FFAE-43E9-8E7A-7E0FE5AAFB9E}
inline constexpr GUID kQxbInterfaceClass = {
    0x7C0AA8B7, 0xFFAE, 0x43E9, {0x8E, 0x7A, 0x7E, 0x0F, 0xE5, 0xAA, 0xFB, 0x9E}};

// The name a board module appends to the interface path it opens.
inline constexpr const char* kQxbDeviceName = "QX16M2DRV";

// QxbIoctl: device type 0x23, buffered, any access; function = (code - 0x230000) / 4.
enum QxbIoctl : uint32_t {
    QXB_IOCTL_READ_PLX8 = 0x230000,
    QXB_IOCTL_WRITE_PLX8 = 0x230004,
    QXB_IOCTL_READ_PLX16 = 0x230008,
    QXB_IOCTL_WRITE_PLX16 = 0x23000C,
    QXB_IOCTL_READ_PLX32 = 0x230010,
    QXB_IOCTL_WRITE_PLX32 = 0x230014,
    QXB_IOCTL_READ_BOARD8 = 0x230018,
    QXB_IOCTL_WRITE_BOARD8 = 0x23001C,
    QXB_IOCTL_READ_BOARD16 = 0x230020,
    QXB_IOCTL_WRITE_BOARD16 = 0x230024,
    QXB_IOCTL_READ_BOARD32 = 0x230028,
    QXB_IOCTL_WRITE_BOARD32 = 0x23002C,
    QXB_IOCTL_START_DMA = 0x230034,
    QXB_IOCTL_BUILD_DMA_CHAIN = 0x230038,
    QXB_IOCTL_LOAD_FPGA = 0x23003C,
};

// Every register request: a read sends {offset, 0} and gets the record back
// with the value (zero-extended); a write sends {offset, value}.
struct QxbRegAccess {
    uint32_t offset;  // bytes into the window
    uint32_t value;
};
static_assert(sizeof(QxbRegAccess) == 8);
static_assert(offsetof(QxbRegAccess, value) == 4);

// Input of QXB_IOCTL_BUILD_DMA_CHAIN.
struct QxbDmaRequest {
    uint32_t boardAddress;  // board memory address where the transfer starts
    uint32_t length;        // bytes
    uint64_t buffer;        // the caller's buffer, in the caller's address space
};
static_assert(sizeof(QxbDmaRequest) == 16);
static_assert(offsetof(QxbDmaRequest, length) == 4 && offsetof(QxbDmaRequest, buffer) == 8);
