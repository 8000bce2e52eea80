// QXBDRV registers the RhoPCI boards under the RhoPCI interface class.
#include "drivers/pci_rho/board_interfaces.h"
#include "drivers/pci_rho/qxb_extension.h"

namespace qxb {

const GUID& QxbBoardInterfaceClass() { return qlox_pci::kRhoBoardInterface.interfaceClass; }

bool QxbLoadsBuiltInFpga() { return true; }

}  // namespace qxb
