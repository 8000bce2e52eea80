// A program of the build that a test run as root starts as another user
// (it drops to the user in a forked child). Where the user may not reach
// the program (a checkout under a folder only its owner may enter, as a
// root user's clone in its home folder), the child sees the program's own
// folder (with the libraries and modules beside it, which the program
// finds there) through a folder the user may enter, bound there in a mount
// namespace of the child's own. Where that cannot be done either, the test
// skips with the reason.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace kdx::test {

class ProgramAsUser {
public:
    // Looks, in a child dropped to the user, whether it may run `program`;
    // where not, prepares a folder the user may enter to see the
    // program's folder through, and checks that a child sees it there.
    ProgramAsUser(const std::filesystem::path& program, uid_t uid, gid_t gid)
        : program_(program.string()), uid_(uid), gid_(gid) {
        if (Probe(false)) {
            path_ = program_;
            return;
        }
        std::filesystem::permissions(reach_.Path(), std::filesystem::perms::owner_all |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::group_exec |
                                                        std::filesystem::perms::others_read |
                                                        std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::replace);
        folder_ = program.parent_path().string();
        bound_ = reach_.Path().string();
        path_ = (reach_.Path() / program.filename()).string();
        if (!Probe(true)) {
            reason_ = "uid " + std::to_string(uid) + " may not run " + program_ +
                      " (a folder above it is closed to other users), and no mount namespace of its own lets it "
                      "see the program's folder elsewhere";
            path_.clear();
        }
    }

    // False when the user cannot be made to reach the program; Reason()
    // tells why.
    bool Usable() const { return !path_.empty(); }
    const std::string& Reason() const { return reason_; }
    // The path the child runs: the program's own, or its place in the
    // folder bound for the user.
    const std::string& Path() const { return path_; }

    // In the forked child, still root: binds the program's folder where
    // the user needs that, then becomes the user. Only calls that are safe
    // between fork and exec. False when either fails.
    bool BecomeUser() const {
        if (!bound_.empty() &&
            (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount(folder_.c_str(), bound_.c_str(), nullptr, MS_BIND, nullptr) != 0))
            return false;
        return ::setgroups(0, nullptr) == 0 && ::setresgid(gid_, gid_, gid_) == 0 &&
               ::setresuid(uid_, uid_, uid_) == 0;
    }

private:
    // Whether a child that became the user (through the bound folder, with
    // `bind`) may run the program.
    bool Probe(bool bind) const {
        const std::string path = bind ? path_ : program_;
        const pid_t pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            const bool became = bind ? BecomeUser()
                                     : ::setgroups(0, nullptr) == 0 && ::setresgid(gid_, gid_, gid_) == 0 &&
                                           ::setresuid(uid_, uid_, uid_) == 0;
            ::_exit(became && ::access(path.c_str(), X_OK) == 0 ? 0 : 1);
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string program_;
    uid_t uid_;
    gid_t gid_;
    TempFolder reach_{"reach"};
    std::string folder_;  // the program's folder, where it is bound
    std::string bound_;   // where the child binds it; empty: not needed
    std::string path_;
    std::string reason_;
};

}  // namespace kdx::test
