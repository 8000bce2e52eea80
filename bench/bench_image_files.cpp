// Image-sequence writing: one 1024 x 1024 frame saved per iteration in each
// format a recording is downloaded to, through the same save-by-extension
// entry point the download uses. Times are wall-clock times.
//
// Peers in the same run: fwrite of the frame's bytes into a file (the page
// cache alone), and the same with the file flushed to the disk under a
// temporary name and renamed, as every save of ours does.
//
// How the figures are read: each sequence save (SaveRawSequence,
// SaveBmpSequence) stands beside two peers of the same bit count that write
// the same number of pixel bytes to a new file each time:
//   PeerFwriteSequence        fwrite to the new name (the page cache alone);
//   PeerFwriteRenameSequence  fwrite under a temporary name in the same
//                             folder, then rename to the new name, as our
//                             saves must do (the ceiling a save can reach).
// A figure is the peer's median time over the save's median time (1.0x:
// as fast as the peer). The repetitions of all cases are interleaved in a
// random order by default (--benchmark_enable_random_interleaving), so a
// busy moment on the machine spreads over every case rather than falling
// on one; run with --benchmark_repetitions=7 (or more) and read the
// medians, and note the load (`uptime`) beside the figures.
// SaveRawBesidePeers and SaveBmpBesidePeers time the save and both peers
// in turn within each iteration and give the same figures as counters
// (fwrite_x, fwrite_rename_x), which move far less from run to run. Their
// peers write the same bytes as the saved file: for a BMP the header and
// palette too, which shift the rows off the page boundaries in the file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "camera_control/image/image_data.h"

