// The camera's defect list: loaded from the head's file in the folder
// "Tlq_data" below the current directory when the camera opens, handed
// out from the cache, and replaced (file and cache) by a new list.
#include <algorithm>

#include "modules/pci_tau/defect_list_file.h"
#include "modules/pci_tau/tau_module.h"

namespace qlox_tau {

namespace {

int LoadDefectCache(CameraSlot& slot) {
    slot.defects.clear();
    DefectFileContents contents = ReadDefectFile(
        DefectFilePath(static_cast<uint32_t>(slot.HardWareType), slot.serialNumber), kSensorWidth, kSensorHeight);
    switch (contents.result) {
    case DefectFileContents::Result::Refused: return -1;
    case DefectFileContents::Result::BadCount: slot.live.DefectCorrection = 0; return -1;
    case DefectFileContents::Result::Loaded: break;
    }
    slot.defects = std::move(contents.entries);
    slot.live.DefectCorrection = 1;
    return static_cast<int>(slot.defects.size());
}

}  // namespace

int ReadPixelDefectFile(int camera, int32_t* count, uint32_t* entries) {
    CameraSlot& slot = Module().Slot(camera);
    if (!slot.open) return LoadDefectCache(slot);
    if (!entries) return -1;
    std::copy(slot.defects.begin(), slot.defects.end(), entries);
    const int32_t n = static_cast<int32_t>(slot.defects.size());
    if (count) *count = n;
    return n;
}

int WritePixelDefectFile(int camera, int32_t count, const uint32_t* entries) {
    CameraSlot& slot = Module().Slot(camera);
    if (!entries || count <= 0) return -1;
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(count), kMaxDefectEntries);
    if (!WriteDefectFile(DefectFilePath(static_cast<uint32_t>(slot.HardWareType), slot.serialNumber), entries, n))
        return -1;
    slot.defects.assign(entries, entries + n);
    return static_cast<int>(n);
}

}  // namespace qlox_tau
