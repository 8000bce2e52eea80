// The digests a commit's journal notes of the new files, read while the
// flush of those files runs, on several threads: the files were just
// written and are in the page cache, so reading them back costs the
// copies out of it, which the flush to the disk hides and the cores share.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/byte_digest.h"
#include "platform/staging_journal.h"

namespace kdx::staging {

// A file's digest, with its identity as it was before and after it was
// read: a digest vouches for the file only while the file still has that
// identity.
struct FileBytes {
    bool read = false;  // the file was read whole, unchanged meanwhile
    FileIdentity id;
    Digest128 bytes{};
};

// The bytes of the plain file `name` of the folder open as `dirFd`, read
// through `buffer` where given.
FileBytes DigestFile(int dirFd, const std::string& name, DigestKind kind, std::vector<char>* buffer = nullptr);

// The bytes of each of the plain files `names` of the folder open as
// `dirFd`, in the order given, while `alongside` runs on a thread of its
// own (the flush). Returns when both are done.
std::vector<FileBytes> DigestFilesWhile(int dirFd, const std::vector<std::string>& names, DigestKind kind,
                                        const std::function<void()>& alongside);

}  // namespace kdx::staging
