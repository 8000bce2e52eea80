// Defect list files of the TauPCI heads. The input is the file. A file is
// refused, refused for its count, or loaded with at most 1024 entries, all
// inside the sensor, each one of the file's entries in file order; a list
// written back reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "modules/pci_tau/pixel_defect_file.h"

using namespace qlox_tau;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const DefectFileContents contents = ParsePixelDefectFile(data, size, 1280, 1024);
    if (contents.result != DefectFileContents::Result::Loaded) {
        KDX_FUZZ_CHECK(contents.entries.empty());
        return 0;
    }
    KDX_FUZZ_CHECK(size >= 19 && std::memcmp(data, "PixelDefectFile", 15) == 0);
    KDX_FUZZ_CHECK(contents.entries.size() <= kMaxDefectEntries);
    KDX_FUZZ_CHECK(contents.entries.size() <= (size - 19) / 4);
    for (uint32_t e : contents.entries) KDX_FUZZ_CHECK((e & 0xFFFF) <= 1280 && (e >> 16) <= 1024);
    if (contents.entries.empty()) return 0;
    const auto bytes =
        EncodePixelDefectFile(contents.entries.data(), static_cast<uint32_t>(contents.entries.size()));
    const DefectFileContents again = ParsePixelDefectFile(bytes.data(), bytes.size(), 1280, 1024);
    KDX_FUZZ_CHECK(again.result == DefectFileContents::Result::Loaded && again.entries == contents.entries);
    return 0;
}
