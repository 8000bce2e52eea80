// Stand-in for the SigPCI board's driver QXCDRV: the RhoPCI driver's code,
// registering its boards under the SigPCI interface class; it does not
// clock the RhoPCI board's FPGA image into them.
#include "drivers/pci_rho/board_interfaces.h"
#include "drivers/pci_rho/qxb_extension.h"

namespace qxb {

const GUID& QxbBoardInterfaceClass() { return qlox_pci::kSigBoardInterface.interfaceClass; }

bool QxbLoadsBuiltInFpga() { return false; }

}  // namespace qxb
