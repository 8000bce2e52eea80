// A CONTEC board over the simulated caio library in tests: the library's
// test controls, and a board whose setup sets the library up as the setup
// dialog would.
#pragma once

#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/module_loader.h"
#include "simulated/analog_boards/caio_sim_controls.h"
#include "viewer/analog/analog_board_flags.h"
#include "viewer/analog/contec_board.h"
#include "viewer/analog/tests/analog_board_fixture.h"
#include "viewer/analog/tests/caio_controls.h"

class ContecBoardTest : public AnalogBoardTest {
protected:
    void SetUp() override {
        AnalogBoardTest::SetUp();
        sim_ = std::make_unique<CaioControls>();
        ASSERT_TRUE(sim_->module) << kdx::ModuleLoadError();
        sim_->reset();
        ContecStartedFlag.store(0);
        ContecEndedFlag.store(0);
    }
    void TearDown() override {
        board_.reset();
        sim_.reset();
        AnalogBoardTest::TearDown();
    }

    // A board whose setup dialog sets the library up as the dialog would:
    // channels in `sequence`, soft start, stop after `stopTimes` samples.
    CKDXContecBoard& MakeBoard(std::vector<int16_t> sequence = {3, 5}, int32_t stopTimes = 500,
                               float clockUs = 1000.0f) {
        board_ = std::make_unique<CKDXContecBoard>(
            host_, [sequence, stopTimes, clockUs](CKDXContecBoard& b, int16_t id, ContecSetupResult& r) {
                ContecLibrary& aio = b.Library();
                aio.AioSetAiChannels(id, static_cast<int16_t>(sequence.size()));
                for (size_t i = 0; i < sequence.size(); ++i) {
                    aio.AioSetAiChannelSequence(id, static_cast<int16_t>(i), sequence[i]);
                    r.settings.UseChannel[i] = sequence[i];
                }
                aio.AioSetAiSamplingClock(id, clockUs);
                aio.AioSetAiStopTimes(id, stopTimes);
                aio.AioSetAiRepeatTimes(id, 1);
                r.startTrigger = 0;
                r.stopTrigger = 0;
                r.settings.ChannelNum = static_cast<int32_t>(sequence.size());
                r.settings.SamplingFreq = 1000000.0f / clockUs;
                r.settings.SamplingNum = stopTimes;
                return true;
            });
        return *board_;
    }

    // One recording: prepare, start, `ms` of sampling, end events, stop.
    void Record(CKDXAnalogBoard& board, uint64_t ms) {
        board.PrepareSampling();
        board.StartSampling();
        board.GetSamplingStatus();
        kdx::Clock::Instance().AdvanceMs(ms);
        sim_->deliverEvents();
        board.GetSamplingStatus();
        board.StopSampling();
        board.GetSamplingStatus();
    }

    std::unique_ptr<CaioControls> sim_;
    std::unique_ptr<CKDXContecBoard> board_;
};
