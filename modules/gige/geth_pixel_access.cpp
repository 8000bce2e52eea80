#include "modules/gige/geth_pixel_access.h"

#include "driver_api/driver_proc.h"
#include "modules/camera_logic/pixel_access.h"
#include "modules/gige/geth_module_state.h"

int GEthPixelAccess(GEthModuleState& m, int slot, int32_t command, intptr_t x, intptr_t y) {
    switch (command) {
    case PA_READ_PIXEL: {
        // Only positions of the frame the buffer holds are read.
        const CameraSlotCommon& cs = m.Slot(slot);
        if (x < 0 || y < 0 || x >= static_cast<intptr_t>(cs.width) || y >= static_cast<intptr_t>(cs.height))
            return DP_RESULT_BUSY;
        return HandlePixelAccess(m, slot, command, x, y);
    }
    case PA_CALIBRATION_SWEEP:
        return HandlePixelAccess(m, slot, command, x, y);
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}
