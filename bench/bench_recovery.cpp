// Setting right a save cut short: a recording of many pictures saved over
// an earlier one of the same count, the saving process killed half way
// through its commit's moves (the earlier header and part of its pictures
// aside, some new pictures in), then the recovery that the next save or
// opening of the folder runs, timed alone: with the folder left as the
// kill left it, and with every picture of the folder replaced by a copy of
// itself, where the pictures are told by their bytes. Run by hand; compare
// the ratios.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/per_frame_counter.h"
#include "platform/staging_folder.h"
#include "recording_container/recording_file_set.h"
#include "tests/support/folder_changes.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// In the saving child: the moves into and out of the folder left before
// the child kills itself; negative: never.
int g_movesLeft = -1;

}  // namespace

// The commit moves its files with renameat2; the saving child counts them.
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    using Real = int (*)(int, const char*, int, const char*, unsigned);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "renameat2"));
    if (g_movesLeft == 0) ::raise(SIGKILL);
    if (g_movesLeft > 0) --g_movesLeft;
    return real(fromDir, from, toDir, to, flags);
}

namespace {

constexpr size_t kPictureBytes = 4096;

std::string PictureName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "b%06d.bmp", n);
    return name;
}

void WriteSet(const fs::path& dir, int pictures, char fill) {
    std::ofstream(dir / "b.cih", std::ios::binary) << "#Camera Information Header\r\nset " << fill << "\r\n";
    const std::string bytes(kPictureBytes, fill);
    for (int n = 1; n <= pictures; ++n) std::ofstream(dir / PictureName(n), std::ios::binary) << bytes;
}

// Saves the new set over the earlier one in a child killed after `moves`
// of its commit's moves. False when the child was not killed.
bool SaveKilledAfter(const fs::path& dir, int pictures, int moves) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        kdx::StagingFolder staging;
        if (!staging.Open(dir, "b", RecordingSetKind())) ::_exit(1);
        WriteSet(staging.Path(), pictures, 'n');
        kdx::FileSetRule rule = RecordingFileSet(staging.FolderFd(), "b");
        rule.belongs = [](const std::string& name) { return name.rfind("b", 0) == 0; };
        rule.isHeader = [](const std::string& name) { return name == "b.cih"; };
        g_movesLeft = moves;
        staging.Commit(rule);
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

// Args: pictures, and 1 where every picture was replaced by a copy of
// itself after the kill.
void BM_RecoverCutShortSave(benchmark::State& state) {
    const int pictures = static_cast<int>(state.range(0));
    const bool copies = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<kdx::test::TempFolder>("bench-recover");
        WriteSet(dir->Path(), pictures, 'o');
        // Half way: the earlier set aside and half the new pictures in.
        if (!SaveKilledAfter(dir->Path(), pictures, pictures + 1 + pictures / 2)) {
            state.SkipWithError("the save was not cut short");
            break;
        }
        if (copies)
            for (const fs::path& file : kdx::test::FilesOf(dir->Path(), false))
                if (file.extension() == ".bmp") kdx::test::ReplaceWithItsCopy(file, true);
        state.ResumeTiming();
        std::vector<kdx::UnsettledSet> unsettled;
        kdx::RecoverFileSets(dir->Path(), RecordingSetKind(), &unsettled);
        state.PauseTiming();
        std::ifstream header(dir->Path() / "b.cih", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(header)), {});
        if (!unsettled.empty() || text.find("set o") == std::string::npos ||
            !fs::exists(dir->Path() / PictureName(pictures)))
            state.SkipWithError("the earlier recording did not come back");
        dir.reset();
        state.ResumeTiming();
    }
    ReportTimeAFrame(state, pictures);
}

}  // namespace

BENCHMARK(BM_RecoverCutShortSave)
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A camera's whole memory: one run each, its time a picture to compare
// with the 5,000 pictures' above.
BENCHMARK(BM_RecoverCutShortSave)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
