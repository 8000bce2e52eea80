// Fixed-size binary tables read from disk: the colour divide filter's
// matrix file (four 3 x 3 matrices of little-endian 32-bit integers), a
// camera head's defect list file as the head's open reads it (up to the
// size a full list takes) and a pixel-gain data file (.gdf, 0x100000
// little-endian words). Byte 0 picks the table; for the defect list the
// next four bytes give the sensor's size, and the rest is the file.
// A matrix file sets each matrix word it holds whole and leaves the others
// at the pass-through filter, and a saved set reads back the same; a
// defect list is refused or holds at most a full list, each entry inside
// the sensor; a gain file shorter than a table leaves the table in use as
// it was.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <algorithm>
#include <vector>

#include "fuzz_support.h"
#include "modules/camera_logic/pixel_gain.h"
#include "modules/pci_early/divide_color.h"
#include "modules/pci_tau/defect_list_file.h"

namespace {

constexpr size_t kMatrixWords = 9;
constexpr size_t kMatrixFileBytes = 4 * 4 * kMatrixWords;

void CheckDivideMatrices(const uint8_t* data, size_t size) {
    early::LoadDivideColorMatrix(nullptr);  // the pass-through filter
    kdx::fuzz::TempFile file(data, size);
    KDX_FUZZ_CHECK(early::LoadDivideColorMatrix(file.Path()) == 0);
    int32_t m[4][kMatrixWords];
    early::GetDivideColorMatrix(m[0], m[1], m[2], m[3]);
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < kMatrixWords; ++k) {
            const size_t at = 4 * (i * kMatrixWords + k);
            int32_t expected = k == 4 ? 1 : 0;
            if (at + 4 <= size) {
                expected = static_cast<int32_t>(uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 |
                                                uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24);
            }
            KDX_FUZZ_CHECK(m[i][k] == expected);
        }
    kdx::fuzz::TempFile saved;
    early::SaveDivideColorMatrix(saved.Path());
    early::LoadDivideColorMatrix(nullptr);
    KDX_FUZZ_CHECK(early::LoadDivideColorMatrix(saved.Path()) == 0);
    int32_t back[4][kMatrixWords];
    early::GetDivideColorMatrix(back[0], back[1], back[2], back[3]);
    KDX_FUZZ_CHECK(std::memcmp(m, back, sizeof m) == 0);
    (void)kMatrixFileBytes;
}

void CheckDefectList(const uint8_t* data, size_t size) {
    if (size < 4) return;
    const uint32_t maxX = uint32_t{data[0]} << 8 | data[1];
    const uint32_t maxY = uint32_t{data[2]} << 8 | data[3];
    kdx::fuzz::TempFile file(data + 4, size - 4);
    const qlox_tau::DefectFileContents contents = qlox_tau::ReadDefectFile(file.Path(), maxX, maxY);
    if (contents.result != qlox_tau::DefectFileContents::Result::Loaded) {
        KDX_FUZZ_CHECK(contents.entries.empty());
        return;
    }
    KDX_FUZZ_CHECK(contents.entries.size() <= qlox_tau::kMaxDefectEntries);
    for (uint32_t e : contents.entries) KDX_FUZZ_CHECK((e & 0xFFFF) <= maxX && (e >> 16) <= maxY);
}

void CheckGainTable(const uint8_t* data, size_t size) {
    constexpr size_t kWords = 0x100000;
    std::vector<uint16_t> table(kWords, 512);
    kdx::fuzz::TempFile file(data, size, ".gdf");
    const int read = ReadPixelGainTable(table.data(), file.Path());
    KDX_FUZZ_CHECK(read == (size >= 2 * kWords ? 1 : 0));
    if (!read) KDX_FUZZ_CHECK(std::all_of(table.begin(), table.end(), [](uint16_t g) { return g == 512; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    switch (data[0] % 3) {
    case 0: CheckDivideMatrices(data + 1, size - 1); break;
    case 1: CheckDefectList(data + 1, size - 1); break;
    default: CheckGainTable(data + 1, size - 1); break;
    }
    return 0;
}
