// The library's exports and its one process-wide state: settings,
// transport and connection table, made by DINTStart and taken down when the
// library is unloaded (a module that links it may be loaded again in the
// same process).
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "gige_interface/dint_api.h"
#include "gige_interface/dint_library.h"
#include "gige_interface/dint_messages.h"
#include "gige_interface/dint_settings.h"
#include "gige_interface/dint_transport.h"
#include "platform/clock.h"
#include "platform/timer_queue.h"

namespace {

using kdx::dint::DintLibrary;

// Owns the transport and the library and publishes the library through an atomic pointer. The
// exports read that pointer without a lock, so it is set only once everything runs. Null means not
// started, and a failed start leaves it null, so Start can be tried again.
class Process {
public:
    ~Process() {
        // The receive thread goes first, so nothing is dispatched into a
        // library being taken down; then the timers and connections, then
        // the sockets.
        if (transport_) transport_->StopReceiving();
        // Exports called from here on find no library and report it as not started.
        library_.store(nullptr);
        // The library sends through a reference to the transport and stops its connections' timers
        // as it is destroyed, so the transport has to outlive it.
        ownedLibrary_.reset();
        transport_.reset();
    }

    // Returns 0, or -1 with the reason in err. The mutex is held throughout: of two threads
    // starting at once, the second waits, then finds library_ set and gets
    // DINT_ERR_STARTED_OR_CLOSED.
    int Start(int& err) {
        std::lock_guard<std::mutex> lock(startMutex_);
        err = 0;
        if (library_.load() != nullptr) {
            err = DINT_ERR_STARTED_OR_CLOSED;
            return -1;
        }
        kdx::dint::SettingsReadResult read = kdx::dint::ReadDintSettings();
        for (const std::string& warning : read.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
        kdx::dint::DintSettings settings = read.settings;
        try {
            transport_ = std::make_unique<kdx::dint::DintTransport>();
        } catch (const std::bad_alloc&) {
            err = DINT_ERR_START_ALLOC;
            return -1;
        }
        if ((err = transport_->Open(settings)) != 0) {
            transport_.reset();
            return -1;
        }
        // The library takes its own copy of the settings, and SendQuery writes receivePort into
        // each query, so the transport's port has to be filled in before the library is made.
        settings.receivePort = transport_->ReceivePort();
        ownedLibrary_ = std::make_unique<DintLibrary>(settings, transport_->LocalAddresses(), *transport_,
                                                      kdx::TimerQueue::Instance());
        DintLibrary* library = ownedLibrary_.get();
        // The callback goes to the library directly, not through library_, so datagrams can be
        // dispatched before the exports see the library. The raw pointer stays valid because the
        // destructor stops receiving before it frees the library.
        if (!transport_->StartReceiving(
                [library](const uint8_t* data, size_t size, uint32_t address, uint16_t port) {
                    library->Dispatch(data, size, address, port);
                },
                settings.bufferSize)) {
            // Same order as in the destructor: the library refers to the transport, so it is freed
            // first.
            ownedLibrary_.reset();
            transport_.reset();
            err = DINT_ERR_RING_ALLOC;
            return -1;
        }
        // Published last, so an export finds either no library or one that already receives.
        library_.store(library);
        Sleep(1);
        // A missing key does not fail the start: the result is 0 while err holds DINT_ERR_NO_KEY.
        // Callers have to judge the start by the result, not by err.
        if (read.keyMissing) err = DINT_ERR_NO_KEY;
        return 0;
    }

    DintLibrary* Library() const { return library_.load(); }

private:
    std::mutex startMutex_;
    // Declared before ownedLibrary_, so member destruction would also free the library first.
    std::unique_ptr<kdx::dint::DintTransport> transport_;
    std::unique_ptr<DintLibrary> ownedLibrary_;
    std::atomic<DintLibrary*> library_{nullptr};
};

// Made on the first call from any export; as a function-local static it is constructed once even
// when threads race, and its destructor does the teardown.
Process& TheProcess() {
    static Process process;
    return process;
}

// Runs an operation on the started library; before the start a handle is
// not open and the sockets are not set up.
template <class Operation>
int WithLibrary(int* err, int notStarted, Operation operation) {
    // The operation writes to this local, so it can set a code without a null check even when the
    // caller passed no err. Without a library the result stays -1.
    int code = 0;
    int result = -1;
    if (DintLibrary* library = TheProcess().Library()) {
        result = operation(*library, code);
    } else {
        code = notStarted;
    }
    if (err != nullptr) *err = code;
    return result;
}

}  // namespace

DINT_EXPORT int DINTStart(int* err) {
    int code = 0;
    const int result = TheProcess().Start(code);
    if (err != nullptr) *err = code;
    return result;
}

DINT_EXPORT int DINTGetEnvironment(void* env, int* err) {
    if (err != nullptr) *err = 0;
    return 0;
}

DINT_EXPORT int DINTSetEnvironment(void* env, int* err) { return DINTGetEnvironment(env, err); }

DINT_EXPORT int DINTDetectDevice(const uint32_t* addresses, int count, DINT_DEVICE_INFO* found, int* foundCount,
                                 int* err) {
    return WithLibrary(err, DINT_ERR_SOCKET, [&](DintLibrary& library, int& code) {
        return library.DetectDevice(addresses, count, found, foundCount, code);
    });
}

DINT_EXPORT int DINTOpenDevice(int reserved, uint32_t address, int* err) {
    // `reserved` is not read. No handle exists yet at this point, so a library not started is
    // reported as a socket error.
    return WithLibrary(err, DINT_ERR_SOCKET,
                       [&](DintLibrary& library, int& code) { return library.OpenDevice(address, code); });
}

DINT_EXPORT int DINTCloseDevice(int handle, int* err) {
    return WithLibrary(err, DINT_ERR_HANDLE,
                       [&](DintLibrary& library, int& code) { return library.CloseDevice(handle, code); });
}

DINT_EXPORT int DINTInit(int handle, int* err) {
    return WithLibrary(err, DINT_ERR_HANDLE,
                       [&](DintLibrary& library, int& code) { return library.Init(handle, code); });
}

DINT_EXPORT int DINTSend(int handle, const void* data, int length, int* err) {
    return WithLibrary(err, DINT_ERR_HANDLE, [&](DintLibrary& library, int& code) {
        return kdx::dint::SendMessage(library, handle, data, length, code);
    });
}

DINT_EXPORT int DINTReceive(int handle, void* buffer, int size, int* length, int* err) {
    // Cleared before the library is looked up, so the caller reads 0 and no stale length even when
    // the library is not started.
    if (length != nullptr) *length = 0;
    return WithLibrary(err, DINT_ERR_HANDLE, [&](DintLibrary& library, int& code) {
        return kdx::dint::ReceiveMessage(library, handle, buffer, size, length, code);
    });
}

DINT_EXPORT int DINTWait(int handle, int ms, int* length, int* err) {
    if (length != nullptr) *length = 0;
    return WithLibrary(err, DINT_ERR_HANDLE, [&](DintLibrary& library, int& code) {
        return kdx::dint::WaitMessage(library, handle, ms, length, code);
    });
}

DINT_EXPORT int DINTWaitCancel(int handle, int* err) {
    return WithLibrary(err, DINT_ERR_HANDLE,
                       [&](DintLibrary& library, int& code) { return kdx::dint::CancelWait(library, handle, code); });
}

// Before the start only *length is cleared and *data keeps its old value, so the result has to be
// checked before the pointer is used.
DINT_EXPORT int DINTGetPointer(int handle, char** data, int* length, int* err) {
    if (length != nullptr) *length = 0;
    return WithLibrary(err, DINT_ERR_HANDLE, [&](DintLibrary& library, int& code) {
        return kdx::dint::BorrowMessage(library, handle, data, length, code);
    });
}

DINT_EXPORT int DINTGetPointerEnd(int handle, int* err) {
    return WithLibrary(err, DINT_ERR_HANDLE, [&](DintLibrary& library, int& code) {
        return kdx::dint::GiveBackMessage(library, handle, code);
    });
}
