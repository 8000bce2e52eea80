// Top-level windows: window ids (window_messages.h) that carry a title.
// The process's power broadcast reaches them (power_broadcast.h), and
// FindWindowA finds them by title: in this process, and in the other
// processes of the same user, whose top-level windows accept WM_COPYDATA
// from here (window_exchange.h carries it between processes).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

// A block of data sent to a window of this or another process. The
// receiver reads it only while it handles the message.
constexpr UINT WM_COPYDATA = 0x004A;
struct COPYDATASTRUCT {
    uintptr_t dwData;
    DWORD cbData;
    const void* lpData;
};

// The top-level window titled windowName (compared without case); 0 when
// there is none. Windows have no classes here: a class name finds nothing.
HWND FindWindowA(const char* className, const char* windowName);

namespace kdx {

class ExchangeEndpoint;

// Makes a bound window id a top-level window with a title for the life of
// the object, and publishes it to the user's other processes.
class TopLevelWindow {
public:
    TopLevelWindow(HWND hwnd, std::string title);
    ~TopLevelWindow();
    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    HWND Hwnd() const { return hwnd_; }
    // Whether other processes can reach the window.
    bool Published() const { return endpoint_ != nullptr; }

private:
    HWND hwnd_;
    std::unique_ptr<ExchangeEndpoint> endpoint_;
};

// The process's top-level windows, oldest first.
std::vector<HWND> TopLevelWindows();

// Told of every FindWindowA: the title looked for and the window found (0
// for none). For tracing; null removes it.
void SetWindowSearchObserver(std::function<void(const std::string& title, HWND found)> observer);

}  // namespace kdx

KDX_PLATFORM_API_END
