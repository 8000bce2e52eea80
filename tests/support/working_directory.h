// Makes a folder the process's working directory for a scope and puts the
// previous one back when the object goes: tests that open files by paths
// from elsewhere show that nothing depends on where the process stands.
#pragma once

#include <filesystem>

namespace kdx::test {

class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& to) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~WorkingDirectory() { std::filesystem::current_path(old_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path old_;
};

}  // namespace kdx::test
