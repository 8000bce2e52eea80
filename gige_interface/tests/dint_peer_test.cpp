// A device-side process (Mode 0) and a host process in one network
// namespace: the host detects, opens and closes the device, and messages
// go both ways between them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dint_fixture.h"
#include "platform/registry.h"

// Plays a spawned device program against the library loaded in the test process, over loopback.
// The test writes one registry folder for each side, starts the peer and blocks until it prints a
// line, and only then starts the host and goes through detect, open, echo and close. Closing the
// peer's standard input asks it to end, and its exit status is the last check.
extern char** environ;

namespace kdx::test {
namespace {

class DevicePeer {
public:
    bool Start(const std::string& registryDir, std::string& line) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // A child holding the write end of its own input pipe would see no end of file when Stop
        // closes the parent's end.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            // The inherited entry is dropped, since a name present twice could leave the child
            // reading the host's folder.
            if (std::string(*e).rfind("KDX_REGISTRY_DIR=", 0) != 0) env.emplace_back(*e);
        }
        env.push_back("KDX_REGISTRY_DIR=" + registryDir);
        // These pointers lead into the strings of env, so env must be complete by now and outlive
        // the spawn.
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = KDX_DEVICE_PEER;
        std::string host = "127.0.0.1";
        char* argv[] = {program.data(), host.data(), nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        if (rc != 0) return false;
        FILE* out = ::fdopen(fromChild[0], "r");
        char buffer[64] = {};
        // Blocks until the child writes a line or its output closes. The parent has closed its own
        // write end, so a child that dies early ends the wait.
        const bool ok = out != nullptr && std::fgets(buffer, sizeof(buffer), out) != nullptr;
        if (out != nullptr) std::fclose(out);
        line = buffer;
        return ok;
    }
    // Resets both members, so the destructor may follow an explicit call. For a child that ran,
    // the raw wait status is 0 only after a normal exit with code 0.
    int Stop() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    ~DevicePeer() { Stop(); }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

TEST_F(DintTest, AHostDetectsOpensAndClosesADeviceSideProcess) {
    // The device process: its own registry, receiving at the camera port
    // and sending to the host's receive port.
    const std::filesystem::path deviceDir = dir_ / "device";
    std::filesystem::create_directories(deviceDir);
    ::setenv("KDX_REGISTRY_DIR", deviceDir.c_str(), 1);
    SetDintValues({{"Mode", 0}, {"ReceivePort", 2000}, {"DevicePort", 3400}, {"LeTimer", 0}});
    ::setenv("KDX_REGISTRY_DIR", dir_.c_str(), 1);
    SetDintValues({{"ReceivePort", 3400}, {"LeTimer", 0}, {"ReplyWaitTimer", 1000}});

    DevicePeer peer;
    std::string line;
    ASSERT_TRUE(peer.Start(deviceDir.string(), line));
    EXPECT_EQ(line, "ready 0\n");

    EXPECT_EQ(Start(), 0);
    const uint32_t addresses[] = {Ip("127.0.0.1")};
    DINT_DEVICE_INFO found[1] = {};
    int count = 0, err = 99;
    EXPECT_EQ(dint.DetectDevice(addresses, 1, found, &count, &err), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(found[0].answer, 33u);
    EXPECT_EQ(found[0].address, Ip("127.0.0.1"));

    const int handle = dint.OpenDevice(0, Ip("127.0.0.1"), &err);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(dint.Init(handle, &err), 0);

    // Messages both ways: the device sends each one back, cut into its
    // full payloads.
    for (const int length : {1, 1400, 1401, 20000, 200000}) {
        SCOPED_TRACE(length);
        std::vector<char> message(static_cast<size_t>(length));
        // The pattern starts at a value taken from the length, so bytes left from an earlier round
        // show up: modulo 256, byte 0 is 120 for length 1400 and 121 for 1401.
        for (int i = 0; i < length; ++i) message[static_cast<size_t>(i)] = static_cast<char>(i * 7 + length);
        ASSERT_EQ(dint.Send(handle, message.data(), length, &err), 0) << "err " << err;
        int got = 0;
        ASSERT_EQ(dint.Wait(handle, 5000, &got, &err), 0) << "err " << err;
        std::vector<char> echo(static_cast<size_t>(got));
        ASSERT_EQ(dint.Receive(handle, echo.data(), got, &got, &err), 0);
        EXPECT_EQ(echo, message);
    }
    // The close waits for the device's answer, so the peer must still be running here.
    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(peer.Stop(), 0);
}

}  // namespace
}  // namespace kdx::test
