// Attach and detach of the module: the attach enumerates the boards and
// opens every camera that answers, the detach closes them (saving their
// settings) and releases the module state.
#include "modules/optical/camera_enumeration.h"
#include "modules/optical/module_state.h"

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
