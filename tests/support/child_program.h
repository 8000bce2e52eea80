// A program run as a child of a test, with its standard output on a pipe:
// the test waits for a line the program prints (such as "ready") and stops
// it with SIGTERM at the end.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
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
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // The child ends with the test: a test that dies without its
            // destructors (an abort, a sanitizer's report) would otherwise
            // leave it holding the test's output open, and the test runner
            // would wait on it for good.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execve(program.c_str(), argv.data(), environ);
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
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
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    std::string output_;
    int status_ = -1;
};

}  // namespace kdx::test