namespace {

constexpr int kSide = 1024;

struct BitmapInfo256Record {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

// A frame with a moving gradient, 8-bit grey or 24-bit colour.
void MakeFrame(CImageData& image, int bitCount) {
    const int bytes = kSide * kSide * (bitCount / 8);
    image.Init(bytes);
    BitmapInfo256Record info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = kSide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    info.bmiHeader.biSizeImage = static_cast<DWORD>(bytes);
    info.bmiHeader.biClrUsed = bitCount == 8 ? 256 : 0;
    for (int i = 0; i < 256; ++i) {
        info.bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
    image.SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info));
    BYTE* pixels = image.GetImageBuff();
    for (int i = 0; i < bytes; ++i) pixels[i] = static_cast<BYTE>((i / 3 + i / (kSide * 3)) & 0xFF);
}

std::string ScratchName(const char* extension) {
    auto dir = std::filesystem::temp_directory_path() / ("kdx-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / (std::string("frame.") + extension)).string();
}

// Args: bit count (8 or 24). The extension chooses the writer.
template <int kFormat>
void BM_SaveFrame(benchmark::State& state) {
    static const char* const kExtensions[] = {"bmp", "tif", "png", "jpg", "raw"};
    const char* extension = kExtensions[kFormat];
    CImageData image;
    MakeFrame(image, static_cast<int>(state.range(0)));
    const std::string name = ScratchName(extension);
    // The writers' own options: the PNG preset (a), the JPEG quality or the
    // PNG sample depth (b).
    const int a = 0;
    const int b = kFormat == 3 ? 90 : kFormat == 2 ? 8 : 0;
    for (auto _ : state) {
        if (image.SaveFile(name.c_str(), a, b, 0) != 1) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * (state.range(0) / 8));
    std::filesystem::remove_all(std::filesystem::path(name).parent_path());
}

// A sequence save: every frame under a new name, as a recording is saved
// frame by frame. The names go round a small ring; the file a name held is
// removed outside the timing, so each save creates its file.
std::string SequenceName(const std::string& first, int64_t n) {
    return first + "." + std::to_string(n % 32);
}

template <int kFormat>
void BM_SaveSequence(benchmark::State& state) {
    static const char* const kExtensions[] = {"bmp", "tif", "png", "jpg", "raw"};
    CImageData image;
    MakeFrame(image, static_cast<int>(state.range(0)));
    const std::string first = ScratchName("seq");
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = SequenceName(first, n++) + "." + kExtensions[kFormat];
        std::filesystem::remove(name);
        state.ResumeTiming();
        if (image.SaveFile(name.c_str(), 0, 0, 0) != 1) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * (state.range(0) / 8));
    std::filesystem::remove_all(std::filesystem::path(first).parent_path());
}

// fwrite of `bytes` of `frame` to a new file `name`, straight or (when
// `temp` is given) under that temporary name beside it, then renamed to it.
bool FwriteFile(const std::string& name, const char* temp, const std::vector<uint8_t>& frame) {
    std::FILE* f = std::fopen(temp ? temp : name.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(frame.data(), 1, frame.size(), f) == frame.size();
    return std::fclose(f) == 0 && written && (!temp || std::rename(temp, name.c_str()) == 0);
}

// Peers of the sequence save: fwrite of a frame's bytes to a new file,
// straight to its name or (viaTemporary) under a temporary name beside it,
// then renamed to it, as our saves must write.
void PeerSequence(benchmark::State& state, bool viaTemporary) {
    const size_t bytes = size_t{kSide} * kSide * static_cast<size_t>(state.range(0) / 8);
    const std::vector<uint8_t> frame(bytes, 0x5A);
    const std::string first = ScratchName("peer");
    const std::string temp = first + ".tmp";
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = SequenceName(first, n++);
        std::filesystem::remove(name);
        state.ResumeTiming();
        if (!FwriteFile(name, viaTemporary ? temp.c_str() : nullptr, frame)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
    std::filesystem::remove_all(std::filesystem::path(first).parent_path());
}
void BM_PeerFwriteSequence(benchmark::State& state) { PeerSequence(state, false); }
void BM_PeerFwriteRenameSequence(benchmark::State& state) { PeerSequence(state, true); }
BENCHMARK(BM_PeerFwriteSequence)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerFwriteRenameSequence)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SaveSequence, 0)->Name("SaveBmpSequence")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SaveSequence, 4)->Name("SaveRawSequence")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sequence save and its two peers timed in turn within every iteration,
// so that a busy moment of the machine, or the page cache writing back,
// falls on all three alike. The time reported is the save's; the counters
// are the peers' total times over the save's (fwrite_x: plain fwrite,
// fwrite_rename_x: fwrite under a temporary name, then renamed), read as
// the figures of the separate cases above but measured side by side. The
// order of the three turns every iteration, so none always follows another.
template <int kFormat>
void BM_SaveBesidePeers(benchmark::State& state) {
    static const char* const kExtensions[] = {"bmp", "tif", "png", "jpg", "raw"};
    CImageData image;
    MakeFrame(image, static_cast<int>(state.range(0)));
    const std::string first = ScratchName("pair");
    const std::string temp = first + ".tmp";
    // The peers write as many bytes as the saved file holds (a BMP's
    // header and palette too), taken from one save made before timing.
    const std::string probe = first + "." + kExtensions[kFormat];
    if (image.SaveFile(probe.c_str(), 0, 0, 0) != 1) {
        state.SkipWithError("save failed");
        return;
    }
    const std::vector<uint8_t> frame(static_cast<size_t>(std::filesystem::file_size(probe)), 0x5A);
    std::filesystem::remove(probe);
    double save = 0, plain = 0, renamed = 0;
    int64_t n = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const std::string base = SequenceName(first, n);
        const std::string names[3] = {base + "." + kExtensions[kFormat], base + ".peer", base + ".peer2"};
        for (const std::string& name : names) std::filesystem::remove(name);
        double seconds[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int which = static_cast<int>((n + k) % 3);
            const auto start = Clock::now();
            const bool ok = which == 0   ? image.SaveFile(names[0].c_str(), 0, 0, 0) == 1
                            : which == 1 ? FwriteFile(names[1], nullptr, frame)
                                         : FwriteFile(names[2], temp.c_str(), frame);
            seconds[which] = std::chrono::duration<double>(Clock::now() - start).count();
            if (!ok) state.SkipWithError("save or write failed");
        }
        ++n;
        save += seconds[0];
        plain += seconds[1];
        renamed += seconds[2];
        state.SetIterationTime(seconds[0]);
    }
    if (save > 0) {
        state.counters["fwrite_x"] = plain / save;
        state.counters["fwrite_rename_x"] = renamed / save;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(frame.size()));
    std::filesystem::remove_all(std::filesystem::path(first).parent_path());
}
BENCHMARK_TEMPLATE(BM_SaveBesidePeers, 0)->Name("SaveBmpBesidePeers")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_TEMPLATE(BM_SaveBesidePeers, 4)->Name("SaveRawBesidePeers")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseManualTime();

// Peer: fwrite of a frame's bytes; args: bit count, durable (flushed to the
// disk under a temporary name and renamed) or not.
void BM_PeerFwrite(benchmark::State& state) {
    const size_t bytes = size_t{kSide} * kSide * static_cast<size_t>(state.range(0) / 8);
    std::vector<uint8_t> frame(bytes, 0x5A);
    const std::string name = ScratchName("bin");
    const std::string temp = name + ".tmp";
    const bool durable = state.range(1) != 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(durable ? temp.c_str() : name.c_str(), "wb");
        if (!f || std::fwrite(frame.data(), 1, bytes, f) != bytes) {
            if (f) std::fclose(f);
            state.SkipWithError("write failed");
            break;
        }
        if (durable) {
            std::fflush(f);
            ::fdatasync(fileno(f));
        }
        std::fclose(f);
        if (durable) std::rename(temp.c_str(), name.c_str());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
    std::filesystem::remove_all(std::filesystem::path(name).parent_path());
}
BENCHMARK(BM_PeerFwrite)->ArgsProduct({{8, 24}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_TEMPLATE(BM_SaveFrame, 0)->Name("SaveBmp")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SaveFrame, 1)->Name("SaveTiff")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SaveFrame, 2)->Name("SavePng")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SaveFrame, 3)->Name("SaveJpeg")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_SaveFrame, 4)->Name("SaveRaw")->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
