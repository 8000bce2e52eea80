// A simulated CONTEC analog input board behind the caio functions. The
// board's state is process-wide; sampling follows the process clock, and a
// thread of the library's own calls the registered callback with the start
// and end events.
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
#include "simulated/analog_boards/caio_sim_controls.h"
#include "viewer/analog/caio_functions.h"

// Keeps up to eight devices in one locked Board and works out a run's progress from the time since
// its start; sample values are computed only when they are read. AioStartAi makes a device armed
// or running, and it becomes stopped when Taken finds its count reached or AioStopAi ends it. The
// event thread, started by AioInit, hands over the start event and then the end event with the
// lock released, so a callback may itself call the Aio functions. The CaioSim functions steer all
// this from outside by forcing failures, firing the trigger or waiting for events.
#define CAIO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kMaxChannels = 64;
constexpr int32_t kErrorBadDevice = 10001;
constexpr int32_t kErrorBadArgument = 10002;
constexpr int32_t kErrorRunning = 10004;

// One input device with its settings and the state of its run. Opening, closing and resetting all
// assign a fresh Device{}, so the defaults here are the state after each of them, and a new field
// needs a default that suits a fresh device.
struct Device {
    bool open = false;
    int16_t channels = 1;
    std::array<int16_t, kMaxChannels> sequence{};
    int16_t range = 0, transferMode = 0, memoryType = 0, clockType = 0, startTrigger = 0, stopTrigger = 0, inputMethod = 0;
    int32_t repeat = 1, stopTimes = 1000, delayTimes = 0;
    float clockUs = 1000.0f;
    // Level triggers: channel, volts, direction (start, stop).
    int16_t levelChannel[2] = {0, 0}, levelDirection[2] = {0, 0};
    float level[2] = {0, 0};
    AioCallbackProc callback = nullptr;
    int32_t events = 0;
    void* param = nullptr;
    // Sampling.
    bool armed = false;      // started, waiting for the start trigger
    // At most one of armed, running and stopped is set; with none set the device is idle and holds
    // no samples. Taken clears this flag when it finds the count reached, not at the moment the
    // clock passes it.
    bool running = false;    // sampling since startUs
    bool stopped = false;    // ended (by count or AioStopAi), samples held
    uint64_t startUs = 0;
    int64_t stoppedAt = 0;   // samples held once stopped
    // The due flag stays set once the run has begun; the sent flags make each event go out once
    // per run. AioStartAi clears the sent flags for the next run.
    bool startEventDue = false, startEventSent = false, endEventSent = false;
};

// The mutex guards the devices and the controls. The condition variable serves both directions:
// calls use it to wake the event thread, and the event thread uses it to wake
// CaioSimDeliverEvents.
struct Board {
    std::mutex mutex;
    std::condition_variable changed;
    int devices = 1;
    std::map<std::string, int32_t> failures;
    std::array<Device, 8> device{};
    int eventsDelivered = 0;
    // Set for a whole delivery pass, but the pass gives up the lock only around a callback, so
    // other threads see it true just while a callback is in progress.
    bool delivering = false;
    int32_t overreport = 0;
    std::thread thread;
    bool quit = false;

    // The event thread ends before the library leaves the process.
    ~Board() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        changed.notify_all();
        // Joined after the lock is released, because the thread needs the lock to see quit.
        // Destroying a thread object that is still joinable would terminate the process.
        if (thread.joinable()) thread.join();
    }
};

Board& State() {
    static Board board;
    return board;
}

int32_t Failure(Board& b, const char* function) {
    const auto it = b.failures.find(function);
    return it == b.failures.end() ? 0 : it->second;
}

// Null for an id out of range and for a device that is not open, so callers turn both into the
// same error. The lock must be held while the pointer is used.
Device* Find(Board& b, int16_t id) {
    if (id < 0 || id >= static_cast<int16_t>(b.device.size()) || !b.device[static_cast<size_t>(id)].open)
        return nullptr;
    return &b.device[static_cast<size_t>(id)];
}

