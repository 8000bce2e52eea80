// Saving a recording's frames: a sequence of 1024 x 1024 frames (8 and 24
// bits) saved as BMP, RAW and TIFF with its header (also over an earlier
// recording of the title), against a plain write of the same bytes into as
// many files; a camera's memory of small frames (16 x 16, 8 bits; 5,000 to
// 100,000 of them) saved the same ways, against a plain write of as many
// files of a saved picture's size followed by one flush of the disk; and
// the caption burn-in of one frame. Run by hand; compare the ratios and
// the time a frame (s_per_frame) across the counts. The large counts take
// long: leave them out with --benchmark_filter (e.g. 'frames:5000/').
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/per_frame_counter.h"
#include "camera_control/files/cih.h"
#include "platform/unique_fd.h"
#include "platform/window_messages.h"
#include "recording_container/cih_picture_names.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kSide = 1024;
constexpr int kSmallSide = 16;
constexpr int kBmp = 1, kTiff = 2, kRaw = 4;

struct Recording {
    zvctest::OwnerWindow owner;
    zvctest::SaveRecording r;
    Recording(int frames, int side, int bits) {
        r.Init(owner.Hwnd());
        r.SetFrames(frames, side, side, bits, 0);
    }
    ~Recording() { r.Exit(); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Every frame saved as the title "b" in `folder`, without a question.
    int SaveAll(const std::filesystem::path& folder, int frames, int format) {
        return r.Save(folder.c_str(), "b", 0, frames - 1, 1, format, 0, nullptr, 1, 0, 0);
    }
};

// Each iteration saves every frame into a fresh folder (`over`: one that
// holds an earlier recording of the title, saved beforehand outside the
// timing, whose files the new ones replace); removing the files is not
// timed.
void TimeSaves(benchmark::State& state, Recording& rec, int frames, int format, bool over) {
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<kdx::test::TempFolder>(over ? "bench-save-over" : "bench-save");
        if (over && rec.SaveAll(dir->Path(), frames, format) != 1) state.SkipWithError("earlier save failed");
        state.ResumeTiming();
        if (rec.SaveAll(dir->Path(), frames, format) != 1) state.SkipWithError("save failed");
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    ReportTimeAFrame(state, frames);
}

// Args: frames, bits a pixel, format code (1 BMP, 2 TIFF, 4 RAW).
void BM_SaveSequence(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    Recording rec(frames, kSide, static_cast<int>(state.range(1)));
    TimeSaves(state, rec, frames, static_cast<int>(state.range(2)), false);
    state.SetBytesProcessed(state.iterations() * frames * static_cast<int64_t>(kSide) * kSide *
                            (state.range(1) / 8));
}

// The same save over an earlier recording of the title.
void BM_SaveSequenceOver(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    Recording rec(frames, kSide, static_cast<int>(state.range(1)));
    TimeSaves(state, rec, frames, static_cast<int>(state.range(2)), true);
    state.SetBytesProcessed(state.iterations() * frames * static_cast<int64_t>(kSide) * kSide *
                            (state.range(1) / 8));
}

// Small frames in `format`; arg: frames.
void BM_SaveSmall(benchmark::State& state, int format) {
    const int frames = static_cast<int>(state.range(0));
    Recording rec(frames, kSmallSide, 8);
    TimeSaves(state, rec, frames, format, false);
}

// The same over an earlier recording of the title.
void BM_SaveSmallOver(benchmark::State& state, int format) {
    const int frames = static_cast<int>(state.range(0));
    Recording rec(frames, kSmallSide, 8);
    TimeSaves(state, rec, frames, format, true);
}

// Writes `files` files of `bytes` into `dir` with stdio; false when one
// cannot be written.
bool WritePlainFiles(const kdx::test::TempFolder& dir, int files, const std::vector<char>& bytes) {
    for (int f = 0; f < files; ++f) {
        FILE* out = std::fopen((dir / ("p" + std::to_string(f))).c_str(), "wb");
        if (!out) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (std::fclose(out) != 0 || !written) return false;
    }
    return true;
}

// The same number of files of a frame's bytes, written with stdio.
void BM_PlainWrite(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const std::vector<char> bytes(static_cast<size_t>(kSide) * kSide * static_cast<size_t>(state.range(1) / 8), 7);
    for (auto _ : state) {
        auto dir = std::make_unique<kdx::test::TempFolder>("bench-plain");
        if (!WritePlainFiles(*dir, frames, bytes)) state.SkipWithError("write failed");
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * frames * static_cast<int64_t>(bytes.size()));
}

// The size of the picture file a save of one small frame in `format`
// makes; 0 when the save fails.
uintmax_t SmallPictureBytes(int format) {
    Recording rec(1, kSmallSide, 8);
    kdx::test::TempFolder dir("bench-probe");
    if (rec.SaveAll(dir.Path(), 1, format) != 1) return 0;
    CAMERAINFOHEADER header;
    header.fileFormat = format;
    const std::string extension = std::string(".") + CihPictureExtension(header);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().extension() == extension) return entry.file_size();
    return 0;
}

