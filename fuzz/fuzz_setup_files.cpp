// The pixel-defects tool's point lists (the defect CSV and the inspection
// CSV) and the pixel-gain block's gain data file. Byte 0 picks the reader;
// the rest is the file. A list read holds at most the tool's number of
// points and writes back to a file that reads back the same; a list that is
// refused leaves the caller's list as it was. A gain file is read whole or
// leaves the table as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "fuzz_support.h"
#include "viewer/setup/pixel_defect_csv.h"
#include "viewer/setup/pixel_gain_table.h"

using namespace kdx::viewer;

namespace {

void CheckPointList(const char* path, bool inspection) {
    const std::vector<uint32_t> before = {PackDefectPoint(1, 2), PackDefectPoint(3, 4)};
    std::vector<uint32_t> points = before;
    const bool read = inspection ? LoadInspectionCsv(path, points) : LoadDefectCsv(path, points);
    if (!read) {
        KDX_FUZZ_CHECK(points == before);
        return;
    }
    KDX_FUZZ_CHECK(points.size() <= static_cast<size_t>(kMaxDefectPoints));
    kdx::fuzz::TempFile again;
    std::tm now{};
    now.tm_year = 126;
    now.tm_mday = 1;
    KDX_FUZZ_CHECK(inspection ? SaveInspectionCsv(again.Path(), points, now) : SaveDefectCsv(again.Path(), points));
    std::vector<uint32_t> back;
    KDX_FUZZ_CHECK(inspection ? LoadInspectionCsv(again.Path(), back) : LoadDefectCsv(again.Path(), back));
    KDX_FUZZ_CHECK(back == points);
}

void CheckGainFile(const char* path, size_t size) {
    std::vector<uint16_t> table(kPixelGainWords, 0x1234);
    const GainFileRead r = ReadGainFile(path, table);
    KDX_FUZZ_CHECK(table.size() == kPixelGainWords);
    if (size < kPixelGainBytes) {
        KDX_FUZZ_CHECK(r == GainFileRead::Short);
        KDX_FUZZ_CHECK(std::all_of(table.begin(), table.end(), [](uint16_t g) { return g == 0x1234; }));
    } else {
        KDX_FUZZ_CHECK(r == GainFileRead::Read);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t reader = data[0] % 3;
    kdx::fuzz::TempFile file(data + 1, size - 1, ".csv");
    switch (reader) {
    case 0: CheckPointList(file.Path(), false); break;
    case 1: CheckPointList(file.Path(), true); break;
    default: CheckGainFile(file.Path(), size - 1); break;
    }
    return 0;
}
