/*
 * Serves the handle-based device calls on top of the device registry. CreateFileA resolves a path
 * to a device and enters an OpenFile in the handle table, where later calls look the handle up. A
 * synchronous request ends within DeviceIoControl; an overlapped one becomes an AsyncRequest,
 * owned by the OVERLAPPED and handed to the device. The table lists it weakly, so that CancelIo
 * and CloseHandle can cancel it.
 */
#include "platform/device_io.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <span>

namespace {

// Kept per thread, so a failure on one thread does not overwrite the code another is about to
// read.
thread_local DWORD t_lastError = 0;

struct OpenFile {
    uint64_t fileId = 0;
    std::string path;
    std::shared_ptr<kdx::Device> device;
    bool overlappedAllowed = false;
    std::vector<std::weak_ptr<kdx::AsyncRequest>> pending;
};

// The process-wide table of open device handles. Never destroyed: a board
// module still loaded when the process exits closes its handles from its
// unload hook, which runs after the statics are gone.
class HandleTable {
public:
    static HandleTable& Instance() {
        static HandleTable* const table = new HandleTable;
        return *table;
    }

    HANDLE Add(std::shared_ptr<OpenFile> file) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Handles run 0x100, 0x104, 0x108 and so on and are not reused after a close, so a stale
        // handle finds no entry rather than a newer file. The same number is the fileId the device
        // sees.
        uintptr_t id = next_;
        next_ += 4;
        file->fileId = id;
        files_[id] = std::move(file);
        return reinterpret_cast<HANDLE>(id);
    }

    // The returned shared pointer keeps the OpenFile and its device alive for the running call,
    // even if another thread closes the handle meanwhile.
    std::shared_ptr<OpenFile> Find(HANDLE h) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = files_.find(reinterpret_cast<uintptr_t>(h));
        return it == files_.end() ? nullptr : it->second;
    }

    std::shared_ptr<OpenFile> Remove(HANDLE h) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = files_.find(reinterpret_cast<uintptr_t>(h));
        if (it == files_.end()) return nullptr;
        auto file = std::move(it->second);
        files_.erase(it);
        return file;
    }

    bool IsOpen(const std::shared_ptr<kdx::Device>& device) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, file] : files_)
            if (file->device == device) return true;
        return false;
    }

    // Serialises the check-and-add of an exclusive open.
    std::mutex& OpenMutex() { return openMutex_; }

    void AddPending(const std::shared_ptr<OpenFile>& file, const std::shared_ptr<kdx::AsyncRequest>& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& list = file->pending;
        std::erase_if(list, [](const std::weak_ptr<kdx::AsyncRequest>& w) {
            auto r = w.lock();
            return !r || r->Done();
        });
        list.push_back(request);
    }

    // Hands out strong references and empties the list, so the caller can cancel, and completion
    // callbacks can run, after the table's lock is released.
    std::vector<std::shared_ptr<kdx::AsyncRequest>> TakePending(const std::shared_ptr<OpenFile>& file) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::shared_ptr<kdx::AsyncRequest>> out;
        for (auto& w : file->pending)
            if (auto r = w.lock()) out.push_back(std::move(r));
        file->pending.clear();
        return out;
    }

private:
    std::mutex mutex_;
    std::mutex openMutex_;
    std::map<uintptr_t, std::shared_ptr<OpenFile>> files_;
    uintptr_t next_ = 0x100;
};

BOOL Fail(DWORD code) {
    t_lastError = code;
    return FALSE;
}

void CollectOverlapped(OVERLAPPED* ov) {
    ov->Internal = ov->request->Status();
    ov->InternalHigh = ov->request->BytesTransferred();
}

// The result of a finished overlapped request: its status and byte count
// copied into the OVERLAPPED (and the count to `bytes`), TRUE for success,
// else FALSE with the status as the last error.
BOOL FinishOverlapped(OVERLAPPED* ov, DWORD* bytes) {
    CollectOverlapped(ov);
    if (bytes) *bytes = static_cast<DWORD>(ov->InternalHigh);
    if (ov->Internal != kdx::device_status::kSuccess) return Fail(static_cast<DWORD>(ov->Internal));
    t_lastError = 0;
    return TRUE;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* security, DWORD creation,
                   DWORD flags, HANDLE templateFile) {
    if (!path || !*path || creation != OPEN_EXISTING) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto device = kdx::DeviceRegistry::Instance().Find(path);
    if (!device) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto& table = HandleTable::Instance();
    // Taken after the lookup, because the lookup may load the hardware, and a driver started then
    // may open devices on this thread. Held until OnOpen has answered, so two threads cannot both
    // pass the exclusive check.
    std::lock_guard<std::mutex> openLock(table.OpenMutex());
    if (device->Exclusive() && table.IsOpen(device)) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<OpenFile>();
    file->path = path;
    file->device = device;
    file->overlappedAllowed = (flags & FILE_FLAG_OVERLAPPED) != 0;
    // Added before OnOpen because Add assigns the fileId that OnOpen needs. A refused open takes
    // the entry out again without calling OnClose, and the device's status becomes the last error.
    HANDLE h = table.Add(file);
    uint32_t status = device->OnOpen(file->fileId);
    if (status != kdx::device_status::kSuccess) {
        table.Remove(h);
        Fail(status);
        return INVALID_HANDLE_VALUE;
    }
    t_lastError = 0;
    return h;
}

