#include "platform/kernel/hardware_bus.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/kernel/interrupt.h"

namespace kdx::kernel {

namespace {

constexpr uint32_t kBusPages = 0x100000;  // 4 GB of 4 KB pages
constexpr uint32_t kScatterLimit = 0xBFFFF;  // scattered pages stay below the common buffers
constexpr uint32_t kContiguousLimit = 0xEFFFF;  // and those below the register windows
constexpr uint64_t kLongestWaitUs = 60000000;  // one look of a wait for ever

}  // namespace

HardwareBus& HardwareBus::Instance() {
    // Built once and never torn down: interrupt and deferred-call threads
    // may still be parked in it while the process exits.
    alignas(HardwareBus) static unsigned char storage[sizeof(HardwareBus)];
    static HardwareBus* bus = ::new (storage) HardwareBus();
    return *bus;
}

// ---- register windows ----

PHYSICAL_ADDRESS HardwareBus::PlaceWindow(std::shared_ptr<RegisterSpace> space, uint32_t length) {
    uint32_t size = 16;
    while (size < length) size <<= 1;
    std::lock_guard<std::mutex> lock(mutex_);
    // Windows are aligned to their size, as PCI base address registers are.
    PHYSICAL_ADDRESS base = (nextWindow_ + size - 1) & ~PHYSICAL_ADDRESS{size - 1};
    nextWindow_ = base + std::max<uint32_t>(size, PAGE_SIZE);
    windows_[base] = Window{std::move(space), size};
    return base;
}

void HardwareBus::RemoveWindow(PHYSICAL_ADDRESS base) {
    std::lock_guard<std::mutex> lock(mutex_);
    windows_.erase(base);
}

std::shared_ptr<RegisterSpace> HardwareBus::FindWindow(PHYSICAL_ADDRESS address, uint64_t length, uint32_t& offset,
                                                       uint32_t& windowLength) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.upper_bound(address);
    if (it == windows_.begin()) return nullptr;
    --it;
    const uint64_t start = it->first;
    if (address - start + length > it->second.length) return nullptr;
    offset = static_cast<uint32_t>(address - start);
    windowLength = it->second.length;
    return it->second.space;
}

// ---- interrupt lines ----

std::shared_ptr<InterruptLine> HardwareBus::AllocateInterruptLine() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto line = std::make_shared<InterruptLine>(nextVector_++);
    lines_[line->Vector()] = line;
    return line;
}

std::shared_ptr<InterruptLine> HardwareBus::FindInterruptLine(uint32_t vector) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = lines_.find(vector);
    return it == lines_.end() ? nullptr : it->second.lock();
}

// ---- host memory ----

PHYSICAL_ADDRESS HardwareBus::MapContiguous(uint8_t* host, uint32_t pages) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pages == 0) return 0;
    for (uint32_t tries = 0; tries < 2; ++tries) {
        if (contiguousCursor_ + pages > kContiguousLimit) contiguousCursor_ = kScatterLimit + 1;
        uint32_t first = contiguousCursor_;
        bool free = true;
        for (uint32_t p = 0; p < pages && free; ++p) free = !pages_.count(first + p);
        if (free) {
            for (uint32_t p = 0; p < pages; ++p) pages_[first + p] = Page{host + size_t{p} * PAGE_SIZE};
            contiguousCursor_ = first + pages;
            return PHYSICAL_ADDRESS{first} * PAGE_SIZE;
        }
        contiguousCursor_ = first + pages;
    }
    return 0;
}

PHYSICAL_ADDRESS HardwareBus::MapScattered(uint8_t* hostPage) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t tries = 0; tries < kScatterLimit; ++tries) {
        if (scatterRun_ >= scatterRunLength_) {
            // End of a run: leave a gap, and make the next run 1 to 4 pages long.
            scatterRun_ = 0;
            scatterRunLength_ = scatterRunLength_ % 4 + 1;
            scatterCursor_ += 3;
        }
        if (scatterCursor_ >= kScatterLimit) scatterCursor_ = 0x100;
        uint32_t page = scatterCursor_++;
        ++scatterRun_;
        if (pages_.count(page)) continue;
        pages_[page] = Page{hostPage};
        return PHYSICAL_ADDRESS{page} * PAGE_SIZE;
    }
    return 0;
}

