// Replacing a set of files as a whole (a recording's pictures, header and
// side files, say). The new files are written into a hidden staging folder
// beside the set; Commit flushes them to the disk once, writes a journal of
// the moves into the staging folder, moves the earlier files of the set
// aside into it, the new ones into place (the headers last) and only then
// drops the earlier files. A reader of a header therefore finds the earlier
// set whole, the new one whole, or (while the moves run) no header at all,
// never one set's header over the other's files. A commit cut short by a
// kill or a power loss is finished or undone by RecoverFileSets, which the
// next staging folder of the folder runs before it is made.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

// The names of a folder that make up a set of files.
struct FileSetRule {
    // True for a file of the set the commit replaces: every such file in
    // the folder leaves when the new set goes in (besides the files the
    // new set writes over), so a smaller set leaves none of a larger one's
    // behind. Empty: only the files the new set writes over leave.
    std::function<bool(const std::string&)> belongs;
    // True for a header, the file a reader opens first and that names the
    // others: headers leave first and come in last. Empty: none.
    std::function<bool(const std::string&)> isHeader;
};

class StagingFolder {
public:
    StagingFolder() = default;
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Finishes or undoes what earlier commits left in `folder`
    // (RecoverFileSets), then makes the staging folder there for the set
    // called `setName` (a save's title, which may be empty); false when it
    // cannot be made.
    bool Open(const std::filesystem::path& folder, const std::string& setName);
    // Where the new files are written; empty when not open.
    const std::filesystem::path& Path() const { return path_; }
    // Replaces the set in the folder by the files written into the staging
    // folder, as told above, and removes the staging folder. False when the
    // flush, the journal or a move failed: the moves made are then undone
    // at once and the earlier set is left as it was. A folder standing
    // where a new file goes fails the commit before anything moves.
    bool Commit(const FileSetRule& rule);
    // Commit of a set made of the staged files alone, `last` its header.
    bool Commit(const std::string& last);
    // Removes the staging folder and what it holds.
    void Discard();

private:
    // Lets go of the staging folder without removing it (a commit that
    // could not be undone whole, left for the next recovery).
    void Release();

    int lockFd_ = -1;
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// Finishes every set commit in `folder` whose journal says it completed,
// undoes every one that did not (the earlier files back in their places),
// and removes staging folders that no living writer holds. A second kill
// during the recovery is recovered the same way by the next call.
void RecoverFileSets(const std::filesystem::path& folder);

// True when `folder` holds a file that `rule` counts to the set.
bool FolderHoldsSet(const std::filesystem::path& folder, const FileSetRule& rule);

}  // namespace kdx

KDX_PLATFORM_API_END
