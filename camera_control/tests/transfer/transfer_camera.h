// A camera object bound to the scripted camera module, with its cached
// records open to the test, and the session around it: the scripted module
// folder, virtual time, and the process-wide IRIG state set to "library
// opened" with the board absent unless the test puts one in.
#pragma once

#include "camera_control/camera/iriglib.h"
#include "camera_control/tests/scripted_camera_fixture.h"
#include "simulated/iriglib/iriglib_sim.h"

namespace transfer_test {

using TestCamera = camtest::ExposedCamera;
using ClockDriver = camtest::VirtualClockDriver;

// The IRIG board in or out of the computer, as the first camera object
// would have found it.
inline void UseIrigBoard(bool present) {
    IrigSimReset();
    IrigSimSetBoardPresent(present ? 1 : 0);
    IRIGlibInit();
    kdx::zvc::IrigInitialisedFlag() = 1;
    kdx::zvc::IrigBoardFlag() = present ? 1 : 0;
}

class TransferCameraTest : public camtest::ScriptedModuleTest {
protected:
    void SetUp() override { UseIrigBoard(false); }
    void TearDown() override {
        camtest::ReleaseModules();
        IrigSimReset();
        kdx::zvc::IrigBoardFlag() = 0;
    }
};

}  // namespace transfer_test