void HardwareBus::Unmap(PHYSICAL_ADDRESS address, uint32_t pages) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t p = 0; p < pages; ++p) pages_.erase(static_cast<uint32_t>(address / PAGE_SIZE) + p);
}

bool HardwareBus::Access(PHYSICAL_ADDRESS address, size_t length,
                         const std::function<void(uint8_t* host, size_t offset, size_t n)>& move) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t done = 0;
    while (done < length) {
        if (address / PAGE_SIZE >= kBusPages) return false;
        auto it = pages_.find(static_cast<uint32_t>(address / PAGE_SIZE));
        if (it == pages_.end()) return false;
        const size_t inPage = address % PAGE_SIZE;
        const size_t n = std::min<size_t>(length - done, PAGE_SIZE - inPage);
        move(it->second.host + inPage, done, n);
        address += n;
        done += n;
    }
    return true;
}

bool HardwareBus::WriteMemory(PHYSICAL_ADDRESS address, const uint8_t* data, size_t length) {
    return Access(address, length, [data](uint8_t* host, size_t offset, size_t n) { std::memcpy(host, data + offset, n); });
}

bool HardwareBus::ReadMemory(PHYSICAL_ADDRESS address, uint8_t* data, size_t length) {
    return Access(address, length, [data](uint8_t* host, size_t offset, size_t n) { std::memcpy(data + offset, host, n); });
}

size_t HardwareBus::MappedPages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pages_.size();
}

// ---- timers ----

void HardwareBus::StartThreadsLocked() {
    if (threadsStarted_) return;
    threadsStarted_ = true;
    timerThread_ = std::thread([this] { TimerLoop(); });
    dpcThread_ = std::thread([this] { DpcLoop(); });
}

uint64_t HardwareBus::At(uint64_t dueUs, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(mutex_);
    StartThreadsLocked();
    uint64_t id = nextTimer_++;
    timers_[id] = Timer{dueUs, std::move(action)};
    timerCv_.notify_all();
    return id;
}

void HardwareBus::Cancel(uint64_t timerId) {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.erase(timerId);
}

std::optional<uint64_t> HardwareBus::NextTimerUs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<uint64_t> next;
    for (const auto& [id, t] : timers_)
        if (!next || t.dueUs < *next) next = t.dueUs;
    return next;
}

void HardwareBus::RunDueTimers() {
    // One runner at a time, so a timer never fires twice or out of order.
    std::lock_guard<std::mutex> run(timerRunMutex_);
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const uint64_t now = Clock::Instance().NowUs();
            auto due = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.dueUs <= now && (due == timers_.end() || it->second.dueUs < due->second.dueUs)) due = it;
            if (due == timers_.end()) return;
            action = std::move(due->second.action);
            timers_.erase(due);
            ++timersRunning_;
        }
        if (action) action();
        std::lock_guard<std::mutex> lock(mutex_);
        --timersRunning_;
    }
}

void HardwareBus::TimerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (Clock::Instance().IsVirtual()) {
            // Virtual time moves only when someone advances it: look every
            // millisecond, and give the advancing thread room in between.
            timerCv_.wait_for(lock, std::chrono::milliseconds(1));
            lock.unlock();
            RunDueTimers();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            lock.lock();
            continue;
        }
        // Sleep until the next timer is due (a new timer wakes the loop).
        std::optional<uint64_t> next;
        for (const auto& [id, t] : timers_)
            if (!next || t.dueUs < *next) next = t.dueUs;
        const uint64_t now = Clock::Instance().NowUs();
        if (!next) timerCv_.wait_for(lock, std::chrono::milliseconds(50));
        else if (*next > now) timerCv_.wait_for(lock, std::chrono::microseconds(*next - now));
        lock.unlock();
        RunDueTimers();
        lock.lock();
    }
}

