/*
 * Checks that window-procedure hooks set on a thread run before the window a message is sent to,
 * and that power notices take the same path. The hooks and the handlers of recording sinks append
 * a line each to one shared log, and the tests compare the whole log, so order, repeats and
 * omissions all count. Each test clears that log first and removes its hooks before it ends, since
 * both outlive the test body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/power_broadcast.h"
#include "platform/testing/power_events.h"
#include "platform/thread.h"
#include "platform/top_level_windows.h"
#include "platform/window_hooks.h"
#include "platform/window_messages.h"

namespace {

// WM_USER is 1024, so the logs below show this message as 1025.
constexpr UINT kPing = WM_USER + 1;

// What the hooks and windows of a test saw, in order.
std::vector<std::string> g_seen;
// FirstHook passes its own handle on to CallNextHookEx, so the handle is kept where a plain
// function can reach it.
HHOOK g_first = nullptr;

LRESULT FirstHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    g_seen.push_back("first " + std::to_string(call->message) + " " + std::to_string(call->wParam));
    return CallNextHookEx(g_first, code, wParam, lParam);
}

LRESULT SecondHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    g_seen.push_back("second " + std::to_string(call->message));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The handler answers 5, so a test can tell from the result of SendMessage that the hooks on the
// way passed the window's answer back.
std::shared_ptr<kdx::RecordingMessageSink> SeeingSink(const std::string& name) {
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    sink->SetSendHandler([name](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
        g_seen.push_back(name + " " + std::to_string(msg) + " " + std::to_string(wParam));
        return 5;
    });
    return sink;
}

TEST(WindowHooks, ThreadHooksSeeSentMessagesBeforeTheWindowNewestFirst) {
    g_seen.clear();
    auto sink = SeeingSink("window");
    kdx::WindowBinding window(sink);
    g_first = SetWindowsHookExA(WH_CALLWNDPROC, FirstHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_first, nullptr);
    HHOOK second = SetWindowsHookExA(WH_CALLWNDPROC, SecondHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(second, nullptr);

    EXPECT_EQ(SendMessage(window.Hwnd(), kPing, 3, 0), 5);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"second 1025", "first 1025 3", "window 1025 3"}));

    // Posted messages pass no hook.
    g_seen.clear();
    EXPECT_TRUE(PostMessage(window.Hwnd(), kPing, 4, 0));
    EXPECT_TRUE(g_seen.empty());

    // A message sent from another thread is handled there, where these
    // hooks are not installed.
    kdx::Thread other;
    const HWND hwnd = window.Hwnd();
    ASSERT_TRUE(other.Start([hwnd]() -> DWORD { return static_cast<DWORD>(SendMessage(hwnd, kPing, 6, 0)); }));
    ASSERT_TRUE(other.Join(INFINITE));
    // Join has returned, so the other thread's write to the unlocked log is complete before it is
    // read here.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"window 1025 6"}));

    g_seen.clear();
    EXPECT_TRUE(UnhookWindowsHookEx(second));
    EXPECT_FALSE(UnhookWindowsHookEx(second));
    SendMessage(window.Hwnd(), kPing, 7, 0);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"first 1025 7", "window 1025 7"}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_first));
    g_first = nullptr;

    // Only one thread's window-procedure hooks are kept.
    EXPECT_EQ(SetWindowsHookExA(WH_CALLWNDPROC, FirstHook, nullptr, 0), nullptr);
    EXPECT_EQ(SetWindowsHookExA(2, FirstHook, nullptr, GetCurrentThreadId()), nullptr);
    EXPECT_EQ(CallNextHookEx(nullptr, HC_ACTION, 0, 0), 0);
}

TEST(WindowHooks, PowerNoticesReachEveryTopLevelWindowThroughTheHooks) {
    g_seen.clear();
    kdx::WindowBinding plain(SeeingSink("plain"));
    kdx::WindowBinding main(SeeingSink("main"));
    kdx::WindowBinding tool(SeeingSink("tool"));
    kdx::TopLevelWindow mainTop(main.Hwnd(), "KDX");
    kdx::TopLevelWindow toolTop(tool.Hwnd(), "Tool");
    g_first = SetWindowsHookExA(WH_CALLWNDPROC, FirstHook, nullptr, GetCurrentThreadId());

    kdx::testing::InjectSuspend();
    kdx::testing::InjectResume();
    // Each notice goes to main and then to tool, and the hook runs once for each window: two
    // notices, two windows and two lines apiece make eight. The plain window is bound but not
    // registered as top-level, so it must not appear.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"first 536 4", "main 536 4", "first 536 4", "tool 536 4",
                                                "first 536 7", "main 536 7", "first 536 7", "tool 536 7"}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_first));
    g_first = nullptr;
}

}  // namespace