// As many files as a save of small frames in `format` makes pictures, each
// of a picture's size, written with stdio, then one flush of the folder's
// file system; arg: frames.
void BM_PlainWriteSynced(benchmark::State& state, int format) {
    const int frames = static_cast<int>(state.range(0));
    const std::vector<char> bytes(SmallPictureBytes(format), 7);
    if (bytes.empty()) {
        state.SkipWithError("the probe save failed");
        return;
    }
    for (auto _ : state) {
        auto dir = std::make_unique<kdx::test::TempFolder>("bench-plain-synced");
        const kdx::UniqueFd folder = kdx::OpenFolder(dir->Path());
        if (!WritePlainFiles(*dir, frames, bytes) || !folder || ::syncfs(folder.Get()) != 0)
            state.SkipWithError("write or flush failed");
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    ReportTimeAFrame(state, frames);
    state.counters["picture_bytes"] = static_cast<double>(bytes.size());
}

// One frame's caption burn-in with the DejaVu letters (args: bits).
void BM_BurnIn(benchmark::State& state) {
    Recording rec(2, kSide, static_cast<int>(state.range(0)));
    LOGFONTA font{};
    font.lfHeight = -14;
    rec.r.SetTextEmbeddingFont(font);
    rec.r.SetTextEmbeddingParams(2, 0, 0, 0x100 | 0x10 | 0x40 | 0x400 | 0x1000 | 0x4000 | 0x1 | 0x100000);
    rec.r.AllocTextEmbeddingBuffer(0, 0, 0);
    rec.r.SetDisplayImageData(1);
    for (auto _ : state) benchmark::DoNotOptimize(rec.r.SetSaveImageTextEmbedding(1, 1));
}

void SaveArgs(benchmark::internal::Benchmark* b) {
    for (const int bits : {8, 24})
        for (const int format : {1, 4, 2}) b->Args({1000, bits, format});
}

// The small-frame cases: one run at each count.
void SmallCounts(benchmark::internal::Benchmark* b) {
    b->ArgName("frames")->Arg(5000)->Arg(40000)->Arg(100000);
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_SaveSequence)->Apply(SaveArgs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveSequenceOver)->Args({1000, 8, 1})->Args({1000, 8, 4})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Args({1000, 8})->Args({1000, 24})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BurnIn)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_SaveSmall, bmp, kBmp)->Apply(SmallCounts);
BENCHMARK_CAPTURE(BM_SaveSmall, tiff, kTiff)->Apply(SmallCounts);
BENCHMARK_CAPTURE(BM_SaveSmall, raw, kRaw)->Apply(SmallCounts);
BENCHMARK_CAPTURE(BM_SaveSmallOver, bmp, kBmp)->Apply(SmallCounts);
BENCHMARK_CAPTURE(BM_SaveSmallOver, tiff, kTiff)->Apply(SmallCounts);
BENCHMARK_CAPTURE(BM_SaveSmallOver, raw, kRaw)->Apply(SmallCounts);
BENCHMARK_CAPTURE(BM_PlainWriteSynced, bmp, kBmp)->Apply(SmallCounts);
BENCHMARK_CAPTURE(BM_PlainWriteSynced, tiff, kTiff)->Apply(SmallCounts);
BENCHMARK_CAPTURE(BM_PlainWriteSynced, raw, kRaw)->Apply(SmallCounts);

BENCHMARK_MAIN();
