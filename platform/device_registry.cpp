/*
 * Maps device paths to device objects and carries their asynchronous requests to completion. The
 * first lookup or enumeration loads the simulated hardware host, which registers its devices
 * through Register before the search goes on. One mutex guards the entries and another the loading
 * state, so registering works while a load is in progress. AsyncRequest settles the race between a
 * device completing a request and a caller cancelling it.
 */
#include "platform/device_registry.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/clock.h"

namespace kdx {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool SamePath(const std::string& x, const std::string& y) {
    return x.size() == y.size() && strcasecmp(x.c_str(), y.c_str()) == 0;
}

}  // namespace

// Takes exactly 36 characters, or 38 with both braces, with dashes at the four fixed places; other
// text gives nullopt.
std::optional<GUID> ParseGuid(const std::string& text) {
    std::string s = text;
    if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
    std::string hex;
    for (char c : s)
        if (c != '-') hex.push_back(c);
    // A further dash among the digits leaves fewer than 32 and is refused here, so the loop below
    // can read 32 digits.
    if (hex.size() != 32) return std::nullopt;
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i) {
        int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    GUID g{};
    // The text has the highest byte first, and shifting keeps the result independent of the
    // machine's byte order: 6994AD05-93EF gives Data1 0x6994AD05 and Data2 0x93EF. Data4 is plain
    // bytes, copied as they stand.
    g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    return g;
}

std::string GuidToString(const GUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                  g.Data4[6], g.Data4[7]);
    return buf;
}

// ---- AsyncRequest ----

AsyncRequest::AsyncRequest(uint32_t code, std::vector<uint8_t> input, uint8_t* output, size_t outputSize)
    : code_(code), input_(std::move(input)), output_(output), outputSize_(output ? outputSize : 0) {}

// The first caller wins: a completion after a cancel, or the reverse, finds done_ set and changes
// nothing. The copy is made under the lock, so once Cancel returns no write to the caller's buffer
// is running or can follow.
bool AsyncRequest::Complete(uint32_t status, std::span<const uint8_t> data) {
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_) return false;
        // Excess data is cut off: 20 bytes for a 16-byte buffer store 16 and report 16. The
        // constructor sets the size to 0 for a null output, so nothing is copied then.
        size_t n = std::min(data.size(), outputSize_);
        if (n) std::memcpy(output_, data.data(), n);
        bytes_ = static_cast<uint32_t>(n);
        status_ = status;
        done_ = true;
        output_ = nullptr;
        // Moved out to run after the lock is released, since a callback may ask Done or Status,
        // which take the same mutex.
        callback = std::move(onDone_);
    }
    cv_.notify_all();
    if (callback) callback();
    return true;
}

// A cancelled request completes as aborted, with nothing transferred.
bool AsyncRequest::Cancel() { return Complete(device_status::kOperationAborted); }

bool AsyncRequest::Done() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

uint32_t AsyncRequest::Status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

uint32_t AsyncRequest::BytesTransferred() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

bool AsyncRequest::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return Clock::Instance().WaitFor(lock, cv_, timeoutMs, [this] { return done_; });
}

void AsyncRequest::OnDone(std::function<void()> callback) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Tested under the lock Complete uses, so the callback is either stored before completion
        // or run below, never lost. Only one is kept: a second call while pending replaces the
        // first.
        if (!done_) {
            onDone_ = std::move(callback);
            return;
        }
    }
    if (callback) callback();
}

// ---- Device ----

uint32_t Device::ControlAsync(uint64_t fileId, std::shared_ptr<AsyncRequest> request) {
    // Control writes to a scratch buffer, so if the caller cancels while it runs, Complete drops
    // the late data instead of writing it to the caller's memory.
    std::vector<uint8_t> out(request->OutputSize());
    uint32_t returned = 0;
    uint32_t status = Control(fileId, request->Code(), request->Input(), out, returned);
    returned = std::min<uint32_t>(returned, static_cast<uint32_t>(out.size()));
    request->Complete(status, std::span<const uint8_t>(out.data(), returned));
    return status;
}

// ---- DeviceRegistry ----

DeviceRegistry& DeviceRegistry::Instance() {
    static DeviceRegistry registry;
    return registry;
}

bool DeviceRegistry::Register(const GUID& interfaceClass, const std::string& path, std::shared_ptr<Device> device) {
    if (path.empty() || !device) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_)
        if (SamePath(e.path, path)) return false;
    entries_.push_back(Entry{interfaceClass, path, std::move(device)});
    return true;
}

bool DeviceRegistry::Unregister(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return SamePath(e.path, path); });
    if (it == entries_.end()) return false;
    // Handles already open keep their own reference, so the device lives on until the last of them
    // closes.
    entries_.erase(it);
    return true;
}

