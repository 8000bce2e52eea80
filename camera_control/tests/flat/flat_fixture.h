// What the flat interface tests share: the scripted session with the IRIG
// board absent, and the device table released and the modules freed after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "camera_control/flat/zvc_flat.h"
#include "camera_control/flat/zvc_flat_table.h"
#include "simulated/iriglib/iriglib_sim.h"

namespace flattest {

class FlatTest : public camtest::ScriptedModuleTest {
protected:
    void SetUp() override { IrigSimReset(); }
    void TearDown() override {
        zvcExit();
        ScriptedModuleTest::TearDown();
    }

    // The image object behind device number n, to check its buffers and
    // description.
    static CImageData& Image(int n) {
        return *kdx::zvc::flat::Table().images[static_cast<size_t>(n - 1)];
    }
    static const BITMAPINFOHEADER& Header(int n) { return Image(n).GetBmpInfo()->bmiHeader; }

    // Devices a message was sent to, in order.
    static std::vector<int> DevicesOf(int msg) {
        std::vector<int> devices;
        for (const scripted::Call& c : scripted::CallsOf(msg)) devices.push_back(c.device);
        return devices;
    }
};

}  // namespace flattest
