// The wave series over a recording opened from disk: real wave data files
// beside a recording loaded from its header file, read through the
// recording's wave data; the frame model, samples per frame, extremes,
// decimated polylines and legend texts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "camera_control/files/cih.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/analog/tests/graph_series_fixture.h"
#include "viewer/analog/wave_data_file_io.h"
#include "viewer/analog/wave_series.h"

namespace {

constexpr int kFrames = 20;
constexpr int kRecordRate = 500;

class WaveSeriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(recording_.Init(owner_.Hwnd(), 0), 1);
        CAMERAINFOHEADER h;
        CihClear(&h);
        h.fileFormat = CIH_FORMAT_BMP;
        h.totalFrame = kFrames;
        h.recordRate = kRecordRate;
        h.shutterSpeed = 1000;
        h.imageWidth = 64;
        h.imageHeight = 32;
        h.analogBoardMode = CIH_ANALOG_AD12_16U;
        std::strcpy(h.analogBoardFile, "rec.wvd");
        h.analogBoardNum = 1;
        ASSERT_EQ(CihFileSave((dir_ / "rec.cih").c_str(), &h), 1);
        ASSERT_EQ(recording_.LoadCihFile((dir_ / "rec.cih").c_str(), 0), 1);
        base_ = (dir_ / "rec").string();
        wave_.SetBasePath(base_);
        wave_.SetOwner(&recording_);
        wave_.SetFileCount(1);
        host_.viewers[3] = &recording_;
        host_.waves[3] = &wave_;
        host_.bases[3] = base_;
        series_.SetCameraSource(0);
        series_.SetSourceNumber(3);
        series_.SetYScale(100);
    }
    void TearDown() override { recording_.Exit(); }

    // Board 1's file: `held` samples of `channels` channels at `rate`.
    void WriteBoard(int channels, int held, float rate, const std::function<float(int t, int c)>& value) {
        AnalogSampleRecord r{};
        r.rate = rate;
        r.channels = channels;
        for (int c = 0; c < channels; ++c) r.channelNumbers[c] = 10 + c;
        std::strcpy(r.maker, "CONTEC");
        r.boardId = 7;
        std::vector<float> data(static_cast<size_t>(held) * channels);
        for (int t = 0; t < held; ++t)
            for (int c = 0; c < channels; ++c) data[static_cast<size_t>(t * channels + c)] = value(t, c);
        ASSERT_TRUE(WriteWaveDataFile(WaveDataFileName(base_, 1), r, data, held, 1, 0, held - 1, 1));
    }
    // A fresh wave data object of the recording (reads the files anew),
    // handed out for viewer 3.
    CKDXWaveDataFile& FreshWave() {
        fresh_ = std::make_unique<CKDXWaveDataFile>();
        fresh_->SetBasePath(base_);
        fresh_->SetOwner(&recording_);
        fresh_->SetFileCount(1);
        host_.waves[3] = fresh_.get();
        return *fresh_;
    }

    zvctest::OwnerWindow owner_;
    CZvcDataFromFile recording_;
    kdx::test::TempFolder dir_{"wave-series"};
    std::string base_;
    CKDXWaveDataFile wave_;
    std::unique_ptr<CKDXWaveDataFile> fresh_;
    SeriesTestHost host_;
    CKDXWaveSeries series_{host_};
};

