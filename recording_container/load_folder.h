// The folder a recording is loaded from, held for the load: a save of it
// cut short is first finished or undone, then the folder's lock is held
// shared while the load reads the header and the pictures it reads at once,
// so a load never meets a recording half replaced by another's commit.
#pragma once

#include <filesystem>

#include "platform/folder_lock.h"
#include "platform/unique_fd.h"

class LoadFolder {
public:
    // Recovers `folder` and takes its lock shared. False when the folder
    // cannot be opened or a commit kept the lock for the whole wait; a
    // folder whose file system keeps no such lock is read without it.
    bool Take(const std::filesystem::path& folder);
    // The folder's handle, -1 before Take succeeded.
    int Fd() const { return folder_.Get(); }

private:
    kdx::UniqueFd folder_;
    kdx::FolderLock lock_;
};
