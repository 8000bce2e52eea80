// The CONTEC board over the simulated caio library, which it loads and
// binds by name as it would the maker's, with a camera container over the
// scripted camera module as the camera window's camera.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "simulated/analog_boards/caio_sim_controls.h"
#include "viewer/analog/analog_board_flags.h"
#include "viewer/analog/tests/contec_board_fixture.h"
#include "viewer/analog/analog_board_settings.h"
#include "viewer/analog/contec_board.h"
#include "viewer/analog/wave_data_file_io.h"

namespace {

// Each pass starts from a reset library and an emptied log, so the single message counted belongs
// to that Open alone. The first case fails on the device name with no scripted failure; the other
// two use AIO000 and make one named library call return the given code.
TEST_F(ContecBoardTest, OpenFailuresShowTheirOwnMessages) {
    struct Case {
        const char* name;
        const char* device;
        const char* failing;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {"not installed", "AIO004", nullptr, 0,
         "Failed to open the specified device\nPlease check that the device has installed."},
        {"other open error", "AIO000", "AioInit", 7, "Failed to open the specified device\nPlease check Device Name"},
        {"reset fails", "AIO000", "AioResetDevice", 9, "Failed to reset the specified device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_->reset();
        ui_->ClearLog();
        if (c.failing) sim_->fail(c.failing, c.code);
        CKDXContecBoard& board = MakeBoard();
        EXPECT_FALSE(board.Open({c.device}));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], c.message);
        // The board goes before the next pass resets the library, so no board lives across a
        // reset.
        board_.reset();
    }
}

TEST_F(ContecBoardTest, MissingLibraryIsReported) {
    ::setenv("KDX_MODULE_PATH", modulePath_.c_str(), 1);
    ::setenv("KDX_MODULE_PATH_ONLY", "1", 1);
    sim_.reset();  // no load of ours keeps it in the process
    CKDXContecBoard& board = MakeBoard();
    EXPECT_FALSE(board.Open({"AIO000"}));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to load DLL"});
    // A board with no open device reports -1, which keeps it apart from an open but idle one,
    // whose status is 0.
    EXPECT_EQ(board.GetSamplingStatus(), -1);
}

// Follows one software-started recording from setup to file. The test hands out the library's
// events itself through deliverEvents, so each flag is read right after the delivery that should
// have set it: one event after the start, two more at the end.
TEST_F(ContecBoardTest, SoftStartRecordingIsReadWithCallbackFlags) {
    CKDXContecBoard& board = MakeBoard({3, 5}, 500, 1000.0f);
    ASSERT_TRUE(board.Open({"AIO000"}));
    ASSERT_TRUE(board.Setup());
    EXPECT_STREQ(board.CurrentRecord().maker, "CONTEC");
    EXPECT_EQ(board.CurrentRecord().channels, 2);
    EXPECT_EQ(board.CurrentRecord().rate, 1000.0f);

    board.PrepareSampling();
    EXPECT_EQ(board.GetSamplingStatus(), 0);  // soft start waits for the record command
    board.StartSampling();
    EXPECT_EQ(board.GetSamplingStatus(), kAioStatusBusy);
    EXPECT_EQ(sim_->deliverEvents(), 1);
    EXPECT_EQ(ContecStartedFlag.load(), 1);
    EXPECT_EQ(ContecEndedFlag.load(), 0);
    // The run needs 500 ms, so it reaches its stop count on its own and the status is back at 0
    // before StopSampling is called.
    kdx::Clock::Instance().AdvanceMs(600);  // 500 samples at 1 ms
    EXPECT_EQ(sim_->deliverEvents(), 2);
    EXPECT_EQ(ContecEndedFlag.load(), 1);
    EXPECT_EQ(board.GetSamplingStatus(), 0);
    // Stopping puts both flags back to 0, so a later recording does not start with the marks of
    // this one.
    board.StopSampling();
    EXPECT_EQ(ContecStartedFlag.load(), 0);
    EXPECT_EQ(ContecEndedFlag.load(), 0);
    EXPECT_TRUE(Messages().empty());

    const float* data = nullptr;
    int samples = 0;
    ASSERT_TRUE(board.ReadSamplingData(&data, &samples));
    ASSERT_EQ(samples, 500);
    EXPECT_EQ(board.LastSampleCount(), 500);
    // The count is per channel, and the values are interleaved in the order of the channel
    // sequence: index = 2 * sample + position. Sample 499 of channel 5, at position 1, is
    // therefore at index 999, the last of 1000 values.
    EXPECT_EQ(data[0], sim_->sampleValue(3, 0));
    EXPECT_EQ(data[1], sim_->sampleValue(5, 0));
    EXPECT_EQ(data[2 * 499 + 1], sim_->sampleValue(5, 499));
    AnalogSampleRecord r{};
    board.GetSampleRecord(r);
    EXPECT_EQ(r.samples, 500);
    // Both lookups go by position in the sequence, not by the device's own numbering: position 1
    // is channel 5.
    EXPECT_EQ(r.channelNumbers[1], 5);
    EXPECT_EQ(board.GetChannelNumber(1), 5);

    // The samples go to a wave data file of the first board.
    ASSERT_TRUE(board.SaveWaveDataFiles(registry_.Path().string(), "take", 500, 0, 99, 1));
    AnalogSampleRecord file{};
    std::vector<float> values;
    ASSERT_TRUE(ReadWaveDataFile((registry_ / "take_01.wvd").string(), file, values));
    EXPECT_EQ(file.samples, 200);  // 2 samples a frame of 500 fps
    // Frame 99 owns samples 198 and 199, so index 398 is the first channel's value in the last
    // sample of the file.
    EXPECT_EQ(values[2 * 199], sim_->sampleValue(3, 199));
    EXPECT_FALSE(std::filesystem::exists(registry_ / "take_02.wvd"));
}

