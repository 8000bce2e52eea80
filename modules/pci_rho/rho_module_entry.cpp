// The module's load and unload: every board is found, identified and its
// camera opened while the module is being loaded; the unload closes the
// board handles and frees the module's buffers.
#include "modules/pci_rho/rho_module.h"
#include "platform/module_hooks.h"

KDX_MODULE_ON_LOAD(AttachRhoModule) { qlox_rho::AttachModule(); }

KDX_MODULE_ON_UNLOAD(DetachRhoModule) { qlox_rho::DetachModule(); }
