// Waits for a flag another thread holds: they end when the holder lets it
// go, and they never move a virtual clock, whose time limits belong to the
// waits of other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/held_flag.h"
#include "virtual_time.h"

namespace {

using namespace std::chrono_literals;

TEST(HeldFlag, WaitsForTheHolderEndWhenItLetsGoAndLeaveVirtualTimeAlone) {
    kdx::test::VirtualTime vt;
    kdx::Clock& clock = kdx::Clock::Instance();
    const uint64_t start = clock.NowMs();

    std::atomic<bool> busy{true};      // held by this thread, as over a frame read
    std::atomic<int> propertyWaits{0};  // a property call's mark, as a count
    std::mutex mutex;
    std::condition_variable changed;
    int pauses = 0;
    bool watcherDone = false;

    std::thread taker([&] {
        kdx::TakeFlag(busy, [&] {
            std::lock_guard<std::mutex> lock(mutex);
            if (pauses == 0) ++propertyWaits;
            ++pauses;
            changed.notify_all();
        });
    });
    std::thread watcher([&] {
        // A frame read lets the waiting property call go first.
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return pauses >= 1; });
        }
        kdx::WaitWhileFlagSet(propertyWaits);
        std::lock_guard<std::mutex> lock(mutex);
        watcherDone = true;
        changed.notify_all();
    });

    bool waitedLong = false;
    {
        // Many pauses: a waiter that moved the clock would have moved it by now.
        std::unique_lock<std::mutex> lock(mutex);
        waitedLong = changed.wait_for(lock, 60s, [&] { return pauses >= 20; });
    }
    EXPECT_TRUE(waitedLong);
    EXPECT_EQ(clock.NowMs(), start);

    busy.store(false);
    taker.join();
    EXPECT_TRUE(busy.load()) << "the waiting taker holds the flag now";
    --propertyWaits;
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, 60s, [&] { return watcherDone; }));
    }
    watcher.join();
    EXPECT_EQ(clock.NowMs(), start);
}

}  // namespace
