// The two file layouts of the pixel-defects tool's point list: the defect
// CSV ("PixelDefectFile", an index, x and y per row) and the inspection CSV
// (Japanese headers in Shift_JIS, x and y with an unused pixel value,
// average and colour class per row). Points are packed y << 16 | x.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <vector>

namespace kdx::viewer {

// The most points the tool's list holds.
constexpr int kMaxDefectPoints = 1999;

constexpr uint32_t PackDefectPoint(int x, int y) {
    return (static_cast<uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu);
}
constexpr int DefectPointX(uint32_t p) { return static_cast<int>(p & 0xFFFFu); }
constexpr int DefectPointY(uint32_t p) { return static_cast<int>(p >> 16); }

// Each writer writes at most kMaxDefectPoints points, replacing the file
// only when every byte was written; false on any failure (the old file
// stays).
bool SaveDefectCsv(const std::filesystem::path& path, const std::vector<uint32_t>& points);
bool SaveInspectionCsv(const std::filesystem::path& path, const std::vector<uint32_t>& points, const std::tm& now);

// Each reader replaces `points` only when the whole file was read; on
// failure `points` is left as it was.
bool LoadDefectCsv(const std::filesystem::path& path, std::vector<uint32_t>& points);
bool LoadInspectionCsv(const std::filesystem::path& path, std::vector<uint32_t>& points);

}  // namespace kdx::viewer