void DeviceRegistry::Clear() {
    // Declared before the locks, so devices released here are destroyed after both are free; a
    // device destructor may then call the registry.
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(entries_);
    }
    std::lock_guard<std::mutex> lock(hardwareMutex_);
    hardwareLoaded_ = false;
    hardwareFile_ = HardwareFileState{};
}

std::vector<std::string> DeviceRegistry::Interfaces(const GUID& interfaceClass) {
    // Must come before mutex_ is taken: attaching the hardware calls Register, which locks it.
    LoadHardwareOnce();
    std::vector<std::string> paths;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_)
        if (e.interfaceClass == interfaceClass) paths.push_back(e.path);
    return paths;
}

std::shared_ptr<Device> DeviceRegistry::Find(const std::string& path) {
    // A module may open its devices by name without enumerating first: the
    // devices of the hardware file exist for that open too.
    LoadHardwareOnce();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_)
        if (SamePath(e.path, path)) return e.device;
    // A device path followed by "\name" opens a file within that device (the
    // name is the driver's to interpret; ours take none).
    for (const Entry& e : entries_)
        if (path.size() > e.path.size() + 1 && path[e.path.size()] == '\\' &&
            SamePath(e.path, path.substr(0, e.path.size())))
            return e.device;
    return nullptr;
}

namespace {

const char kHostFile[] = "kdx_simulated_hardware.so";

// Folders searched for the simulated hardware host: $KDX_MODULE_PATH, the
// program's folder, the folder of this library.
std::vector<std::filesystem::path> HostSearchFolders() {
    std::vector<std::filesystem::path> dirs;
    if (const char* env = std::getenv("KDX_MODULE_PATH")) {
        std::string list = env;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) dirs.emplace_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) dirs.push_back(exe.parent_path());
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&HostSearchFolders), &info) && info.dli_fname)
        dirs.push_back(std::filesystem::path(info.dli_fname).parent_path());
    return dirs;
}

}  // namespace

bool DeviceRegistry::LoadHardwareOnce() {
    // The thread that brings the hardware up may itself open or look for
    // devices while it does (a driver started on a board): it sees what is
    // registered so far instead of waiting for itself.
    static thread_local bool loadingHere = false;
    if (loadingHere) return true;
    std::lock_guard<std::mutex> lock(hardwareMutex_);
    if (hardwareLoaded_) return true;
    // Set before the attempt, so a load that fails is not tried again until Clear; later calls
    // answer true, and the reason stays in hardwareFile_.
    hardwareLoaded_ = true;
    loadingHere = true;
    // Clears the mark on every way out, early returns included; left set, this thread would skip
    // loading after a later Clear.
    struct LoadingDone {
        ~LoadingDone() { loadingHere = false; }
    } done;
    const char* file = std::getenv("KDX_HARDWARE");
    if (!file || !*file) return true;
    hardwareFile_.path = file;
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        hardwareFile_.problem = std::string(file) + " does not exist";
        std::fprintf(stderr, "kdx: hardware file %s does not exist, no simulated devices\n", file);
        return false;
    }
    void* host = nullptr;
    for (const auto& dir : HostSearchFolders()) {
        auto candidate = dir / kHostFile;
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) continue;
        // The host stays loaded for the life of the process: the devices it
        // registers run its code.
        host = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        // The first host that loads is used; one that fails is reported and the search goes on.
        if (host) break;
        std::fprintf(stderr, "kdx: cannot load %s: %s\n", candidate.c_str(), dlerror());
    }
    if (!host) {
        hardwareFile_.problem = std::string(kHostFile) + " was not found";
        std::fprintf(stderr, "kdx: hardware file %s named, but %s was not found\n", file, kHostFile);
        return false;
    }
    auto attach = reinterpret_cast<KdxAttachHardwareFn>(dlsym(host, kKdxAttachHardwareName));
    if (!attach) {
        hardwareFile_.problem = std::string(kHostFile) + " has no " + kKdxAttachHardwareName;
        std::fprintf(stderr, "kdx: %s has no %s\n", kHostFile, kKdxAttachHardwareName);
        return false;
    }
    char why[512] = {};
    // Zero devices still counts as success; only a negative answer is a failure.
    if (attach(file, why, sizeof why) >= 0) return true;
    why[sizeof why - 1] = '\0';
    hardwareFile_.problem = why;
    return false;
}

DeviceRegistry::HardwareFileState DeviceRegistry::HardwareFile() {
    LoadHardwareOnce();
    // Returned as a copy, so the caller's state stays as it was when Clear resets the member.
    std::lock_guard<std::mutex> lock(hardwareMutex_);
    return hardwareFile_;
}

}  // namespace kdx