BOOL DeviceIoControl(HANDLE device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                     DWORD* bytesReturned, OVERLAPPED* overlapped) {
    auto file = HandleTable::Instance().Find(device);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    if ((inSize && !in) || (outSize && !out)) return Fail(ERROR_INVALID_PARAMETER);
    std::span<const uint8_t> input(static_cast<const uint8_t*>(in), in ? inSize : 0);
    if (!overlapped) {
        if (!bytesReturned) return Fail(ERROR_INVALID_PARAMETER);
        uint32_t returned = 0;
        std::span<uint8_t> output(static_cast<uint8_t*>(out), out ? outSize : 0);
        // The byte count is stored even when the device fails, capped at the buffer: a device that
        // reports 20 for a 16-byte buffer yields 16.
        uint32_t status = file->device->Control(file->fileId, code, input, output, returned);
        *bytesReturned = returned > outSize ? outSize : returned;
        if (status != kdx::device_status::kSuccess) return Fail(status);
        t_lastError = 0;
        return TRUE;
    }
    if (!file->overlappedAllowed) return Fail(ERROR_INVALID_PARAMETER);
    if (overlapped->request && !overlapped->request->Done()) return Fail(ERROR_INVALID_PARAMETER);
    // The input is copied, so the caller may reuse that buffer as soon as the call returns; the
    // output pointer is kept until completion.
    auto request = std::make_shared<kdx::AsyncRequest>(
        code, std::vector<uint8_t>(input.begin(), input.end()), static_cast<uint8_t*>(out), out ? outSize : 0);
    overlapped->request = request;
    overlapped->Internal = kdx::device_status::kIoPending;
    overlapped->InternalHigh = 0;
    if (overlapped->hEvent) {
        // Reset comes before the request reaches the device; done later, it could wipe out the
        // signal of a request that completes at once.
        overlapped->hEvent->Reset();
        kdx::Event* event = overlapped->hEvent;
        // The event belongs to the caller, who keeps it until the request is
        // done or cancelled (closing the handle cancels it synchronously).
        request->OnDone([event] { event->Set(); });
    }
    // Listed before the device gets it, so CancelIo from another thread can reach it while
    // ControlAsync is still running.
    HandleTable::Instance().AddPending(file, request);
    file->device->ControlAsync(file->fileId, request);
    // The request's own state decides, not the value ControlAsync returns. The default
    // ControlAsync has completed it by now, and the result is then delivered here as for a
    // synchronous call.
    if (!request->Done()) return Fail(ERROR_IO_PENDING);
    return FinishOverlapped(overlapped, bytesReturned);
}

BOOL GetOverlappedResultEx(HANDLE device, OVERLAPPED* overlapped, DWORD* bytesTransferred, DWORD timeoutMs) {
    if (!overlapped || !overlapped->request) return Fail(ERROR_INVALID_PARAMETER);
    // A finished request can still be collected after its handle was closed; one cancelled by the
    // close then reports ERROR_OPERATION_ABORTED.
    if (!HandleTable::Instance().Find(device) && !overlapped->request->Done()) return Fail(ERROR_INVALID_HANDLE);
    if (!overlapped->request->Wait(timeoutMs))
        return Fail(timeoutMs == 0 ? ERROR_IO_INCOMPLETE : ERROR_SEM_TIMEOUT);
    return FinishOverlapped(overlapped, bytesTransferred);
}

BOOL GetOverlappedResult(HANDLE device, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait) {
    return GetOverlappedResultEx(device, overlapped, bytesTransferred, wait ? INFINITE : 0);
}

BOOL CancelIo(HANDLE device) {
    auto file = HandleTable::Instance().Find(device);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    for (auto& request : HandleTable::Instance().TakePending(file)) request->Cancel();
    t_lastError = 0;
    return TRUE;
}

BOOL CloseHandle(HANDLE device) {
    // Removed from the table first, so later calls with this handle fail and, of two closing
    // threads, only one reaches OnClose.
    auto file = HandleTable::Instance().Remove(device);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    // Cancel first, so a device completing later cannot write into a buffer
    // the caller frees once the handle is closed.
    for (auto& request : HandleTable::Instance().TakePending(file)) request->Cancel();
    file->device->OnClose(file->fileId);
    t_lastError = 0;
    return TRUE;
}

namespace kdx {

DeviceHandle DeviceHandle::Open(const std::string& path, DWORD flags) {
    return DeviceHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, flags, nullptr));
}

// The paths are copied once here, so indices stay stable while devices come and go.
DeviceInterfaceList::DeviceInterfaceList(const GUID& interfaceClass)
    : paths_(DeviceRegistry::Instance().Interfaces(interfaceClass)) {}

bool DeviceInterfaceList::Path(size_t index, std::string& path) const {
    if (index >= paths_.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return false;
    }
    path = paths_[index];
    return true;
}

}  // namespace kdx
