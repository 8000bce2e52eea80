// Process attach and detach of the module: the attach opens every camera
// found on the bus, the detach closes them (saving their settings) and
// releases the module state.
#include "modules/ieee1394/camera_open.h"
#include "modules/ieee1394/module_state.h"

namespace {

// Made when the module is mapped into the process and destroyed when it is
// unmapped; the module state it makes on first use outlives it, so the
// detach work still finds the cameras.
struct ModuleAttachment {
    ModuleAttachment() {
        Module();
        DllMain(nullptr, 1, nullptr);
    }
    ~ModuleAttachment() { DllMain(nullptr, 0, nullptr); }
};

ModuleAttachment g_attachment;

}  // namespace
