// The machine under the kernel drivers: a 32-bit PCI bus with the boards'
// register windows and interrupt lines, host memory as bus masters see it
// (pages at bus addresses), the hardware's own timers, and the processor's
// deferred-call queue. One per process, as the machine is.
//
// Simulated boards plug their register spaces and interrupt lines in here;
// the kernel services of this folder (mapped registers, DMA adapters,
// locked pages, interrupts, deferred calls, waits) reach the boards only
// through it.
//
// Time: everything runs on the process clock. In virtual time a kernel
// wait that finds the machine idle (no interrupt line waiting for its
// service routine, no deferred call queued or running) moves the clock on
// to the next hardware timer or to its own deadline, so a board's time-out
// of a few milliseconds and a driver's 2 s wait end at once in a test.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kdx::kernel {

constexpr uint32_t PAGE_SIZE = 4096;
// A bus address (the bus is 32 bits wide; wider values are never mapped).
using PHYSICAL_ADDRESS = uint64_t;

// The registers a board decodes in one of its memory windows. Offsets are
// byte offsets from the window's start; accesses are 32-bit.
class RegisterSpace {
public:
    virtual ~RegisterSpace() = default;
    virtual uint32_t Read32(uint32_t offset) = 0;
    virtual void Write32(uint32_t offset, uint32_t value) = 0;
    // Narrow accesses: a board that decodes byte lanes overrides these; by
    // default they go to the 32-bit register that holds them (a write as
    // read-modify-write of that register).
    virtual uint8_t Read8(uint32_t offset) { return static_cast<uint8_t>(Read32(offset & ~3u) >> (8 * (offset & 3))); }
    virtual void Write8(uint32_t offset, uint8_t value) {
        const uint32_t shift = 8 * (offset & 3);
        const uint32_t word = Read32(offset & ~3u) & ~(0xFFu << shift);
        Write32(offset & ~3u, word | (uint32_t{value} << shift));
    }
    virtual void Write16(uint32_t offset, uint16_t value) {
        const uint32_t shift = 8 * (offset & 2);
        const uint32_t word = Read32(offset & ~3u) & ~(0xFFFFu << shift);
        Write32(offset & ~3u, word | (uint32_t{value} << shift));
    }
};

class InterruptObject;

// A board's interrupt line (level-sensitive). The board holds it while it
// wants service; the interrupt objects connected to its vector run their
// service routines on the line's own thread for as long as it is held and
// one of them claims it. A routine that claims nothing ends the service
// until the line drops and rises again.
class InterruptLine {
public:
    explicit InterruptLine(uint32_t vector) : vector_(vector) {}
    ~InterruptLine();
    InterruptLine(const InterruptLine&) = delete;
    InterruptLine& operator=(const InterruptLine&) = delete;

    uint32_t Vector() const { return vector_; }
    // Board side.
    void Set(bool asserted);
    bool Asserted() const;
    // True while the line waits for, or is in, service.
    bool ServicePending() const;
    // Times a service routine chain claimed nothing (a shared line whose
    // other device interrupted, or a stray interrupt).
    uint32_t UnclaimedCount() const;

private:
    friend class InterruptObject;
    void Connect(InterruptObject* object);
    void Disconnect(InterruptObject* object);
    void ServiceLoop();

    const uint32_t vector_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool asserted_ = false;
    bool unclaimed_ = false;  // the last pass claimed nothing; wait for a new rise
    bool inService_ = false;
    bool stop_ = false;
    uint32_t unclaimedCount_ = 0;
    std::vector<InterruptObject*> connected_;
    std::thread thread_;
    // Held while service routines run: what KeSynchronizeExecution takes.
    std::recursive_mutex serviceLock_;
};

// A deferred procedure call: queued once (a second queueing while queued
// is refused), run on the processor's deferred-call thread.
class Dpc {
public:
    using Routine = std::function<void(void* arg1, void* arg2)>;
    Dpc() = default;
    explicit Dpc(Routine routine) : routine_(std::move(routine)) {}
    ~Dpc();
    Dpc(const Dpc&) = delete;
    Dpc& operator=(const Dpc&) = delete;

    void SetRoutine(Routine routine) { routine_ = std::move(routine); }
    // KeInsertQueueDpc: false when already queued.
    bool Insert(void* arg1, void* arg2);

private:
    friend class HardwareBus;
    Routine routine_;
    bool queued_ = false;  // guarded by the bus's deferred-call mutex
    void* arg1_ = nullptr;
    void* arg2_ = nullptr;
};

class HardwareBus {
public:
    static HardwareBus& Instance();

