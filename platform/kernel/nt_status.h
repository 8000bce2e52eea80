// Completion status of kernel requests, with the values the operating
// system gives them, and the system error code a caller of DeviceIoControl
// sees for each.
#pragma once

#include <cstdint>

namespace kdx::kernel {

using NTSTATUS = int32_t;

constexpr NTSTATUS Status(uint32_t value) { return static_cast<NTSTATUS>(value); }

constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_TIMEOUT = 0x102;  // a wait ended by its time-out (success class)
constexpr NTSTATUS STATUS_PENDING = 0x103;
constexpr NTSTATUS STATUS_UNSUCCESSFUL = Status(0xC0000001);
constexpr NTSTATUS STATUS_ACCESS_VIOLATION = Status(0xC0000005);
constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = Status(0xC0000002);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = Status(0xC000000D);
constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = Status(0xC000000E);
constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = Status(0xC0000010);
constexpr NTSTATUS STATUS_ACCESS_DENIED = Status(0xC0000022);
constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = Status(0xC0000023);
constexpr NTSTATUS STATUS_SHARING_VIOLATION = Status(0xC0000043);
constexpr NTSTATUS STATUS_DELETE_PENDING = Status(0xC0000056);
constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = Status(0xC000009A);
constexpr NTSTATUS STATUS_IO_TIMEOUT = Status(0xC00000B5);
constexpr NTSTATUS STATUS_NOT_SUPPORTED = Status(0xC00000BB);
constexpr NTSTATUS STATUS_CANCELLED = Status(0xC0000120);
constexpr NTSTATUS STATUS_DEVICE_NOT_CONNECTED = Status(0xC000009D);

constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }

// The system error code that the user-mode call reports for a status, as
// the operating system translates it (STATUS_IO_TIMEOUT gives
// ERROR_SEM_TIMEOUT, STATUS_UNSUCCESSFUL ERROR_GEN_FAILURE ...). Success
// statuses give 0.
uint32_t NtStatusToWin32(NTSTATUS status);

}  // namespace kdx::kernel
