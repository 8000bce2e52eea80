// A camera whose frames are saved as recordings, and the recording a
// header opens lazily (every frame read from its file when shown), as the
// viewer opens it, or into memory; and a header written again in place, as
// a tool that edits it does.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/loaded_frames.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "recording_container/zvc_data_from_file.h"

namespace zvctest {

class LazyLoadBench {
public:
    // A camera of `frames` frames of `width` x `height` 8-bit pixels, each
    // picture's rows telling its frame.
    LazyLoadBench(int frames, int width, int height) {
        camera.Init(owner.Hwnd());
        camera.SetFrames(frames, width, height, 8, 0);
        camera.StoredParams().RecordRate = 500;
        file.Init(owner.Hwnd(), 0);
    }
    ~LazyLoadBench() {
        file.Exit();
        camera.Exit();
    }
    LazyLoadBench(const LazyLoadBench&) = delete;
    LazyLoadBench& operator=(const LazyLoadBench&) = delete;

    // The camera's frames `first` … `last` saved as `title` in `folder`,
    // without a question.
    int Save(const std::filesystem::path& folder, const std::string& title, int first, int last, int format) {
        return camera.Save(folder.c_str(), title.c_str(), first, last, 1, format, 0, nullptr, 1, 0, 0);
    }
    // The header opened lazily.
    int OpenLazily(const std::filesystem::path& header) {
        file.Exit();
        file.Init(owner.Hwnd(), 0);
        file.SetUseOnMemory(0);
        return file.LoadCihFile(header.c_str(), 0);
    }
    // The header loaded into memory: every frame read at once.
    int OpenIntoMemory(const std::filesystem::path& header) {
        file.Exit();
        file.Init(owner.Hwnd(), 0);
        file.SetUseOnMemory(1);
        return file.LoadCihFile(header.c_str(), 0);
    }
    // The frames shown at the indices 0 … count - 1, read twice over: -1
    // for a read error.
    std::vector<int> ShownTwice(int count) {
        std::vector<int> shown;
        for (int pass = 0; pass < 2; ++pass)
            for (int index = 0; index < count; ++index) shown.push_back(ShownFrame(file, index));
        return shown;
    }

    kdx::ScopedUiServices installed{std::make_shared<kdx::testing::ScriptedUiServices>()};
    OwnerWindow owner;
    SaveRecording camera;
    CZvcDataFromFile file;
};

// The frames `first` … `first + count - 1`, twice over: what ShownTwice
// answers for a recording of them shown whole.
inline std::vector<int> FramesTwice(int first, int count) {
    std::vector<int> frames;
    for (int pass = 0; pass < 2; ++pass)
        for (int index = 0; index < count; ++index) frames.push_back(first + index);
    return frames;
}

// A header written again in place with one byte other, its size kept.
inline bool OneByteWrittenAgain(const std::filesystem::path& header) {
    const int fd = ::open(header.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    char byte = 0;
    const off_t at = ::fstat(fd, &st) == 0 ? st.st_size / 2 : 0;
    bool written = at > 0 && ::pread(fd, &byte, 1, at) == 1;
    byte = static_cast<char>(byte ^ 0x01);
    written = written && ::pwrite(fd, &byte, 1, at) == 1;
    return ::close(fd) == 0 && written;
}

}  // namespace zvctest