    // --- register windows of boards ---
    // Places a window of `length` bytes (rounded up to a power of two of at
    // least 16) at a free bus address and answers that address.
    PHYSICAL_ADDRESS PlaceWindow(std::shared_ptr<RegisterSpace> space, uint32_t length);
    void RemoveWindow(PHYSICAL_ADDRESS base);
    // The register space that decodes [address, address + length): the
    // space and the offset of address in it; none when no window holds the
    // whole range.
    std::shared_ptr<RegisterSpace> FindWindow(PHYSICAL_ADDRESS address, uint64_t length, uint32_t& offset,
                                              uint32_t& windowLength) const;

    // --- interrupt lines ---
    std::shared_ptr<InterruptLine> AllocateInterruptLine();
    std::shared_ptr<InterruptLine> FindInterruptLine(uint32_t vector) const;

    // --- host memory seen from the bus ---
    // Maps `pages` pages of host memory starting at `host` to consecutive
    // bus pages (a common buffer); answers the first bus address, 0 when
    // the bus has no room.
    PHYSICAL_ADDRESS MapContiguous(uint8_t* host, uint32_t pages);
    // Maps one host page to a bus page of its own. Successive calls give
    // short runs of consecutive bus pages separated by gaps, as a machine's
    // fragmented memory does, so a locked buffer usually spans several runs.
    PHYSICAL_ADDRESS MapScattered(uint8_t* hostPage);
    void Unmap(PHYSICAL_ADDRESS address, uint32_t pages);
    // A bus master's access; false (nothing more moved) at the first byte
    // that no mapped page holds, as a master abort.
    bool WriteMemory(PHYSICAL_ADDRESS address, const uint8_t* data, size_t length);
    bool ReadMemory(PHYSICAL_ADDRESS address, uint8_t* data, size_t length);
    size_t MappedPages() const;

    // --- hardware timers (process clock, microseconds) ---
    uint64_t At(uint64_t dueUs, std::function<void()> action);
    void Cancel(uint64_t timerId);
    // Runs the timers that are due now; the machine's timer thread does
    // this by itself, kernel waits and stalls do it on their way.
    void RunDueTimers();
    std::optional<uint64_t> NextTimerUs() const;

    // --- deferred calls and idleness ---
    // True when no interrupt line waits for service and no deferred call is
    // queued or running.
    bool Idle() const;
    // Waits until every deferred call queued so far has run.
    void FlushDpcs();

    // Waits (real time) until `signalled()` or the process clock reaches
    // deadlineUs; in virtual time moves the clock on while the machine is
    // idle. `lock` guards what signalled() reads and is released while
    // waiting on `cv`.
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t deadlineUs,
                   const std::function<bool()>& signalled);

private:
    friend class Dpc;
    friend class InterruptLine;
    HardwareBus() = default;
    // Moves `length` bytes page by page; false at the first unmapped page.
    bool Access(PHYSICAL_ADDRESS address, size_t length,
                const std::function<void(uint8_t* host, size_t offset, size_t n)>& move);
    void StartThreadsLocked();
    void TimerLoop();
    void DpcLoop();
    bool InsertDpc(Dpc* dpc, void* arg1, void* arg2);
    void ForgetDpc(Dpc* dpc);
    void Kick();

    struct Window {
        std::shared_ptr<RegisterSpace> space;
        uint32_t length;
    };
    struct Page {
        uint8_t* host;
    };
    struct Timer {
        uint64_t dueUs;
        std::function<void()> action;
    };

    mutable std::mutex mutex_;
    std::map<PHYSICAL_ADDRESS, Window> windows_;
    PHYSICAL_ADDRESS nextWindow_ = 0xF0000000u;
    std::map<uint32_t, std::weak_ptr<InterruptLine>> lines_;
    uint32_t nextVector_ = 0x30;
    std::map<uint32_t, Page> pages_;  // by bus page number
    uint32_t scatterCursor_ = 0x00100;   // bus page numbers
    uint32_t scatterRun_ = 0;
    uint32_t scatterRunLength_ = 1;
    uint32_t contiguousCursor_ = 0xC0000;
    std::map<uint64_t, Timer> timers_;
    uint64_t nextTimer_ = 1;
    uint32_t timersRunning_ = 0;  // popped and not yet finished: the machine is busy
    std::mutex timerRunMutex_;

    mutable std::mutex dpcMutex_;
    std::condition_variable dpcCv_;
    std::deque<Dpc*> dpcQueue_;
    bool dpcRunning_ = false;

    std::condition_variable timerCv_;
    bool threadsStarted_ = false;
    std::thread timerThread_;
    std::thread dpcThread_;
};

}  // namespace kdx::kernel
