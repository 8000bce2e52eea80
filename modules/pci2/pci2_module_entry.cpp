// The module's load and unload: every board is found, identified and its
// camera opened while the module is being loaded; the unload closes the
// board handles and frees the module's buffers.
#include "modules/pci2/pci2_module.h"
#include "platform/module_hooks.h"

KDX_MODULE_ON_LOAD(AttachPci2Module) { qlox_pci2::AttachModule(); }

KDX_MODULE_ON_UNLOAD(DetachPci2Module) { qlox_pci2::DetachModule(); }
