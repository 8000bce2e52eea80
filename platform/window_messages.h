// Window messages between threads and libraries. A window is a 32-bit id
// (HWND) that its owner binds to a sink: PostMessage hands the message to
// the sink's Post from any thread (the sink queues it for the owner's
// thread), SendMessage calls the sink's Send directly and returns its
// result. A message to an id that is not bound, or no longer bound, is
// dropped and the call answers FALSE / 0.
//
// The viewer binds its windows to its widgets; libraries and tests bind an
// id to a RecordingMessageSink.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/thread_messages.h"
#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

// The receiving side of a window.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Queue msg for the owner (called on the posting thread; must not block
    // for long).
    virtual void Post(const MSG& msg) = 0;
    // Handle the message now, on the calling thread, and return its result.
    virtual LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // Drop queued messages numbered `msg` (all when msg is WM_NULL) that
    // have not been handled yet; returns how many were dropped.
    virtual uint32_t RemovePosted(UINT msg) = 0;
};

// Binds a fresh window id to `sink`. The id is never 0 and is not handed
// out again in this process.
HWND RegisterWindow(std::shared_ptr<MessageSink> sink);
// Unbinds the id; after it returns no Post, Send or RemovePosted call runs
// on the sink any more (unless the calling thread is inside one itself).
// False when the id was not bound.
bool UnregisterWindow(HWND hwnd);

// Drops the queued messages numbered `msg` (all with WM_NULL) of one window.
uint32_t RemovePostedMessages(HWND hwnd, UINT msg);

// Owns one window id for its lifetime.
class WindowBinding {
public:
    explicit WindowBinding(std::shared_ptr<MessageSink> sink) : hwnd_(RegisterWindow(std::move(sink))) {}
    ~WindowBinding() {
        if (hwnd_) UnregisterWindow(hwnd_);
    }
    WindowBinding(const WindowBinding&) = delete;
    WindowBinding& operator=(const WindowBinding&) = delete;

    HWND Hwnd() const { return hwnd_; }
    // Unbinds now (the destructor then does nothing).
    void Release() {
        if (hwnd_) UnregisterWindow(hwnd_);
        hwnd_ = 0;
    }

private:
    HWND hwnd_;
};

// A sink that records posted messages in a queue, for library code without
// a user interface and for tests. Sent messages go to an optional handler
// (and are recorded in Sent()).
class RecordingMessageSink : public MessageSink {
public:
    using SendHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    void Post(const MSG& msg) override;
    LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    uint32_t RemovePosted(UINT msg) override;

    void SetSendHandler(SendHandler handler);

    // Takes the first queued message, waiting up to timeoutMs (kdx::Clock).
    bool Take(MSG* out, DWORD timeoutMs);
    // Takes the first queued message numbered `message`, waiting up to
    // timeoutMs; other messages stay queued.
    bool TakeMessage(UINT message, MSG* out, DWORD timeoutMs);
    // Waits up to timeoutMs until at least `count` messages are queued.
    bool WaitForCount(size_t count, DWORD timeoutMs);

    size_t Count() const;
    std::vector<MSG> Posted() const;  // copy of the queue, oldest first
    std::vector<MSG> Sent() const;    // every message sent so far
    void Clear();

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<MSG> queue_;
    std::vector<MSG> sent_;
    SendHandler handler_;
};

}  // namespace kdx

// Queues a message to window hwnd. hwnd 0 posts a thread message to the
// calling thread. FALSE when the window is not bound.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the window's handler now and returns its result; 0 when the window
// is not bound.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// True while hwnd is bound.
BOOL IsWindow(HWND hwnd);

KDX_PLATFORM_API_END
