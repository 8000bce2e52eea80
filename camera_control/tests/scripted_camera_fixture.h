// What the tests that drive the scripted camera module share: a camera
// object with its cached records open to the test (so a case can set the
// capability flags and caches that Init would otherwise fill), a fixture
// that holds the scripted session and releases the loaded modules after
// each test, and a thread that moves virtual time on.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/module_table.h"
#include "platform/clock.h"
#include "scripted_camera.h"

namespace camtest {

class ExposedCamera : public CCameraControl {
public:
    explicit ExposedCamera(int interfaceType = IT_IEEE1394) : CCameraControl(interfaceType) {}
    using CCameraControl::Params;
    using CCameraControl::ParamsEx;
    FRAME_PARAMS& Frames() { return m_FrameParams; }
    int DeviceNumber() const { return m_DeviceNo; }
};

// Frees every module the loader holds and marks every table entry closed,
// so the next test binds afresh.
inline void ReleaseModules() {
    kdx::zvc::FreeAllModules();
    for (auto& entry : kdx::zvc::ModuleTable()) entry.opened = 0;
}

class ScriptedModuleTest : public ::testing::Test {
protected:
    void TearDown() override { ReleaseModules(); }

    // The DP_SET_PROPERTY values sent for one property, in order.
    static std::vector<int> SetValues(int property) {
        std::vector<int> values;
        for (const scripted::Call& c : scripted::CallsOf(DP_SET_PROPERTY, property)) {
            values.push_back(static_cast<int>(c.b));
        }
        return values;
    }

    scripted::Session session_;
};

// Moves virtual time on by `stepMs` every `pause` of real time from a
// second thread, as the camera's own clock would, while an operation polls
// or a worker waits on the clock.
class VirtualClockDriver {
public:
    explicit VirtualClockDriver(uint32_t stepMs = 5,
                                std::chrono::microseconds pause = std::chrono::microseconds(100))
        : thread_([this, stepMs, pause] {
              while (!stop_) {
                  kdx::Clock::Instance().AdvanceMs(stepMs);
                  std::this_thread::sleep_for(pause);
              }
          }) {}
    ~VirtualClockDriver() {
        stop_ = true;
        thread_.join();
    }
    VirtualClockDriver(const VirtualClockDriver&) = delete;
    VirtualClockDriver& operator=(const VirtualClockDriver&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace camtest