// Samples per channel a stop-by-count run takes, or -1 for no limit.
int64_t Planned(const Device& d) {
    // A stop trigger other than 0 lets the run go on until AioStopAi.
    if (d.stopTrigger != 0) return -1;
    // The delay counts in every repeat: 100 stop times, 20 delay times and 3 repeats give 360
    // samples. A repeat of 0 counts as 1, and the 64-bit sum keeps large settings from
    // overflowing.
    return (int64_t{d.stopTimes} + d.delayTimes) * std::max<int32_t>(d.repeat, 1);
}

// Samples per channel taken by now; ends the run when its count is reached.
int64_t Taken(Device& d) {
    if (d.stopped) return d.stoppedAt;
    if (!d.running) return 0;
    const uint64_t now = kdx::Clock::Instance().NowUs();
    const double per = d.clockUs > 0 ? d.clockUs : 1.0;
    // Only whole periods count: 5500 microseconds after the start, a 1000 microsecond clock gives
    // 5 samples.
    int64_t n = static_cast<int64_t>(static_cast<double>(now - d.startUs) / per);
    const int64_t planned = Planned(d);
    if (planned >= 0 && n >= planned) {
        // A late look may find more periods gone by than were planned, so the count is cut to the
        // plan: with 1000 planned and time for 1200, 1000 are held.
        n = planned;
        d.running = false;
        d.stopped = true;
        d.stoppedAt = n;
    }
    return n;
}

int32_t Status(Device& d) {
    // Called for its side effect: a run whose count has been reached must not be reported as busy.
    Taken(d);
    if (d.armed) return kAioStatusBusy | kAioStatusStartTrigger;
    return d.running ? kAioStatusBusy : 0;
}

// Events due on the clock, delivered without the lock held.
void DeliverDue(std::unique_lock<std::mutex>& lock) {
    Board& b = State();
    b.delivering = true;
    for (size_t i = 0; i < b.device.size(); ++i) {
        Device& d = b.device[i];
        if (!d.open || !d.callback) continue;
        // Ends a run whose time is up, which is what makes its end event due even if nobody asks
        // for the status.
        Taken(d);
        int16_t message = 0;
        // The end event requires the start event to have been sent. When a short run is already
        // over at the first look, the start goes out first and the end follows on the next round.
        if (d.startEventDue && !d.startEventSent) {
            // Marked as sent before the lock is dropped, so the event is not picked up a second
            // time.
            d.startEventSent = true;
            message = kAioEventStart;
        } else if (d.stopped && d.startEventSent && !d.endEventSent) {
            d.endEventSent = true;
            message = kAioEventEnd;
        }
        if (!message) continue;
        // Copied while locked, because another call may replace the callback or reset the device
        // once the lock is released.
        const AioCallbackProc callback = d.callback;
        void* param = d.param;
        lock.unlock();
        callback(static_cast<int16_t>(i), message, 0, 0, param);
        lock.lock();
        ++b.eventsDelivered;
        // The callback may have started, stopped or closed devices while the lock was free. The
        // loop's increment wraps this value round to 0.
        i = static_cast<size_t>(-1);  // look again from the first device
    }
    b.delivering = false;
    b.changed.notify_all();
}

void EventThread() {
    Board& b = State();
    std::unique_lock<std::mutex> lock(b.mutex);
    while (!b.quit) {
        DeliverDue(lock);
        // The clock may be virtual: the thread looks again every real
        // millisecond, and at once when a call changes the board.
        b.changed.wait_for(lock, std::chrono::milliseconds(1));
    }
}

// Called with the board's lock held. Does nothing while a thread exists, so opening further
// devices shares the one thread; after StopThread it starts a new one and clears quit first, or
// that thread would leave at once.
void StartThread() {
    Board& b = State();
    if (b.thread.joinable()) return;
    b.quit = false;
    b.thread = std::thread(EventThread);
}

// Must be called without the lock, which the event thread needs to finish its pass and see quit.
// It waits for a callback in progress, so it cannot be called from one.
void StopThread() {
    Board& b = State();
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        b.quit = true;
    }
    b.changed.notify_all();
    if (b.thread.joinable()) b.thread.join();
}


