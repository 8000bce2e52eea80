// Side files of a saved recording (.irg, .trv, .pal) and the palette
// tables reader. The first input byte picks the reader, the second the
// caller's buffer size; the rest is the file. A reader fills at most the
// buffer it was given with the file's leading bytes and leaves every other
// byte of the buffer alone; the palette reader fills each table with its
// third of the file, or refuses a file whose third does not fit a table and
// then touches no table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera_control/files/side_files.h"
#include "fuzz_support.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;
constexpr size_t kGuard = 16;  // bytes past the buffer the reader is told of

using Loader = int (*)(const char*, void*, int);

// A side-file load into a buffer of `length` bytes (a negative length: no
// room at all).
void CheckSideFile(Loader load, const char* path, const uint8_t* content, size_t size, int length) {
    size_t room = length > 0 ? static_cast<size_t>(length) : 0;
    std::vector<uint8_t> buffer(room + kGuard, kUntouched);
    KDX_FUZZ_CHECK(load(path, buffer.data(), length) == 1);
    size_t filled = std::min(room, size);
    KDX_FUZZ_CHECK(std::equal(content, content + filled, buffer.begin()));
    KDX_FUZZ_CHECK(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.end(),
                               [](uint8_t b) { return b == kUntouched; }));
    // Without a buffer nothing is read, whatever the length says.
    KDX_FUZZ_CHECK(load(path, nullptr, length) == 1);
}

void CheckPalette(const char* path, const uint8_t* content, size_t size, size_t tableBytes) {
    std::vector<uint8_t> tables[3];
    for (auto& table : tables)
        table.assign(tableBytes + kGuard, kUntouched);
    int result = ReadPaletteFile(path, tables[0].data(), tables[1].data(), tables[2].data(), tableBytes);
    size_t third = size / 3;
    bool fits = third <= tableBytes;
    KDX_FUZZ_CHECK(result == (fits ? 1 : 0));
    size_t filled = fits ? third : 0;
    for (size_t t = 0; t < 3; ++t) {
        const uint8_t* part = content + t * third;
        KDX_FUZZ_CHECK(std::equal(part, part + filled, tables[t].begin()));
        KDX_FUZZ_CHECK(std::all_of(tables[t].begin() + static_cast<std::ptrdiff_t>(filled), tables[t].end(),
                                   [](uint8_t b) { return b == kUntouched; }));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    uint8_t reader = data[0] % 4;
    uint8_t sizeByte = data[1];
    const uint8_t* content = data + 2;
    size_t contentSize = size - 2;
    kdx::fuzz::TempFile file(content, contentSize);

    // Lengths from -512 to 508 bytes; tables of 0 to 2040 bytes.
    int length = static_cast<int8_t>(sizeByte) * 4;
    switch (reader) {
    case 0: CheckSideFile(CihIrigFileLoad, file.Path(), content, contentSize, length); break;
    case 1: CheckSideFile(CihTrvaFileLoad, file.Path(), content, contentSize, length); break;
    case 2: CheckSideFile(CihPaletteFileLoad, file.Path(), content, contentSize, length); break;
    default: CheckPalette(file.Path(), content, contentSize, size_t{sizeByte} * 8); break;
    }
    return 0;
}
