// Shared pieces of the fuzz targets: a property check that stops the run
// with the failing condition, the input bytes put in a private temporary
// file for the readers that take a path, and bytes written as a file of a
// given name for the readers that choose the name themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace kdx::fuzz {

[[noreturn]] inline void PropertyFailed(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

// A folder of this process's own under the system's temporary folder,
// removed with everything in it when the process ends normally.
class TempFolder {
public:
    static const std::filesystem::path& Path() {
        static TempFolder folder;
        return folder.path_;
    }

    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

private:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kdx-fuzz-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) {
            std::perror("kdx-fuzz: cannot create a temporary folder");
            std::abort();
        }
        path_ = name.data();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::filesystem::path path_;
};

// A file of its own in the process's temporary folder, holding the given
// bytes (or nothing), removed when the object goes.
class TempFile {
public:
    TempFile() : TempFile(nullptr, 0) {}
    TempFile(const uint8_t* data, size_t size) : TempFile(data, size, "") {}
    // The file's name ends in `suffix` (an extension such as ".bmp", for
    // the readers that choose the format by the name).
    TempFile(const uint8_t* data, size_t size, const std::string& suffix) {
        std::string pattern = (TempFolder::Path() / "input-XXXXXX").string() + suffix;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
        if (fd < 0) {
            std::perror("kdx-fuzz: cannot create a temporary file");
            std::abort();
        }
        path_ = name.data();
        size_t done = 0;
        while (done < size) {
            ssize_t written = ::write(fd, data + done, size - done);
            if (written <= 0) {
                std::perror("kdx-fuzz: cannot write a temporary file");
                std::abort();
            }
            done += static_cast<size_t>(written);
        }
        ::close(fd);
    }
    ~TempFile() { ::unlink(path_.c_str()); }

    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* Path() const { return path_.c_str(); }

private:
    std::string path_;
};

// The process's temporary folder as the working folder for the object's
// life, for the modules that read and write their files in the working
// folder; the engine's own files (inputs, corpus) stay where they were.
class InTempFolder {
public:
    InTempFolder() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(TempFolder::Path());
    }
    ~InTempFolder() { std::filesystem::current_path(previous_); }
    InTempFolder(const InTempFolder&) = delete;
    InTempFolder& operator=(const InTempFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// Makes `path` a file holding exactly the given bytes.
inline void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) {
        std::fprintf(stderr, "kdx-fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

}  // namespace kdx::fuzz

// Stops the run (a crash to the fuzzing engine, a failure to the replay
// test) when a property of the reader does not hold.
#define KDX_FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::kdx::fuzz::PropertyFailed(__FILE__, __LINE__, #condition))
