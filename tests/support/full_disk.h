// Runs part of a test against a full disk: a child process, in a mount
// namespace of its own, mounts a 1 MB tmpfs on the given folder and runs
// the body there. The body makes what must survive, fills the disk to the
// free room it wants (Fill), and then does what should fail; it answers
// with an empty text when every check held, else with what went wrong.
// Where the system refuses namespaces or the mount, the answer starts
// with "skip:" and the test skips.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kdx::test {

// Collects what a body found wrong; its text is the body's answer.
class DiskChecks {
public:
    void operator()(bool held, const char* what) {
        if (!held) failed_ += std::string(what) + "; ";
    }
    const std::string& Answer() const { return failed_; }

private:
    std::string failed_;
};

// Fills the tmpfs until only about `freeBytes` stay free.
using FillDisk = std::function<bool(size_t freeBytes)>;
using FullDiskBody = std::function<std::string(const std::filesystem::path& folder, const FillDisk& fill)>;

namespace full_disk_detail {

inline bool WriteText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A private mount namespace: as root directly, else inside a user
// namespace that maps this user to root.
inline bool PrivateMounts() {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        WriteText("/proc/self/setgroups", "deny");
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

inline bool Fill(const std::filesystem::path& folder, size_t freeBytes) {
    const std::string path = (folder / ".filler").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::vector<char> block(4096, 'f');
    off_t size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n <= 0) break;
        size += n;
    }
    const bool full = errno == ENOSPC;
    const off_t keep = size > static_cast<off_t>(freeBytes) ? size - static_cast<off_t>(freeBytes) : 0;
    const bool ok = full && ::ftruncate(fd, keep) == 0;
    ::close(fd);
    return ok;
}

}  // namespace full_disk_detail

inline std::string OnFullDisk(const std::filesystem::path& folder, const FullDiskBody& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string answer;
        if (!full_disk_detail::PrivateMounts()) {
            answer = "skip: no private mount namespace";
        } else if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
            answer = "skip: no tmpfs mount";
        } else {
            answer = body(folder, [&](size_t freeBytes) { return full_disk_detail::Fill(folder, freeBytes); });
        }
        (void)!::write(pipeFds[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char chunk[512];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) answer.append(chunk, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended abnormally: " + answer;
    return answer;
}

}  // namespace kdx::test
