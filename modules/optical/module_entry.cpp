// Attach and detach of the module: the attach opens every camera found,
// the detach closes them (saving their settings) and releases the module
// state. The module state, made on first use by the attach, outlives the
// attachment, so the detach work still finds the cameras.
#include "modules/camera_logic/module_attachment.h"
#include "modules/optical/camera_enumeration.h"

namespace {

ModuleAttachment g_attachment(DllMain);

}  // namespace
