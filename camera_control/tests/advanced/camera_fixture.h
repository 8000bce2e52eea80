// A camera object bound to the scripted Qlox1394 module through the real
// loader, with its cached records open to the test so a case can set the
// capability flags and caches that Init would otherwise fill.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "camera_control/camera_control.h"
#include "camera_control/module_table.h"
#include "scripted_camera.h"

namespace zvctest {

class BoundCamera : public CCameraControl {
public:
    BoundCamera() : CCameraControl(IT_IEEE1394) {}
    using CCameraControl::Params;
    using CCameraControl::ParamsEx;
    int DeviceNumber() const { return m_DeviceNo; }
};

class ScriptedCameraTest : public ::testing::Test {
protected:
    scripted::Session session_;
    scripted::Camera cam_{1};

    void TearDown() override {
        kdx::zvc::FreeAllModules();
        for (auto& entry : kdx::zvc::ModuleTable()) entry.opened = 0;
    }

    // The messages sent, in order (property messages as -100 - id for a get
    // and -200 - id for a set, so one list shows the whole conversation).
    static std::vector<int> Conversation() {
        std::vector<int> out;
        for (const scripted::Call& c : scripted::Calls()) out.push_back(Code(c));
        return out;
    }
    static int Code(const scripted::Call& c) {
        if (c.msg == DP_GET_PROPERTY) return Get(static_cast<int>(c.a));
        if (c.msg == DP_SET_PROPERTY) return Set(static_cast<int>(c.a));
        return c.msg;
    }
    static constexpr int Get(int id) { return -100 - id; }
    static constexpr int Set(int id) { return -200 - id; }

    // The DP_SET_PROPERTY values sent for one property, in order.
    static std::vector<int> SetValues(int property) {
        std::vector<int> values;
        for (const scripted::Call& c : scripted::CallsOf(DP_SET_PROPERTY, property)) {
            values.push_back(static_cast<int>(c.b));
        }
        return values;
    }
};

}  // namespace zvctest
