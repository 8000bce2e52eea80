// The camera setup file (.kcs) reader. Whatever the bytes: a file is taken
// only when it is version 2008 with 1..64 cameras and exactly the size of
// its records, and a taken file writes back to the very same bytes (the one
// field table places every byte of a record, both ways).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "viewer/shell/camera_setup_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kdx::viewer;
    std::span<const uint8_t> bytes(data, size);
    auto header = ReadKcsHeader(bytes);
    KDX_FUZZ_CHECK(header.has_value() == (size >= kKcsHeaderBytes));
    auto file = ParseKcsFile(bytes);
    if (!file) return 0;
    KDX_FUZZ_CHECK(header && header->version == kKcsVersion);
    KDX_FUZZ_CHECK(header->count >= 1 && header->count <= kKcsMaxCameras);
    KDX_FUZZ_CHECK(file->cameras.size() == static_cast<size_t>(header->count));
    KDX_FUZZ_CHECK(size == kKcsHeaderBytes + file->cameras.size() * kKcsRecordBytes);
    KDX_FUZZ_CHECK(file->deviceType == header->deviceType);
    std::vector<uint8_t> again = SerializeKcsFile(*file);
    KDX_FUZZ_CHECK(again.size() == size);
    KDX_FUZZ_CHECK(std::equal(again.begin(), again.end(), data));
    return 0;
}
