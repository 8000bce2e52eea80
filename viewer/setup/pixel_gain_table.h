// The pixel-gain table of the setup pages' pixel-gain block: 1,048,576
// unsigned 16-bit gains. The gain data file is the raw table in
// little-endian order, no header. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kdx::viewer {

constexpr size_t kPixelGainWords = 1048576;
constexpr size_t kPixelGainBytes = kPixelGainWords * 2;
constexpr int kPixelGainFrames = 10;

// Each position of `table` (kPixelGainWords) becomes the mean, rounded
// down, of that position in the kPixelGainFrames tables of `capture`.
void AverageGainFrames(const std::vector<uint16_t>& capture, std::vector<uint16_t>& table);

// Writes the whole table as a gain data file; false when it cannot.
bool WriteGainFile(const std::string& path, const std::vector<uint16_t>& table);

enum class GainFileRead { Read, NotOpened, Short };

// Reads the table's size from the file into `table` (bytes beyond it are
// not read). A file that cannot be opened, or holds less than a whole
// table, leaves `table` as it was.
GainFileRead ReadGainFile(const std::string& path, std::vector<uint16_t>& table);

}  // namespace kdx::viewer
