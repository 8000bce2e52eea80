// Top-level windows between processes of one user: each published window
// listens on a Unix-domain socket in a folder only the user can enter
// ($XDG_RUNTIME_DIR/kdx-windows where the runtime folder is the user's own,
// else /tmp/kdx-windows-<uid>: a run as root with a user's environment
// makes nothing in the user's runtime folder). A folder there that the
// user cannot use (another user's, or one others may enter) is told once on
// standard error, with what to do, and no window is published. A socket's
// name carries a hash of the window's title, the process id and the window
// id; the window answers its title and takes WM_COPYDATA, which the sender
// waits for until the window has handled it. Both ends check that the peer
// runs as the same user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/win_types.h"

namespace kdx {

// Largest block a window takes by WM_COPYDATA from another process.
constexpr uint32_t kMaxCopyDataBytes = 64u << 20;

// The listening end of one published window; handles requests on a thread
// of its own and hands WM_COPYDATA to the window with SendMessage.
class ExchangeEndpoint {
public:
    // Null when the folder or the socket cannot be made.
    static std::unique_ptr<ExchangeEndpoint> Publish(HWND hwnd, const std::string& title);
    ~ExchangeEndpoint();
    ExchangeEndpoint(const ExchangeEndpoint&) = delete;
    ExchangeEndpoint& operator=(const ExchangeEndpoint&) = delete;

private:
    ExchangeEndpoint(HWND hwnd, std::string title, std::filesystem::path path, int listenFd, int stopFd);
    void Serve();
    void ServeOne(int fd);

    HWND hwnd_;
    std::string title_;
    std::filesystem::path path_;
    int listenFd_;
    int stopFd_;
    std::thread thread_;
};

// A window of another process whose title matches, as a window id of this
// process that carries WM_COPYDATA to it; 0 when there is none.
HWND FindForeignWindow(const std::string& title);

}  // namespace kdx