TEST_F(WaveSeriesTest, LoadsTheRecordingsBoardWithItsFrameModel) {
    // Board rate over record rate gives the samples per frame, at least 1.
    struct Case {
        float rate;
        int perFrame;
    };
    for (const Case k : {Case{5000.0f, 10}, Case{500.0f, 1}, Case{250.0f, 1}, Case{1750.0f, 3}}) {
        SCOPED_TRACE(k.rate);
        WriteBoard(2, kFrames * k.perFrame, k.rate, [](int t, int c) { return c == 0 ? t * 0.5f : -t * 0.25f; });
        FreshWave();
        ASSERT_EQ(series_.Load(), 1);
        EXPECT_EQ(series_.GetSamplesPerFrame(), k.perFrame);
        EXPECT_EQ(series_.GetChannelCount(), 2);
        EXPECT_EQ(series_.GetAnalogChannelCount(), 2);
        EXPECT_EQ(series_.GetDigitalChannelCount(), 0);
        EXPECT_STREQ(series_.GetSeriesName(), "CONTEC ID:7");
        EXPECT_STREQ(series_.GetChannelName(0), "Ch10");
        EXPECT_STREQ(series_.GetChannelName(1), "Ch11");
        EXPECT_EQ(series_.GetSourcePath(), base_ + ".wvd");
        FRAME_PARAMS f{};
        series_.GetFrameParams(&f);
        EXPECT_EQ(f.Total, kFrames);
        EXPECT_EQ(series_.GetStartSample(), recording_.GetDisplayStartFrame(f, 0) * k.perFrame);
        EXPECT_EQ(series_.GetEndSample(), recording_.GetDisplayEndFrame(f, 0) * k.perFrame);
        // Channel 0 rises, channel 1 falls: the extremes sit at the ends.
        const int last = kFrames * k.perFrame - 1;
        EXPECT_FLOAT_EQ(series_.GetMaximum(0), last * 0.5f);
        EXPECT_EQ(series_.GetMaximumAt(0).innerFrame, f.Start + last / k.perFrame);
        EXPECT_EQ(series_.GetMaximumAt(0).sample, last % k.perFrame);
        EXPECT_FLOAT_EQ(series_.GetMinimum(1), -last * 0.25f);
        EXPECT_EQ(series_.GetMinimumAt(0).innerFrame, f.Start);
    }
}

TEST_F(WaveSeriesTest, ExtremesTakeTheEarliestOccurrenceAndFollowTheScaling) {
    // Peaks of 3.0 at samples 12 and 30, troughs of -2.45 at 5 and 33.
    WriteBoard(1, kFrames * 2, 1000.0f, [](int t, int) {
        if (t == 12 || t == 30) return 3.0f;
        if (t == 5 || t == 33) return -2.45f;
        return 0.0f;
    });
    ASSERT_EQ(series_.Load(), 1);
    FRAME_PARAMS f{};
    series_.GetFrameParams(&f);
    EXPECT_EQ(series_.GetMaximumAt(0).innerFrame, f.Start + 6);
    EXPECT_EQ(series_.GetMaximumAt(0).sample, 0);
    EXPECT_EQ(series_.GetMinimumAt(0).innerFrame, f.Start + 2);
    EXPECT_EQ(series_.GetMinimumAt(0).sample, 1);
    EXPECT_EQ(series_.GetDataMax(), 300);
    EXPECT_EQ(series_.GetDataMin(), -245);

    series_.SetSlope(2.0f, 0);
    series_.SetIntercept(1.0f, 0);
    EXPECT_FLOAT_EQ(series_.GetMaximum(0), 7.0f);
    EXPECT_FLOAT_EQ(series_.GetMinimum(0), -3.9f);
    series_.SetChannelVisible(0, 0);
    EXPECT_EQ(series_.GetDataMax(), 0);
    EXPECT_EQ(series_.GetDataMin(), 0);
}

TEST(GraphSeriesRounding, HalvesRoundAwayFromZero) {
    struct Case {
        float value;
        int scale;
        int units;
    };
    for (const Case k : {Case{2.45f, 1, 2}, Case{-2.45f, 1, -2}, Case{2.5f, 1, 3}, Case{-2.5f, 1, -3},
                         Case{0.0f, 100, 0}, Case{1.234f, 100, 123}, Case{-0.005f, 100, -1}}) {
        SCOPED_TRACE(k.value);
        EXPECT_EQ(RoundYUnits(k.value, k.scale), k.units);
    }
}

