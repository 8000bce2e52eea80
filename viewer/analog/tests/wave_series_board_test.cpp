// The wave series of a camera: the samples the open CONTEC board (over the
// simulated caio library) took alongside the camera's recording.
#include <gtest/gtest.h>

#include "viewer/analog/tests/contec_board_fixture.h"
#include "viewer/analog/tests/graph_series_fixture.h"
#include "viewer/analog/wave_series.h"

namespace {

class WaveSeriesBoardTest : public ContecBoardTest {
protected:
    void SetUp() override {
        ContecBoardTest::SetUp();
        series_host_.cameras[1] = container_.get();
        series_.SetCameraSource(1);
        series_.SetSourceNumber(0);  // taken as camera 1
        series_.SetYScale(100);
    }
    SeriesTestHost series_host_;
    CKDXWaveSeries series_{series_host_};
};

TEST_F(WaveSeriesBoardTest, ReadsTheOpenBoardsSamplesOfTheCamera) {
    // Without a board the camera's series loads nothing.
    EXPECT_EQ(series_.Load(), 0);
    CKDXContecBoard& board = MakeBoard({3, 5}, 500, 1000.0f);  // 1000 Hz
    ASSERT_TRUE(board.Open({"AIO000"}));
    ASSERT_TRUE(board.Setup());
    series_host_.board = &board;
    EXPECT_EQ(series_.Load(), 0);  // nothing sampled yet
    Record(board, 600);

    ASSERT_EQ(series_.Load(), 1);
    // 1000 Hz over the camera's 500 fps.
    EXPECT_EQ(series_.GetSamplesPerFrame(), 2);
    EXPECT_EQ(series_.GetSampleCount(), 500);
    EXPECT_STREQ(series_.GetChannelName(1), "Ch5");
    EXPECT_EQ(series_.GetSourcePath(), "");
    float lowest = sim_->sampleValue(3, 0);
    float highest = lowest;
    FRAME_PARAMS f{};
    series_.GetFrameParams(&f);
    const int held = std::min(500, f.Total * 2);
    for (int t = 0; t < held; ++t) {
        lowest = std::min(lowest, sim_->sampleValue(3, t));
        highest = std::max(highest, sim_->sampleValue(3, t));
    }
    EXPECT_FLOAT_EQ(series_.GetMinimum(0), lowest);
    EXPECT_FLOAT_EQ(series_.GetMaximum(0), highest);

    // The camera goes: the next load fails and drops the board's samples.
    series_host_.cameras.clear();
    EXPECT_EQ(series_.Load(), 0);
    EXPECT_EQ(series_.BuildPolyline(0, 0, 100, 100, 0), nullptr);
}

// The board keeps a longer run in a buffer made anew and frees it on Close:
// the series, before it builds, loads what the board holds now and never
// reads the samples that went.
TEST_F(WaveSeriesBoardTest, FollowsTheBoardsLongerRunAndClose) {
    CKDXContecBoard& board = MakeBoard({3, 5}, 200, 1000.0f);
    ASSERT_TRUE(board.Open({"AIO000"}));
    ASSERT_TRUE(board.Setup());
    series_host_.board = &board;
    Record(board, 300);
    ASSERT_EQ(series_.Load(), 1);
    ASSERT_EQ(series_.GetSampleCount(), 200);
    EXPECT_FALSE(series_.CheckSource()) << "nothing new";
    series_.SetPlotRect(0, 0, 400, 200);

    ASSERT_EQ(board.Library().AioSetAiStopTimes(board.DeviceId(), 1500), 0);
    Record(board, 2000);
    const float* held = nullptr;
    int count = 0;
    ASSERT_TRUE(board.ReadSamplingData(&held, &count));
    ASSERT_EQ(count, 1500);
    EXPECT_NE(series_.BuildPolyline(0, 0, 400, 200, 0), nullptr);
    EXPECT_EQ(series_.GetSampleCount(), 1500);
    EXPECT_FALSE(series_.CheckSource());

    board.Close();
    EXPECT_EQ(series_.BuildPolyline(0, 0, 400, 200, 0), nullptr);
    EXPECT_EQ(series_.GetSampleCount(), 0);
    EXPECT_FALSE(series_.CheckSource()) << "a closed board is looked at once";
}

}  // namespace
