// File size for the header and side-file functions.
#include "camera_control/files/cih_file_io.h"

#include <sys/stat.h>

namespace kdx::cih {

int64_t FileSize(const char* path) {
    if (!path)
        return -1;
    struct stat info {};
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<int64_t>(info.st_size);
}

}  // namespace kdx::cih
