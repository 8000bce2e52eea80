#include "recording_container/load_folder.h"

#include <stdio.h>

#include <string>
#include <vector>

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
    failureText_.clear();
    folder_ = kdx::OpenFolder(folder);
    if (!folder_ || !TakeShared()) return false;
    // The look for what a save left runs under the lock: a save makes its
    // staging folder under the lock exclusive, so the look never meets one
    // being made (and never takes its lock before its writer does).
    const kdx::FileSetKind& kind = RecordingSetKind();
    std::vector<kdx::UnsettledSet> unsettled;
    if (kdx::FileSetsLeft(folder_.Get(), kind, &unsettled)) {
        // Only a recovery takes the lock exclusive; this load's own shared
        // hold would stand in its way.
        lock_.Release();
        unsettled.clear();
        kdx::RecoverFileSets(folder_.Get(), kind, &unsettled);
        if (!Refused(folder, unsettled, fileName)) return TakeShared();
        return false;
    }
    if (!Refused(folder, unsettled, fileName)) return true;
    lock_.Release();
    return false;
}

bool LoadFolder::Refused(const std::filesystem::path& folder, const std::vector<kdx::UnsettledSet>& unsettled,
                         const std::string& fileName) {
    if (fileName.empty()) return false;
    const kdx::UnsettledSet* held = kdx::UnsettledHolding(unsettled, RecordingSetKind(), fileName);
    if (!held) return false;
    // The user at the terminal learns which title is held aside and where,
    // as a save that meets another's lock file tells it.
    failureText_ = kdx::UnsettledText(folder, *held);
    std::fprintf(stderr, "KDX: %s.\n", failureText_.c_str());
    return true;
}
