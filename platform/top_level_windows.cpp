/*
 * Keeps a locked list of this process's titled windows and searches it for FindWindowA, which asks
 * other processes only when a title has no match here. Each TopLevelWindow adds its entry when
 * made and removes it when destroyed. Publishing, foreign searches and the observer all run
 * outside the list's lock.
 */
#include "platform/top_level_windows.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/window_exchange.h"

namespace kdx {

namespace {

struct Entry {
    HWND hwnd;
    std::string title;
};

struct WindowList {
    std::mutex mutex;
    std::vector<Entry> windows;
    std::function<void(const std::string&, HWND)> observer;
};

WindowList& List() {
    static WindowList list;
    return list;
}

bool SameTitle(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter where char is signed: tolower is undefined for negative values
               // other than EOF, and a byte such as 0xE9 would arrive as -23.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A null title matches the first entry, the oldest window; among equal titles the oldest wins too.
HWND FindOwnWindow(const char* title) {
    WindowList& list = List();
    std::lock_guard<std::mutex> lock(list.mutex);
    for (const Entry& e : list.windows)
        if (!title || SameTitle(e.title, title)) return e.hwnd;
    return 0;
}

}  // namespace

TopLevelWindow::TopLevelWindow(HWND hwnd, std::string title) : hwnd_(hwnd) {
    // Comes before the title is moved into the list entry below, which leaves the string
    // unspecified.
    endpoint_ = ExchangeEndpoint::Publish(hwnd, title);
    WindowList& list = List();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.windows.push_back(Entry{hwnd, std::move(title)});
}

TopLevelWindow::~TopLevelWindow() {
    {
        WindowList& list = List();
        std::lock_guard<std::mutex> lock(list.mutex);
        auto it = std::find_if(list.windows.begin(), list.windows.end(), [&](const Entry& e) { return e.hwnd == hwnd_; });
        if (it != list.windows.end()) list.windows.erase(it);
    }
    endpoint_.reset();
}

std::vector<HWND> TopLevelWindows() {
    WindowList& list = List();
    std::lock_guard<std::mutex> lock(list.mutex);
    std::vector<HWND> windows;
    for (const Entry& e : list.windows) windows.push_back(e.hwnd);
    return windows;
}

void SetWindowSearchObserver(std::function<void(const std::string& title, HWND found)> observer) {
    WindowList& list = List();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.observer = std::move(observer);
}

}  // namespace kdx

HWND FindWindowA(const char* className, const char* windowName) {
    HWND found = 0;
    // A class name skips both searches, but the observer is still told, with 0 as the result.
    if (!className) {
        found = kdx::FindOwnWindow(windowName);
        if (!found && windowName) found = kdx::FindForeignWindow(windowName);
    }
    std::function<void(const std::string&, HWND)> observer;
    {
        kdx::WindowList& list = kdx::List();
        std::lock_guard<std::mutex> lock(list.mutex);
        // Copied so that it runs without the lock and may itself search or replace the observer. A
        // call already under way can therefore still reach an observer that was just removed.
        observer = list.observer;
    }
    if (observer) observer(windowName ? windowName : "", found);
    return found;
}
