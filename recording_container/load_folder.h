// The folder a recording is loaded from, held while the load sees one
// recording: a save of it cut short is first finished or undone, then the
// folder's lock is held shared while the load reads the header and lists
// (or opens) what the header names, so a load never meets a recording half
// replaced by another's commit. The load lets it go before it reads the
// pictures: loads side by side never wait for each other, and a save's
// commit never waits for a long read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/staging_folder.h"
#include "platform/unique_fd.h"

class LoadFolder {
public:
    // Opens `folder` once and takes its lock shared; only when a save cut
    // short left a staging folder there is the lock taken exclusive, for
    // the time of its recovery. False when the folder cannot be opened or a
    // commit kept the lock for the whole wait; a folder whose file system
    // keeps no such lock is read without it. Also false when `fileName`
    // (the file the load opens, where given) belongs to a set whose save
    // cut short the recovery could not undo without a doubt, or whose
    // earlier files a staging folder the recovery may not touch holds
    // aside: its files stay as they are until the user has looked, and
    // FailureText says so (also written to standard error).
    bool Take(const std::filesystem::path& folder, const std::string& fileName = {});
    // Why the last Take refused the file: the title, its hidden folder and
    // what to do. Empty otherwise.
    const std::string& FailureText() const { return failureText_; }
    // Lets the lock go once the load has seen its recording; the folder
    // stays open.
    void Release() { lock_.Release(); }
    // Takes the lock shared again after Release, waiting out a commit that
    // is moving files now: what the load read meanwhile is then checked
    // against a folder no commit is halfway through. False when a commit
    // kept the lock for the whole wait.
    bool TakeAgain() { return TakeShared(); }
    // The folder's handle, -1 before Take succeeded.
    int Fd() const { return folder_.Get(); }

private:
    // The lock, shared; false when a commit kept it for the whole wait.
    bool TakeShared();
    // True, told, where `fileName` belongs to a set of `unsettled`.
    bool Refused(const std::filesystem::path& folder, const std::vector<kdx::UnsettledSet>& unsettled,
                 const std::string& fileName);

    kdx::UniqueFd folder_;
    kdx::FolderLock lock_;
    std::string failureText_;
};
