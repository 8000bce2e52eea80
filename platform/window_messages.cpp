/*
 * Maps window ids to message sinks and carries posts and sends to them on the calling thread.
 * PostMessage, SendMessage and RemovePostedMessages go through CallSink, which looks the id up in
 * the shared WindowTable, counts the call on its Binding and runs the sink with no lock held.
 * UnregisterWindow first takes the id out of the table, then marks the binding dead and waits on
 * that count. RecordingMessageSink is a sink that queues posts for waiting threads and logs sends
 * before its handler answers them.
 */
#include "platform/window_messages.h"

#include <algorithm>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/window_hooks.h"

namespace kdx {

namespace {

// One bound window. Calls into the sink are counted so that unbinding can
// wait until none runs any more; calls never hold a lock, so a post does
// not wait for a long send and a handler may post, send or unbind freely.
struct Binding {
    std::shared_ptr<MessageSink> sink;
    std::mutex mutex;
    std::condition_variable idle;
    // Read and cleared under the same mutex that guards activeCalls, so once it is false no new
    // call can be counted.
    bool alive = true;
    int activeCalls = 0;
};

// The bindings the calling thread is inside of, innermost last.
thread_local std::vector<const Binding*> t_activeBindings;

// Its mutex covers only the map and the id counter. It is released before a binding's own mutex is
// taken, so the two are never held together.
class WindowTable {
public:
    static WindowTable& Instance() {
        static WindowTable table;
        return table;
    }

    HWND Add(std::shared_ptr<MessageSink> sink) {
        auto binding = std::make_shared<Binding>();
        binding->sink = std::move(sink);
        std::lock_guard<std::mutex> lock(mutex_);
        HWND id;
        do {
            // Ids count up from 65536. After the counter wraps, 0 (the failure answer of
            // RegisterWindow), the all-ones id and ids still bound are passed over.
            id = nextId_++;
        } while (id == 0 || id == static_cast<HWND>(-1) || bindings_.count(id) != 0);
        bindings_.emplace(id, std::move(binding));
        return id;
    }

    std::shared_ptr<Binding> Remove(HWND hwnd) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = bindings_.find(hwnd);
        if (it == bindings_.end()) return nullptr;
        auto binding = std::move(it->second);
        bindings_.erase(it);
        return binding;
    }

    std::shared_ptr<Binding> Find(HWND hwnd) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = bindings_.find(hwnd);
        return it == bindings_.end() ? nullptr : it->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<HWND, std::shared_ptr<Binding>> bindings_;
    HWND nextId_ = 0x00010000u;
};

// Runs fn(sink) when hwnd is bound and alive; false otherwise.
template <class Fn>
bool CallSink(HWND hwnd, Fn&& fn) {
    // This shared pointer keeps the record alive until Leave has run, even if the handler unbinds
    // its own window and the table drops its reference.
    auto binding = WindowTable::Instance().Find(hwnd);
    if (!binding) return false;
    {
        std::lock_guard<std::mutex> lock(binding->mutex);
        if (!binding->alive || !binding->sink) return false;
        ++binding->activeCalls;
    }
    t_activeBindings.push_back(binding.get());
    // A destructor does the uncounting, so it also happens when the sink throws.
    struct Leave {
        Binding& b;
        ~Leave() {
            t_activeBindings.pop_back();
            std::lock_guard<std::mutex> lock(b.mutex);
            if (--b.activeCalls == 0) b.idle.notify_all();
        }
    } leave{*binding};
    fn(*binding->sink);
    return true;
}

}  // namespace

HWND RegisterWindow(std::shared_ptr<MessageSink> sink) {
    if (!sink) return 0;
    return WindowTable::Instance().Add(std::move(sink));
}

