// A simulated set of Interface A/D boards behind the fbiad functions. The
// boards' state is process-wide; sampling follows the process clock, and a
// thread of the library's own calls the end callback.
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "simulated/analog_boards/fbiad_sim_controls.h"
#include "viewer/analog/fbiad_functions.h"

// Plays the A/D library against one table of boards that a single mutex guards; library calls and
// test controls both lock it. No sample is stored: a run is a start time, and counts and values
// are computed from the clock when asked for. Whoever looks first after the last sample, a caller
// or the event thread, ends the run and marks its end event as due, and the event thread then
// calls the callback with the lock released. FbiadSimReset is what loads the default configuration
// and device information, so it belongs before the first AdOpen, which starts the thread.
#define FBIAD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kBoards = 16;
constexpr int32_t kErrorBadHandle = 0xC0001001;
constexpr int32_t kErrorBadArgument = 0xC0001002;
constexpr double kExternalClockHz = 1000.0;

struct Device {
    bool open = false;
    FbiadSamplingConfig config{};
    FbiadDeviceInfo info{};
    // A synced board is stopped along with the other synced ones; slaveWaiting holds a board until
    // a master call of AdSyncSampling starts it.
    bool armed = false, running = false, synced = false, slaveWaiting = false;
    uint64_t startUs = 0;
    int64_t stoppedAt = -1;  // samples held once ended
    // True means no end event is owed. Only Taken clears it, when a run reaches its configured
    // count.
    bool endSent = true;
    FbiadCallbackProc callback = nullptr;
    uint32_t user = 0;
    std::array<uint32_t, 5> pinFunction{};  // CH3 and CH4 pin functions by pin number
};

struct Boards {
    std::mutex mutex;
    std::condition_variable changed;
    int present = 1;
    // Keyed by function name and board number, where board 0 stands for all boards.
    std::map<std::pair<std::string, int>, int32_t> failures;
    std::array<Device, kBoards> device{};
    int delivered = 0;
    bool delivering = false;  // a callback is running, the lock let go
    uint32_t overreport = 0;
    std::thread thread;
    bool quit = false;

    ~Boards() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        changed.notify_all();
        // The lock is released by now, because the thread needs it to wake from its wait and see
        // quit.
        if (thread.joinable()) thread.join();
    }
};

Boards& State() {
    static Boards boards;
    return boards;
}

Device DefaultDevice(int index) {
    // The board starts closed, with a run of 1000 samples at 1000 Hz, so one second, and start
    // trigger 1, which StartOrArm begins at once.
    Device d;
    d.config.channelCount = 1;
    d.config.channels[0] = {1, 0x40000};
    d.config.samples = 1000;
    d.config.frequency = 1000.0f;
    d.config.startTrigger = 1;
    d.config.doubleRate = 1;
    d.info.words[0] = 3523;
    d.info.words[1] = static_cast<uint32_t>(index);
    d.info.words[3] = 16;
    d.info.words[5] = 16;
    return d;
}

int32_t Failure(Boards& b, const char* function, int board) {
    // The board's own entry wins over the one for all boards: with code 5 for board 2 and code 9
    // for board 0, board 2 answers 5 and the others 9.
    for (const int key : {board, 0}) {
        const auto it = b.failures.find({function, key});
        if (it != b.failures.end()) return it->second;
    }
    return 0;
}

Device* Find(Boards& b, FbiadHandle h) {
    // The range is tested before the handle is used as an index; handle 1 is element 0. The caller
    // must hold the lock for as long as it uses the pointer.
    if (h < 1 || h > kBoards || !b.device[static_cast<size_t>(h - 1)].open) return nullptr;
    return &b.device[static_cast<size_t>(h - 1)];
}

// Samples taken by now; ends the run when the configured count is reached.
int64_t Taken(Device& d) {
    // A board that has not run since it was opened holds -1, which reads as 0 samples.
    if (!d.running) return std::max<int64_t>(d.stoppedAt, 0);
    const double hz = d.config.frequency > 0.0f ? d.config.frequency : kExternalClockHz;
    const uint64_t elapsed = kdx::Clock::Instance().NowUs() - d.startUs;
    // Whole samples only: 250,400 us at 1000 Hz give 250.
    int64_t n = static_cast<int64_t>(static_cast<double>(elapsed) * hz / 1e6);
    if (n >= d.config.samples) {
        n = d.config.samples;
        // Clearing running here makes the end event fall due just once per run, however many
        // callers look afterwards.
        d.running = false;
        d.stoppedAt = n;
        d.endSent = false;
    }
    return n;
}

void Begin(Device& d) {
    d.armed = false;
    d.running = true;
    d.stoppedAt = -1;
    // An end event of the previous run that is still undelivered is dropped by a new start.
    d.endSent = true;
    d.startUs = kdx::Clock::Instance().NowUs();
}

