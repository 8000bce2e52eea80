// Wave data files opened as a recording, shared by the binary and text
// targets. Properties: the load answers 0 or 1; a loaded file gives 1 to 32
// channels with names that end within their fields, at least one sample
// and one image, a frame for each image, and a sample buffer that holds
// every channel's samples (each is read, so a buffer too small shows under
// the address checks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "platform/window_messages.h"
#include "recording_container/zvc_data_from_file.h"

// The input as a wave file of the given extension, loaded and checked.
inline int CheckWaveFile(const uint8_t* data, size_t size, const char* extension) {
    kdx::fuzz::TempFile file(data, size, extension);
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding window(sink);
    CZvcDataFromFile recording;
    KDX_FUZZ_CHECK(recording.Init(window.Hwnd(), 0) == 1);
    const int loaded = recording.LoadWaveDataFile(file.Path());
    KDX_FUZZ_CHECK(loaded == 0 || loaded == 1);
    if (loaded) {
        const ADFILEHEADER& h = *recording.GetWaveDataInfo();
        KDX_FUZZ_CHECK(h.channels >= 1 && h.channels <= 32);
        KDX_FUZZ_CHECK(h.samplesPerChannel >= 1 && h.images >= 1);
        KDX_FUZZ_CHECK(recording.GetInnerTotalFrame() == h.images);
        KDX_FUZZ_CHECK(recording.IsWaveDataFile() == 1);
        for (const auto& name : h.channelName) KDX_FUZZ_CHECK(std::memchr(name, 0, sizeof name) != nullptr);
        const double* samples = recording.GetWaveDataBuff();
        KDX_FUZZ_CHECK(samples != nullptr);
        volatile double sum = 0.0;
        const size_t count = static_cast<size_t>(h.channels) * static_cast<size_t>(h.samplesPerChannel);
        for (size_t i = 0; i < count; ++i) sum = sum + samples[i];
    }
    recording.Exit();
    return 0;
}
