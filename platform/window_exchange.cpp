#include "platform/window_exchange.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/registry_owner.h"
#include "platform/top_level_windows.h"
#include "platform/unique_fd.h"
#include "platform/window_messages.h"

namespace kdx {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMagic = 0x5744584B;  // "KXDW"
constexpr uint32_t kAskTitle = 1;
constexpr uint32_t kCopyData = 2;
constexpr uint32_t kMaxTitleBytes = 1024;
// How long a title question waits for a window that is busy.
constexpr int kTitleWaitSeconds = 5;

// One request, in the host's byte order (both ends run on this machine).
struct Request {
    uint32_t magic;
    uint32_t kind;
    uint64_t wParam;
    uint64_t dwData;
    uint32_t cbData;
    uint32_t reserved;
};
static_assert(sizeof(Request) == 32);

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The peer of a connected socket runs as this process's user.
bool PeerIsOwnUser(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return false;
    return cred.uid == ::geteuid();
}

void SetReceiveTimeout(int fd, int seconds) {
    timeval t{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
}

// Tells once a process, on standard error, that the folder of published
// windows `folder` cannot be used, why, and what to do; windows are then
// published to no other program.
void TellUnusable(const fs::path& folder, const std::string& why, const std::string& todo) {
    static std::mutex mutex;
    static std::set<fs::path> told;
    std::lock_guard<std::mutex> lock(mutex);
    if (!told.insert(folder).second) return;
    std::fprintf(stderr,
                 "KDX: the folder %s where windows are published to your other programs %s: no window is published "
                 "there, so your other programs find none. %s, then start again.\n",
                 folder.c_str(), why.c_str(), todo.c_str());
}

// The user's folder of published windows: in the runtime folder where that
// is this user's own, else /tmp/kdx-windows-<uid> (a run as root for a user,
// which keeps the user's XDG_RUNTIME_DIR, makes nothing in the user's
// folder). Made when missing, and used only when it is a real folder of
// this user that nobody else may enter; one that is not is told.
std::optional<fs::path> ExchangeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    const bool ownRuntime = runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
                            st.st_uid == ::geteuid();
    const fs::path folder = ownRuntime ? fs::path(runtime) / "kdx-windows"
                                       : fs::path("/tmp") / ("kdx-windows-" + std::to_string(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        TellUnusable(folder, std::string("cannot be made (") + std::strerror(errno) + ")",
                     "Make the folder above it writable by you");
        return std::nullopt;
    }
    if (::lstat(folder.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISDIR(st.st_mode)) {
        // Another user's entry in a shared folder (/tmp keeps the sticky
        // bit) may be removed by its owner and root only.
        const std::string remove = st.st_uid == ::geteuid() ? "rm " : "sudo rm ";
        TellUnusable(folder,
                     st.st_uid == ::geteuid() ? std::string("is not a folder")
                                              : "is not a folder and belongs to " + registry::UserText(st.st_uid),
                     "Remove it (" + remove + registry::ShellWord(folder.string()) + ")");
        return std::nullopt;
    }
    if (st.st_uid != ::geteuid()) {
        TellUnusable(folder, "belongs to " + registry::UserText(st.st_uid),
                     "Remove it (sudo rm -r " + registry::ShellWord(folder.string()) + ")");
        return std::nullopt;
    }
    if ((st.st_mode & 077) != 0) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 07777));
        TellUnusable(folder, std::string("may be entered by other users (mode ") + mode + ")",
                     "Make it yours alone (chmod 700 " + folder.string() + ")");
        return std::nullopt;
    }
    return folder;
}

uint32_t TitleHash(const std::string& title) {
    uint32_t h = 2166136261u;
    for (char c : title) {
        h ^= static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(c)));
        h *= 16777619u;
    }
    return h;
}

std::string HashPrefix(const std::string& title) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x-", TitleHash(title));
    return text;
}

bool SocketAddress(const fs::path& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// A connection to a published window, its peer checked; -1 when refused.
int Connect(const fs::path& path, bool* stale = nullptr) {
    sockaddr_un address;
    if (!SocketAddress(path, address)) return -1;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) return -1;
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (stale) *stale = errno == ECONNREFUSED;
        return -1;
    }
    if (!PeerIsOwnUser(fd.Get())) return -1;
    return fd.Release();
}

