#include "camera_control/image/row_bands.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// At most this many threads beside the caller: a frame's bands are bound by
// the memory bus long before they run out of cores.
constexpr unsigned kMostWorkers = 3;
// Frames smaller than this gain less from the bands than waking the pool costs.
constexpr uint64_t kLeastPixels = 256 * 1024;

// The cores this process may run on (a process bound to fewer cores than
// the machine has starts fewer workers).
unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

class BandPool {
public:
    static BandPool& Instance() {
        static BandPool pool;
        return pool;
    }

    unsigned Workers() const { return static_cast<unsigned>(workers_.size()); }

    // False (nothing run) when another frame holds the pool.
    bool TryRun(unsigned bands, const std::function<void(unsigned)>& work) {
        std::unique_lock<std::mutex> frame(busy_, std::try_to_lock);
        if (!frame.owns_lock()) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work_ = &work;
            bands_ = bands;
            next_.store(0);
            finished_ = 0;
            ++generation_;
        }
        wake_.notify_all();
        Take(work, bands);
        std::unique_lock<std::mutex> lock(mutex_);
        // Every worker that joined this frame leaves it before the next one
        // starts, so none can take a band of the next frame with this work.
        done_.wait(lock, [&] { return finished_ == bands && joined_ == 0; });
        work_ = nullptr;
        return true;
    }

private:
    BandPool() {
        const unsigned count = std::min(kMostWorkers, UsableCores() - 1);
        for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] { Serve(); });
    }

    ~BandPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    void Take(const std::function<void(unsigned)>& work, unsigned bands) {
        for (unsigned band = next_.fetch_add(1); band < bands; band = next_.fetch_add(1)) {
            work(band);
            std::lock_guard<std::mutex> lock(mutex_);
            if (++finished_ == bands) done_.notify_all();
        }
    }

    void Serve() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            // A worker woken after its frame ended finds no work to join.
            if (!work_) continue;
            const std::function<void(unsigned)>* work = work_;
            const unsigned bands = bands_;
            ++joined_;
            lock.unlock();
            Take(*work, bands);
            lock.lock();
            if (--joined_ == 0) done_.notify_all();
        }
    }

    std::mutex busy_;  // held by the caller whose frame the pool works on
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(unsigned)>* work_ = nullptr;
    unsigned bands_ = 0;
    std::atomic<unsigned> next_{0};
    unsigned finished_ = 0;
    unsigned joined_ = 0;
    uint64_t generation_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

void RunRowBands(unsigned bands, const std::function<void(unsigned band)>& work) {
    if (bands > 1 && BandPool::Instance().Workers() > 0 && BandPool::Instance().TryRun(bands, work)) return;
    for (unsigned band = 0; band < bands; ++band) work(band);
}

unsigned RowBandsFor(uint64_t pixels) {
    if (pixels < kLeastPixels) return 1;
    return BandPool::Instance().Workers() + 1;
}
