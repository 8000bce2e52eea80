// Reading the body of a headerless raw file.
#pragma once

#include <cstdint>
#include <vector>

namespace kdx::imagefile {

// Skips `headerBytes` and reads exactly `bytes` bytes into `data`; false
// when the file cannot be opened, a count is negative or the file is
// shorter than header and data together (checked before anything is
// allocated).
bool ReadRawData(const char* path, int headerBytes, uint64_t bytes, std::vector<uint8_t>& data);

}  // namespace kdx::imagefile
