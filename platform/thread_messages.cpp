/*
 * Keeps one message queue per thread id in a process-wide table and builds posting, peeking and
 * waiting on it. A post looks up the target's queue by id and appends under that queue's own lock;
 * the reading calls go through CurrentQueue, which makes a queue for a thread that has none. The
 * table's lock is released before a queue's lock is taken, so the two are never held together.
 * Shared pointers keep a queue alive for a poster that found it just before the table dropped it.
 */
#include "platform/thread_messages.h"

#include <deque>
#include <unordered_map>

#include "platform/thread.h"
#include "platform/window_messages.h"

namespace kdx {

namespace {

// One thread's queue. Waitable (for MsgWaitForMultipleObjects) while it
// holds a message; `cv` wakes GetMessage-style waits on every post.
class MessageQueueState : public detail::WaitState {
public:
    bool CanAcquireLocked(DWORD) const override { return !messages.empty(); }
    // Takes nothing: a satisfied wait leaves the message queued, and the thread still has to peek
    // or get it.
    void AcquireLocked(DWORD) override {}

    std::deque<MSG> messages;
    std::condition_variable cv;
    // Needed because a poster may have found the queue before Destroy took it out of the table;
    // PostTo checks this under the queue's lock and fails instead of adding a message nobody will
    // read.
    bool closed = false;  // the thread has ended
};

class QueueTable {
public:
    // Never destroyed: a detached thread that ends while the process exits
    // drops its queue after static objects are gone.
    static QueueTable& Instance() {
        static QueueTable* const table = new QueueTable();
        return *table;
    }

    std::shared_ptr<MessageQueueState> Find(DWORD id) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = queues_.find(id);
        return it == queues_.end() ? nullptr : it->second;
    }

    std::shared_ptr<MessageQueueState> Create(DWORD id) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& slot = queues_[id];
        // Keeps a queue that already exists, with its messages, so a second Create for the same id
        // loses nothing.
        if (!slot) slot = std::make_shared<MessageQueueState>();
        return slot;
    }

    void Destroy(DWORD id) {
        // Declared before the queue's lock below, so it is released after it: the mutex is
        // unlocked before the last reference can free the state that holds it.
        std::shared_ptr<MessageQueueState> queue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = queues_.find(id);
            if (it == queues_.end()) return;
            queue = std::move(it->second);
            queues_.erase(it);
        }
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->closed = true;
        queue->messages.clear();
    }

private:
    std::mutex mutex_;
    std::unordered_map<DWORD, std::shared_ptr<MessageQueueState>> queues_;
};

// Drops the queue of a thread that made one on demand, when it ends.
struct OnDemandQueueOwner {
    DWORD id = 0;
    ~OnDemandQueueOwner() {
        if (id) QueueTable::Instance().Destroy(id);
    }
};
// The id stays 0 in a thread whose queue was found in the table, so the destructor leaves queues
// made through CreateThreadMessageQueue to their own Destroy call.
thread_local OnDemandQueueOwner t_onDemandQueue;

std::shared_ptr<MessageQueueState> CurrentQueue() {
    const DWORD id = GetCurrentThreadId();
    if (auto queue = QueueTable::Instance().Find(id)) return queue;
    auto queue = QueueTable::Instance().Create(id);
    t_onDemandQueue.id = id;
    return queue;
}

// The window and number tests must both pass. With hwnd 0 and filter 0x400 to 0x8000, message
// 0x400 passes and 0x12 does not. Only a pair of zeros turns the number test off: a minimum of
// 0x400 with a maximum of 0 passes nothing.
bool Passes(const MSG& m, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd == static_cast<HWND>(-1)) {
        if (m.hwnd != 0) return false;
    } else if (hwnd != 0 && m.hwnd != hwnd) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

// First queued message passing the filters, or end(); call with the lock.
std::deque<MSG>::iterator FindLocked(MessageQueueState& q, HWND hwnd, UINT filterMin, UINT filterMax) {
    for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
        if (Passes(*it, hwnd, filterMin, filterMax)) return it;
    }
    return q.messages.end();
}

bool PostTo(DWORD threadId, const MSG& msg) {
    auto queue = QueueTable::Instance().Find(threadId);
    if (!queue) return false;
    std::lock_guard<std::mutex> lock(queue->mutex);
    // With 9999 messages queued one more is accepted; at 10000 the post is refused and the queue
    // stays as it was.
    if (queue->closed || queue->messages.size() >= kThreadMessageQueueLimit) return false;
    queue->messages.push_back(msg);
    // Two kinds of waiters need waking: waits on this queue alone sleep on cv, while
    // MsgWaitForMultipleObjects waits through the WaitState base.
    queue->cv.notify_all();
    queue->NotifyWaitersLocked();
    return true;
}

