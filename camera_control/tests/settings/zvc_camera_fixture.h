// A camera object bound to the scripted Qlox1394 module through the real
// loader, with its cached records open to the test so a case can set the
// capability flags and caches that Init would otherwise fill.
#pragma once

#include <gtest/gtest.h>

#include <thread>
#include <atomic>

#include "camera_control/camera_control.h"
#include "camera_control/module_table.h"
#include "platform/clock.h"
#include "scripted_camera.h"

namespace zvctest {

class TestCamera : public CCameraControl {
public:
    TestCamera() : CCameraControl(IT_IEEE1394) {}
    using CCameraControl::Params;
    using CCameraControl::ParamsEx;
    FRAME_PARAMS& Frames() { return m_FrameParams; }
};

class CameraTest : public ::testing::Test {
protected:
    scripted::Session session_;
    scripted::Camera cam_{1};

    void TearDown() override {
        kdx::zvc::FreeAllModules();
        for (auto& entry : kdx::zvc::ModuleTable()) entry.opened = 0;
    }

    // The DP_SET_PROPERTY values sent for one property, in order.
    static std::vector<int> SetValues(int property) {
        std::vector<int> values;
        for (const scripted::Call& c : scripted::CallsOf(DP_SET_PROPERTY, property)) {
            values.push_back(static_cast<int>(c.b));
        }
        return values;
    }
    static size_t GetCount(int property) { return scripted::CallsOf(DP_GET_PROPERTY, property).size(); }
    static uint64_t NowMs() { return kdx::Clock::Instance().NowMs(); }
};

// Moves the virtual clock on from a second thread while a loop that never
// sleeps polls the camera, so that its time limit can pass.
class ClockPusher {
public:
    ClockPusher() : thread_([this] {
        while (!stop_) {
            kdx::Clock::Instance().AdvanceMs(50);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }) {}
    ~ClockPusher() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace zvctest
