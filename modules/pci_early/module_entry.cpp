// Load and unload of the module: the load finds the driver and sets up
// every board (the module loads whether or not a board was found); the
// unload saves each camera's settings, leaves it at rest and releases the
// buffers, windows and driver handles.
#include "modules/pci_early/board_access.h"
#include "platform/module_hooks.h"

KDX_MODULE_ON_LOAD(AttachQloxPci) { early::AttachModule(); }

KDX_MODULE_ON_UNLOAD(DetachQloxPci) { early::DetachModule(); }
