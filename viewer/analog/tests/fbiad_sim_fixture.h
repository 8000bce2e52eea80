// The test controls of the simulated fbiad library, reached through the
// loader like the library itself, and a helper that builds a sampling
// request.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "simulated/analog_boards/fbiad_sim_controls.h"
#include "viewer/analog/fbiad_functions.h"
#include "viewer/analog/interface_board.h"
#include "viewer/analog/tests/analog_board_fixture.h"
#include "viewer/analog/tests/sim_library_controls.h"

struct FbiadControls : SimLibraryControls {
    FbiadControls() : SimLibraryControls("fbiad.dll") {}
    FbiadSimResetFn reset = Get<FbiadSimResetFn>("FbiadSimReset");
    FbiadSimSetDevicesFn setDevices = Get<FbiadSimSetDevicesFn>("FbiadSimSetDevices");
    FbiadSimFailFn fail = Get<FbiadSimFailFn>("FbiadSimFail");
    FbiadSimSetDeviceInfoFn setDeviceInfo = Get<FbiadSimSetDeviceInfoFn>("FbiadSimSetDeviceInfo");
    FbiadSimFireTriggerFn fireTrigger = Get<FbiadSimFireTriggerFn>("FbiadSimFireTrigger");
    FbiadSimDeliverEventsFn deliverEvents = Get<FbiadSimDeliverEventsFn>("FbiadSimDeliverEvents");
    FbiadSimRawFn raw = Get<FbiadSimRawFn>("FbiadSimRaw");
    FbiadSimOverreportFn overreport = Get<FbiadSimOverreportFn>("FbiadSimOverreport");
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

// Three simulated boards, reset for each test; the board under test is
// destroyed before the library's controls are let go.
class FbiadBoardTest : public AnalogBoardTest {
protected:
    void SetUp() override {
        AnalogBoardTest::SetUp();
        sim_ = std::make_unique<FbiadControls>();
        ASSERT_TRUE(sim_->module) << kdx::ModuleLoadError();
        sim_->reset();
        sim_->setDevices(3);
    }
    void TearDown() override {
        board_.reset();
        sim_.reset();
        AnalogBoardTest::TearDown();
    }

    std::unique_ptr<FbiadControls> sim_;
    std::unique_ptr<CKDXInterfaceBoard> board_;
};
