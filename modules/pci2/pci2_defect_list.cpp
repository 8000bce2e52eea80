// The head's defect list: loaded from its file in "Tlq_data" when the
// camera opens, handed out from the cache and replaced (file and cache) by
// a new list. This module keeps no head serial number, so one file serves
// every head of a type; it keeps the list but corrects no frames with it.
#include <algorithm>

#include "modules/pci2/pci2_module.h"
#include "modules/pci_tau/defect_list_file.h"

namespace qlox_pci2 {

namespace {

constexpr uint32_t kHeadSerialNumber = 0;
constexpr uint32_t kHeadWidth = 512;
constexpr uint32_t kHeadHeight = 480;

std::filesystem::path DefectFilePath(const CameraSlot& slot) {
    return qlox_tau::DefectFilePath(static_cast<uint32_t>(slot.HardWareType), kHeadSerialNumber);
}

}  // namespace

void LoadDefectList(CameraSlot& slot) {
    qlox_tau::DefectFileContents contents = qlox_tau::ReadDefectFile(DefectFilePath(slot), kHeadWidth, kHeadHeight);
    slot.defects.clear();
    if (contents.result == qlox_tau::DefectFileContents::Result::Loaded) slot.defects = std::move(contents.entries);
}

int GetDefectPixelList(int camera, int32_t* count, uint32_t* entries) {
    const CameraSlot& slot = Module().Slot(camera);
    if (!entries) return -1;
    std::copy(slot.defects.begin(), slot.defects.end(), entries);
    const auto n = static_cast<int32_t>(slot.defects.size());
    if (count) *count = n;
    return n;
}

int SetDefectPixelList(int camera, int32_t count, const uint32_t* entries) {
    CameraSlot& slot = Module().Slot(camera);
    if (!entries || count <= 0) return -1;
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(count), qlox_tau::kMaxDefectEntries);
    if (!qlox_tau::WriteDefectFile(DefectFilePath(slot), entries, n)) return -1;
    slot.defects.assign(entries, entries + n);
    return static_cast<int>(n);
}

}  // namespace qlox_pci2
