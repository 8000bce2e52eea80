// Test fixture of the DintNet tests: the library loaded fresh for each test
// (so each test starts it once, as a process does, and unloading it is
// exercised every time), a private registry folder, simulated cameras on
// loopback addresses, and virtual-time driving of the library's timers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gige_interface/dint_api.h"
#include "simulated/gige_camera/gige_camera.h"

namespace kdx::test {

// The thirteen exports, bound by name.
struct DintNetExports {
    DINTStartProc Start = nullptr;
    DINTEnvironmentProc GetEnvironment = nullptr;
    DINTEnvironmentProc SetEnvironment = nullptr;
    DINTDetectDeviceProc DetectDevice = nullptr;
    DINTOpenDeviceProc OpenDevice = nullptr;
    DINTHandleProc CloseDevice = nullptr;
    DINTHandleProc Init = nullptr;
    DINTSendProc Send = nullptr;
    DINTReceiveProc Receive = nullptr;
    DINTWaitProc Wait = nullptr;
    DINTHandleProc WaitCancel = nullptr;
    DINTGetPointerProc GetPointer = nullptr;
    DINTHandleProc GetPointerEnd = nullptr;
};

// An IPv4 address in network byte order.
uint32_t Ip(const char* dotted);

class DintTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The DINTNET key with these values (creates the key).
    void SetDintValues(const std::map<std::string, uint32_t>& values);
    // Short timers for tests that wait in real time: reply waits of 500 ms,
    // no keep-alive, the frame size 8994 without probing.
    void UseShortTimers();

    // Loads the library (once per test) and binds its exports.
    const DintNetExports& Load();
    void Unload();
    // Loads and starts; DINTStart's err.
    int Start();

    sim::GigeCamera& AddCamera(const std::string& address, uint32_t largestFrame = 9000, uint32_t answer = 33);

    // Opens a connection to a camera and expects success; the handle.
    int OpenCamera(const sim::GigeCamera& camera);

    // Virtual time from 1000 ms on, the given values, one camera at
    // 127.0.0.2 and a connection to it (its handle).
    int OpenInVirtualTime(const std::map<std::string, uint32_t>& values, sim::GigeCamera*& camera);

    // Waits (real time, some seconds at most) until the exchange between
    // the library and the cameras is at rest: every datagram sent to a
    // camera is recorded and answered, and the library's receive thread has
    // handled every datagram the cameras sent. Fails when it is not at rest
    // by then (a datagram lost on the way, or a handler that hangs).
    ::testing::AssertionResult Settle();

    // Virtual time: moves the clock on to `targetMs`, stopping at every
    // armed timer so each fires at its own time, and its datagram and the
    // answer to it are dealt with at both ends before the clock moves again.
    void AdvanceTimersTo(uint64_t targetMs);

    DintNetExports dint;
    std::filesystem::path dir_;
    std::vector<std::unique_ptr<sim::GigeCamera>> cameras_;

private:
    void* module_ = nullptr;
    // The process's count of handled datagrams when the test began.
    uint64_t handledBefore_ = 0;
};

}  // namespace kdx::test
