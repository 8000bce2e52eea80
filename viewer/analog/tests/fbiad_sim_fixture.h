// The test controls of the simulated fbiad library, reached through the
// loader like the library itself, and a helper that builds a sampling
// request.
#pragma once

#include <vector>

#include "platform/module_loader.h"
#include "simulated/analog_boards/fbiad_sim_controls.h"
#include "viewer/analog/fbiad_functions.h"

struct FbiadControls {
    HMODULE module = LoadLibraryA("fbiad.dll");
    template <class F>
    F Get(const char* name) const {
        return reinterpret_cast<F>(GetProcAddress(module, name));
    }
    FbiadSimResetFn reset = Get<FbiadSimResetFn>("FbiadSimReset");
    FbiadSimSetDevicesFn setDevices = Get<FbiadSimSetDevicesFn>("FbiadSimSetDevices");
    FbiadSimFailFn fail = Get<FbiadSimFailFn>("FbiadSimFail");
    FbiadSimSetDeviceInfoFn setDeviceInfo = Get<FbiadSimSetDeviceInfoFn>("FbiadSimSetDeviceInfo");
    FbiadSimFireTriggerFn fireTrigger = Get<FbiadSimFireTriggerFn>("FbiadSimFireTrigger");
    FbiadSimDeliverEventsFn deliverEvents = Get<FbiadSimDeliverEventsFn>("FbiadSimDeliverEvents");
    FbiadSimRawFn raw = Get<FbiadSimRawFn>("FbiadSimRaw");
    FbiadSimOverreportFn overreport = Get<FbiadSimOverreportFn>("FbiadSimOverreport");
    ~FbiadControls() {
        if (module) FreeLibrary(module);
    }
};

// A sampling request of the given channels (number, range code).
inline FbiadSamplingConfig Config(std::vector<FbiadChannelEntry> channels, uint32_t samples, float frequency,
                           uint32_t startTrigger = 1) {
    FbiadSamplingConfig c{};
    c.channelCount = static_cast<uint32_t>(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) c.channels[i] = channels[i];
    c.samples = samples;
    c.frequency = frequency;
    c.startTrigger = startTrigger;
    c.doubleRate = 1;
    return c;
}
