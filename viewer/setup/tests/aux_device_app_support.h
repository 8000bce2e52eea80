// What the application tests of the auxiliary devices share: a scripted
// camera with an image intensifier, and a module path that also reaches the
// simulated D/A board library of the piezo stage.
#pragma once

#include <cstdlib>
#include <string>

#include "scripted_camera.h"
#include "driver_api/driver_proc.h"

namespace kdx::test {

// Camera n as a device of type 21 with an intensifier: power off, gain 2.00
// (at least 0.50), continuous gate of 10000 ns cycle and 1500 ns width.
inline scripted::Camera ScriptIntensifierCamera(int n) {
    scripted::Camera camera(n);
    camera.Property(CP_DEVICE_TYPE, 21)
        .Property(CP_II_POWER, 1)
        .Property(CP_II_GAIN, 200)
        .Property(CP_II_GAIN_MIN, 50)
        .Property(CP_II_GATE_MODE, 2)
        .Property(CP_II_GATE_CYCLE, 10000)
        .Property(CP_II_GATE_WIDTH, 1500)
        .Property(CP_II_GATE_TIMES, 1)
        .Property(CP_II_GATE_DELAY, 0)
        .Property(CP_II_GATE_WIDTH_MIN, 20);
    return camera;
}

#ifdef KDX_DA_BOARD_DIR
// The module path with the simulated D/A board's folder added.
inline std::string DaBoardModulePath() {
    const char* old = std::getenv("KDX_MODULE_PATH");
    return std::string(old ? old : "") + ":" KDX_DA_BOARD_DIR;
}
#endif

}  // namespace kdx::test