// ---- deferred calls ----

bool HardwareBus::InsertDpc(Dpc* dpc, void* arg1, void* arg2) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        StartThreadsLocked();
    }
    std::lock_guard<std::mutex> lock(dpcMutex_);
    if (dpc->queued_) return false;
    dpc->queued_ = true;
    dpc->arg1_ = arg1;
    dpc->arg2_ = arg2;
    dpcQueue_.push_back(dpc);
    dpcCv_.notify_all();
    return true;
}

void HardwareBus::ForgetDpc(Dpc* dpc) {
    std::unique_lock<std::mutex> lock(dpcMutex_);
    std::erase(dpcQueue_, dpc);
    dpc->queued_ = false;
    // A routine of this object may be running: wait for it to end.
    dpcCv_.wait(lock, [&] { return !dpcRunning_; });
}

void HardwareBus::FlushDpcs() {
    std::unique_lock<std::mutex> lock(dpcMutex_);
    dpcCv_.wait(lock, [&] { return dpcQueue_.empty() && !dpcRunning_; });
}

void HardwareBus::DpcLoop() {
    std::unique_lock<std::mutex> lock(dpcMutex_);
    for (;;) {
        dpcCv_.wait(lock, [&] { return !dpcQueue_.empty(); });
        Dpc* dpc = dpcQueue_.front();
        dpcQueue_.pop_front();
        dpc->queued_ = false;
        dpcRunning_ = true;
        Dpc::Routine routine = dpc->routine_;
        void* a1 = dpc->arg1_;
        void* a2 = dpc->arg2_;
        lock.unlock();
        if (routine) routine(a1, a2);
        lock.lock();
        dpcRunning_ = false;
        dpcCv_.notify_all();
    }
}

Dpc::~Dpc() { HardwareBus::Instance().ForgetDpc(this); }

bool Dpc::Insert(void* arg1, void* arg2) { return HardwareBus::Instance().InsertDpc(this, arg1, arg2); }

// ---- idleness and waits ----

bool HardwareBus::Idle() const {
    // Work moves from timers to interrupt service to deferred calls, so
    // look in that order: what a stage hands on is seen by the next look.
    std::vector<std::shared_ptr<InterruptLine>> lines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (timersRunning_ > 0) return false;
        for (const auto& [v, w] : lines_)
            if (auto l = w.lock()) lines.push_back(std::move(l));
    }
    for (const auto& l : lines)
        if (l->ServicePending()) return false;
    std::lock_guard<std::mutex> lock(dpcMutex_);
    return dpcQueue_.empty() && !dpcRunning_;
}

bool HardwareBus::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadlineUs,
                            const std::function<bool()>& signalled) {
    Clock& clock = Clock::Instance();
    for (;;) {
        if (signalled()) return true;
        const uint64_t now = clock.NowUs();
        if (now >= deadlineUs) return signalled();
        if (!clock.IsVirtual()) {
            // Whoever signals notifies cv; the machine's timer thread runs
            // the hardware timers meanwhile. (A wait for ever is taken a
            // minute at a time, which keeps the time point in range.)
            cv.wait_for(lock, std::chrono::microseconds(std::min<uint64_t>(deadlineUs - now, kLongestWaitUs)));
            continue;
        }
        // Give interrupt service and deferred calls a moment of real time.
        cv.wait_for(lock, std::chrono::microseconds(100));
        if (signalled()) return true;
        lock.unlock();
        const bool idle = Idle();
        lock.lock();
        // The work that just ended may have been the signal.
        if (signalled()) return true;
        lock.unlock();
        if (idle) {
            const std::optional<uint64_t> next = NextTimerUs();
            const uint64_t target = next ? std::min(*next, deadlineUs) : deadlineUs;
            const uint64_t current = clock.NowUs();
            if (target > current) clock.AdvanceUs(target - current);
            RunDueTimers();
        }
        lock.lock();
    }
}

}  // namespace kdx::kernel
