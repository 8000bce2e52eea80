/*
 * Runs interrupt service routines on one thread per line, which sleeps until the board raises the
 * line. Set, Connect and the destructor change state under mutex_ and wake ServiceLoop, which
 * calls the connected objects in connection order until one claims. serviceLock_ is held across
 * those calls, so Disconnect and Synchronize exclude running routines. Where both locks are
 * needed, serviceLock_ is taken before mutex_.
 */
#include "platform/kernel/interrupt.h"

#include <algorithm>

namespace kdx::kernel {

// ---- InterruptLine ----

InterruptLine::~InterruptLine() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that the loop cannot miss it between testing its condition and
        // going to sleep.
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
}

void InterruptLine::Set(bool asserted) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting a line that is already high leaves unclaimed_ alone, so repeated calls do not
    // restart service.
    if (asserted && !asserted_) unclaimed_ = false;  // a new rise
    asserted_ = asserted;
    cv_.notify_all();
}

bool InterruptLine::Asserted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asserted_;
}

bool InterruptLine::ServicePending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // inService_ covers the time a routine runs with mutex_ released, even if it has already
    // dropped the line.
    return inService_ || (asserted_ && !unclaimed_ && !connected_.empty());
}

uint32_t InterruptLine::UnclaimedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unclaimedCount_;
}

void InterruptLine::Connect(InterruptObject* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    connected_.push_back(object);
    // The first connection starts the thread; later ones share it.
    if (!thread_.joinable()) {
        stop_ = false;
        thread_ = std::thread([this] { ServiceLoop(); });
    }
    cv_.notify_all();
}

void InterruptLine::Disconnect(InterruptObject* object) {
    // Taking the service lock waits out a routine that is running.
    std::lock_guard<std::recursive_mutex> service(serviceLock_);
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase(connected_, object);
}

void InterruptLine::ServiceLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [&] { return stop_ || (asserted_ && !unclaimed_ && !connected_.empty()); });
        if (stop_) return;
        inService_ = true;
        // Released because a routine may reach Set on this line, and mutex_ is not recursive.
        lock.unlock();
        bool claimed = false;
        {
            std::lock_guard<std::recursive_mutex> service(serviceLock_);
            std::vector<InterruptObject*> chain;
            {
                std::lock_guard<std::mutex> inner(mutex_);
                // Copied only once serviceLock_ is held: a Disconnect on another thread then waits
                // until the pass is over, so no pointer in the copy goes stale.
                chain = connected_;
            }
            for (InterruptObject* object : chain) {
                if (object->Service()) {
                    claimed = true;
                    break;
                }
            }
        }
        lock.lock();
        inService_ = false;
        // After a claim with the line still held, the wait passes at once and the next pass starts
        // again from the first object.
        if (!claimed) {
            unclaimed_ = true;
            ++unclaimedCount_;
        }
    }
}

// ---- InterruptObject ----

InterruptObject::InterruptObject(std::shared_ptr<InterruptLine> line, ServiceRoutine routine, void* context)
    : line_(std::move(line)), routine_(std::move(routine)), context_(context) {
    // Connected last, since a line already held can call the routine immediately.
    line_->Connect(this);
}

InterruptObject::~InterruptObject() { line_->Disconnect(this); }

bool InterruptObject::Synchronize(const std::function<bool()>& fn) {
    // The lock is recursive, so a service routine may call this on its own line.
    std::lock_guard<std::recursive_mutex> service(line_->serviceLock_);
    return fn();
}

NTSTATUS IoConnectInterrupt(std::unique_ptr<InterruptObject>& interrupt, InterruptObject::ServiceRoutine routine,
                            void* context, uint32_t vector, uint32_t level, uint64_t affinity,
                            KINTERRUPT_MODE mode, bool shareVector, bool floatingSave) {
    auto line = HardwareBus::Instance().FindInterruptLine(vector);
    // On failure the caller's pointer is left as it was.
    if (!line || !routine) return STATUS_INVALID_PARAMETER;
    interrupt = std::make_unique<InterruptObject>(std::move(line), std::move(routine), context);
    return STATUS_SUCCESS;
}

void IoDisconnectInterrupt(std::unique_ptr<InterruptObject>& interrupt) { interrupt.reset(); }

bool KeSynchronizeExecution(InterruptObject& interrupt, const std::function<bool()>& fn) {
    return interrupt.Synchronize(fn);
}

}  // namespace kdx::kernel
