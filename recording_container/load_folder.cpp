#include "recording_container/load_folder.h"

#include "platform/staging_folder.h"
#include "recording_container/recording_file_set.h"

bool LoadFolder::Take(const std::filesystem::path& folder) {
    kdx::RecoverFileSets(folder, RecordingSetKind());
    folder_ = kdx::OpenFolder(folder);
    if (!folder_) return false;
    switch (lock_.Take(folder_.Get(), kdx::FolderLock::Mode::Shared)) {
        case kdx::FolderLock::Result::Taken:
        case kdx::FolderLock::Result::Unsupported: return true;
        case kdx::FolderLock::Result::Busy:
        case kdx::FolderLock::Result::Failed: break;
    }
    return false;
}
