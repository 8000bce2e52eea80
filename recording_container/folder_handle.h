// An open folder, closed when it goes: what a save's question, a commit's
// rule and a load read the folder's files relative to.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(const std::filesystem::path& folder) { Open(folder); }
    ~FolderHandle() { Close(); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Opens `folder` ("." when empty) in place of the one held; false when
    // it cannot be opened as a folder.
    bool Open(const std::filesystem::path& folder) {
        Close();
        fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd_ >= 0;
    }
    // -1 when no folder is open.
    int Fd() const { return fd_; }

private:
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};
