/*
 * Translates a completion status into a system error code by a linear search of a constant table,
 * after success has been answered.
 */
#include "platform/kernel/nt_status.h"

namespace kdx::kernel {

uint32_t NtStatusToWin32(NTSTATUS status) {
    // Success is a clear sign bit, so STATUS_PENDING (0x103) gives 0 as well, while the 0xC0000000
    // values are negative as int32_t and go on to the table.
    if (NT_SUCCESS(status)) return 0;
    struct Pair {
        NTSTATUS status;
        uint32_t error;
    };
    // Statuses may share an error code, as STATUS_ACCESS_DENIED and STATUS_DELETE_PENDING share 5,
    // so a status cannot be recovered from its error.
    static constexpr Pair kTable[] = {
        {STATUS_UNSUCCESSFUL, 31},            // ERROR_GEN_FAILURE
        {STATUS_ACCESS_VIOLATION, 998},      // ERROR_NOACCESS
        {STATUS_NOT_IMPLEMENTED, 1},          // ERROR_INVALID_FUNCTION
        {STATUS_INVALID_PARAMETER, 87},       // ERROR_INVALID_PARAMETER
        {STATUS_NO_SUCH_DEVICE, 2},           // ERROR_FILE_NOT_FOUND
        {STATUS_INVALID_DEVICE_REQUEST, 1},   // ERROR_INVALID_FUNCTION
        {STATUS_ACCESS_DENIED, 5},            // ERROR_ACCESS_DENIED
        {STATUS_BUFFER_TOO_SMALL, 122},       // ERROR_INSUFFICIENT_BUFFER
        {STATUS_SHARING_VIOLATION, 32},       // ERROR_SHARING_VIOLATION
        {STATUS_DELETE_PENDING, 5},           // ERROR_ACCESS_DENIED
        {STATUS_INSUFFICIENT_RESOURCES, 1450},  // ERROR_NO_SYSTEM_RESOURCES
        {STATUS_IO_TIMEOUT, 121},             // ERROR_SEM_TIMEOUT
        {STATUS_NOT_SUPPORTED, 50},           // ERROR_NOT_SUPPORTED
        {STATUS_CANCELLED, 995},              // ERROR_OPERATION_ABORTED
        {STATUS_DEVICE_NOT_CONNECTED, 1167},  // ERROR_DEVICE_NOT_CONNECTED
    };
    for (const Pair& p : kTable)
        if (p.status == status) return p.error;
    return 317;  // ERROR_MR_MID_NOT_FOUND: a status with no translation
}

}  // namespace kdx::kernel
