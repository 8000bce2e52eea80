// Body of a headerless raw file.
#include "camera_control/files/image_file_raw_io.h"

#include <cstdio>
#include <new>

#include "camera_control/files/cih_file_io.h"
#include "camera_control/files/image_file_support.h"

namespace kdx::imagefile {

// Loads the pixel body of a file that describes nothing about itself, so the caller has to supply
// both the offset and the length. The size test runs before the vector is resized, and a short
// fread also gives false; bytes beyond the requested range are ignored.
bool ReadRawData(const char* path, int headerBytes, uint64_t bytes, std::vector<uint8_t>& data) {
    if (!path || headerBytes < 0) return false;
    File file = OpenForReading(path);
    if (!file) return false;
    const int64_t size = kdx::cih::FileSize(path);
    if (size < 0 || static_cast<uint64_t>(size) < static_cast<uint64_t>(headerBytes) + bytes)
        return false;
    if (std::fseek(file.get(), headerBytes, SEEK_SET) != 0) return false;
    try {
        data.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return std::fread(data.data(), 1, data.size(), file.get()) == data.size();
}

}  // namespace kdx::imagefile
