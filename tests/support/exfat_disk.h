// An exFAT disk of a test's own, the kind a camera's removable disk carries:
// an image made with mkfs.exfat on a loop device of its own, mounted
// through the user-space exFAT driver. That driver numbers files afresh at
// each mount, in the order they are looked up, gives no birth time or
// generation, and shows every folder 0777 (umask=000). Taking the disk out
// and putting it back is an unmount and a mount. Needs root, exfatprogs,
// exfat-fuse and a loop device; Why() says which was missing.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace kdx::test {

class ExfatDisk {
public:
    // Makes the image (`megabytes` large) and mounts it.
    explicit ExfatDisk(int megabytes = 8) : work_("exfat-disk") {
        if (::geteuid() != 0) {
            why_ = "mounting a disk image needs root";
            return;
        }
        const std::filesystem::path image = work_ / "disk.img";
        mount_ = work_ / "disk";
        std::filesystem::create_directory(mount_);
        {
            std::ofstream(image).close();
            std::filesystem::resize_file(image, static_cast<uintmax_t>(megabytes) << 20);
        }
        if (Run({"mkfs.exfat", image.string()}) != 0) {
            why_ = "no mkfs.exfat (exfatprogs)";
            return;
        }
        device_ = Output({"losetup", "-f", "--show", image.string()});
        if (device_.empty()) {
            why_ = "no loop device";
            return;
        }
        if (!Mount()) why_ = "no user-space exfat driver (exfat-fuse) or no FUSE here";
    }
    ~ExfatDisk() {
        if (mounted_) Unmount();
        if (!device_.empty()) Run({"losetup", "-d", device_});
    }
    ExfatDisk(const ExfatDisk&) = delete;
    ExfatDisk& operator=(const ExfatDisk&) = delete;

    // Empty when the disk is mounted and ready; else why there is none.
    const std::string& Why() const { return why_; }
    const std::filesystem::path& Path() const { return mount_; }
    std::filesystem::path operator/(const std::string& name) const { return mount_ / name; }

    bool Mount() {
        mounted_ = Run({"mount.exfat-fuse", "-o", "umask=000", device_, mount_.string()}) == 0;
        return mounted_;
    }
    bool Unmount() {
        if (Run({"umount", mount_.string()}) != 0) return false;
        mounted_ = false;
        return true;
    }
    // Out and in again: every file gets a new number.
    bool Remount() { return Unmount() && Mount(); }

    // Runs a program and waits for it, its output dropped; its exit status,
    // -1 when it could not run.
    static int Run(const std::vector<std::string>& argv, const char* umaskFor = nullptr) {
        // Everything the child needs is made before the fork: between fork
        // and exec a child of a program with threads only makes calls that
        // are safe there.
        std::vector<char*> args = Arguments(argv);
        const mode_t mask = umaskFor ? static_cast<mode_t>(std::stoi(umaskFor, nullptr, 8)) : 0;
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (umaskFor) ::umask(mask);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        return StatusOf(pid);
    }

private:
    // The first line a program writes, empty when it failed.
    std::string Output(const std::vector<std::string>& argv) {
        const std::string out = (work_ / "output").string();
        std::vector<char*> args = Arguments(argv);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) return std::string();
        if (pid == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        const int status = StatusOf(pid);
        std::string line;
        std::ifstream in(out);
        std::getline(in, line);
        return status == 0 ? line : std::string();
    }

    // The argument vector of `argv` for exec, ending in a null.
    static std::vector<char*> Arguments(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        return args;
    }

    // Waits for the child `pid`: its exit status, -1 when it did not exit.
    static int StatusOf(pid_t pid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempFolder work_;
    std::filesystem::path mount_;
    std::string device_;
    std::string why_;
    bool mounted_ = false;
};

// Copies the folder `from` to the new folder `to` with cp: "-a" keeps modes
// and times, "-r" makes them anew under `umask` (octal text, e.g. "002").
inline bool CopyFolder(const std::filesystem::path& from, const std::filesystem::path& to, const char* how,
                       const char* umask = "022") {
    return ExfatDisk::Run({"cp", how, from.string(), to.string()}, umask) == 0;
}

}  // namespace kdx::test
