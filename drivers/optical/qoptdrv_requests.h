// The request set of qoptdrv, the optical-link board's driver: the device
// interface, the device-control codes and the request records, shared by
// the driver and the optical-link camera module that sends them.
//
// Records are little-endian 32-bit fields. The FIFO DMA request carries the
// caller's buffer address in 64 bits (the address of a 64-bit process
// does not fit the board's original 32-bit field), followed by the length
// and a reserved word: 16 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/device_registry.h"

// {3934F1AF-5E37-4D85-8EA9-42B2D76365BE}
inline constexpr GUID kQoptInterfaceClass = {
    0x3934F1AF, 0x5E37, 0x4D85, {0x8E, 0xA9, 0x42, 0xB2, 0xD7, 0x63, 0x65, 0xBE}};

// QoptIoctl: device type 0x22, buffered, any access.
enum QoptIoctl : uint32_t {
    QOPT_IOCTL_READ_REGISTERS = 0x220000,
    QOPT_IOCTL_SEND_COMMAND = 0x220004,
    QOPT_IOCTL_READ_REPLY = 0x220008,
    QOPT_IOCTL_SEND_COMMAND_DATA = 0x22000C,
    QOPT_IOCTL_READ_FIFO = 0x220014,
    QOPT_IOCTL_READ_REGISTER = 0x220018,
    QOPT_IOCTL_READ_FIFO_DMA = 0x22001C,
};

// Input of QOPT_IOCTL_SEND_COMMAND; the 16-byte output of
// QOPT_IOCTL_READ_REPLY has the same shape (camera id, reply code, a, b).
struct QoptCommandRequest {
    uint32_t linkId;  // low 8 bits used
    uint32_t code;    // low 16 bits used
    uint32_t a;
    uint32_t b;
};
static_assert(sizeof(QoptCommandRequest) == 16);
static_assert(offsetof(QoptCommandRequest, code) == 4 && offsetof(QoptCommandRequest, b) == 12);

// Input of QOPT_IOCTL_SEND_COMMAND_DATA: this header, then `length` bytes
// of data taken as length / 2 little-endian 16-bit words.
struct QoptDataCommand {
    uint32_t linkId;
    uint32_t code;
    uint32_t a;
    uint32_t b;
    uint32_t length;
};
static_assert(sizeof(QoptDataCommand) == 20);
static_assert(offsetof(QoptDataCommand, length) == 16);
constexpr size_t kQoptDataOffset = sizeof(QoptDataCommand);

// Input of QOPT_IOCTL_READ_FIFO_DMA.
struct QoptFifoDmaRequest {
    uint64_t address;  // the caller's buffer
    uint32_t length;   // bytes
    uint32_t reserved;
};
static_assert(sizeof(QoptFifoDmaRequest) == 16);
static_assert(offsetof(QoptFifoDmaRequest, length) == 8);

// QOPT_IOCTL_READ_REGISTERS answers FPGA words 0-16.
constexpr uint32_t kQoptRegisterCount = 17;
constexpr uint32_t kQoptRegistersBytes = 4 * kQoptRegisterCount;
