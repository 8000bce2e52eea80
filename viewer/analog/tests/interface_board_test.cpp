// The Interface boards over the simulated fbiad library, bound by name as
// the maker's would be: several boards opened and sampled together, each
// board's samples per partition, converted by its channels' input ranges
// and its own converter's resolution.
#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"
#include "platform/module_loader.h"
#include "viewer/analog/analog_board_flags.h"
#include "viewer/analog/interface_board.h"
#include "viewer/analog/tests/analog_board_fixture.h"
#include "viewer/analog/tests/fbiad_sim_fixture.h"

namespace {

class InterfaceBoardTest : public FbiadBoardTest {
protected:
    void SetUp() override {
        FbiadBoardTest::SetUp();
        InterfaceStartedFlag.store(0);
        InterfaceEndedFlag.store(0);
    }

    // A board whose setup dialog writes `configs` to the boards, as the
    // dialog does, and hands them back.
    CKDXInterfaceBoard& MakeBoard(std::vector<FbiadSamplingConfig> configs) {
        board_ = std::make_unique<CKDXInterfaceBoard>(host_, [configs](CKDXInterfaceBoard& b, InterfaceSetupResult& r) {
            for (size_t i = 0; i < configs.size(); ++i) {
                b.Library().AdBmSetSamplingConfig(b.Handle(static_cast<int>(i)), &configs[i]);
                r.configs[i] = configs[i];
                b.Library().AdGetDeviceInfo(b.Handle(static_cast<int>(i)), &r.devices[i]);
            }
            r.externalFrequency = 2000;
            b.RegisterEndCallback();
            return true;
        });
        return *board_;
    }