TEST_F(WaveSeriesTest, PolylinesKeepFourPointsAPixelColumnAndDropRepeats) {
    // Sixteen samples a frame, one pixel a frame: every frame's samples
    // share a column. Frame 0: 0, 5, -3, 8, -9, 2, 2, 4, -1 then 1 (x100 Y
    // units).
    const float column[9] = {0, 5, -3, 8, -9, 2, 2, 4, -1};
    WriteBoard(1, kFrames * 16, 8000.0f, [&](int t, int) { return t < 9 ? column[t] : t < 16 ? 1.0f : 7.0f; });
    ASSERT_EQ(series_.Load(), 1);
    series_.SetYMin(-1000);
    series_.SetYMax(1000);
    // 2000 Y units over 200 pixels: y = 100 - value x 10.
    ASSERT_EQ(series_.SetPlotRect(0, 0, kFrames, 200), 1);
    const POINT* p = series_.GetPoints(0);
    ASSERT_NE(p, nullptr);
    // Column 0: the first (0), the highest y (-9 -> 190), the lowest y
    // (8 -> 20) and the latest (1); then frames 1-19 hold the constant 7,
    // one point a column as repeats are not stored.
    ASSERT_EQ(series_.GetPointCount(0), 4 + (kFrames - 1));
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 100);
    EXPECT_EQ(p[1].y, 20);
    EXPECT_EQ(p[2].y, 190);
    EXPECT_EQ(p[3].y, 90);
    for (int i = 4; i < series_.GetPointCount(0); ++i) {
        EXPECT_EQ(p[i].x, i - 3);
        EXPECT_EQ(p[i].y, 30);
    }
    // Equal consecutive samples at one pixel give one point.
    WriteBoard(1, kFrames, 500.0f, [](int, int) { return 1.0f; });
    FreshWave();
    ASSERT_EQ(series_.Reload(), 1);
    ASSERT_EQ(series_.GetPointCount(0), kFrames);
    ASSERT_EQ(series_.SetPlotRect(0, 0, 1, 200), 1);
    EXPECT_EQ(series_.GetPointCount(0), 1);
}

TEST_F(WaveSeriesTest, ShortSampleBufferEndsTheExtremesPolylineAndCurrentValue) {
    // Two samples a frame but only 15 samples held: frames 0-6 and half of 7.
    WriteBoard(1, 15, 1000.0f, [](int t, int) { return static_cast<float>(t); });
    ASSERT_EQ(series_.Load(), 1);
    EXPECT_EQ(series_.GetSampleCount(), 15);
    EXPECT_FLOAT_EQ(series_.GetMaximum(0), 14.0f);
    ASSERT_EQ(series_.SetPlotRect(0, 0, 2 * kFrames * 10, 200), 1);
    EXPECT_EQ(series_.GetPointCount(0), 15);

    FRAME_PARAMS f{};
    series_.GetFrameParams(&f);
    const int firstDisplay = recording_.GetDisplayStartFrame(f, 0);
    series_.SetLegendOn(1);
    series_.SetShowYCurrent(1);
    struct Case {
        int frameOffset, sample;
        const char* text;
    };
    for (const Case k : {Case{0, 1, "[Y-Current=1]"}, Case{7, 0, "[Y-Current=14]"}, Case{7, 1, "[Y-Current=0]"},
                         Case{12, 0, "[Y-Current=0]"}}) {
        SCOPED_TRACE(k.frameOffset);
        int display = firstDisplay + k.frameOffset;
        if (firstDisplay < 0 && display >= 0) ++display;  // no display frame 0
        RecordingCanvas dc;
        EXPECT_EQ(series_.Draw(dc, 0, display, k.sample), 1);
        EXPECT_TRUE(dc.Shows(k.text));
    }
}

