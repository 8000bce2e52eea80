#include "modules/pci_tau/defect_list_file.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "platform/replace_file.h"

namespace qlox_tau {

namespace {

constexpr const char* kDefectFolder = "Tlq_data";

}  // namespace

std::filesystem::path DefectFilePath(uint32_t hardwareType, uint32_t serialNumber) {
    return std::filesystem::path(kDefectFolder) / DefectFileName(hardwareType, serialNumber);
}

DefectFileContents ReadDefectFile(const std::filesystem::path& path, uint32_t maxX, uint32_t maxY) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    // The file is read up to the size a full list takes.
    std::vector<uint8_t> bytes(kDefectMagicBytes + 4 + 4 * size_t{kMaxDefectEntries});
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(file.gcount()));
    return ParsePixelDefectFile(bytes.data(), bytes.size(), maxX, maxY);
}

bool WriteDefectFile(const std::filesystem::path& path, const uint32_t* entries, uint32_t count) {
    std::error_code ec;
    std::filesystem::create_directory(path.parent_path(), ec);
    if (ec && ec != std::errc::permission_denied) return false;
    // The file is replaced whole or not at all: a failed write keeps the
    // head's previous list.
    const std::vector<uint8_t> bytes = EncodePixelDefectFile(entries, count);
    return kdx::ReplaceFileContents(path, bytes.data(), bytes.size());
}

}  // namespace qlox_tau
