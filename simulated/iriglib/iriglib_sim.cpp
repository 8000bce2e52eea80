// A simulated IRIG time-code board behind the IrigLib functions. The board's
// state is process-wide, as the real library's is; waits run on the process
// clock, so they end at once in virtual time.
#include "simulated/iriglib/iriglib_sim.h"

#include <array>
#include <condition_variable>
#include <mutex>

#include "camera_control/camera/iriglib.h"
#include "platform/clock.h"

namespace {

// The mutex guards all the other fields. The flag is what callers can query and clear, while the
// count only grows, so a waiter can recognise a new event by either.
struct IrigBoard {
    std::mutex mutex;
    std::condition_variable eventRaised;
    bool present = false;
    bool open = false;
    bool eventFlag = false;
    uint64_t eventCount = 0;
    IRIGLIB_TIMECODE captured{};
    int waitError = 0;
    int eventFlagError = 0;
    int capturedTimeError = 0;
    std::array<int, IRIG_SIM_FUNCTION_COUNT> calls{};
};

// The board is built on the first call, and the language makes that initialisation thread-safe.
IrigBoard& Board() {
    static IrigBoard board;
    return board;
}

constexpr int kErrorNoBoard = -1;
constexpr int kErrorBadArgument = -2;

}  // namespace

extern "C" {

int IRIGlibInit(void) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    // Calls are counted before any check, so refused calls show up in IrigSimCallCount too.
    ++b.calls[IRIG_SIM_INIT];
    if (!b.present) return kErrorNoBoard;
    b.open = true;
    return 0;
}

int IRIGlibExit(void) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    ++b.calls[IRIG_SIM_EXIT];
    b.open = false;
    return 0;
}

int IRIGlibResetCapture(void) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    ++b.calls[IRIG_SIM_RESET_CAPTURE];
    if (!b.open) return kErrorNoBoard;
    // Clears the flag only; the captured time and the event count stay.
    b.eventFlag = false;
    return 0;
}

int IRIGlibGetCapturedTime(IRIGLIB_TIMECODE* timecode) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    ++b.calls[IRIG_SIM_GET_CAPTURED_TIME];
    // The checks run in a fixed order: library not open, null pointer, injected error. The
    // caller's record is untouched unless the answer is 0.
    if (!b.open) return kErrorNoBoard;
    if (timecode == nullptr) return kErrorBadArgument;
    if (b.capturedTimeError != 0) return b.capturedTimeError;
    *timecode = b.captured;
    return 0;
}

// Answers 0 for an event and for a time-out alike; the caller tells them apart with
// IRIGlibGetEventFlag.
int IRIGlibWaitTriggerEvent(uint32_t timeoutMs) {
    IrigBoard& b = Board();
    std::unique_lock lock(b.mutex);
    ++b.calls[IRIG_SIM_WAIT_TRIGGER_EVENT];
    if (!b.open) return kErrorNoBoard;
    if (b.waitError != 0) return b.waitError;
    // Read under the lock, so no event slips in between. If the count is 3 here and an event makes
    // it 4, the wait ends even when a reset clears the flag before this thread wakes.
    const uint64_t seen = b.eventCount;
    kdx::Clock::Instance().WaitFor(lock, b.eventRaised, timeoutMs,
                                   [&] { return b.eventCount != seen || b.eventFlag; });
    return 0;
}

int IRIGlibGetEventFlag(int* flag) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    ++b.calls[IRIG_SIM_GET_EVENT_FLAG];
    if (!b.open) return kErrorNoBoard;
    if (flag == nullptr) return kErrorBadArgument;
    if (b.eventFlagError != 0) return b.eventFlagError;
    *flag = b.eventFlag ? 1 : 0;
    return 0;
}

// The event count keeps running, which does no harm because waiters only compare it with their own
// earlier reading.
void IrigSimReset(void) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    b.present = false;
    b.open = false;
    b.eventFlag = false;
    b.captured = IRIGLIB_TIMECODE{};
    b.waitError = b.eventFlagError = b.capturedTimeError = 0;
    b.calls.fill(0);
}

void IrigSimSetBoardPresent(int present) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    b.present = present != 0;
    // Removing the board also closes the library, so after putting it back a new IRIGlibInit is
    // needed.
    if (!b.present) b.open = false;
}

void IrigSimSetCapturedTime(const IRIGLIB_TIMECODE* timecode) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    b.captured = timecode ? *timecode : IRIGLIB_TIMECODE{};
}

void IrigSimRaiseTriggerEvent(void) {
    IrigBoard& b = Board();
    {
        // The inner scope frees the mutex before the notification, so a woken waiter can take it
        // at once.
        std::lock_guard lock(b.mutex);
        b.eventFlag = true;
        ++b.eventCount;
    }
    b.eventRaised.notify_all();
}

// Checked before the wait begins, so a wait already running is not affected. The code stays until
// it is set to 0 or the board is reset.
void IrigSimSetWaitError(int code) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    b.waitError = code;
}

void IrigSimSetEventFlagError(int code) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    b.eventFlagError = code;
}

void IrigSimSetCapturedTimeError(int code) {
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    b.capturedTimeError = code;
}

int IrigSimCallCount(int function) {
    if (function < 0 || function >= IRIG_SIM_FUNCTION_COUNT) return 0;
    IrigBoard& b = Board();
    std::lock_guard lock(b.mutex);
    return b.calls[static_cast<size_t>(function)];
}

}  // extern "C"