    float Volts(float lower, float upper, uint16_t raw, float fullScale = 65536.0f) const {
        return (upper - lower) * raw / fullScale + lower;
    }
};

TEST_F(InterfaceBoardTest, OpenFailures) {
    {
        CKDXInterfaceBoard& board = MakeBoard({});
        EXPECT_FALSE(board.Open({"FBIAD1", "FBIAD7", "FBIAD2"}));
        EXPECT_EQ(Messages(), std::vector<std::string>{
                                  "Failed to open the specified device\nPlease check Device Name or that the device "
                                  "has installed."});
        EXPECT_EQ(board.Handle(0), 0);
        EXPECT_EQ(board.GetBoardCount(), 0);
    }
    // The first board's handle was closed: it opens again.
    ui_->ClearLog();
    sim_->fail("AdGetDeviceInfo", 2, 5);
    CKDXInterfaceBoard& board = MakeBoard({});
    EXPECT_FALSE(board.Open({"FBIAD1", "FBIAD2"}));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to get the device spec"});
    EXPECT_EQ(board.GetSamplingStatus(), -1);
}

TEST_F(InterfaceBoardTest, BoardsSampledTogetherKeepTheirOwnSamples) {
    container_->Camera().ParamsEx().HavePartition = 1;
    scripted::Camera(1).Property(CP_PARTITION, 2);
    CKDXInterfaceBoard& board = MakeBoard({Config({{1, 0x20000}, {16, 0x20000}, {3, 4}}, 200, 1000.0f),
                                           Config({{2, 1}}, 100, 1000.0f)});
    sim_->setDeviceInfo(2, 5, 12);  // the second board converts with 12 bits
    ASSERT_TRUE(board.Open({"FBIAD1", "FBIAD2"}));
    ASSERT_TRUE(board.Setup());
    EXPECT_EQ(board.GetBoardCount(), 2);
    AnalogSampleRecord r = board.CurrentRecord();
    EXPECT_EQ(r.boardId, 1);  // the last board set up stays selected
    EXPECT_STREQ(r.maker, "Interface");
    EXPECT_STREQ(r.model, "PCI-3523");
    EXPECT_EQ(r.channels, 1);

    board.PrepareSampling();
    board.StartSampling();
    EXPECT_EQ(InterfaceStartedFlag.load(), 1);
    EXPECT_EQ(board.GetSamplingStatus(), 3);
    kdx::Clock::Instance().AdvanceMs(300);
    EXPECT_EQ(sim_->deliverEvents(), 1);  // the master's end
    EXPECT_EQ(InterfaceEndedFlag.load(), 1);
    EXPECT_EQ(board.GetSamplingStatus(), 1);
    board.StopSampling();
    EXPECT_EQ(InterfaceStartedFlag.load(), 0);
    EXPECT_EQ(InterfaceEndedFlag.load(), 0);

    const float* data = nullptr;
    int samples = 0;
    board.SelectBoard(0);
    ASSERT_TRUE(board.ReadSamplingData(&data, &samples));
    ASSERT_EQ(samples, 200);
    EXPECT_EQ(data[1], -2.5f);  // raw 0 at the bottom of -2.5..2.5
    for (const int s : {0, 57, 199}) {
        EXPECT_FLOAT_EQ(data[3 * s], Volts(-2.5f, 2.5f, sim_->raw(1, s)));
        EXPECT_FLOAT_EQ(data[3 * s + 2], Volts(0.0f, 5.0f, sim_->raw(3, s)));
    }
    board.SelectBoard(1);
    // Channel numbers answer from the configuration read last (board 2's).
    EXPECT_EQ(board.GetChannelNumber(0), 2);
    EXPECT_EQ(board.GetChannelNumber(1), -1);
    ASSERT_TRUE(board.ReadSamplingData(&data, &samples));
    EXPECT_EQ(samples, 100);
    EXPECT_FLOAT_EQ(data[99], Volts(0.0f, 1.0f, sim_->raw(2, 99), 4096.0f));
    board.GetSampleRecord(r);
    EXPECT_EQ(r.samples, 100);
    board.SelectBoard(0);
    board.GetSampleRecord(r);
    EXPECT_EQ(r.samples, 200);
    EXPECT_EQ(r.channelNumbers[1], 16);
    EXPECT_EQ(board.GetCurrentBoard(), 0);

    // Both boards' files.
    ASSERT_TRUE(board.SaveWaveDataFiles(registry_.Path().string(), "pair", 500, 0, 9, 1));
    EXPECT_TRUE(std::filesystem::exists(registry_ / "pair_01.wvd"));
    EXPECT_TRUE(std::filesystem::exists(registry_ / "pair_02.wvd"));
}

// What each board holds of the camera's partition is answered without
// selecting it; a run read anew or Close changes what a reader saw.
TEST_F(InterfaceBoardTest, HeldSamplesOfEachBoardWithoutSelectingIt) {
    CKDXInterfaceBoard& board = MakeBoard({Config({{1, 4}}, 200, 1000.0f), Config({{2, 4}, {3, 4}}, 100, 1000.0f)});
    ASSERT_TRUE(board.Open({"FBIAD1", "FBIAD2"}));
    ASSERT_TRUE(board.Setup());
    const auto run = [&] {
        board.PrepareSampling();
        board.StartSampling();
        kdx::Clock::Instance().AdvanceMs(1000);
        sim_->deliverEvents();
        board.StopSampling();
    };
    run();
    ASSERT_EQ(board.GetCurrentBoard(), 1);
    const AnalogHeldSamples first = board.HeldSamples(0);
    EXPECT_EQ(board.GetCurrentBoard(), 1);
    const AnalogHeldSamples second = board.HeldSamples(1);
    EXPECT_EQ(board.HeldSamples(5).data, nullptr);
    EXPECT_EQ(board.HeldSamples(-1).data, nullptr);
    // Just what the board hands out when selected.
    const float* data = nullptr;
    int count = 0;
    board.SelectBoard(0);
    ASSERT_TRUE(board.ReadSamplingData(&data, &count));
    EXPECT_EQ(first.data, data);
    EXPECT_EQ(first.count, 200);
    EXPECT_EQ(board.HeldSamples(1).data, second.data);
    EXPECT_EQ(board.HeldSamples(1).generation, second.generation);
    board.SelectBoard(1);
    ASSERT_TRUE(board.ReadSamplingData(&data, &count));
    EXPECT_EQ(second.data, data);
    EXPECT_EQ(second.count, 100);
    EXPECT_EQ(board.HeldSamples(0).generation, first.generation) << "samples read before are kept";

    // A longer run of board 1 is read anew.
    const FbiadSamplingConfig longer = Config({{1, 4}}, 600, 1000.0f);
    ASSERT_EQ(board.Library().AdBmSetSamplingConfig(board.Handle(0), &longer), 0);
    run();
    const AnalogHeldSamples now = board.HeldSamples(0);
    EXPECT_EQ(now.count, 600);
    EXPECT_NE(now.generation, first.generation);

    board.Close();
    EXPECT_EQ(board.HeldSamples(0).data, nullptr);
    EXPECT_EQ(board.HeldSamples(0).count, 0);
    EXPECT_NE(board.HeldSamples(0).generation, now.generation);
}

TEST_F(InterfaceBoardTest, TriggerStartAndDoubleRate) {
    FbiadSamplingConfig fast = Config({{1, 0x40000}}, 50, 10000000.0f, 2);
    fast.doubleRate = 2;
    FbiadSamplingConfig external = Config({{1, 0x40000}}, 50, 0.0f, 2);
    CKDXInterfaceBoard& board = MakeBoard({fast, external});
    ASSERT_TRUE(board.Open({"FBIAD1", "FBIAD2"}));
    ASSERT_TRUE(board.Setup());
    EXPECT_EQ(board.CurrentRecord().rate, 2000.0f);  // the external frequency
    board.SelectBoard(0);
    EXPECT_EQ(board.CurrentRecord().rate, 20000000.0f);

    board.PrepareSampling();  // armed on the trigger
    EXPECT_EQ(InterfaceStartedFlag.load(), 1);
    EXPECT_EQ(board.GetSamplingStatus(), 2);
    board.StartSampling();  // not a software start: nothing
    sim_->fireTrigger();
    EXPECT_EQ(board.GetSamplingStatus(), 3);
    kdx::Clock::Instance().AdvanceMs(100);
    EXPECT_EQ(board.GetSamplingStatus(), 1);
    board.StopSampling();
    const float* data = nullptr;
    int samples = 0;
    ASSERT_TRUE(board.ReadSamplingData(&data, &samples));
    EXPECT_EQ(samples, 50);  // the external clock's board, last read
}

// Counts from the library are checked before they size or index memory.
TEST_F(InterfaceBoardTest, CountsFromTheLibraryAreBounded) {
    CKDXInterfaceBoard& board = MakeBoard({Config({{1, 4}}, 20, 1000.0f)});
    ASSERT_TRUE(board.Open({"FBIAD1"}));
    ASSERT_TRUE(board.Setup());
    sim_->overreport(5000);
    board.PrepareSampling();
    board.StartSampling();
    kdx::Clock::Instance().AdvanceMs(50);
    board.StopSampling();
    const float* data = nullptr;
    int samples = 0;
    ASSERT_TRUE(board.ReadSamplingData(&data, &samples));
    EXPECT_EQ(samples, 20);

    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"40 channels", [&] {
             FbiadSamplingConfig c = Config(std::vector<FbiadChannelEntry>(40, {1, 4}), 20, 1000.0f);
             board.Library().AdBmSetSamplingConfig(board.Handle(0), &c);
         }},
        {"no channels", [&] {
             FbiadSamplingConfig c = Config({}, 20, 1000.0f);
             board.Library().AdBmSetSamplingConfig(board.Handle(0), &c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        board.PrepareSampling();
        board.StartSampling();
        kdx::Clock::Instance().AdvanceMs(50);
        board.StopSampling();
        EXPECT_FALSE(board.ReadSamplingData(&data, &samples));
    }
}

}  // namespace
