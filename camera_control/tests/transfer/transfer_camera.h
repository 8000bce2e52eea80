// A camera object bound to the scripted camera module, with its cached
// records open to the test, and the session around it: the scripted module
// folder, virtual time, and the process-wide IRIG state set to "library
// opened" with the board absent unless the test puts one in.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "camera_control/camera_control.h"
#include "camera_control/iriglib.h"
#include "camera_control/module_table.h"
#include "platform/clock.h"
#include "scripted_camera.h"
#include "simulated/iriglib/iriglib_sim.h"

namespace transfer_test {

class TestCamera : public CCameraControl {
public:
    explicit TestCamera(int interfaceType = IT_IEEE1394) : CCameraControl(interfaceType) {}
    using CCameraControl::Params;
    using CCameraControl::ParamsEx;
    FRAME_PARAMS& Frames() { return m_FrameParams; }
};

// The IRIG board in or out of the computer, as the first camera object
// would have found it.
inline void UseIrigBoard(bool present) {
    IrigSimReset();
    IrigSimSetBoardPresent(present ? 1 : 0);
    IRIGlibInit();
    kdx::zvc::IrigInitialisedFlag() = 1;
    kdx::zvc::IrigBoardFlag() = present ? 1 : 0;
}

// Moves virtual time on from another thread, as the camera's own clock
// would, while an operation polls or a worker waits on the clock.
class ClockDriver {
public:
    explicit ClockDriver(uint32_t stepMs = 5)
        : thread_([this, stepMs] {
              while (!stop_) {
                  kdx::Clock::Instance().AdvanceMs(stepMs);
                  std::this_thread::sleep_for(std::chrono::microseconds(100));
              }
          }) {}
    ~ClockDriver() {
        stop_ = true;
        thread_.join();
    }
    ClockDriver(const ClockDriver&) = delete;
    ClockDriver& operator=(const ClockDriver&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class TransferCameraTest : public ::testing::Test {
protected:
    void SetUp() override { UseIrigBoard(false); }
    void TearDown() override {
        kdx::zvc::FreeAllModules();
        for (auto& entry : kdx::zvc::ModuleTable()) entry.opened = 0;
        IrigSimReset();
        kdx::zvc::IrigBoardFlag() = 0;
    }

    scripted::Session session_;
};

}  // namespace transfer_test
