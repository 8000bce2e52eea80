// IRIG, TRVA and palette side files.
#include "camera_control/files/side_files.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "camera_control/files/cih_file_io.h"
#include "platform/replace_file.h"

// Palette entries of 16 bits are stored little-endian, as the tables hold
// them in memory on this platform.
static_assert(std::endian::native == std::endian::little);

namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The result tells only whether the file opened. After a short read the rest of the buffer keeps
// its earlier contents, so a caller who must notice that has to fill the buffer beforehand.
int SideFileLoad(const char* path, void* buffer, int length) {
    if (!path)
        return 0;
    File file(std::fopen(path, "rb"));
    if (!file)
        return 0;
    // The sign is tested before the cast, since a negative length would turn into a huge size_t.
    if (buffer && length > 0)
        std::fread(buffer, 1, static_cast<size_t>(length), file.get());  // a shorter file is fine
    return 1;
}

// A failed write returns before Commit, so only complete content is committed. With nothing to
// write, Commit still runs and the result is an empty file.
int SideFileSave(const char* path, const void* buffer, int length) {
    kdx::ReplaceFileWriter writer;
    if (!writer.Open(path))
        return 0;
    if (buffer && length > 0 && !writer.Write(buffer, static_cast<size_t>(length)))
        return 0;
    return writer.Commit() ? 1 : 0;
}

// Gathers spaced records from memory and writes them back to back, without the gaps.
int SideFileSaveEx(const char* path, const void* buffer, int recordLength, int count, int stride) {
    if (stride < 0)
        return 0;
    kdx::ReplaceFileWriter writer;
    if (!writer.Open(path))
        return 0;
    if (buffer && recordLength > 0) {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // With 20-byte records and a stride of 3 the step is 60, so records come from offsets 0,
        // 60 and 120. A stride of 0 writes the first record count times.
        size_t step = static_cast<size_t>(recordLength) * static_cast<size_t>(stride);
        for (int i = 0; i < count; ++i)
            if (!writer.Write(bytes + static_cast<size_t>(i) * step, static_cast<size_t>(recordLength)))
                return 0;
    }
    return writer.Commit() ? 1 : 0;
}

int WritePaletteTables(const char* path, const void* first, const void* second, const void* third,
                       size_t tableBytes) {
    // Checked before the writer opens, so a missing table leaves the path alone.
    if (!first || !second || !third)
        return 0;
    kdx::ReplaceFileWriter writer;
    if (!writer.Open(path))
        return 0;
    for (const void* table : {first, second, third})
        if (!writer.Write(table, tableBytes))
            return 0;
    return writer.Commit() ? 1 : 0;
}

}  // namespace

extern "C" {

// The exported names of one kind share one routine; the caller's length is what fits a call to its
// record type.
int CihIrigFileLoad(const char* path, void* buffer, int length) { return SideFileLoad(path, buffer, length); }
int CihTrvaFileLoad(const char* path, void* buffer, int length) { return SideFileLoad(path, buffer, length); }
int CihPaletteFileLoad(const char* path, void* buffer, int length) { return SideFileLoad(path, buffer, length); }

int CihIrigFileSave(const char* path, const void* buffer, int length) { return SideFileSave(path, buffer, length); }
int CihTrvaFileSave(const char* path, const void* buffer, int length) { return SideFileSave(path, buffer, length); }
int CihPaletteFileSave(const char* path, const void* buffer, int length) {
    return SideFileSave(path, buffer, length);
}

int CihIrigFileSaveEx(const char* path, const void* buffer, int recordLength, int count, int stride) {
    return SideFileSaveEx(path, buffer, recordLength, count, stride);
}
int CihTrvaFileSaveEx(const char* path, const void* buffer, int recordLength, int count, int stride) {
    return SideFileSaveEx(path, buffer, recordLength, count, stride);
}

}  // extern "C"

// Every check comes before the first copy into the caller's tables, so any return of 0 leaves all
// three unchanged.
int ReadPaletteFile(const char* path, void* first, void* second, void* third, size_t tableBytes) {
    if (!path)
        return 0;
    File file(std::fopen(path, "rb"));
    if (!file)
        return 0;
    int64_t size = kdx::cih::FileSize(path);
    if (size < 0)
        return 0;
    // Integer division drops a remainder: 768 and 770 bytes both give 256 a table, and the two
    // extra bytes are ignored.
    auto third3 = static_cast<size_t>(size / 3);
    // The tables' size bounds what is read; a larger palette is not one of
    // the caller's kind.
    if (third3 > tableBytes)
        return 0;
    // A file of 0 to 2 bytes counts as read, with the tables untouched; null tables are accepted
    // in this case only.
    if (third3 == 0)
        return 1;
    if (!first || !second || !third)
        return 0;
    // Read into a scratch copy first, so a failed read leaves the tables as
    // they were.
    std::vector<uint8_t> tables(third3 * 3);
    if (std::fread(tables.data(), 1, tables.size(), file.get()) != tables.size())
        return 0;
    // For a 768-byte file the tables come from bytes 0 to 255, 256 to 511 and 512 to 767.
    std::copy_n(tables.data(), third3, static_cast<uint8_t*>(first));
    std::copy_n(tables.data() + third3, third3, static_cast<uint8_t*>(second));
    std::copy_n(tables.data() + 2 * third3, third3, static_cast<uint8_t*>(third));
    return 1;
}

int WritePaletteFile8(const char* path, const unsigned char* first, const unsigned char* second,
                      const unsigned char* third) {
    return WritePaletteTables(path, first, second, third, 256);
}

int WritePaletteFile16(const char* path, const unsigned short* first, const unsigned short* second,
                       const unsigned short* third, int bits) {
    // The range keeps the shift below valid and limits a table to 131072 bytes.
    if (bits < 0 || bits > 16)
        return 0;
    // 8 bits give 512 bytes a table, 16 bits give 131072. Each caller table must hold that many,
    // as the writer reads them in full.
    size_t tableBytes = size_t{2} << bits;  // 2^bits entries of two bytes
    return WritePaletteTables(path, first, second, third, tableBytes);
}
