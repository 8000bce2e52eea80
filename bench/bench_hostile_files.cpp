// Hostile files read by the real readers: the time a load takes to fail or
// end and the peak resident memory it adds (counter peak_MiB, the kernel's
// high-water mark reset before each load). The inputs are the seeds of the
// fuzz corpus that claim far more than they hold:
//   PngTextClaims2GB     a 135-byte PNG whose text chunk claims 2 GB;
//   AviSuperIndexRepeats a super index whose entries all name one
//                        standard index;
//   CihAnalogBoardsOnly  a header with an analog board entry and a total of
//                        5 million frames, no frame and no board file,
//                        padded with lines of no known entry to 8 MB (it
//                        lists the 65536 frames a recording of boards lists
//                        before their files are read).
// A sound reader answers each within milliseconds and a few MiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "camera_control/image/image_data.h"
#include "recording_container/avi_riff_reader.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/child_peak_memory.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

fs::path Seed(const char* target, const char* name) { return fs::path(KDX_FUZZ_CORPUS) / target / name; }

// Runs `load` once an iteration and reports the largest rise of resident
// memory over all iterations.
template <typename Load>
void TimeAndPeak(benchmark::State& state, Load load) {
    long peakKiB = 0;
    for (auto _ : state) {
        kdx::test::ResetPeakResident();
        const long start = kdx::test::StatusKiB("VmRSS");
        benchmark::DoNotOptimize(load());
        peakKiB = std::max(peakKiB, kdx::test::StatusKiB("VmHWM") - start);
    }
    state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
}

void PngTextClaims2GB(benchmark::State& state) {
    const std::string path = Seed("png", "tEXt_claims_2gb.png").string();
    CImageData image;
    image.Init(16);
    TimeAndPeak(state, [&] { return image.LoadFile(path.c_str()); });
}
BENCHMARK(PngTextClaims2GB)->Unit(benchmark::kMillisecond);

void AviSuperIndexRepeats(benchmark::State& state) {
    const fs::path path = Seed("avi", "super_index_repeats_one_index");
    TimeAndPeak(state, [&] {
        zvc::avi::AviRiffReader reader;
        return reader.Open(path) ? reader.FrameCount() : 0u;
    });
}
BENCHMARK(AviSuperIndexRepeats)->Unit(benchmark::kMillisecond);

void CihAnalogBoardsOnly(benchmark::State& state) {
    kdx::test::TempFolder folder{"bench-hostile"};
    const fs::path cih = folder.Path() / "rec.cih";
    {
        // The seed's first two bytes set up the fuzz target; the rest is
        // the header.
        std::ifstream in(Seed("cih_recording", "analog_boards_only_long_header"), std::ios::binary);
        const std::string seed(std::istreambuf_iterator<char>(in), {});
        std::ofstream out(cih, std::ios::binary);
        out << seed.substr(2);
        const std::string line = "Comment Line : " + std::string(100, 'x') + "\n";
        for (size_t bytes = seed.size(); bytes < (8u << 20); bytes += line.size()) out << line;
    }
    zvctest::OwnerWindow owner;
    TimeAndPeak(state, [&] {
        CZvcDataFromFile recording;
        recording.Init(owner.Hwnd(), 0);
        const int loaded = recording.LoadCihFile(cih.c_str(), 0);
        const int files = recording.GetNumberOfFiles();
        recording.Exit();
        return loaded + files;
    });
}
BENCHMARK(CihAnalogBoardsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