// Waits up to timeoutMs for a message passing the filters; takes it when
// `remove`. False on time-out.
bool WaitForMessage(MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove, DWORD timeoutMs) {
    auto queue = CurrentQueue();
    std::unique_lock<std::mutex> lock(queue->mutex);
    auto found = queue->messages.end();
    bool ok = Clock::Instance().WaitFor(lock, queue->cv, timeoutMs, [&] {
        // Searched anew on each check, because a push_back to a deque invalidates iterators from
        // an earlier search.
        found = FindLocked(*queue, hwnd, filterMin, filterMax);
        return found != queue->messages.end();
    });
    if (!ok) return false;
    if (out) *out = *found;
    if (remove) queue->messages.erase(found);
    return true;
}

}  // namespace

void EnsureThreadMessageQueue() { (void)CurrentQueue(); }

bool WaitThreadMessageFor(DWORD timeoutMs) {
    // INFINITE is not singled out here; it is added to the clock reading like any other number of
    // milliseconds.
    return WaitThreadMessageUntil(Clock::Instance().NowMs() + timeoutMs);
}

bool WaitThreadMessageUntil(uint64_t deadlineMs) {
    auto queue = CurrentQueue();
    std::unique_lock<std::mutex> lock(queue->mutex);
    // No filters apply: any queued message ends the wait, and one already queued satisfies it at
    // once.
    return Clock::Instance().WaitUntilTime(lock, queue->cv, deadlineMs,
                                           [&] { return !queue->messages.empty(); });
}

int32_t ThreadMessageCount(DWORD threadId) {
    auto queue = QueueTable::Instance().Find(threadId);
    if (!queue) return -1;
    std::lock_guard<std::mutex> lock(queue->mutex);
    // A snapshot that may be outdated on return. The queue limit keeps the size well within
    // int32_t.
    return static_cast<int32_t>(queue->messages.size());
}

namespace detail {

void CreateThreadMessageQueue(DWORD threadId) { (void)QueueTable::Instance().Create(threadId); }

void DestroyThreadMessageQueue(DWORD threadId) { QueueTable::Instance().Destroy(threadId); }

}  // namespace detail

}  // namespace kdx

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The time is read before the queue's lock is taken, so with several posting threads the queue
    // order can differ from the order of the time stamps.
    MSG m{0, msg, wParam, lParam, GetTickCount()};
    return kdx::PostTo(threadId, m) ? TRUE : FALSE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    auto queue = kdx::CurrentQueue();
    std::lock_guard<std::mutex> lock(queue->mutex);
    auto it = kdx::FindLocked(*queue, hwnd, filterMin, filterMax);
    if (it == queue->messages.end()) return FALSE;
    if (msg) *msg = *it;
    // Removal does not depend on msg: a null msg with PM_REMOVE drops the message unread.
    if (removeFlags & PM_REMOVE) queue->messages.erase(it);
    return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    // The -1 counts as true in a plain while (GetMessage(...)) loop, so callers have to tell it
    // apart from a taken message.
    if (!msg) return -1;
    kdx::WaitForMessage(msg, hwnd, filterMin, filterMax, true, INFINITE);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL GetMessageTimeout(MSG* msg, DWORD timeoutMs) {
    return kdx::WaitForMessage(msg, 0, 0, 0, true, timeoutMs) ? TRUE : FALSE;
}

BOOL WaitMessageTimeout(DWORD timeoutMs) {
    return kdx::WaitForMessage(nullptr, 0, 0, 0, false, timeoutMs) ? TRUE : FALSE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const kdx::Waitable* const* objects, BOOL waitAll,
                                DWORD timeoutMs, DWORD /*wakeMask*/) {
    if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !objects)) return WAIT_FAILED;
    auto queue = kdx::CurrentQueue();
    std::vector<kdx::detail::WaitState*> states;
    states.reserve(count + 1);
    for (DWORD i = 0; i < count; ++i) {
        if (!objects[i]) return WAIT_FAILED;
        states.push_back(objects[i]->State().get());
    }
    // The queue goes last so that its index equals count: with two objects, a message gives
    // WAIT_OBJECT_0 + 2. It also takes part in waitAll, which then needs every object and a
    // message. The array holds raw pointers, so the caller must keep the objects alive during the
    // wait; the local shared pointer does so for the queue.
    states.push_back(queue.get());
    return kdx::detail::WaitOnStates(states.data(), static_cast<uint32_t>(states.size()), waitAll != FALSE,
                                     timeoutMs);
}

void PostQuitMessage(int exitCode) {
    // Appended like any other message, so an unfiltered GetMessage loop handles everything posted
    // earlier before it sees the quit.
    PostThreadMessage(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || msg->hwnd == 0) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
