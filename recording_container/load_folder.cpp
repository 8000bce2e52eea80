#include "recording_container/load_folder.h"

#include "platform/staging_folder.h"
#include "recording_container/recording_file_set.h"

bool LoadFolder::Take(const std::filesystem::path& folder) {
    kdx::RecoverFileSets(folder, RecordingSetKind());
    if (!folder_.Open(folder)) return false;
    switch (lock_.Take(folder_.Fd(), kdx::FolderLock::Mode::Shared)) {
        case kdx::FolderLock::Result::Taken:
        case kdx::FolderLock::Result::Unsupported: return true;
        case kdx::FolderLock::Result::Busy:
        case kdx::FolderLock::Result::Failed: break;
    }
    return false;
}
