// The module's load and unload: every SigPCI board is found, identified and
// its camera opened while the module is being loaded; the unload closes the
// board handles and frees the module's buffers.
#include "modules/pci_sig/sig_module.h"
#include "platform/module_hooks.h"

KDX_MODULE_ON_LOAD(AttachSigModule) { qlox_sig::AttachModule(); }

KDX_MODULE_ON_UNLOAD(DetachSigModule) { qlox_sig::DetachModule(); }