bool UnregisterWindow(HWND hwnd) {
    auto binding = WindowTable::Instance().Remove(hwnd);
    if (!binding) return false;
    // Calls this thread is inside of cannot end before we return; wait only
    // for the others.
    const int own = static_cast<int>(
        std::count(t_activeBindings.begin(), t_activeBindings.end(), binding.get()));
    std::unique_lock<std::mutex> lock(binding->mutex);
    // A thread that found the binding before it left the table, but has not been counted yet, sees
    // this and gives up.
    binding->alive = false;
    binding->idle.wait(lock, [&] { return binding->activeCalls <= own; });
    return true;
}

uint32_t RemovePostedMessages(HWND hwnd, UINT msg) {
    uint32_t removed = 0;
    CallSink(hwnd, [&](MessageSink& sink) { removed = sink.RemovePosted(msg); });
    return removed;
}

void RecordingMessageSink::Post(const MSG& msg) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(msg);
    }
    // Waiters may want different things (any message, one kind, a count), so all are woken to test
    // their own condition.
    cv_.notify_all();
}

LRESULT RecordingMessageSink::Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A sent message is handled on the sending thread: its hooks see it first.
    CallWndProcHooks(hwnd, msg, wParam, lParam);
    SendHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount()});
        // The handler is copied so it can run unlocked: it may post to this sink, read its records
        // or replace the handler without deadlock.
        handler = handler_;
    }
    return handler ? handler(hwnd, msg, wParam, lParam) : 0;
}

// WM_NULL stands for every message here. With five queued and two matching msg, the two go, the
// rest keep their order and 2 is returned.
uint32_t RecordingMessageSink::RemovePosted(UINT msg) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t before = queue_.size();
    if (msg == WM_NULL) {
        queue_.clear();
    } else {
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const MSG& m) { return m.message == msg; }),
                     queue_.end());
    }
    return static_cast<uint32_t>(before - queue_.size());
}

void RecordingMessageSink::SetSendHandler(SendHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

bool RecordingMessageSink::Take(MSG* out, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!Clock::Instance().WaitFor(lock, cv_, timeoutMs, [&] { return !queue_.empty(); })) return false;
    // A null out still consumes the message.
    if (out) *out = queue_.front();
    queue_.pop_front();
    return true;
}

bool RecordingMessageSink::TakeMessage(UINT message, MSG* out, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto found = queue_.end();
    bool ok = Clock::Instance().WaitFor(lock, cv_, timeoutMs, [&] {
        // Searched anew on each check, since a post or removal during the wait may invalidate an
        // earlier iterator. The one found is used before the lock is let go.
        found = std::find_if(queue_.begin(), queue_.end(), [&](const MSG& m) { return m.message == message; });
        return found != queue_.end();
    });
    if (!ok) return false;
    if (out) *out = *found;
    queue_.erase(found);
    return true;
}

// Counts what is queued at that moment and removes nothing, so messages already taken do not
// count.
bool RecordingMessageSink::WaitForCount(size_t count, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return Clock::Instance().WaitFor(lock, cv_, timeoutMs, [&] { return queue_.size() >= count; });
}

size_t RecordingMessageSink::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

std::vector<MSG> RecordingMessageSink::Posted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<MSG>(queue_.begin(), queue_.end());
}

std::vector<MSG> RecordingMessageSink::Sent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

void RecordingMessageSink::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    sent_.clear();
}

}  // namespace kdx

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == 0) return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
    const MSG m{hwnd, msg, wParam, lParam, GetTickCount()};
    // TRUE means a live sink was called, not that it kept the message.
    return kdx::CallSink(hwnd, [&](kdx::MessageSink& sink) { sink.Post(m); }) ? TRUE : FALSE;
}

// A result of 0 may be the sink's own answer or mean that no window is bound to hwnd.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    kdx::CallSink(hwnd, [&](kdx::MessageSink& sink) { result = sink.Send(hwnd, msg, wParam, lParam); });
    return result;
}

// Only a snapshot: another thread may unbind the window right after the lookup.
BOOL IsWindow(HWND hwnd) { return kdx::WindowTable::Instance().Find(hwnd) ? TRUE : FALSE; }