// Declares b and lock in the enclosing block, so the lock lasts to the end of that block. The
// function's own name is the key for a forced failure, which is returned before any argument or
// device is looked at.
#define CAIO_CALL(function)                             \
    Board& b = State();                                 \
    std::lock_guard<std::mutex> lock(b.mutex);          \
    if (int32_t f = Failure(b, #function)) return f;
// Also declares d, and expects the function's device parameter to be called id.
#define CAIO_DEVICE(function) \
    CAIO_CALL(function)       \
    Device* d = Find(b, id);  \
    if (!d) return kErrorBadDevice;

}  // namespace

// ---- Test controls ----

CAIO_EXPORT void CaioSimReset() {
    // Ends the event thread before the devices are cleared, so no callback runs during or after
    // the reset. The next successful AioInit starts it again.
    StopThread();
    Board& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.devices = 1;
    b.failures.clear();
    b.device.fill(Device{});
    b.eventsDelivered = 0;
    b.overreport = 0;
}

CAIO_EXPORT void CaioSimSetDevices(int count) {
    Board& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    // Only AioInit looks at this number, so a device already open stays usable when the count
    // drops below it.
    b.devices = std::clamp(count, 0, static_cast<int>(b.device.size()));
}

// The name must match the function's exactly, such as "AioStartAi". The failure repeats on each
// call until it is cleared with code 0 or by CaioSimReset.
CAIO_EXPORT void CaioSimFail(const char* function, int32_t code) {
    Board& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (code == 0) b.failures.erase(function);
    else b.failures[function] = code;
}

CAIO_EXPORT void CaioSimFireStartTrigger() {
    Board& b = State();
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        for (Device& d : b.device) {
            if (!d.open || !d.armed) continue;
            d.armed = false;
            d.running = true;
            // Time counts from the trigger, so the wait while armed adds no samples.
            d.startUs = kdx::Clock::Instance().NowUs();
            d.startEventDue = true;
        }
    }
    b.changed.notify_all();
}

