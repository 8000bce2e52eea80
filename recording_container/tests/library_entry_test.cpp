// ZvcExLib carries the camera-control code: its flat interface's device
// table is made when the library is loaded, and taken down (closing the
// devices and ending the IRIG library) when it is unloaded.
#include <gtest/gtest.h>

#include "driver_api/driver_proc.h"
#include "camera_control/flat/zvc_flat.h"
#include "simulated/iriglib/iriglib_sim.h"


namespace {

TEST(ZvcExLibEntry, LoadConstructsTheFlatInterfaceAndUnloadTakesItDown) {
    // Already constructed by the library's load step.
    EXPECT_EQ(zvcConstruct(), 1);
    int count = 0;
    EXPECT_EQ(zvcGetNumberOfDevice(&count), ZVC_NOT_BOUND);

    IrigSimReset();
    EXPECT_EQ(kdx::zvc::DllMain(nullptr, 0, nullptr), TRUE);  // process detach
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_EXIT), 1);
    EXPECT_EQ(zvcConstruct(), 0);  // the detach took the table down
    EXPECT_EQ(kdx::zvc::DllMain(nullptr, 1, nullptr), TRUE);  // attach again
    EXPECT_EQ(zvcConstruct(), 1);
}

}  // namespace
