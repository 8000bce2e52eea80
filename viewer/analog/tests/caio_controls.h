// The simulated caio library's test controls, reached through the loader
// as the board reaches the library.
#pragma once

#include "viewer/analog/tests/sim_library_controls.h"
#include "simulated/analog_boards/caio_sim_controls.h"

// Looks up each control of the simulated library by name while the struct is constructed, so a
// test calls them like plain functions. The base is built first with the module name, because the
// member initializers call its Get on that module.
struct CaioControls : SimLibraryControls {
    CaioControls() : SimLibraryControls("caio.dll") {}
    CaioSimResetFn reset = Get<CaioSimResetFn>("CaioSimReset");
    CaioSimSetDevicesFn setDevices = Get<CaioSimSetDevicesFn>("CaioSimSetDevices");
    CaioSimFailFn fail = Get<CaioSimFailFn>("CaioSimFail");
    CaioSimFireStartTriggerFn fireStartTrigger = Get<CaioSimFireStartTriggerFn>("CaioSimFireStartTrigger");
    CaioSimDeliverEventsFn deliverEvents = Get<CaioSimDeliverEventsFn>("CaioSimDeliverEvents");
    CaioSimSampleValueFn sampleValue = Get<CaioSimSampleValueFn>("CaioSimSampleValue");
    CaioSimOverreportFn overreport = Get<CaioSimOverreportFn>("CaioSimOverreport");
};
