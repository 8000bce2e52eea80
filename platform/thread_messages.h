// Per-thread message queues: PostThreadMessage to a thread id, PeekMessage
// and GetMessage for the calling thread's own queue, and a timed wait for
// the next message on kdx::Clock.
//
// A worker thread (kdx::Thread) gets its queue when it starts, before its
// function runs. Any other thread gets one on its first PeekMessage,
// GetMessage, wait or EnsureThreadMessageQueue call. A queue goes away when
// its thread ends; posting to it then fails.
#pragma once

#include <cstdint>

#include "platform/sync.h"
#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

struct MSG {
    HWND hwnd;       // 0 for a thread message
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;      // GetTickCount at posting
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// Wait mask accepted by MsgWaitForMultipleObjects (any message wakes).
constexpr DWORD QS_ALLINPUT = 0x04FF;
constexpr DWORD QS_POSTMESSAGE = 0x0008;

// Most messages a queue holds; a post beyond it fails.
constexpr uint32_t kThreadMessageQueueLimit = 10000;

// Queues a message to thread `threadId`. FALSE when the thread is unknown or
// has ended, or its queue is full.
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);

// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) the first message of the
// calling thread's queue that passes the filters, without waiting. hwnd 0
// passes every message, (HWND)-1 only thread messages, any other value only
// that window's. filterMin = filterMax = 0 passes every message number,
// else filterMin..filterMax inclusive. FALSE when none is queued.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);

// Waits (INFINITE) for a message that passes the filters and takes it.
// Returns 0 for WM_QUIT, -1 for a null msg, else non-zero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);

// Waits up to timeoutMs for any message and takes it. FALSE on time-out.
BOOL GetMessageTimeout(MSG* msg, DWORD timeoutMs);

// Waits up to timeoutMs until the calling thread's queue holds a message,
// without taking it. FALSE on time-out.
BOOL WaitMessageTimeout(DWORD timeoutMs);

// Waits for one (or all) of the objects or a queued message. Returns
// WAIT_OBJECT_0 + i for object i, WAIT_OBJECT_0 + count when a message is
// queued, WAIT_TIMEOUT or WAIT_FAILED. wakeMask is accepted for the
// kernel's spelling; every message wakes.
DWORD MsgWaitForMultipleObjects(DWORD count, const kdx::Waitable* const* objects, BOOL waitAll,
                                DWORD timeoutMs, DWORD wakeMask);

// Posts WM_QUIT (wParam = exitCode) to the calling thread.
void PostQuitMessage(int exitCode);

// Message translation is a keyboard matter with nothing to do here.
BOOL TranslateMessage(const MSG* msg);
// Hands a window message to its window (SendMessage to msg->hwnd);
// a thread message (hwnd 0) is not dispatched. Returns the handler's result.
LRESULT DispatchMessage(const MSG* msg);

namespace kdx {

// Creates the calling thread's queue when it has none.
void EnsureThreadMessageQueue();

// Waits until the calling thread's queue holds a message or the clock has
// moved on by timeoutMs, without taking the message; false when the time
// passed. For a worker that waits for its next tick: the wait never moves a
// virtual clock on (see Clock::WaitUntilTime).
bool WaitThreadMessageFor(DWORD timeoutMs);
// As WaitThreadMessageFor, until the clock reaches deadlineMs (a
// Clock::NowMs value): a worker that read the clock before it decided to
// wait measures from that reading, not from the moment the wait begins.
bool WaitThreadMessageUntil(uint64_t deadlineMs);

// Number of messages queued for thread `threadId`; -1 when it has no queue.
int32_t ThreadMessageCount(DWORD threadId);

namespace detail {
// Used by kdx::Thread: makes the queue of a new worker before it runs, and
// drops it when the worker's function has returned.
void CreateThreadMessageQueue(DWORD threadId);
void DestroyThreadMessageQueue(DWORD threadId);
}  // namespace detail

}  // namespace kdx

KDX_PLATFORM_API_END
