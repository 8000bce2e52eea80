// The table of device interfaces a process can open. Simulated hardware and
// our own user-space drivers register each device they serve under its
// interface class and device path; CreateFile and the interface enumeration
// of device_io.h look them up here.
//
// Which simulated hardware exists is named by the hardware file in
// $KDX_HARDWARE. On the first enumeration or lookup the registry loads the
// simulated hardware host (kdx_simulated_hardware.so) and asks it to
// register the devices of that file; without the variable the process sees
// only the devices registered explicitly (tests do that).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

// A device-interface class identifier, in its documented 16-byte layout.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

inline bool operator==(const GUID& x, const GUID& y) {
    if (x.Data1 != y.Data1 || x.Data2 != y.Data2 || x.Data3 != y.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (x.Data4[i] != y.Data4[i]) return false;
    return true;
}

namespace kdx {

// Status codes of device requests, with the values of the system error codes
// a caller sees through GetLastError.
namespace device_status {
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kGenFailure = 31;
constexpr uint32_t kSharingViolation = 32;
constexpr uint32_t kNotSupported = 50;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kSemTimeout = 121;
constexpr uint32_t kInsufficientBuffer = 122;
constexpr uint32_t kNoMoreItems = 259;
constexpr uint32_t kOperationAborted = 995;
constexpr uint32_t kIoIncomplete = 996;
constexpr uint32_t kIoPending = 997;
}  // namespace device_status

// "{6994AD05-93EF-11D0-A3CC-00A0C9223196}" (braces optional, any case).
std::optional<GUID> ParseGuid(const std::string& text);
std::string GuidToString(const GUID& guid);

// An asynchronous device request as the device sees it. The device keeps it
// while the request is pending and completes it once; the caller's output
// buffer is written only through Complete, and never after the caller has
// cancelled the request (closed its handle), so a late completion cannot
// write into memory the caller has already released.
class AsyncRequest {
public:
    AsyncRequest(uint32_t code, std::vector<uint8_t> input, uint8_t* output, size_t outputSize);

    uint32_t Code() const { return code_; }
    const std::vector<uint8_t>& Input() const { return input_; }
    size_t OutputSize() const { return outputSize_; }

    // Copies data (at most OutputSize bytes) into the caller's buffer and
    // completes with the status. False when already completed or cancelled.
    bool Complete(uint32_t status, std::span<const uint8_t> data = {});
    // Called by the platform when the caller gives the request up.
    bool Cancel();

    bool Done() const;
    uint32_t Status() const;
    uint32_t BytesTransferred() const;
    // Waits on the process clock; true once completed (or cancelled).
    bool Wait(uint32_t timeoutMs);
    // Runs once when the request completes or is cancelled (sets the
    // caller's event). Runs at once when already done.
    void OnDone(std::function<void()> callback);

private:
    const uint32_t code_;
    const std::vector<uint8_t> input_;
    uint8_t* output_;
    const size_t outputSize_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    uint32_t status_ = device_status::kIoPending;
    uint32_t bytes_ = 0;
    std::function<void()> onDone_;
};

// One device behind a device path. Requests arrive on the caller's thread.
class Device {
public:
    virtual ~Device() = default;

    // An exclusive device admits one open handle at a time.
    virtual bool Exclusive() const { return false; }
    // A handle is opened or closed. A status other than success refuses the open.
    virtual uint32_t OnOpen(uint64_t fileId) { return device_status::kSuccess; }
    virtual void OnClose(uint64_t fileId) {}

    // Buffered request: the input bytes in, at most out.size() bytes out;
    // `returned` receives the number of output bytes written.
    virtual uint32_t Control(uint64_t fileId, uint32_t code, std::span<const uint8_t> in,
                             std::span<uint8_t> out, uint32_t& returned) = 0;

    // Overlapped request. The default runs Control and completes at once; a
    // device that serves the request later keeps `request` and returns
    // kIoPending. Pending requests of a handle are cancelled when it closes.
    virtual uint32_t ControlAsync(uint64_t fileId, std::shared_ptr<AsyncRequest> request);
};

class DeviceRegistry {
public:
    static DeviceRegistry& Instance();

    // Registers a device interface; false when the path is taken or empty.
    bool Register(const GUID& interfaceClass, const std::string& path, std::shared_ptr<Device> device);
    bool Unregister(const std::string& path);
    // Drops every interface and forgets that the hardware file was read, so
    // the next enumeration reads it again (tests).
    void Clear();

    // Device paths of the interfaces of a class, in registration order.
    // Reads the hardware file first if it has not been read yet.
    std::vector<std::string> Interfaces(const GUID& interfaceClass);
    // Looks a path up (names compare without case, as device paths do).
    // Reads the hardware file first if it has not been read yet, as a
    // device may be opened by name without any enumeration before.
    std::shared_ptr<Device> Find(const std::string& path);

    // Registers the devices of the hardware file named by $KDX_HARDWARE
    // unless that was done already. False when the file names hardware that
    // could not be brought up (the reason is written to stderr).
    bool LoadHardwareOnce();

    // The hardware file named by $KDX_HARDWARE (empty when none is named)
    // and, when it could not be used, why: the file does not exist, or the
    // reason it was refused. Reads the file first if that was not done yet.
    struct HardwareFileState {
        std::string path;
        std::string problem;
    };
    HardwareFileState HardwareFile();

private:
    DeviceRegistry() = default;
    struct Entry {
        GUID interfaceClass;
        std::string path;
        std::shared_ptr<Device> device;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    bool hardwareLoaded_ = false;
    HardwareFileState hardwareFile_;
    std::mutex hardwareMutex_;
};

}  // namespace kdx

// The entry point the simulated hardware host exports: registers the devices
// of the hardware file at `path`, answers the number of devices registered,
// or -1 when the file could not be used, with the reason written to `why`
// (at most whySize bytes, terminated).
using KdxAttachHardwareFn = int (*)(const char* path, char* why, size_t whySize);
constexpr const char* kKdxAttachHardwareName = "KdxAttachHardware";

KDX_PLATFORM_API_END
