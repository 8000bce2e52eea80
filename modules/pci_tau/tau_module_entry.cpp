// The module's load and unload: every board is found, identified and its
// camera opened while the module is being loaded; a board of unknown type
// makes the load fail. The unload closes the board handles.
#include "driver_api/driver_proc.h"
#include "modules/pci_tau/tau_module.h"
#include "platform/module_hooks.h"

KDX_MODULE_ON_LOAD(AttachTauModule) { qlox_tau::AttachModule(); }

KDX_MODULE_ON_UNLOAD(DetachTauModule) { qlox_tau::DetachModule(); }

KDX_DRIVER_EXPORT int KdxModuleAttachResult() { return qlox_tau::Module().attachFailed ? 0 : 1; }