bool IsTitled(const fs::path& path, const std::string& title, bool& stale) {
    UniqueFd fd(Connect(path, &stale));
    if (fd.Get() < 0) return false;
    SetReceiveTimeout(fd.Get(), kTitleWaitSeconds);
    const Request ask{kMagic, kAskTitle, 0, 0, 0, 0};
    uint32_t length = 0;
    if (!WriteAll(fd.Get(), &ask, sizeof ask) || !ReadAll(fd.Get(), &length, sizeof length) ||
        length > kMaxTitleBytes)
        return false;
    std::string answer(length, '\0');
    if (!ReadAll(fd.Get(), answer.data(), length)) return false;
    return answer.size() == title.size() &&
           std::equal(answer.begin(), answer.end(), title.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The window of another process as a window of this one: WM_COPYDATA sent
// to it crosses to that process and returns its window's answer. Other
// messages are not carried.
class ForeignWindowSink : public MessageSink {
public:
    explicit ForeignWindowSink(fs::path path) : path_(std::move(path)) {}

    void Post(const MSG&) override {}
    uint32_t RemovePosted(UINT) override { return 0; }

    LRESULT Send(HWND, UINT msg, WPARAM wParam, LPARAM lParam) override {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (msg != WM_COPYDATA || !data || data->cbData > kMaxCopyDataBytes) return 0;
        if (data->cbData > 0 && !data->lpData) return 0;
        UniqueFd fd(Connect(path_));
        if (fd.Get() < 0) return 0;
        const Request request{kMagic, kCopyData, wParam, data->dwData, data->cbData, 0};
        int64_t result = 0;
        if (!WriteAll(fd.Get(), &request, sizeof request) || !WriteAll(fd.Get(), data->lpData, data->cbData) ||
            !ReadAll(fd.Get(), &result, sizeof result))
            return 0;
        return static_cast<LRESULT>(result);
    }

    const fs::path& Path() const { return path_; }

private:
    const fs::path path_;
};

// The foreign windows found so far, by socket path; a window whose socket
// is gone is let go at the next search.
struct ForeignWindows {
    std::mutex mutex;
    std::map<fs::path, HWND> windows;
};

ForeignWindows& Foreign() {
    static ForeignWindows table;
    return table;
}

}  // namespace

std::unique_ptr<ExchangeEndpoint> ExchangeEndpoint::Publish(HWND hwnd, const std::string& title) {
    const auto folder = ExchangeFolder();
    if (!folder) return nullptr;
    char name[64];
    std::snprintf(name, sizeof name, "%s%d-%08x", HashPrefix(title).c_str(), static_cast<int>(::getpid()), hwnd);
    const fs::path path = *folder / name;
    sockaddr_un address;
    if (!SocketAddress(path, address)) return nullptr;
    UniqueFd listenFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listenFd.Get() < 0) return nullptr;
    ::unlink(path.c_str());
    if (::bind(listenFd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return nullptr;
    ::chmod(path.c_str(), 0600);
    UniqueFd stopFd(::eventfd(0, EFD_CLOEXEC));
    if (::listen(listenFd.Get(), 8) != 0 || stopFd.Get() < 0) {
        ::unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<ExchangeEndpoint>(
        new ExchangeEndpoint(hwnd, title, path, listenFd.Release(), stopFd.Release()));
}

ExchangeEndpoint::ExchangeEndpoint(HWND hwnd, std::string title, fs::path path, int listenFd, int stopFd)
    : hwnd_(hwnd), title_(std::move(title)), path_(std::move(path)), listenFd_(listenFd), stopFd_(stopFd) {
    thread_ = std::thread([this] { Serve(); });
}

ExchangeEndpoint::~ExchangeEndpoint() {
    ::unlink(path_.c_str());
    const uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof one);
    // A request being handled ends when the window has handled it, or at
    // once when the window is gone.
    thread_.join();
    ::close(listenFd_);
    ::close(stopFd_);
}

void ExchangeEndpoint::Serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        UniqueFd fd(::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC));
        if (fd.Get() >= 0) ServeOne(fd.Get());
    }
}

void ExchangeEndpoint::ServeOne(int fd) {
    if (!PeerIsOwnUser(fd)) return;
    // A sender that stops half-way does not hold the window up for long.
    SetReceiveTimeout(fd, kTitleWaitSeconds);
    Request request{};
    if (!ReadAll(fd, &request, sizeof request) || request.magic != kMagic) return;
    if (request.kind == kAskTitle) {
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(title_.size(), kMaxTitleBytes));
        if (WriteAll(fd, &length, sizeof length)) WriteAll(fd, title_.data(), length);
        return;
    }
    if (request.kind != kCopyData || request.cbData > kMaxCopyDataBytes) return;
    std::vector<uint8_t> block(request.cbData);
    if (!ReadAll(fd, block.data(), block.size())) return;
    const COPYDATASTRUCT data{static_cast<uintptr_t>(request.dwData), request.cbData,
                              block.empty() ? nullptr : block.data()};
    const int64_t result = SendMessage(hwnd_, WM_COPYDATA, static_cast<WPARAM>(request.wParam),
                                       reinterpret_cast<LPARAM>(&data));
    WriteAll(fd, &result, sizeof result);
}

HWND FindForeignWindow(const std::string& title) {
    const auto folder = ExchangeFolder();
    if (!folder) return 0;
    ForeignWindows& foreign = Foreign();
    std::lock_guard<std::mutex> lock(foreign.mutex);
    for (auto it = foreign.windows.begin(); it != foreign.windows.end();) {
        std::error_code error;
        if (fs::exists(it->first, error)) {
            ++it;
            continue;
        }
        UnregisterWindow(it->second);
        it = foreign.windows.erase(it);
    }

    const std::string prefix = HashPrefix(title);
    const std::string own = prefix + std::to_string(::getpid()) + "-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(*folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.rfind(own, 0) == 0) continue;
        bool stale = false;
        if (!IsTitled(entry.path(), title, stale)) {
            // Nobody listens there any more: a window of a process that ended.
            if (stale) ::unlink(entry.path().c_str());
            continue;
        }
        auto known = foreign.windows.find(entry.path());
        if (known != foreign.windows.end()) return known->second;
        const HWND hwnd = RegisterWindow(std::make_shared<ForeignWindowSink>(entry.path()));
        if (hwnd) foreign.windows.emplace(entry.path(), hwnd);
        return hwnd;
    }
    return 0;
}

}  // namespace kdx
