// The camera's defect list: loaded from the head's file in the folder
// "Tlq_data" below the current directory when the camera opens, handed
// out from the cache, and replaced (file and cache) by a new list.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "modules/pci_tau/pixel_defect_file.h"
#include "modules/pci_tau/tau_module.h"
#include "platform/replace_file.h"

namespace qlox_tau {

namespace {

constexpr const char* kDefectFolder = "Tlq_data";

std::filesystem::path DefectFilePath(const CameraSlot& slot) {
    return std::filesystem::path(kDefectFolder) /
           DefectFileName(static_cast<uint32_t>(slot.HardWareType), slot.serialNumber);
}

int LoadDefectCache(CameraSlot& slot) {
    slot.defects.clear();
    std::ifstream file(DefectFilePath(slot), std::ios::binary);
    if (!file) return -1;
    // The file is read up to the size a full list takes.
    std::vector<uint8_t> bytes(kDefectMagicBytes + 4 + 4 * size_t{kMaxDefectEntries});
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(file.gcount()));
    DefectFileContents contents = ParsePixelDefectFile(bytes.data(), bytes.size(), kSensorWidth, kSensorHeight);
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
    std::error_code ec;
    std::filesystem::create_directory(kDefectFolder, ec);
    if (ec && ec != std::errc::permission_denied) return -1;
    // The file is replaced whole or not at all: a failed write keeps the
    // head's previous list.
    const std::vector<uint8_t> bytes = EncodePixelDefectFile(entries, n);
    if (!kdx::ReplaceFileContents(DefectFilePath(slot), bytes.data(), bytes.size())) return -1;
    slot.defects.assign(entries, entries + n);
    return static_cast<int>(n);
}

}  // namespace qlox_tau