TEST_F(WaveSeriesTest, LegendShowsEachOptionAtItsPlace) {
    WriteBoard(2, kFrames, 500.0f, [](int t, int c) { return c == 0 ? 0.5f * t : 1.0f; });
    ASSERT_EQ(series_.Load(), 1);
    series_.SetLegendRows(1);
    series_.SetLegendWidth(300);
    ASSERT_EQ(series_.SetPlotRect(10, 0, 210, 200), 2);
    series_.SetLegendOn(1);
    series_.SetShowYMin(1);
    series_.SetShowYMax(1);
    series_.SetShowTMin(1);
    series_.SetShowTMax(1);
    series_.SetTFactor(2.0);
    const int start = series_.GetStartSample();
    const int end = series_.GetEndSample();
    ASSERT_GT(end, 0);
    struct Case {
        int unit;
        float tMin, tMax;
    };
    for (const Case k : {Case{0, 2.0f * start, 2.0f * end},
                         Case{2, 2.0f * (start > 0 ? start - 1 : start), 2.0f * (end - 1)}}) {
        SCOPED_TRACE(k.unit);
        series_.SetTUnit(k.unit);
        RecordingCanvas dc;
        EXPECT_EQ(series_.Draw(dc, 4, 1, 0), 2);
        EXPECT_EQ(dc.lines, 2);
        // Per entry: legend text, Y-Min, Y-Max, T-Min, T-Max.
        ASSERT_EQ(dc.texts.size(), 10u);
        EXPECT_EQ(dc.texts[0], "CONTEC ID:7 Ch10");
        EXPECT_EQ(dc.texts[1], "[Y-Min=0]");
        EXPECT_EQ(dc.texts[2], "[Y-Max=9.5]");
        char text[64];
        std::snprintf(text, sizeof text, "[T-Min=%g]", static_cast<double>(k.tMin));
        EXPECT_EQ(dc.texts[3], text);
        std::snprintf(text, sizeof text, "[T-Max=%g]", static_cast<double>(k.tMax));
        EXPECT_EQ(dc.texts[4], text);
        EXPECT_EQ(dc.texts[5], "CONTEC ID:7 Ch11");
        // Entry 4 is column 4 of one-row legends: x = 10 + 300 x 4, text at
        // +33, values after 7 pixels a character.
        EXPECT_EQ(dc.textX[0], 10 + 1200 + 33);
        EXPECT_EQ(dc.textX[1], 10 + 1200 + 33 + 7 * (16 + 1));
        EXPECT_EQ(dc.textX[2], dc.textX[1] + 7 * 9);
        EXPECT_EQ(dc.textX[5], 10 + 1500 + 33);
        EXPECT_EQ(dc.clip.left, 7);
        EXPECT_EQ(dc.clip.bottom, 203);
        EXPECT_EQ(dc.polylines.size(), 2u);
    }
    series_.Renumber(4);
    EXPECT_STREQ(series_.GetSeriesName(), "File004");
    EXPECT_EQ(series_.GetLegendText(1), "File004 Ch11");
}

TEST_F(WaveSeriesTest, LongPolylinesAreDrawnInPiecesSharingEndPoints) {
    // 250,000 samples a frame over 5,000,000 pixels: one point a sample.
    struct Case {
        int held;
        std::vector<size_t> pieces;
    };
    for (const Case& k : {Case{4000000, {4000000}}, Case{4000001, {4000000, 2}}}) {
        SCOPED_TRACE(k.held);
        WriteBoard(1, k.held, 1.25e8f, [](int, int) { return 0.0f; });
        FreshWave();
        ASSERT_EQ(series_.Load(), 1);
        ASSERT_EQ(series_.GetSamplesPerFrame(), 250000);
        ASSERT_EQ(series_.SetPlotRect(0, 0, 5000000, 200), 1);
        ASSERT_EQ(series_.GetPointCount(0), k.held);
        RecordingCanvas dc;
        dc.fail = true;
        series_.Draw(dc, 0, 1, 0);
        ASSERT_EQ(dc.polylines.size(), k.pieces.size());
        for (size_t i = 0; i < k.pieces.size(); ++i) EXPECT_EQ(dc.polylines[i].points.size(), k.pieces[i]);
        if (k.pieces.size() == 2) {
            EXPECT_EQ(dc.polylines[1].points.front().x, dc.polylines[0].points.back().x);
        }
        // Each failed call is reported.
        EXPECT_EQ(dc.errors, std::vector<std::string>(k.pieces.size(), "The operation failed."));
    }
}

