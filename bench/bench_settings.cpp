// The viewer's settings in the registry store: saving the settings record
// with 64 cameras (every value changed, as after a session that touched
// each camera's look-up table), loading it at start-up, and beside them
// their peer, one replacement of the registry file with the same text (the
// least a save that reaches the disk can cost).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/registry.h"
#include "platform/replace_file.h"
#include "tests/support/temp_folder.h"
#include "viewer/shell/settings_registry.h"

namespace {

using kdx::viewer::KdxAppStoredValues;


constexpr int kCameras = 64;

// A registry folder of its own, holding the settings of 64 cameras.
class SettingsBench {
public:
    SettingsBench() {
        setenv("KDX_REGISTRY_DIR", (dir_.Path() / "registry").c_str(), 1);
        kdx::viewer::LoadKdxSettings(settings_, stored_);
        Change(0);
        kdx::viewer::SaveKdxSettings(settings_, stored_, kCameras);
    }
    ~SettingsBench() { unsetenv("KDX_REGISTRY_DIR"); }

    // Gives every per-camera value a new setting.
    void Change(int round) {
        for (int i = 0; i < kCameras; ++i) {
            const auto c = static_cast<size_t>(i);
            settings_.GammaR[c] = settings_.GammaG[c] = settings_.GammaB[c] = 10 + (round + i) % 20;
            settings_.ContrastR[c] = settings_.ContrastG[c] = settings_.ContrastB[c] = (round + i) % 50;
            settings_.BrightnessR[c] = settings_.BrightnessG[c] = settings_.BrightnessB[c] = (round * 3 + i) % 50;
            settings_.SelectDownload[c] = (round + i) % 2;
            settings_.Rate[c] = 50 + (round + i) % 40;
            settings_.Area[c] = (round + i) % 2;
            settings_.AreaDisp[c] = (round + i + 1) % 2;
            settings_.AreaRect[c] = RECT{round % 7, i, 100 + round % 7, 100 + i};
            settings_.AreaOffset[c] = POINT{round % 5, i};
        }
    }
    KdxSettings& Settings() { return settings_; }
    KdxAppStoredValues& Stored() { return stored_; }

private:
    kdx::test::TempFolder dir_;
    KdxSettings settings_;
    KdxAppStoredValues stored_;
};

void BM_SettingsSave(benchmark::State& state) {
    SettingsBench bench;
    int round = 1;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Change(round++);
        state.ResumeTiming();
        kdx::viewer::SaveKdxSettings(bench.Settings(), bench.Stored(), kCameras);
    }
    state.SetLabel("64 cameras, every value changed");
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_SettingsLoad(benchmark::State& state) {
    SettingsBench bench;
    for (auto _ : state) {
        KdxSettings settings;
        KdxAppStoredValues stored;
        kdx::viewer::LoadKdxSettings(settings, stored);
        benchmark::DoNotOptimize(settings);
    }
    state.SetLabel("64 cameras, at start-up");
}
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The peer: the registry file that the save leaves, written once more in
// the same way (temporary file, flushed, renamed over the old one).
void BM_RegistryFileReplace(benchmark::State& state) {
    SettingsBench bench;
    const std::filesystem::path file = kdx::RegistryFile(HKEY_CURRENT_USER);
    std::string text;
    {
        FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) {
            state.SkipWithError("no registry file");
            return;
        }
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    const std::filesystem::path copy = file.parent_path() / "peer.reg";
    for (auto _ : state) {
        kdx::ReplaceFileWriter writer;
        if (!writer.Open(copy, 0600) || !writer.Write(text.data(), text.size()) || !writer.Commit()) {
            state.SkipWithError("write failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_RegistryFileReplace)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
