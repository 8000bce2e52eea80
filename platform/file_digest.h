// The digest of a file's bytes given in any number of pieces, by one of
// the two kinds a save's journal may hold: XXH3-128 for every file the
// save brings in (fast enough to read a recording back as it is
// committed), or the 128-bit FNV-1a of the earlier journals' headers.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/byte_digest.h"

namespace kdx {

class FileBytesDigest {
public:
    enum class Kind { kXxh3, kFnv1a };
    explicit FileBytesDigest(Kind kind);
    ~FileBytesDigest();
    FileBytesDigest(const FileBytesDigest&) = delete;
    FileBytesDigest& operator=(const FileBytesDigest&) = delete;

    void Add(const char* data, size_t size);
    Digest128 Value() const;

private:
    struct Xxh3;
    Kind kind_;
    ByteDigest fnv_;
    std::unique_ptr<Xxh3> xxh3_;
};

}  // namespace kdx
