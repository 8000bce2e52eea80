// Stand-in for the second-revision PCI board's driver QPCI2DRV: the RhoPCI driver's
// code, registering its boards under the second-revision PCI interface
// class; it does not clock the RhoPCI board's FPGA image into them.
#include "drivers/pci_rho/board_interfaces.h"
#include "drivers/pci_rho/qxb_extension.h"

namespace qxb {

const GUID& QxbBoardInterfaceClass() { return qlox_pci::kPci2BoardInterface.interfaceClass; }

bool QxbLoadsBuiltInFpga() { return false; }

}  // namespace qxb
