/*
 * Converts a defect list between file bytes and 32-bit entries, using shifts so that the machine's
 * own byte order does not matter. The parser checks the magic, then the count, then each entry,
 * and its result tells which check stopped it. The encoder writes count and entries as given, so
 * the caller keeps to the limits the parser accepts.
 */
#include "modules/pci_tau/pixel_defect_file.h"

#include <cstdio>
#include <cstring>

namespace qlox_tau {

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

DefectFileContents ParsePixelDefectFile(const uint8_t* data, size_t size, uint32_t maxX, uint32_t maxY) {
    DefectFileContents contents;
    // A file too short for the magic and the count is refused like a wrong magic.
    if (!data || size < kDefectMagicBytes + 4 || std::memcmp(data, kDefectFileMagic, kDefectMagicBytes) != 0)
        return contents;
    const uint32_t count = ReadU32(data + kDefectMagicBytes);
    if (count < 1 || count > kMaxDefectEntries) {
        contents.result = DefectFileContents::Result::BadCount;
        return contents;
    }
    contents.result = DefectFileContents::Result::Loaded;
    // Whole entries present after the 19 header bytes: 30 bytes leave 11, which is 2 entries. With
    // a count of 5 those 2 are read and the result is still Loaded.
    const size_t available = (size - kDefectMagicBytes - 4) / 4;
    for (size_t i = 0; i < count && i < available; ++i) {
        const uint32_t entry = ReadU32(data + kDefectMagicBytes + 4 + 4 * i);
        // The limits themselves pass: with maxX 1023, x = 1023 is kept and 1024 is dropped.
        if ((entry & 0xFFFF) > maxX || (entry >> 16) > maxY) continue;
        contents.entries.push_back(entry);
    }
    return contents;
}

std::string DefectFileName(uint32_t hardwareType, uint32_t serialNumber) {
    char name[64];
    std::snprintf(name, sizeof name, "tlq_ht%08X_sn%08X.dat", hardwareType, serialNumber);
    return name;
}

std::vector<uint8_t> EncodePixelDefectFile(const uint32_t* entries, uint32_t count) {
    // Copies 15 bytes, leaving out the zero that ends the string literal.
    std::vector<uint8_t> out(kDefectFileMagic, kDefectFileMagic + kDefectMagicBytes);
    PutU32(out, count);
    for (uint32_t i = 0; i < count; ++i) PutU32(out, entries[i]);
    return out;
}

}  // namespace qlox_tau
