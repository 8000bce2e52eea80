// A program run as a child of a test, with its standard output on a pipe:
// the test waits for a line the program prints (such as "ready") and stops
// it with SIGTERM at the end.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace kdx::test {

class ChildProgram {
public:
    ChildProgram(const std::string& program, std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fdopen(fds[0], "r");
    }
    ~ChildProgram() {
        Stop();
        if (out_) fclose(out_);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Reads lines until one is `line` (or the output ends).
    bool WaitForLine(const std::string& line) {
        char buffer[256];
        while (out_ && fgets(buffer, sizeof buffer, out_)) {
            output_ += buffer;
            if (line + "\n" == buffer) return true;
        }
        return false;
    }
    // The next line the program prints, without its line end; empty when
    // the output ends.
    std::string NextLine() {
        char buffer[512];
        if (!out_ || !fgets(buffer, sizeof buffer, out_)) return {};
        output_ += buffer;
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
    // SIGTERM, then the exit status (-1 when it did not exit normally).
    int Stop() {
        if (pid_ <= 0) return status_;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }
    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    std::string output_;
    int status_ = -1;
};

}  // namespace kdx::test
