// The defect list file of a camera head on disk: "Tlq_data" below the
// current directory, one file per head named by its type and serial
// number; read up to the size a full list takes, and replaced whole.
#pragma once

#include <cstdint>
#include <filesystem>

#include "modules/pci_tau/pixel_defect_file.h"

namespace qlox_tau {

std::filesystem::path DefectFilePath(uint32_t hardwareType, uint32_t serialNumber);

// A missing or unreadable file is refused.
DefectFileContents ReadDefectFile(const std::filesystem::path& path, uint32_t maxX, uint32_t maxY);

// Writes `count` entries (1-1024) into a new file that replaces the old
// one, making the folder when it is missing. False, with the old file
// kept, when the folder or the file cannot be made.
bool WriteDefectFile(const std::filesystem::path& path, const uint32_t* entries, uint32_t count);

}  // namespace qlox_tau
