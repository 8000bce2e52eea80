// A camera object bound to the scripted Qlox1394 module through the real
// loader, with its cached records open to the test so a case can set the
// capability flags and caches that Init would otherwise fill.
#pragma once

#include <vector>

#include "camera_control/tests/scripted_camera_fixture.h"

namespace zvctest {

using BoundCamera = camtest::ExposedCamera;

class ScriptedCameraTest : public camtest::ScriptedModuleTest {
protected:
    scripted::Camera cam_{1};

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
};

}  // namespace zvctest
