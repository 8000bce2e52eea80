// The defect list file of a camera head: "PixelDefectFile", a
// little-endian u32 count (1-1024) and that many u32 entries x | y << 16.
// The reading rules (a bad magic or a short file refuses the file, a count
// outside 1-1024 also switches the correction off, entries outside the
// sensor are dropped) and the writing live here, free of the module, so
// the reader can be fuzzed on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qlox_tau {

constexpr char kDefectFileMagic[] = "PixelDefectFile";
constexpr size_t kDefectMagicBytes = 15;
constexpr uint32_t kMaxDefectEntries = 1024;

struct DefectFileContents {
    enum class Result { Refused, BadCount, Loaded };
    Result result = Result::Refused;
    std::vector<uint32_t> entries;  // kept entries, in file order
};

// Reads the file's bytes; entries whose x is above `maxX` or y above `maxY`
// are skipped.
DefectFileContents ParsePixelDefectFile(const uint8_t* data, size_t size, uint32_t maxX, uint32_t maxY);

// The file name of a head: "tlq_ht%08X_sn%08X.dat".
std::string DefectFileName(uint32_t hardwareType, uint32_t serialNumber);

// The bytes of a file holding `count` entries.
std::vector<uint8_t> EncodePixelDefectFile(const uint32_t* entries, uint32_t count);

}  // namespace qlox_tau