// AutoSetup takes its values from the camera instead of the setup dialog: 500 fps becomes 500
// samples/s and the 100 frames per trigger become the sample count of each repeat. The channel
// settings given first are stale ones it has to overwrite.
TEST_F(ContecBoardTest, AutoSetupSamplesOneValueAFrameFromTheExternalStart) {
    host_.settings.UseChannel[0] = 0;
    host_.settings.UseChannel[1] = 2;  // not 0, 1: exactly channels 0 and 1
    host_.settings.ChannelNum = 5;
    CKDXContecBoard& board = MakeBoard();
    ASSERT_TRUE(board.Open({"AIO000"}));
    ASSERT_TRUE(board.AutoSetup());
    EXPECT_EQ(host_.settings.SetUp, 1);
    EXPECT_EQ(host_.settings.Repeat, 10);  // 1000 frames / 100 per trigger
    EXPECT_EQ(host_.settings.SamplingNum, 100);
    EXPECT_EQ(host_.settings.ChannelNum, 2);
    EXPECT_EQ(host_.settings.UseChannel[1], 1);
    EXPECT_EQ(host_.settings.SamplingFreq, 500.0f);

    board.PrepareSampling();  // arms on the external start
    // Both bits together mean started but still waiting for the trigger. With a soft start the
    // status stays 0 until StartSampling.
    EXPECT_EQ(board.GetSamplingStatus(), kAioStatusBusy | kAioStatusStartTrigger);
    board.StartSampling();  // already armed: nothing more
    EXPECT_TRUE(Messages().empty());
    sim_->fireStartTrigger();
    EXPECT_EQ(sim_->deliverEvents(), 1);
    EXPECT_EQ(ContecStartedFlag.load(), 1);
    kdx::Clock::Instance().AdvanceMs(2000);  // 1000 samples at 2 ms
    EXPECT_EQ(sim_->deliverEvents(), 2);
    board.StopSampling();
    const float* data = nullptr;
    int samples = 0;
    ASSERT_TRUE(board.ReadSamplingData(&data, &samples));
    // The ten repeats end up in one continuous run, 10 * 100 = 1000 samples per channel, so the
    // last value of channel 1 is at index 1999.
    EXPECT_EQ(samples, 1000);
    EXPECT_EQ(data[2 * 999 + 1], sim_->sampleValue(1, 999));

    // The set-up settings are stored when the board closes.
    board.Close();
    // Close clears the mark that AutoSetup set, and the settings can then be loaded under this
    // board's device type.
    EXPECT_EQ(host_.settings.SetUp, 0);
    AnalogBoardSettings stored{};
    EXPECT_TRUE(LoadAnalogBoardSettings(GRAPH_SOURCE_CONTEC_BOARD, stored));
    EXPECT_EQ(stored.DeviceType, GRAPH_SOURCE_CONTEC_BOARD);
    EXPECT_EQ(stored.Repeat, 10);
}

