/*
 * Lets a test run in step with worker threads: it polls real time for what they post, drains their
 * queues after a clock move, and can stop them at a gate inside a frame fill. Virtual time and the
 * synchronised-play settings are process-wide, so the fixture sets them before each test.
 */
#include "recording_container/tests/support/thread_test_support.h"

#include <chrono>
#include <cstring>
#include <ostream>
#include <thread>

#include "recording_container/zvc_messages.h"
#include "recording_container/zvc_sync_settings.h"

namespace zvctest {

namespace {

constexpr auto kRealLimit = std::chrono::seconds(10);

// Measures with steady_clock because virtual time may stand still. The condition is tested before
// the deadline, so it runs at least once, but one that blocks is not interrupted.
bool WaitReal(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kRealLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace

void PrintTo(const Note& n, std::ostream* os) {
    *os << "{" << n.message << ", " << n.wParam << ", " << n.lParam << "}";
}

std::vector<Note> Notes(const OwnerWindow& w, bool withPlayMode) {
    std::vector<Note> notes;
    for (const MSG& m : w.Posted()) {
        if (!withPlayMode && m.message == WM_ZVC_PLAYMODE) continue;
        // The signed casts let a posted error such as -13 compare equal to a plain -13 in the
        // expected list.
        notes.push_back(Note{m.message, static_cast<intptr_t>(m.wParam), static_cast<intptr_t>(m.lParam)});
    }
    return notes;
}

bool WaitForNotes(const OwnerWindow& w, size_t count, bool withPlayMode) {
    return WaitReal([&] { return Notes(w, withPlayMode).size() >= count; });
}

bool Settle(DWORD threadId) {
    // An empty queue shows only that a message was taken, not that its turn has finished. Posting
    // the next one after the drain makes its removal prove that the earlier turn is over.
    for (int i = 0; i < 3; ++i) {
        if (!PostThreadMessage(threadId, WM_NULL, 0, 0)) return false;
        if (!WaitReal([&] { return kdx::ThreadMessageCount(threadId) <= 0; })) return false;
    }
    return true;
}

bool WaitForFlag(const std::function<int()>& flag, int value) {
    return WaitReal([&] { return flag() == value; });
}

void ResetSyncSettings() {
    ZvcSyncPlaySettings& s = ZvcSyncPlaySettings::Instance();
    s.playMode = 0;
    s.playRate = 33;
    s.skipRate = 3;
    s.repeatPlay = 1;
    s.areaPlay = 1;
    s.playRateMode = 0;
}

void VirtualTimeTest::SetUp() {
    kdx::Clock::Instance().UseVirtualTime(true, 1000);
    ResetSyncSettings();
}

void VirtualTimeTest::TearDown() {
    kdx::Clock::Instance().SetAutoAdvance(false);
    kdx::Clock::Instance().UseVirtualTime(false);
}

// The gate opens first, since a worker waiting in Pass could not end. Threads must stop here
// because the gate and counters are destroyed before the base destructor runs.
CountingRecording::~CountingRecording() {
    Release();
    StopThreads();
}

int CountingRecording::SetDisplayImageData(int frame) {
    // Waiting comes before counting, so a held fill is not yet in fills; one that later fails is.
    Pass();
    fills.fetch_add(1);
    lastFill.store(frame);
    return TestRecording::SetDisplayImageData(frame);
}

void Gate::Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
}

void Gate::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    cv_.notify_all();
}

bool Gate::WaitUntilHeld() {
    return WaitReal([this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    });
}

void Gate::Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Passing an open gate leaves waiting_ false, so WaitUntilHeld reacts only to a worker that is
    // really stopped.
    waiting_ = held_;
    cv_.notify_all();
    cv_.wait(lock, [this] { return !held_; });
    waiting_ = false;
}

int LiveRecording::OnLive(int on) {
    // Refusal affects only the change from off to on; a recording already live still answers 1.
    if (on && !live.load() && refuseLive.load()) return 0;
    live.store(on);
    return 1;
}

int LiveRecording::UpdateLiveImage() {
    // Numbers start at 1 and a failed update uses its own up: if update 2 fails, the next picture
    // shows 3.
    const int n = updates.fetch_add(1) + 1;
    if (failAtUpdate.load() == n) return 0;
    BITMAPINFOHEADER hdr{};
    {
        auto lock = LockImage();
        hdr = GetBmpInfo()->bmiHeader;
    }
    return FillLiveImage([&](BYTE* bits) {
        // The picture arrives in two halves, the first before any hold.
        const size_t half = static_cast<size_t>(RowBytes(hdr.biWidth, hdr.biBitCount)) * (hdr.biHeight / 2);
        std::vector<BYTE> whole(static_cast<size_t>(RowBytes(hdr.biWidth, hdr.biBitCount)) * hdr.biHeight);
        FillFrame(whole.data(), n, hdr.biWidth, hdr.biHeight, hdr.biBitCount);
        std::memcpy(bits, whole.data(), half);
        Pass();
        std::memcpy(bits + half, whole.data() + half, whole.size() - half);
        return 1;
    });
}

}  // namespace zvctest
