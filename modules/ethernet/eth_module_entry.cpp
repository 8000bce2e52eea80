// Load and unload of the module. Loading reads the detection settings and
// sets up the module-wide buffers and tables; unloading closes every open
// camera, ends a network layer still running (its threads must not outlive
// the module's code), frees the buffers and saves the detection settings.
#include "modules/camera_logic/camera_lifecycle.h"
#include "modules/ethernet/eth_camera_open.h"
#include "modules/ethernet/eth_detection.h"
#include "modules/ethernet/eth_module_state.h"

namespace {

int CloseForUnload(CameraModule& module, int slot) {
    return CloseEthCamera(static_cast<EthModuleState&>(module), slot);
}

struct ModuleAttachment {
    ModuleAttachment() {
        EthModuleState& m = EthModule();
        LoadDetectionSettings(m.detection);
        InitModuleGlobals(m);
    }
    ~ModuleAttachment() {
        EthModuleState& m = EthModule();
        FreeModuleGlobals(m, CloseForUnload);
        EndNetwork(m);
        SaveDetectionSettings(m.detection);
    }
};

ModuleAttachment g_attachment;

}  // namespace