// The message lists are compared whole and in order, since the refusals differ: a negative count
// ends with its own message, a zero count or rate gives only the general one, and too large a
// count gives both.
TEST_F(ContecBoardTest, AutoSetupRefusesCameraValuesItCannotUse) {
    struct Case {
        const char* name;
        int randomFrames;
        int recordRate;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"too many frames per trigger", 16777216, 500, {"Error AD Sampling Number Over", "PARAMETER ERROR"}},
        {"negative frames per trigger", -3, 500, {"Error AD Sampling Number"}},
        {"no frames per trigger", 0, 500, {"PARAMETER ERROR"}},
        {"no record rate", 100, 0, {"PARAMETER ERROR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_->ClearLog();
        // The host outlives the boards made here, so its settings are cleared to keep one case
        // from seeing what another left.
        host_.settings = AnalogBoardSettings{};
        scripted::Camera(1).Property(CP_RANDOM_TRIGGER_NUMBER, c.randomFrames).Property(CP_RECORD_RATE, c.recordRate);
        CKDXContecBoard& board = MakeBoard();
        ASSERT_TRUE(board.Open({"AIO000"}));
        EXPECT_FALSE(board.AutoSetup());
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(host_.settings.SetUp, 0);
        board_.reset();
    }
    // A library failure shows the library's own text.
    ui_->ClearLog();
    scripted::Camera(1).Property(CP_RANDOM_TRIGGER_NUMBER, 100).Property(CP_RECORD_RATE, 500);
    // The failure is tied to one call by name, so Open still succeeds and AutoSetup meets it. The
    // camera values are usable again, which leaves this call as the reason for the refusal.
    sim_->fail("AioSetAiRepeatTimes", 21);
    CKDXContecBoard& board = MakeBoard();
    ASSERT_TRUE(board.Open({"AIO000"}));
    EXPECT_FALSE(board.AutoSetup());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Simulated board error 21", "PARAMETER ERROR"}));
    // Without a camera there is nothing to set up from.
    host_.camera = nullptr;
    EXPECT_FALSE(board.AutoSetup());
}

// The board keeps one run per partition and looks up the camera's current partition when it
// records and when it reads. Changing the camera property is enough to reach the other run; the
// lengths 300 and 120 tell them apart.
TEST_F(ContecBoardTest, EachPartitionKeepsItsOwnSamples) {
    container_->Camera().ParamsEx().HavePartition = 1;
    scripted::Camera(1).Property(CP_PARTITION, 2);
    CKDXContecBoard& board = MakeBoard({0}, 300, 1000.0f);
    ASSERT_TRUE(board.Open({"AIO000"}));
    ASSERT_TRUE(board.Setup());
    Record(board, 400);

    scripted::Camera(1).Property(CP_PARTITION, 1);
    // The new count goes straight to the library without another Setup. The run still ends at 120
    // samples, so the 300 in the setup result does not fix the length of later recordings.
    board.Library().AioSetAiStopTimes(board.DeviceId(), 120);
    Record(board, 400);

    const float* data = nullptr;
    int samples = 0;
    ASSERT_TRUE(board.ReadSamplingData(&data, &samples));
    EXPECT_EQ(samples, 120);
    scripted::Camera(1).Property(CP_PARTITION, 2);
    ASSERT_TRUE(board.ReadSamplingData(&data, &samples));
    EXPECT_EQ(samples, 300);
    AnalogSampleRecord r{};
    // The sample record follows the selected partition just as the data does.
    board.GetSampleRecord(r);
    EXPECT_EQ(r.samples, 300);
    EXPECT_EQ(data[299], sim_->sampleValue(0, 299));

    // A camera without partitions uses partition 1.
    container_->Camera().ParamsEx().HavePartition = 0;
    EXPECT_EQ(board.GetCurrentPartition(), 1);
    ASSERT_TRUE(board.ReadSamplingData(&data, &samples));
    EXPECT_EQ(samples, 120);
    // Partitions the board does not keep are refused.
    container_->Camera().ParamsEx().HavePartition = 1;
    scripted::Camera(1).Property(CP_PARTITION, 65);
    EXPECT_FALSE(board.ReadSamplingData(&data, &samples));
}

// A library that reports more samples than it was given room for, or more
// channels than the record holds, is not believed.
TEST_F(ContecBoardTest, CountsFromTheLibraryAreBounded) {
    CKDXContecBoard& board = MakeBoard({1, 2}, 50, 1000.0f);
    ASSERT_TRUE(board.Open({"AIO000"}));
    ASSERT_TRUE(board.Setup());
    sim_->overreport(100000);
    // The 100 ms cover the 50 samples asked for, yet the library claims 100000. The count handed
    // out must stay at 50, or a caller looping over it would read past the samples.
    Record(board, 100);
    const float* data = nullptr;
    int samples = 0;
    ASSERT_TRUE(board.ReadSamplingData(&data, &samples));
    EXPECT_EQ(samples, 50);

    board.Library().AioSetAiChannels(board.DeviceId(), 40);
    Record(board, 100);
    // After a recording with too many channels the read fails outright; the 50 samples of the run
    // before are not handed out in its place.
    EXPECT_FALSE(board.ReadSamplingData(&data, &samples));
}

// Exports read the current partition first and take their header from the
// camera; the scaling given for one export is dropped after it.
TEST_F(ContecBoardTest, ExportsTakeTheCameraHeaderAndDropTheScaling) {
    container_->Camera().ParamsEx().HaveCameraId = 1;
    container_->Camera().ParamsEx().CameraId = 42;
    CKDXContecBoard& board = MakeBoard({6}, 100, 1000.0f);  // 1000 sps, 2 a frame at 500 fps
    ASSERT_TRUE(board.Open({"AIO000"}));
    ASSERT_TRUE(board.Setup());
    Record(board, 200);
    const float slope = 10.0f, intercept = 1.0f;
    board.SetScaling(1, &slope, &intercept, "kPa");
    // Exports name channels by their position in the recording, so channel 6, the only one
    // sampled, is position 0.
    const int channels[] = {0};
    ASSERT_TRUE(board.ExportCsv((registry_ / "sheet").string(), 0, 1, channels, 1, 0));
    EXPECT_EQ(board.Scaling().scalingSet, 0);
    EXPECT_EQ(board.Scaling().slope[0], 1.0f);
    // An export refused before it writes drops it too.
    for (const bool iso : {false, true}) {
        // Set anew in each pass because the refused export before it dropped the scaling. The null
        // channel list is what makes both exports refuse.
        board.SetScaling(1, &slope, &intercept, "kPa");
        EXPECT_FALSE(iso ? board.ExportIsoSet((registry_ / "refused").string(), 0, 1, nullptr, 1)
                         : board.ExportCsv((registry_ / "refused").string(), 0, 1, nullptr, 1, 0));
        EXPECT_EQ(board.Scaling().scalingSet, 0) << iso;
        EXPECT_EQ(board.Scaling().slope[0], 1.0f) << iso;
    }

    // Binary mode keeps the \r\n line ends as written, which the searches below rely on.
    std::ifstream in(registry_ / "sheet.csv", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("#CameraID,,42\r\n"), std::string::npos);
    EXPECT_NE(text.find("#FrameRate(fps),,500\r\n"), std::string::npos);
    EXPECT_NE(text.find("#SaveStep,,1\r\n"), std::string::npos);
    EXPECT_NE(text.find("#SamplingRate(sps),,1000.000000\r\n"), std::string::npos);
    // The file carries the slope of 10 although the board is back at 1 by now: the scaling is
    // dropped after the export has used it.
    EXPECT_NE(text.find("#Sloap,,,10.000000\r\n"), std::string::npos);
    char row[64];
    // Sample 3 is the second sample of frame 1 at two samples a frame. It is searched for in
    // scaled form, value * 10 + 1, with the six decimals of %f.
    std::snprintf(row, sizeof row, ",%f\r\n", sim_->sampleValue(6, 3) * 10.0 + 1.0);
    EXPECT_NE(text.find(row), std::string::npos) << row;

    ASSERT_TRUE(board.ExportIsoSet((registry_ / "set").string(), 0, 1, channels, 1));
    EXPECT_TRUE(std::filesystem::exists(registry_ / "set.002"));
    EXPECT_TRUE(std::filesystem::exists(registry_ / "set.ISO"));
    // A position outside the channel table is refused.
    const int beyond[] = {32};
    EXPECT_FALSE(board.ExportCsv((registry_ / "bad").string(), 0, 1, beyond, 1, 0));
    // The header values come from the camera, so without one the export is refused even with a
    // valid channel list.
    host_.camera = nullptr;
    EXPECT_FALSE(board.ExportIsoSet((registry_ / "none").string(), 0, 1, channels, 1));
}

// Setup through the dialog callback, unlike AutoSetup, leaves nothing for Close to store.
TEST_F(ContecBoardTest, CloseWithoutSetUpStoresNothing) {
    CKDXContecBoard& board = MakeBoard();
    ASSERT_TRUE(board.Open({"AIO000"}));
    ASSERT_TRUE(board.Setup());
    board.Close();
    AnalogBoardSettings stored{};
    EXPECT_FALSE(LoadAnalogBoardSettings(GRAPH_SOURCE_CONTEC_BOARD, stored));
    EXPECT_FALSE(board.IsOpened());
    // From here on the closed board answers like one that never opened: status -1, no samples to
    // read and no wave data file to save.
    EXPECT_EQ(board.GetSamplingStatus(), -1);
    const float* data = nullptr;
    int samples = 0;
    EXPECT_FALSE(board.ReadSamplingData(&data, &samples));
    EXPECT_FALSE(board.SaveWaveDataFiles(registry_.Path().string(), "x", 500, 0, 1, 1));
}

}  // namespace
