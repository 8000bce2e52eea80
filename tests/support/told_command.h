// Runs a command the program told its user (in a box, on standard error),
// literally, through the shell, as a user would copy it from the text.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kdx::test {

// Runs the command in `told` from `start` up to the closing parenthesis
// after it, through /bin/sh as the test's own user: "sudo" stands for
// itself, as it is not installed on every machine (the tests told to use
// it run as root). Its exit code; -1 when `start` is not in the text or
// the shell did not run.
inline int RunToldCommand(const std::string& told, const std::string& start) {
    const size_t at = told.find(start);
    if (at == std::string::npos) return -1;
    const size_t end = told.find(')', at);
    const std::string script = "sudo() { \"$@\"; }; " + told.substr(at, end == std::string::npos ? end : end - at);
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv("/bin/sh", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kdx::test
