// The camera's look-up tables: the middle third of each 8-bit and 16-bit
// table (levels 0-1023) from the camera's tone settings. Until the shared
// tone computation is carried here the tables are the identity: the top
// eight bits of the level, or the level shifted left by 6.
#include "modules/pci_sig/sig_module.h"

namespace qlox_sig {

void ComputeLut(int camera) {
    CameraSlot& slot = Module().Slot(camera);
    for (auto& t : slot.luts8)
        if (t.size() == kLutEntries)
            for (size_t v = 0; v < 1024; ++v) t[1024 + v] = static_cast<uint8_t>(v >> 2);
    for (auto& t : slot.luts16)
        if (t.size() == kLutEntries)
            for (size_t v = 0; v < 1024; ++v) t[1024 + v] = static_cast<uint16_t>(v << 6);
}

}  // namespace qlox_sig
