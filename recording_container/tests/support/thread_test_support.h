// Helpers for tests of the recording's worker threads in virtual time: the
// clock moves only when the test moves it, and a test knows a thread has
// looked at the clock once the thread has taken messages posted after the
// move. Waits for what threads post are bounded in real time, so a thread
// that never posts fails the test instead of hanging it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/thread_messages.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"

namespace zvctest {

// One posted message as the owner window saw it.
struct Note {
    UINT message;
    intptr_t wParam;
    intptr_t lParam;
    bool operator==(const Note& o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};
void PrintTo(const Note& n, std::ostream* os);

// The messages posted to a window, oldest first; without WM_ZVC_PLAYMODE
// when `withPlayMode` is false (the starter posts it while the new thread
// may already be posting frames).
std::vector<Note> Notes(const OwnerWindow& w, bool withPlayMode = true);

// Waits (real time, at most a few seconds) until the window holds `count`
// messages (not counting WM_ZVC_PLAYMODE with withPlayMode false).
bool WaitForNotes(const OwnerWindow& w, size_t count, bool withPlayMode = false);

// Returns once the worker has taken three messages posted after this call
// started (WM_NULL, which the threads ignore): by then it has run a whole
// turn of its loop, clock check included, after the last clock move.
// False when the thread does not take them (it has ended).
bool Settle(DWORD threadId);

// Waits (real time, bounded) until flag reads `value`.
bool WaitForFlag(const std::function<int()>& flag, int value);

// The process-wide synchronised-play settings back at their defaults.
void ResetSyncSettings();

// Virtual time for the duration of a test, starting at 1000 ms, and the
// process-wide synchronised-play settings at their defaults.
class VirtualTimeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static void Advance(uint64_t ms) { kdx::Clock::Instance().AdvanceMs(ms); }
};

// A gate a worker passes on its way: while held, Pass waits until Release.
class Gate {
public:
    void Hold();
    void Release();
    // True once a worker waits in Pass.
    bool WaitUntilHeld();
    void Pass();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool held_ = false;
    bool waiting_ = false;
};

// A recording whose frame fills can be counted, made to fail or held (a
// held fill waits before it starts).
class CountingRecording : public TestRecording, public Gate {
public:
    using TestRecording::TestRecording;
    ~CountingRecording() override;
    int SetDisplayImageData(int frame) override;

    std::atomic<int> fills{0};
    std::atomic<int> lastFill{-1};
};

// A camera-like recording with a simulated live source: going live always
// works unless refused, and every live picture is the next frame number.
// While held, a live transfer stops half-way through its picture (a slow
// camera transfer).
class LiveRecording : public TestRecording, public Gate {
public:
    LiveRecording() : TestRecording(true) {}
    ~LiveRecording() override {
        Release();
        StopThreads();
    }

    int OnLive(int on) override;
    int UpdateLiveImage() override;
    int GetLiveRate() const override { return liveRate; }
    int IsLive() override { return live.load(); }
    int IsLiveThread() override { return IsLiveThreadRunning(); }
    int IsMultiLiveThread() override { return IsMultiLiveThreadRunning(); }

    int liveRate = 12;
    std::atomic<int> live{0};
    std::atomic<int> refuseLive{0};
    std::atomic<int> updates{0};
    // The update that fails (0: none).
    std::atomic<int> failAtUpdate{0};
};

}  // namespace zvctest
