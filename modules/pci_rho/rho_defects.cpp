// The defect list of a RhoPCI camera head: read out, and replaced by the
// caller's list, which the head also receives through the table upload.
#include <algorithm>
#include <mutex>
#include <vector>

#include "modules/pci_rho/rho_head_data.h"
#include "modules/pci_rho/rho_module.h"

namespace qlox_rho {

int GetDefectPixelList(int camera, int32_t* count, uint32_t* entries) {
    RhoModule& m = Module();
    std::lock_guard<std::mutex> lock(m.workLock);
    const std::vector<uint32_t>& defects = m.Slot(camera).headDefects;
    if (!entries) return -1;
    const int32_t n = static_cast<int32_t>(std::min<size_t>(defects.size(), kMaxDefects));
    if (count) *count = n;
    std::copy_n(defects.begin(), n, entries);
    return n;
}

int SetDefectPixelList(int camera, int32_t count, const uint32_t* entries) {
    if (!entries) return -1;
    RhoModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    // A negative count is an empty list; more than the head holds are cut.
    const int32_t n = std::clamp<int32_t>(count, 0, kMaxDefects);
    std::vector<uint32_t> table(slot.headTable.begin(), slot.headTable.end());
    {
        // The converters read the list under the work-buffer lock.
        std::lock_guard<std::mutex> lock(m.workLock);
        slot.headDefects.assign(entries, entries + n);
        slot.settings.DefectCorrection = n != 0;
        slot.headTable[kHeadTableHeaderWords - 1] = static_cast<uint32_t>(n);
        table.assign(slot.headTable.begin(), slot.headTable.end());
        table.insert(table.end(), slot.headDefects.begin(), slot.headDefects.end());
    }
    UploadBoardTable(camera, table.data(), n);
    return n;
}

}  // namespace qlox_rho