TEST_F(WaveSeriesTest, MissingSourcesLoadNothingAndForgetTheBorrowedSamples) {
    EXPECT_EQ(series_.Load(), 0);  // no wave data file yet
    WriteBoard(1, kFrames, 500.0f, [](int t, int) { return static_cast<float>(t); });
    FreshWave();
    ASSERT_EQ(series_.Load(), 1);
    ASSERT_EQ(series_.SetPlotRect(0, 0, 100, 100), 1);
    host_.waves.erase(3);
    fresh_.reset();
    // The wave data that held the samples is gone: the load fails and no
    // sample is read again (the polylines stay).
    EXPECT_EQ(series_.Reload(), 0);
    series_.SetLegendOn(1);
    series_.SetShowYCurrent(1);
    RecordingCanvas dc;
    EXPECT_EQ(series_.Draw(dc, 0, 1, 0), 1);
    EXPECT_TRUE(dc.Shows("[Y-Current=0]"));
    EXPECT_EQ(dc.polylines.size(), 1u);
    EXPECT_EQ(series_.BuildPolyline(0, 0, 100, 100, 0), nullptr);

    host_.mainWindow = false;
    EXPECT_EQ(series_.Load(), 0);
    host_.mainWindow = true;
    host_.viewers.erase(3);
    EXPECT_EQ(series_.Load(), 0);
    EXPECT_EQ(series_.GetAreaStartSample(), series_.GetStartSample());
    EXPECT_EQ(series_.GetFrameTime(1, 2, 0), 0.0);
    EXPECT_EQ(series_.DisplayToInnerFrame(FRAME_PARAMS{}, 5), 0);
}

TEST_F(WaveSeriesTest, DisplayFramesCountFromTheTriggerWithoutFrameZero) {
    WriteBoard(1, kFrames, 500.0f, [](int, int) { return 0.0f; });
    ASSERT_EQ(series_.Load(), 1);
    FRAME_PARAMS f{};
    series_.GetFrameParams(&f);
    const int base = f.Trigger;
    struct Case {
        int display, inner;
    };
    for (const Case k : {Case{1, base}, Case{0, base - 1}, Case{-1, base - 1}, Case{5, base + 4}, Case{-3, base - 3}}) {
        SCOPED_TRACE(k.display);
        EXPECT_EQ(series_.DisplayToInnerFrame(f, k.display), k.inner);
    }
    // The view follows T-Min and T-Max (in samples) and the polylines clamp
    // to the loaded frames.
    series_.SetTMin(2 * series_.GetSamplesPerFrame());
    series_.SetTMax(6 * series_.GetSamplesPerFrame());
    EXPECT_EQ(series_.GetViewFrames().Start, base + 1);
    EXPECT_EQ(series_.GetViewFrames().End, base + 5);
    EXPECT_EQ(series_.GetTSpan(), 5 * series_.GetSamplesPerFrame());
    series_.SetYMin(-500);
    EXPECT_EQ(series_.GetYRange(), 1500);
    // A samples-per-frame of 0 from the owner is taken as 1.
    series_.SetSamplesPerFrame(0);
    series_.SetTMin(4);
    EXPECT_EQ(series_.GetSamplesPerFrame(), 1);
    EXPECT_EQ(series_.GetViewFrames().Start, base + 3);
}

}  // namespace