// Starts (software start) or arms (trigger start) a board.
void StartOrArm(Device& d) {
    if (d.config.startTrigger == 1) Begin(d);
    else {
        // stoppedAt is left alone, so the count of an earlier finished run stays readable until
        // the trigger fires.
        d.armed = true;
        d.running = false;
    }
}

bool Due(Boards& b) {
    for (Device& d : b.device) {
        if (!d.open) continue;
        // Brings the board up to the clock first, so that a run whose time is over counts even if
        // the event thread has not looked yet. An ended run without a callback is not due, or a
        // waiter would never finish.
        Taken(d);
        if (!d.endSent && d.callback) return true;
    }
    // While a callback runs, its event is already marked as sent but not yet counted, so the
    // waiter has to be held by this flag.
    return b.delivering;
}

void EventThread() {
    Boards& b = State();
    std::unique_lock<std::mutex> lock(b.mutex);
    while (!b.quit) {
        for (Device& d : b.device) {
            if (!d.open) continue;
            Taken(d);
            if (d.endSent || !d.callback) continue;
            // Marked before the lock is released, so that the event cannot be delivered twice.
            d.endSent = true;
            // Copied under the lock, since AdClose or AdSetBoardConfig may change both fields
            // while the callback runs.
            const FbiadCallbackProc callback = d.callback;
            const uint32_t user = d.user;
            b.delivering = true;
            // The callback may call library functions, which take this same non-recursive mutex;
            // holding it here would deadlock.
            lock.unlock();
            callback(user);
            lock.lock();
            b.delivering = false;
            ++b.delivered;
        }
        b.changed.notify_all();
        // The clock may be virtual: look again every real millisecond.
        b.changed.wait_for(lock, std::chrono::milliseconds(1));
    }
}

// Opens a function that has a parameter named h and leaves b, d and the lock in its scope until it
// returns, so the body must not call another function that locks. A forced failure is looked up
// before the handle is checked and therefore answers even for a closed board.
#define FBIAD_DEVICE(function)                                                              \
    Boards& b = State();                                                                    \
    std::lock_guard<std::mutex> lock(b.mutex);                                              \
    if (int32_t f = Failure(b, #function, static_cast<int>(h))) return f;                  \
    Device* d = Find(b, h);                                                                 \
    if (!d) return kErrorBadHandle;

}  // namespace

// ---- Test controls ----

FBIAD_EXPORT void FbiadSimReset() {
    Boards& b = State();
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        b.quit = true;
    }
    b.changed.notify_all();
    // Joined without the lock, which the thread needs to finish. A callback must not call this, as
    // the thread would then join itself.
    if (b.thread.joinable()) b.thread.join();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.quit = false;
    b.present = 1;
    b.failures.clear();
    for (int i = 0; i < kBoards; ++i) b.device[static_cast<size_t>(i)] = DefaultDevice(i);
    b.delivered = 0;
    b.overreport = 0;
}

FBIAD_EXPORT void FbiadSimSetDevices(int count) {
    Boards& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    // Limits later AdOpen calls only; a board already open beyond the new count keeps working.
    b.present = std::clamp(count, 0, kBoards);
}

FBIAD_EXPORT void FbiadSimFail(const char* function, int board, int32_t code) {
    Boards& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (code == 0) b.failures.erase({function, board});
    else b.failures[{function, board}] = code;
}

FBIAD_EXPORT void FbiadSimSetDeviceInfo(int board, int word, uint32_t value) {
    Boards& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    // Board or word numbers out of range are ignored. A value set here survives AdClose but not a
    // reset.
    if (board >= 1 && board <= kBoards && word >= 0 && word < 10)
        b.device[static_cast<size_t>(board - 1)].info.words[word] = value;
}

FBIAD_EXPORT void FbiadSimFireTrigger() {
    Boards& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    for (Device& d : b.device)
        if (d.open && d.armed) Begin(d);
}

