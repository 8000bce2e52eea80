// Load and unload of the module. Loading reads the detection settings,
// makes sure DintNet's registry key exists (DintNet reads its
// configuration from it) and starts DintNet; only when that succeeds are
// the module-wide buffers and tables set up. Unloading closes every open
// camera, frees the buffers and saves the detection settings. DintNet
// itself has no stop call.
#include "gige_interface/dint_api.h"
#include "modules/camera_logic/camera_lifecycle.h"
#include "modules/gige/geth_camera_open.h"
#include "modules/gige/geth_detection.h"
#include "modules/gige/geth_module_state.h"
#include "platform/registry.h"

namespace {

constexpr const char* kDintNetKey = "SOFTWARE\\TALVERN\\KDX\\DINTNET";

int CloseForUnload(CameraModule& module, int device) {
    return CloseGEthCamera(static_cast<GEthModuleState&>(module), device);
}

void EnsureDintNetRegistryKey() {
    if (kdx::RegKey::Open(HKEY_CURRENT_USER, kDintNetKey)) return;
    kdx::RegKey::Create(HKEY_CURRENT_USER, kDintNetKey);
}

struct ModuleAttachment {
    ModuleAttachment() {
        GEthModuleState& m = GEthModule();
        LoadGEthDetectionSettings(m.detection);
        if (m.hostAddress == 0) m.hostAddress = FindHostAddress();
        EnsureDintNetRegistryKey();
        int err = 0;
        if (DINTStart(&err) == 0) {
            for (auto& camera : m.cameras) camera = GEthCamera{};
            InitModuleGlobals(m);
        }
    }
    ~ModuleAttachment() {
        GEthModuleState& m = GEthModule();
        FreeModuleGlobals(m, CloseForUnload);
        SaveGEthDetectionSettings(m.detection);
    }
};

ModuleAttachment g_attachment;

}  // namespace
