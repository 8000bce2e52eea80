// Device I/O as the camera modules call it: open a device path, send it
// buffered I/O control requests (synchronous, or overlapped with an event
// and a wait with time-out), close it, and list the device interfaces of a
// class. The devices themselves live in the device registry
// (platform/device_registry.h): simulated hardware and our own drivers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_registry.h"
#include "platform/sync.h"
#include "platform/win_errors.h"
#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

// System error codes of device I/O beyond those of win_errors.h.
constexpr LSTATUS ERROR_GEN_FAILURE = 31;
constexpr LSTATUS ERROR_SHARING_VIOLATION = 32;
constexpr LSTATUS ERROR_NOT_SUPPORTED = 50;
constexpr LSTATUS ERROR_SEM_TIMEOUT = 121;
constexpr LSTATUS ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LSTATUS ERROR_OPERATION_ABORTED = 995;
constexpr LSTATUS ERROR_IO_INCOMPLETE = 996;
constexpr LSTATUS ERROR_IO_PENDING = 997;

// An open device file. Handle values are numbers from a process-wide table,
// never pointers, so a stale or foreign handle is refused, not followed.
using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// CreateFile access, share, creation and flag values the modules pass.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1u;
constexpr DWORD FILE_SHARE_WRITE = 0x2u;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

// Device I/O control codes: device type, function, transfer method, access.
constexpr DWORD METHOD_BUFFERED = 0;
constexpr DWORD FILE_ANY_ACCESS = 0;
constexpr DWORD CTL_CODE(DWORD deviceType, DWORD function, DWORD method, DWORD access) {
    return (deviceType << 16) | (access << 14) | (function << 2) | method;
}

// The record of an overlapped request. The caller owns it and keeps it (and
// its output buffer) until the request has completed or its handle closed.
// hEvent, when given, is reset at the start and set on completion.
struct OVERLAPPED {
    uintptr_t Internal = 0;      // status of the completed request
    uintptr_t InternalHigh = 0;  // bytes transferred
    DWORD Offset = 0;
    DWORD OffsetHigh = 0;
    kdx::Event* hEvent = nullptr;
    std::shared_ptr<kdx::AsyncRequest> request;  // the request in flight
};

// The calling thread's last error code.
DWORD GetLastError();
void SetLastError(DWORD code);

// Opens a registered device path. Only OPEN_EXISTING is served; an
// exclusive device already open gives ERROR_ACCESS_DENIED, an unknown path
// ERROR_FILE_NOT_FOUND.
HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* security, DWORD creation,
                   DWORD flags, HANDLE templateFile);

// Sends one buffered request. Without `overlapped` it completes before
// returning. With it the answer may be FALSE with ERROR_IO_PENDING; the
// result is then collected with GetOverlappedResult or the event.
BOOL DeviceIoControl(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                     DWORD* bytesReturned, OVERLAPPED* overlapped);

// The outcome of an overlapped request; with wait it blocks until done,
// else an unfinished request gives FALSE with ERROR_IO_INCOMPLETE.
BOOL GetOverlappedResult(HANDLE device, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait);
// The same with a time-out in ms on the process clock: FALSE with
// ERROR_SEM_TIMEOUT when the request is still pending at the deadline.
BOOL GetOverlappedResultEx(HANDLE device, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                           DWORD timeoutMs);

// Cancels the pending requests the calling code started on a handle.
BOOL CancelIo(HANDLE device);
// Closes a device handle; its pending requests are cancelled first.
BOOL CloseHandle(HANDLE device);

namespace kdx {

// RAII owner of a device handle.
class DeviceHandle {
public:
    DeviceHandle() = default;
    explicit DeviceHandle(HANDLE h) : handle_(h) {}
    ~DeviceHandle() { Reset(); }
    DeviceHandle(DeviceHandle&& other) noexcept : handle_(other.Release()) {}
    DeviceHandle& operator=(DeviceHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    static DeviceHandle Open(const std::string& path, DWORD flags = 0);

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    explicit operator bool() const { return Valid(); }
    HANDLE Release() {
        HANDLE h = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return h;
    }
    void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (Valid()) CloseHandle(handle_);
        handle_ = h;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The device-interface list of a class, as the device installation
// service hands it out: present interfaces, indexed from 0.
class DeviceInterfaceList {
public:
    explicit DeviceInterfaceList(const GUID& interfaceClass);
    size_t Count() const { return paths_.size(); }
    // False when index is past the end (the service's "no more items").
    bool Path(size_t index, std::string& path) const;

private:
    std::vector<std::string> paths_;
};

}  // namespace kdx

KDX_PLATFORM_API_END
