// A camera object bound to the scripted Qlox1394 module through the real
// loader, with its cached records open to the test so a case can set the
// capability flags and caches that Init would otherwise fill.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "camera_control/tests/scripted_camera_fixture.h"

namespace zvctest {

using TestCamera = camtest::ExposedCamera;

class CameraTest : public camtest::ScriptedModuleTest {
protected:
    scripted::Camera cam_{1};

    static size_t GetCount(int property) { return scripted::CallsOf(DP_GET_PROPERTY, property).size(); }
    static uint64_t NowMs() { return kdx::Clock::Instance().NowMs(); }
};

// Moves the virtual clock on from a second thread while a loop that never
// sleeps polls the camera, so that its time limit can pass.
class ClockPusher : public camtest::VirtualClockDriver {
public:
    ClockPusher() : VirtualClockDriver(50, std::chrono::microseconds(200)) {}
};

}  // namespace zvctest
