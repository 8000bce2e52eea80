#include "recording_container/load_folder.h"

#include <set>
#include <string>

#include "platform/staging_folder.h"
#include "recording_container/recording_file_set.h"

bool LoadFolder::TakeShared() {
    switch (lock_.Take(folder_.Get(), kdx::FolderLock::Mode::Shared)) {
        case kdx::FolderLock::Result::Taken:
        case kdx::FolderLock::Result::Unsupported: return true;
        case kdx::FolderLock::Result::Busy:
        case kdx::FolderLock::Result::Failed: break;
    }
    return false;
}

bool LoadFolder::Take(const std::filesystem::path& folder, const std::string& fileName) {
    lock_.Release();
    folder_ = kdx::OpenFolder(folder);
    if (!folder_ || !TakeShared()) return false;
    // The look for what a save left runs under the lock: a save makes its
    // staging folder under the lock exclusive, so the look never meets one
    // being made (and never takes its lock before its writer does).
    const kdx::FileSetKind& kind = RecordingSetKind();
    if (!kdx::FileSetsLeft(folder_.Get(), kind)) return true;
    // Only a recovery takes the lock exclusive; this load's own shared hold
    // would stand in its way.
    lock_.Release();
    std::set<std::string> unsettled;
    kdx::RecoverFileSets(folder_.Get(), kind, &unsettled);
    for (const std::string& set : unsettled)
        if (!fileName.empty() && kind.mayHold && kind.mayHold(set, fileName)) return false;
    return TakeShared();
}
