// One-shot timers on the platform clock: they fire once, in order, as
// virtual time passes their delay, on one thread; a kill from another
// thread or from inside a callback stops them, and a kill waits for a
// callback that is running.
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/timer_queue.h"
#include "virtual_time.h"

namespace {

using kdx::Clock;
using kdx::TimerQueue;

// Moves virtual time on to `targetMs`, stopping at every due timer so each
// fires at its own time.
void AdvanceTo(TimerQueue& queue, uint64_t targetMs) {
    for (;;) {
        auto due = queue.NextDueMs();
        const uint64_t now = Clock::Instance().NowMs();
        const uint64_t step = due && *due <= targetMs ? *due : targetMs;
        if (step > now) Clock::Instance().AdvanceMs(step - now);
        ASSERT_TRUE(queue.WaitIdle(5000));
        if (!due || *due > targetMs) break;
    }
}

TEST(TimerQueueTest, TimersFireOnceInOrderAtTheirVirtualTime) {
    kdx::test::VirtualTime virtualTime;
    TimerQueue queue;
    std::mutex mutex;
    std::vector<std::pair<int, uint64_t>> fired;
    std::set<std::thread::id> threads;
    auto record = [&](int tag) {
        return [&, tag](uint32_t) {
            std::lock_guard<std::mutex> lock(mutex);
            fired.emplace_back(tag, Clock::Instance().NowMs());
            threads.insert(std::this_thread::get_id());
        };
    };
    const uint64_t t0 = Clock::Instance().NowMs();
    queue.SetOneShot(30, record(3));
    queue.SetOneShot(10, record(1));
    queue.SetOneShot(20, record(2));
    AdvanceTo(queue, t0 + 9);
    EXPECT_TRUE(fired.empty());
    AdvanceTo(queue, t0 + 100);
    ASSERT_EQ(fired.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fired[static_cast<size_t>(i)].first, i + 1);
        EXPECT_EQ(fired[static_cast<size_t>(i)].second, t0 + 10u * static_cast<uint64_t>(i + 1));
    }
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(queue.ArmedCount(), 0u);
}

TEST(TimerQueueTest, KilledTimersDoNotFireWhereverTheKillComesFrom) {
    kdx::test::VirtualTime virtualTime;
    TimerQueue queue;
    std::atomic<int> fired{0};
    const uint32_t fromOutside = queue.SetOneShot(50, [&](uint32_t) { ++fired; });
    uint32_t victim = queue.SetOneShot(60, [&](uint32_t) { ++fired; });
    // A callback that kills another timer and re-arms then kills itself.
    std::atomic<uint32_t> rearmed{0};
    queue.SetOneShot(20, [&](uint32_t) {
        queue.Kill(victim);
        rearmed = queue.SetOneShot(10, [&](uint32_t) { ++fired; });
        queue.Kill(rearmed);
    });
    queue.Kill(fromOutside);
    queue.Kill(12345);  // unknown ids are ignored
    AdvanceTo(queue, Clock::Instance().NowMs() + 200);
    EXPECT_EQ(fired.load(), 0);
    EXPECT_EQ(queue.ArmedCount(), 0u);
}

TEST(TimerQueueTest, KillWaitsForTheRunningCallback) {
    TimerQueue queue;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    const uint32_t id = queue.SetOneShot(0, [&](uint32_t) {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    });
    while (!entered) std::this_thread::yield();
    queue.Kill(id);
    EXPECT_TRUE(finished.load());
}

}  // namespace
