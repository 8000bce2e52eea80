// A disk of its own for a test: an ext2 image (128-byte inodes, whole-
// second file times) mounted from a loop device in a private mount
// namespace, where the test program runs the current test again. The run
// inside finds the disk through MountedDisk(); the run outside learns how
// the inner run ended, or why there is no disk (no e2fsprogs, no mount
// namespace, no loop device), so the test can skip.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace zvctest {

// Where the disk is mounted, in the run inside the mount namespace.
inline constexpr char kMountedDiskVariable[] = "KDX_TEST_MOUNTED_DISK";

// Runs `argv` and waits for it; its exit status, -1 when it could not run
// or did not exit.
inline int RunProgram(const std::vector<std::string>& argv, bool quiet) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The disk's mount point in the run inside the namespace; null outside.
inline const char* MountedDisk() { return std::getenv(kMountedDiskVariable); }

// How the run of the current test on its own disk went: `skipped` tells
// why there was none, else `status` is the inner run's exit status.
struct DiskRun {
    std::string skipped;
    int status = 0;
};

// Makes the disk image, mounts it in a mount namespace of its own (as
// root) and runs the current test there, its output shown.
inline DiskRun RunCurrentTestOnOwnDisk() {
    // The inner run cannot mount the disk.
    constexpr int kNoDisk = 77;
    kdx::test::TempFolder work("mounted-disk");
    const std::filesystem::path image = work / "disk.img", mount = work / "disk";
    std::filesystem::create_directory(mount);
    if (RunProgram({"truncate", "-s", "32M", image.string()}, true) != 0 ||
        RunProgram({"mkfs.ext2", "-q", "-F", "-I", "128", image.string()}, true) != 0)
        return {"no ext2 disk image could be made (mkfs.ext2 of e2fsprogs)"};
    if (RunProgram({"unshare", "--mount", "true"}, true) != 0) return {"no mount namespace of our own"};
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {"this program's own path is not known"};
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    ::setenv(kMountedDiskVariable, mount.c_str(), 1);
    const int status = RunProgram({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                                   "mount -o loop \"$1\" \"$2\" 2>/dev/null || exit 77; exec \"$3\" \"$4\"", "sh",
                                   image.string(), mount.string(), self.string(), filter},
                                  false);
    ::unsetenv(kMountedDiskVariable);
    if (status == kNoDisk) return {"the disk image could not be mounted (a loop device is needed)"};
    return {"", status};
}

// The whole body of a test that runs on its own disk: `check` with the
// disk's mount point in the run inside; outside, the run inside started
// and its end checked, or the test skipped where no disk can be had.
inline void CheckOnOwnDisk(const std::function<void(const std::filesystem::path& disk)>& check) {
    if (const char* disk = MountedDisk()) {
        check(disk);
        return;
    }
    const DiskRun run = RunCurrentTestOnOwnDisk();
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_EQ(run.status, 0) << "the run on the disk failed (its output is above)";
}

}  // namespace zvctest