// Returns the total delivered since the last reset, not the number from this call. It must not be
// called from a callback, where a delivery is in progress and the wait would not end.
CAIO_EXPORT int CaioSimDeliverEvents() {
    Board& b = State();
    std::unique_lock<std::mutex> lock(b.mutex);
    // One pass on this thread's behalf: the library's thread delivers; the
    // caller waits for that thread to pass again. An event the thread has
    // taken but not yet handed to its callback counts as due too.
    const auto due = [&b] {
        for (Device& d : b.device) {
            if (!d.open || !d.callback) continue;
            Taken(d);
            if ((d.startEventDue && !d.startEventSent) || (d.stopped && d.startEventSent && !d.endEventSent))
                return true;
        }
        return b.delivering;
    };
    // Without an event thread nothing could deliver, so the wait is skipped.
    while (due() && b.thread.joinable()) {
        b.changed.notify_all();
        b.changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    return b.eventsDelivered;
}

// The whole part names the channel and the fraction the sample, repeating every 1000 samples:
// channel 3, sample 1250 gives 3.25.
CAIO_EXPORT float CaioSimSampleValue(int channel, int sample) {
    return static_cast<float>(channel) + static_cast<float>(sample % 1000) / 1000.0f;
}

CAIO_EXPORT void CaioSimOverreport(int32_t extra) {
    Board& b = State();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.overreport = extra;
}

// ---- The library ----

CAIO_EXPORT int32_t AioInit(const char* device, int16_t* id) {
    CAIO_CALL(AioInit)
    if (!device || !id) return kErrorBadArgument;
    int number = -1;
    char tail = 0;
    // Accepts just three characters after the prefix: "AIO002" gives 2, while "AIO2" fails on
    // length and "AIO02x" because the extra character is read into tail.
    if (std::sscanf(device, "AIO%3d%c", &number, &tail) != 1 || std::strlen(device) != 6) number = -1;
    if (number < 0 || number >= b.devices) return kAioErrorNotInstalled;
    // Opening starts from default settings, also when the device was open already.
    b.device[static_cast<size_t>(number)] = Device{};
    b.device[static_cast<size_t>(number)].open = true;
    *id = static_cast<int16_t>(number);
    StartThread();
    return 0;
}

// Drops the settings, the callback and any run without an end event. The event thread keeps
// running for the other devices.
CAIO_EXPORT int32_t AioExit(int16_t id) {
    CAIO_DEVICE(AioExit)
    *d = Device{};
    return 0;
}

CAIO_EXPORT int32_t AioGetErrorString(int32_t code, char* text) {
    if (!text) return kErrorBadArgument;
    // The caller's buffer must hold kAioErrorTextBytes.
    std::snprintf(text, kAioErrorTextBytes, "Simulated board error %d", static_cast<int>(code));
    return 0;
}

CAIO_EXPORT int32_t AioGetDeviceType(const char* device, int16_t* type) {
    CAIO_CALL(AioGetDeviceType)
    if (!device || !type) return kErrorBadArgument;
    *type = 1;
    return 0;
}

// The expression is evaluated under the lock with d in scope, so it can call helpers that need
// both.
#define CAIO_GET(function, type, expression) \
    CAIO_EXPORT int32_t function(int16_t id, type* out) { \
        CAIO_DEVICE(function)                              \
        if (!out) return kErrorBadArgument;                \
        *out = (expression);                               \
        return 0;                                          \
    }
// Refuses the change with kErrorRunning while a run is armed or in progress.
#define CAIO_SET(function, type, member)                   \
    CAIO_EXPORT int32_t function(int16_t id, type value) { \
        CAIO_DEVICE(function)                              \
        if (d->running || d->armed) return kErrorRunning;  \
        d->member = value;                                 \
        return 0;                                          \
    }

// The sampling count and the status are not plain reads: both go through Taken, so asking for them
// can be what ends a run.
CAIO_GET(AioGetAiResolution, int16_t, 16)
CAIO_SET(AioSetAiInputMethod, int16_t, inputMethod)
CAIO_GET(AioGetAiInputMethod, int16_t, d->inputMethod)
CAIO_GET(AioGetAiMaxChannels, int16_t, kMaxChannels)
CAIO_GET(AioGetAiChannels, int16_t, d->channels)
CAIO_SET(AioSetAiRangeAll, int16_t, range)
CAIO_SET(AioSetAiTransferMode, int16_t, transferMode)
CAIO_GET(AioGetAiTransferMode, int16_t, d->transferMode)
CAIO_SET(AioSetAiMemoryType, int16_t, memoryType)
CAIO_GET(AioGetAiMemoryType, int16_t, d->memoryType)
CAIO_GET(AioGetAiRepeatTimes, int32_t, d->repeat)
CAIO_SET(AioSetAiClockType, int16_t, clockType)
CAIO_GET(AioGetAiClockType, int16_t, d->clockType)
CAIO_GET(AioGetAiSamplingClock, float, d->clockUs)
CAIO_SET(AioSetAiStartTrigger, int16_t, startTrigger)
CAIO_GET(AioGetAiStartTrigger, int16_t, d->startTrigger)
CAIO_SET(AioSetAiStopTrigger, int16_t, stopTrigger)
CAIO_GET(AioGetAiStopTrigger, int16_t, d->stopTrigger)
CAIO_GET(AioGetAiStopTimes, int32_t, d->stopTimes)
CAIO_GET(AioGetAiStopDelayTimes, int32_t, d->delayTimes)
CAIO_GET(AioGetAiSamplingCount, int32_t, static_cast<int32_t>(Taken(*d)))
CAIO_GET(AioGetAiStopTriggerCount, int32_t, 0)
CAIO_GET(AioGetAiRepeatCount, int32_t, 0)
CAIO_GET(AioGetAiStatus, int32_t, Status(*d))

CAIO_EXPORT int32_t AioSetAiChannels(int16_t id, int16_t channels) {
    CAIO_DEVICE(AioSetAiChannels)
    if (channels < 1 || channels > kMaxChannels) return kErrorBadArgument;
    d->channels = channels;
    return 0;
}

CAIO_EXPORT int32_t AioSetAiChannelSequence(int16_t id, int16_t index, int16_t channel) {
    CAIO_DEVICE(AioSetAiChannelSequence)
    if (index < 0 || index >= kMaxChannels || channel < 0 || channel >= kMaxChannels) return kErrorBadArgument;
    // The index is the place within one scan and the channel is what is read there. Places never
    // set read channel 0.
    d->sequence[static_cast<size_t>(index)] = channel;
    return 0;
}

CAIO_EXPORT int32_t AioGetAiChannelSequence(int16_t id, int16_t index, int16_t* channel) {
    CAIO_DEVICE(AioGetAiChannelSequence)
    if (!channel || index < 0 || index >= kMaxChannels) return kErrorBadArgument;
    *channel = d->sequence[static_cast<size_t>(index)];
    return 0;
}

CAIO_EXPORT int32_t AioGetAiRange(int16_t id, int16_t, int16_t* range) {
    CAIO_DEVICE(AioGetAiRange)
    if (!range) return kErrorBadArgument;
    *range = d->range;
    return 0;
}

CAIO_EXPORT int32_t AioSetAiTransferData(int16_t id, int32_t, int32_t*) {
    CAIO_DEVICE(AioSetAiTransferData)
    return 0;
}

CAIO_EXPORT int32_t AioSetAiRepeatTimes(int16_t id, int32_t times) {
    CAIO_DEVICE(AioSetAiRepeatTimes)
    if (times < 0) return kErrorBadArgument;
    d->repeat = times;
    return 0;
}

CAIO_EXPORT int32_t AioSetAiSamplingClock(int16_t id, float microseconds) {
    CAIO_DEVICE(AioSetAiSamplingClock)
    if (!(microseconds > 0.0f)) return kErrorBadArgument;
    // The comparison above is written in the negative so that NaN is refused along with zero and
    // negative periods.
    d->clockUs = microseconds;
    return 0;
}

CAIO_EXPORT int32_t AioSetAiStopTimes(int16_t id, int32_t times) {
    CAIO_DEVICE(AioSetAiStopTimes)
    if (times < 0) return kErrorBadArgument;
    d->stopTimes = times;
    return 0;
}

CAIO_EXPORT int32_t AioSetAiStopDelayTimes(int16_t id, int32_t times) {
    CAIO_DEVICE(AioSetAiStopDelayTimes)
    if (times < 0) return kErrorBadArgument;
    d->delayTimes = times;
    return 0;
}

// Levels are kept per trigger (0 start, 1 stop), the whole-number forms
// as volts too; window events are accepted and not simulated further.
#define CAIO_LEVEL_SET(function, type, which)                                              \
    CAIO_EXPORT int32_t function(int16_t id, int16_t channel, type level, int16_t direction) { \
        CAIO_DEVICE(function)                                                              \
        if (channel < 0 || channel >= kMaxChannels) return kErrorBadArgument;              \
        d->levelChannel[which] = channel;                                                  \
        d->level[which] = static_cast<float>(level);                                       \
        d->levelDirection[which] = direction;                                              \
        return 0;                                                                          \
    }
// The whole-number form drops the fraction: a level of 2.7 set as float reads back as 2.
#define CAIO_LEVEL_GET(function, type, which)                                                  \
    CAIO_EXPORT int32_t function(int16_t id, int16_t, type* level, int16_t* dir) {             \
        CAIO_DEVICE(function)                                                                  \
        if (!level || !dir) return kErrorBadArgument;                                          \
        *level = static_cast<type>(d->level[which]);                                           \
        *dir = d->levelDirection[which];                                                       \
        return 0;                                                                              \
    }
// Both forms for a trigger share one stored level, so the later call wins.
CAIO_LEVEL_SET(AioSetAiStartLevel, int32_t, 0)
CAIO_LEVEL_SET(AioSetAiStartLevelEx, float, 0)
CAIO_LEVEL_GET(AioGetAiStartLevel, int32_t, 0)
CAIO_LEVEL_GET(AioGetAiStartLevelEx, float, 0)
CAIO_LEVEL_SET(AioSetAiStopLevel, int32_t, 1)
CAIO_LEVEL_SET(AioSetAiStopLevelEx, float, 1)
CAIO_LEVEL_GET(AioGetAiStopLevel, int32_t, 1)
CAIO_LEVEL_GET(AioGetAiStopLevelEx, float, 1)
CAIO_EXPORT int32_t AioSetAiEvent(int16_t id, uint32_t, int32_t) { CAIO_DEVICE(AioSetAiEvent) return 0; }
CAIO_EXPORT int32_t AioGetAiEvent(int16_t id, uint32_t* w, int32_t* m) {
    CAIO_DEVICE(AioGetAiEvent)
    if (!w || !m) return kErrorBadArgument;
    *w = 0;
    *m = 0;
    return 0;
}

// The inner block releases the lock before the notify, so the woken event thread can take it
// straight away.
CAIO_EXPORT int32_t AioStartAi(int16_t id) {
    {
        CAIO_DEVICE(AioStartAi)
        if (d->running || d->armed) return kErrorRunning;
        d->stopped = false;
        d->stoppedAt = 0;
        d->startEventSent = d->endEventSent = false;
        if (d->startTrigger == 0) {
            d->running = true;
            d->startUs = kdx::Clock::Instance().NowUs();
            d->startEventDue = true;
        } else {
            d->armed = true;
            d->startEventDue = false;
        }
    }
    State().changed.notify_all();
    return 0;
}

CAIO_EXPORT int32_t AioStopAi(int16_t id) {
    {
        CAIO_DEVICE(AioStopAi)
        const int64_t taken = Taken(*d);
        // Taken may just have ended the run by its count, and then the count it stored stands. An
        // armed device is only disarmed: it never ran, so it holds no samples and gets no end
        // event.
        if (d->running) {
            d->running = false;
            d->stopped = true;
            d->stoppedAt = taken;
        }
        d->armed = false;
    }
    State().changed.notify_all();
    return 0;
}

CAIO_EXPORT int32_t AioGetAiSamplingData(int16_t id, int32_t* count, int32_t* data) {
    CAIO_DEVICE(AioGetAiSamplingData)
    if (!count || !data) return kErrorBadArgument;
    *count = 0;
    return 0;
}

CAIO_EXPORT int32_t AioGetAiSamplingDataEx(int16_t id, int32_t* count, float* data) {
    CAIO_DEVICE(AioGetAiSamplingDataEx)
    if (!count || !data || *count < 0) return kErrorBadArgument;
    // On entry the count is the room in data, in samples per channel, so data must hold count
    // times the number of channels.
    const int64_t n = std::min<int64_t>(*count, Taken(*d));
    // Samples are interleaved by scan: with 2 channels, sample 3 of the second one is at index 7.
    // Reading removes nothing, so each call starts again at sample 0.
    for (int64_t s = 0; s < n; ++s)
        for (int c = 0; c < d->channels; ++c)
            data[s * d->channels + c] = CaioSimSampleValue(d->sequence[static_cast<size_t>(c)], static_cast<int>(s));
    *count = static_cast<int32_t>(n + b.overreport);
    return 0;
}

CAIO_EXPORT int32_t AioResetDevice(int16_t id) {
    CAIO_DEVICE(AioResetDevice)
    const Device keep = *d;
    *d = Device{};
    // Only the open state survives; settings and callback return to their defaults and a run is
    // dropped without an end event.
    d->open = keep.open;
    return 0;
}

// Clearing stopped also gives up the held samples, since Taken then returns 0.
CAIO_EXPORT int32_t AioResetAiStatus(int16_t id) {
    CAIO_DEVICE(AioResetAiStatus)
    if (!d->running && !d->armed) d->stopped = false;
    return 0;
}

// Empties the held samples of an ended run but leaves it stopped; a run in progress is not
// touched.
CAIO_EXPORT int32_t AioResetAiMemory(int16_t id) {
    CAIO_DEVICE(AioResetAiMemory)
    if (!d->running) d->stoppedAt = 0;
    return 0;
}

// A null callback turns delivery off for the device. An event that falls due while none is set
// stays due and goes out once there is one, unless a new start or a reset comes first.
CAIO_EXPORT int32_t AioSetAiCallBackProc(int16_t id, AioCallbackProc proc, int32_t events, void* param) {
    CAIO_DEVICE(AioSetAiCallBackProc)
    d->callback = proc;
    d->events = events;
    d->param = param;
    return 0;
}