FBIAD_EXPORT int FbiadSimDeliverEvents() {
    Boards& b = State();
    std::unique_lock<std::mutex> lock(b.mutex);
    // Without a thread nothing could be delivered, so the wait ends at once. A callback must not
    // call this: its own delivery would keep Due true for ever.
    while (Due(b) && b.thread.joinable()) {
        b.changed.notify_all();
        b.changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    return b.delivered;
}

FBIAD_EXPORT uint16_t FbiadSimRaw(int channel, int sample) {
    // Wraps at 16 bits, so channels 16 apart read alike: at sample 3, channel 1 gives 4096 + 21 =
    // 4117, and channel 17 gives 69653, which wraps to 4117. It takes no lock, so
    // AdGetSamplingData can call it while holding one.
    return static_cast<uint16_t>((channel * 4096 + sample * 7) & 0xFFFF);
}

FBIAD_EXPORT void FbiadSimOverreport(uint32_t extra) {
    Boards& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.overreport = extra;
}

// ---- The library ----

FBIAD_EXPORT FbiadHandle AdOpen(const char* device) {
    Boards& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    int number = 0;
    char tail = 0;
    // Exactly one conversion must succeed: "FBIAD2" passes, "FBIAD2x" also fills the tail and is
    // refused, and "FBIAD" yields no number.
    if (!device || std::sscanf(device, "FBIAD%d%c", &number, &tail) != 1) return kFbiadInvalidHandle;
    // A forced failure shows only as the invalid handle; its code is not passed on.
    if (number < 1 || number > b.present || Failure(b, "AdOpen", number)) return kFbiadInvalidHandle;
    Device& d = b.device[static_cast<size_t>(number - 1)];
    if (d.open) return kFbiadInvalidHandle;
    d.open = true;
    // One thread serves all boards and outlives AdClose; it ends at a reset or when the state is
    // destroyed.
    if (!b.thread.joinable()) b.thread = std::thread(EventThread);
    return number;
}

FBIAD_EXPORT int32_t AdClose(FbiadHandle h) {
    FBIAD_DEVICE(AdClose)
    const FbiadDeviceInfo info = d->info;
    // Configuration and device information outlive the close; the run, the callback, the pin
    // functions and an undelivered end event do not.
    const FbiadSamplingConfig config = d->config;
    *d = Device{};
    d->info = info;
    d->config = config;
    return 0;
}

FBIAD_EXPORT int32_t AdGetDeviceInfo(FbiadHandle h, FbiadDeviceInfo* info) {
    FBIAD_DEVICE(AdGetDeviceInfo)
    if (!info) return kErrorBadArgument;
    *info = d->info;
    return 0;
}

FBIAD_EXPORT int32_t AdBmSetSamplingConfig(FbiadHandle h, const FbiadSamplingConfig* config) {
    FBIAD_DEVICE(AdBmSetSamplingConfig)
    if (!config || config->channelCount > 256) return kErrorBadArgument;
    // Takes effect at once, even on a running board, because Taken reads the rate and the sample
    // count from here on each look.
    d->config = *config;
    return 0;
}

FBIAD_EXPORT int32_t AdBmGetSamplingConfig(FbiadHandle h, FbiadSamplingConfig* config) {
    FBIAD_DEVICE(AdBmGetSamplingConfig)
    if (!config) return kErrorBadArgument;
    *config = d->config;
    return 0;
}

FBIAD_EXPORT int32_t AdSetSamplingConfig(FbiadHandle h, const FbiadSamplingConfig* config) {
    // Forwards before any failure lookup, so a failure forced on AdBmSetSamplingConfig applies to
    // both names.
    return AdBmSetSamplingConfig(h, config);
}
FBIAD_EXPORT int32_t AdGetSamplingConfig(FbiadHandle h, FbiadSamplingConfig* config) {
    return AdBmGetSamplingConfig(h, config);
}

FBIAD_EXPORT int32_t AdGetSamplingData(FbiadHandle h, void* data, uint32_t* count) {
    FBIAD_DEVICE(AdGetSamplingData)
    if (!data || !count) return kErrorBadArgument;
    // Reads from the first sample of the run on every call: 1000 asked with 250 taken gives
    // samples 0 to 249.
    const int64_t n = std::min<int64_t>(*count, Taken(*d));
    const uint32_t channels = std::min<uint32_t>(d->config.channelCount, 256);
    // One row per sample, channels side by side: with two channels, sample 3 of the second lands
    // at index 3 * 2 + 1 = 7. The buffer needs room for the asked count times the channels; the
    // overreport changes only the count answered.
    auto* out = static_cast<uint16_t*>(data);
    for (int64_t s = 0; s < n; ++s)
        for (uint32_t c = 0; c < channels; ++c)
            out[s * channels + c] = FbiadSimRaw(static_cast<int>(d->config.channels[c].channel), static_cast<int>(s));
    *count = static_cast<uint32_t>(n) + b.overreport;
    return 0;
}

FBIAD_EXPORT int32_t AdBmGetSamplingData(FbiadHandle h, void* data, uint32_t* count) {
    // Here the plain name does the work, so a failure forced on AdGetSamplingData covers both.
    return AdGetSamplingData(h, data, count);
}

FBIAD_EXPORT int32_t AdStartSampling(FbiadHandle h, uint32_t) {
    FBIAD_DEVICE(AdStartSampling)
    StartOrArm(*d);
    return 0;
}

FBIAD_EXPORT int32_t AdSyncSampling(FbiadHandle h, uint32_t mode) {
    FBIAD_DEVICE(AdSyncSampling)
    if (mode != 1) {
        d->slaveWaiting = true;  // a slave waits for its master
        return 0;
    }
    StartOrArm(*d);
    d->synced = true;
    // Starts the slaves that are already waiting; one that calls in later waits for the next
    // master call.
    for (Device& slave : b.device) {
        if (!slave.open || !slave.slaveWaiting) continue;
        slave.slaveWaiting = false;
        slave.synced = true;
        // The slave takes over the master's trigger, so that both begin at once or both wait for
        // the same trigger.
        slave.config.startTrigger = d->config.startTrigger;
        StartOrArm(slave);
    }
    return 0;
}

FBIAD_EXPORT int32_t AdStopSampling(FbiadHandle h) {
    FBIAD_DEVICE(AdStopSampling)
    // Boards sampled together stop together.
    for (Device& other : b.device) {
        if (!other.open || (&other != d && !(d->synced && other.synced))) continue;
        // Taken may itself end a run whose time is over, and its end event is then still
        // delivered. A run cut short below raises none.
        const int64_t taken = Taken(other);
        if (other.running) {
            other.running = false;
            other.stoppedAt = taken;
        }
        // Disarmed too, so that a later trigger does not start a stopped board.
        other.armed = false;
        other.synced = false;
    }
    return 0;
}

FBIAD_EXPORT int32_t AdGetStatus(FbiadHandle h, uint32_t* status, uint32_t* count, uint32_t* available) {
    FBIAD_DEVICE(AdGetStatus)
    if (!status || !count || !available) return kErrorBadArgument;
    // Must come before the status is read, since it may clear running.
    const int64_t taken = Taken(*d);
    *status = d->running ? kFbiadStatusSampling : d->armed ? 2u : 1u;
    *count = static_cast<uint32_t>(taken);
    *available = static_cast<uint32_t>(taken);
    return 0;
}

// A null callback turns delivery off. A run that ended without one keeps its event due, and it is
// delivered once a callback is set.
FBIAD_EXPORT int32_t AdSetBoardConfig(FbiadHandle h, void*, FbiadCallbackProc proc, uint32_t user) {
    FBIAD_DEVICE(AdSetBoardConfig)
    d->callback = proc;
    d->user = user;
    return 0;
}

// Accepted without further simulation.
#define FBIAD_PLAIN(function, ...)                                    \
    FBIAD_EXPORT int32_t function(FbiadHandle h, ##__VA_ARGS__) {      \
        FBIAD_DEVICE(function)                                         \
        return 0;                                                      \
    }
// These still answer a forced failure or a bad handle before reporting success.
FBIAD_PLAIN(AdClearSamplingData)
FBIAD_PLAIN(AdStartFileSampling, const char*, uint32_t)
FBIAD_PLAIN(AdTriggerSampling, uint32_t, uint32_t)
FBIAD_PLAIN(AdAllocateSamplingBuffer)
FBIAD_PLAIN(AdSetInterval, uint32_t)
FBIAD_EXPORT int32_t AdSetFunction(FbiadHandle h, uint32_t pin, uint32_t function) {
    FBIAD_DEVICE(AdSetFunction)
    if (pin != 3 && pin != 4) return kErrorBadArgument;
    // The pin number is the index, which is why the array has five entries for two pins.
    d->pinFunction[pin] = function;
    return 0;
}

// Reports zero samples and leaves the buffer untouched.
FBIAD_EXPORT int32_t AdReadSamplingBuffer(FbiadHandle h, uint32_t, uint32_t* count, void*) {
    FBIAD_DEVICE(AdReadSamplingBuffer)
    if (!count) return kErrorBadArgument;
    *count = 0;
    return 0;
}

#define FBIAD_ZERO_GET(function)                                       \
    FBIAD_EXPORT int32_t function(FbiadHandle h, uint32_t* out) {      \
        FBIAD_DEVICE(function)                                         \
        if (!out) return kErrorBadArgument;                            \
        *out = 0;                                                      \
        return 0;                                                      \
    }
// AdSetInterval stores nothing, so this answers 0 whatever was set.
FBIAD_ZERO_GET(AdGetInterval)
FBIAD_ZERO_GET(AdGetBoardConfig)

FBIAD_EXPORT int32_t AdGetFunction(FbiadHandle h, uint32_t pin, uint32_t* function) {
    FBIAD_DEVICE(AdGetFunction)
    if (!function || (pin != 3 && pin != 4)) return kErrorBadArgument;
    *function = d->pinFunction[pin];
    return 0;
}
