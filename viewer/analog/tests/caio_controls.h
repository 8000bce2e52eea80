// The simulated caio library's test controls, reached through the loader
// as the board reaches the library.
#pragma once

#include "platform/module_loader.h"
#include "simulated/analog_boards/caio_sim_controls.h"

struct CaioControls {
    HMODULE module = LoadLibraryA("caio.dll");
    template <class F>
    F Get(const char* name) const {
        return reinterpret_cast<F>(GetProcAddress(module, name));
    }
    CaioSimResetFn reset = Get<CaioSimResetFn>("CaioSimReset");
    CaioSimSetDevicesFn setDevices = Get<CaioSimSetDevicesFn>("CaioSimSetDevices");
    CaioSimFailFn fail = Get<CaioSimFailFn>("CaioSimFail");
    CaioSimFireStartTriggerFn fireStartTrigger = Get<CaioSimFireStartTriggerFn>("CaioSimFireStartTrigger");
    CaioSimDeliverEventsFn deliverEvents = Get<CaioSimDeliverEventsFn>("CaioSimDeliverEvents");
    CaioSimSampleValueFn sampleValue = Get<CaioSimSampleValueFn>("CaioSimSampleValue");
    CaioSimOverreportFn overreport = Get<CaioSimOverreportFn>("CaioSimOverreport");
    CaioControls() = default;
    CaioControls(const CaioControls&) = delete;
    CaioControls& operator=(const CaioControls&) = delete;
    ~CaioControls() {
        if (module) FreeLibrary(module);
    }
};
