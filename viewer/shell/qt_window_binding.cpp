#include "viewer/shell/qt_window_binding.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include "platform/window_hooks.h"

namespace kdx::viewer {

namespace {

// Wakes the binding to handle its queue; one is outstanding at a time.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A message sent from another thread, waiting for its result.
struct SendRequest {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    LRESULT result = 0;

    void Finish(LRESULT value) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            result = value;
        }
        done.notify_all();
    }
};

struct Entry {
    MSG msg;
    std::shared_ptr<SendRequest> send;  // null for a posted message
};

}  // namespace

// The message sink behind the id. Posts and foreign sends are queued under
// a mutex and the Qt object is woken with an event; Close() (on the
// user-interface thread, before the object goes) ends all of it.
class QtWindowBinding::Sink : public MessageSink {
public:
    Sink(QObject* target, Handler handler)
        : target_(target), ownerThread_(target->thread()), handler_(std::move(handler)) {}

    void Post(const MSG& msg) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
        if (coalesced_.count(msg.message)) {
            for (const Entry& e : queue_)
                if (!e.send && e.msg.message == msg.message && e.msg.wParam == msg.wParam && e.msg.lParam == msg.lParam)
                    return;
        }
        queue_.push_back(Entry{msg, nullptr});
        WakeLocked();
    }

    LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (QThread::currentThread() == ownerThread_) return CallSent(hwnd, msg, wParam, lParam);
        auto request = std::make_shared<SendRequest>();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) return 0;
            queue_.push_back(Entry{MSG{hwnd, msg, wParam, lParam, 0}, request});
            WakeLocked();
        }
        std::unique_lock<std::mutex> lock(request->mutex);
        request->done.wait(lock, [&] { return request->finished; });
        return request->result;
    }

    uint32_t RemovePosted(UINT msg) override {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t before = queue_.size();
        std::erase_if(queue_, [&](const Entry& e) { return !e.send && (msg == WM_NULL || e.msg.message == msg); });
        return static_cast<uint32_t>(before - queue_.size());
    }

    // Handles what is queued, oldest first (user-interface thread).
    void Drain() {
        for (;;) {
            Entry entry;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (closed_ || queue_.empty()) {
                    wakePending_ = false;
                    return;
                }
                entry = std::move(queue_.front());
                queue_.pop_front();
            }
            if (entry.send) {
                entry.send->Finish(CallSent(entry.msg.hwnd, entry.msg.message, entry.msg.wParam, entry.msg.lParam));
            } else {
                Call(entry.msg.message, entry.msg.wParam, entry.msg.lParam);
            }
        }
    }

    void Close() {
        std::deque<Entry> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
            dropped.swap(queue_);
        }
        for (Entry& e : dropped)
            if (e.send) e.send->Finish(0);
    }

    void SetHandler(Handler handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        handler_ = std::move(handler);
    }

    void SetCoalesced(UINT msg) {
        std::lock_guard<std::mutex> lock(mutex_);
        coalesced_.insert(msg);
    }

    void Sync() const { std::lock_guard<std::mutex> lock(mutex_); }

    size_t Pending() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }

private:
    // A sent message: the user-interface thread's window hooks see it first.
    LRESULT CallSent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        kdx::CallWndProcHooks(hwnd, msg, wParam, lParam);
        return Call(msg, wParam, lParam);
    }

    LRESULT Call(UINT msg, WPARAM wParam, LPARAM lParam) {
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) return 0;
            handler = handler_;
        }
        return handler ? handler(msg, wParam, lParam) : 0;
    }

    void WakeLocked() {
        if (wakePending_) return;
        wakePending_ = true;
        QCoreApplication::postEvent(target_, new QEvent(kWakeEvent));
    }

    mutable std::mutex mutex_;
    QObject* target_;  // used only while not closed
    QThread* ownerThread_;
    Handler handler_;
    std::deque<Entry> queue_;
    std::set<UINT> coalesced_;
    bool wakePending_ = false;
    bool closed_ = false;
};

QtWindowBinding::QtWindowBinding(Handler handler, QObject* parent)
    : QObject(parent), sink_(std::make_shared<Sink>(this, std::move(handler))) {
    hwnd_ = RegisterWindow(sink_);
}

QtWindowBinding::~QtWindowBinding() { Unbind(); }

void QtWindowBinding::SetHandler(Handler handler) { sink_->SetHandler(std::move(handler)); }

void QtWindowBinding::SetCoalesced(UINT msg) { sink_->SetCoalesced(msg); }

size_t QtWindowBinding::PendingCount() const { return sink_->Pending(); }

void QtWindowBinding::Unbind() {
    if (!hwnd_) return;
    sink_->Close();
    UnregisterWindow(hwnd_);
    hwnd_ = 0;
}

bool QtWindowBinding::event(QEvent* event) {
    // A wake-up was made under the queue's lock on the posting thread; taking
    // that lock first orders this read after it for the thread checker, which
    // cannot see the lock of Qt's own event queue.
    sink_->Sync();
    if (event->type() == kWakeEvent) {
        sink_->Drain();
        return true;
    }
    return QObject::event(event);
}

}  // namespace kdx::viewer
