// The TRVA series over a camera of the scripted camera module: TRVA data
// downloaded from camera memory through the camera container, the analog
// and digital traces, their extremes and the legend's current values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "camera_control/files/cih.h"
#include "camera_control/files/side_files.h"

#include "camera_control/camera/camera_control.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/scripted_container.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"
#include "viewer/analog/tests/graph_series_fixture.h"
#include "viewer/analog/trva_series.h"

namespace {

using zvctest::ScriptedContainer;

// Digital word of sample k: bits 0 and 5 at sample 3, all six at sample 5.
uint8_t DigitalOf(int k) { return k == 3 ? 0x21 : k == 5 ? 0x3F : 0; }

// Every frame the module is asked for: analog A = 0.1 x sample (raw 10 x
// sample, range 1), the digital word above, the other inputs 0. The camera
// stores each word bit-reversed.
void ServeRecords() {
    std::vector<uint8_t> record(400, 0);
    auto put = [&](int index, uint32_t word) {
        const uint32_t stored = CCameraControl::ReverseBits32(word);
        for (int i = 0; i < 4; ++i) record[static_cast<size_t>(4 * index + i)] = static_cast<uint8_t>(stored >> (8 * i));
    };
    for (int k = 0; k < 10; ++k) {
        put(10 * k, DigitalOf(k));
        put(10 * k + 5, static_cast<uint32_t>(10 * k) | 1u << 11);
    }
    scripted::Camera(1).FrameData([record](int, int, int count) {
        std::vector<uint8_t> out;
        for (int i = 0; i < std::max(count, 1); ++i) out.insert(out.end(), record.begin(), record.end());
        return out;
    });
}

class TrvaSeriesTest : public zvctest::ScriptedContainerTest {
protected:
    void SetUp() override {
        scripted::Camera(1).Property(CP_DEVICE_TYPE, 20).Property(CP_MAX_FRAME, 100);
        camera_ = &Open();
        CAMERA_PARAMS& p = camera_->Camera().Params();
        CAMERA_PARAMS_EX& x = camera_->Camera().ParamsEx();
        p.HaveTRVA = p.HaveIRIG = p.EnableTRVA = p.EnableIRIG = 1;
        x.HaveTRVA = x.HaveIRIG = x.EnableTRVA = x.EnableIRIG = 1;
        ServeRecords();
        host_.cameras[1] = camera_;
        series_.SetSourceNumber(0);  // taken as camera 1
        series_.SetCameraSource(1);
        series_.SetYScale(100);
        series_.SetYMin(-100);
        series_.SetYMax(100);
    }

    // The display frame of an inner frame of the downloaded range.
    int Display(int inner) {
        FRAME_PARAMS f{};
        series_.GetFrameParams(&f);
        return inner - f.Trigger + (inner >= f.Trigger ? 1 : 0);
    }

    ScriptedContainer* camera_ = nullptr;
    SeriesTestHost host_;
    CKDXTrvaSeries series_{host_};
};

TEST_F(TrvaSeriesTest, CoversExactlyTheDownloadedFrames) {
    EXPECT_STREQ(series_.GetSeriesName(), "Camera001");
    EXPECT_EQ(series_.GetChannelCount(), 5);
    EXPECT_EQ(series_.GetAnalogChannelCount(), 4);
    EXPECT_EQ(series_.GetDigitalChannelCount(), 6);
    EXPECT_FALSE(series_.IsDigitalVisible());
    EXPECT_STREQ(series_.GetChannelName(4), "Digital");

    // A new recording whose TRVA data is not downloaded yet: nothing loads,
    // and a reload leaves empty traces.
    ASSERT_EQ(camera_->AfterRecord(), 1);
    EXPECT_EQ(series_.Load(), 0);
    EXPECT_EQ(series_.Reload(), 4);
    for (int t = 0; t < kTrvaTraces; ++t) EXPECT_EQ(series_.GetPointCount(t), 0);

    ASSERT_EQ(camera_->DownloadTrvaIrigData(20, 59), 1);
    ASSERT_EQ(series_.Load(), 1);
    FRAME_PARAMS f{};
    series_.GetFrameParams(&f);
    EXPECT_EQ(f.Start, 20);
    EXPECT_EQ(f.End, 59);
    EXPECT_EQ(f.Total, 40);
    EXPECT_EQ(series_.GetSourcePath(), "");
    // Analog A rises within every frame: the earliest frame holds both ends.
    EXPECT_FLOAT_EQ(series_.GetMaximum(0), 0.9f);
    EXPECT_EQ(series_.GetMaximumAt(0).innerFrame, 20);
    EXPECT_EQ(series_.GetMaximumAt(0).sample, 9);
    EXPECT_EQ(series_.GetMaximumAt(0).displayFrame, Display(20));
    EXPECT_FLOAT_EQ(series_.GetMinimum(0), 0.0f);
    EXPECT_EQ(series_.GetMinimumAt(0).sample, 0);
    EXPECT_EQ(series_.GetDataMax(), 90);

    // One pixel a sample over the whole downloaded range: analog A repeats
    // its ten values every frame.
    ASSERT_EQ(series_.SetPlotRect(0, 0, 400, 120), 4);
    EXPECT_EQ(series_.GetPointCount(0), 400);
    const POINT* a = series_.GetPoints(0);
    // y0 = 60, 0.6 pixels a Y unit: 0.1 V is 6 pixels.
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(a[k].x, k);
        EXPECT_EQ(a[k].y, 60 - 6 * k);
    }
    // Analog B holds 0: one point per column still (x changes each sample).
    EXPECT_EQ(series_.GetPointCount(1), 400);
}

TEST_F(TrvaSeriesTest, DigitalWordDrawsSixBitTraces) {
    ASSERT_EQ(camera_->DownloadTrvaIrigData(0, 9), 1);
    ASSERT_EQ(series_.Load(), 1);
    for (int c = 0; c < 4; ++c) series_.SetChannelVisible(0, c);
    series_.SetDigitalVisible(1);
    series_.SetChannelColor(0x123456, 4);
    ASSERT_EQ(series_.SetPlotRect(0, 0, 100, 120), 1);  // h = 10
    // Trace t shows bit 9 - t on baseline 120 - (t - 4) x 20; a set bit
    // raises it by 10. Bit 5 is set at samples 3 and 5, bit 0 likewise.
    struct Case {
        int trace, baseline;
    };
    for (const Case k : {Case{4, 120}, Case{5, 100}, Case{9, 20}}) {
        SCOPED_TRACE(k.trace);
        const POINT* p = series_.GetPoints(k.trace);
        std::set<int> ys;
        for (int i = 0; i < series_.GetPointCount(k.trace); ++i) ys.insert(p[i].y);
        EXPECT_EQ(ys, (std::set<int>{k.baseline - 10, k.baseline}));
    }
    // Bits 1-4 are set only at sample 5.
    RecordingCanvas dc;
    EXPECT_EQ(series_.Draw(dc, 0, 1, 0), 0);  // legend off
    ASSERT_EQ(dc.polylines.size(), 6u);
    for (const RecordingCanvas::Drawn& d : dc.polylines) EXPECT_EQ(d.pen.color, 0x123456u);
}

TEST_F(TrvaSeriesTest, LegendShowsCurrentValuesInsideAndZeroOutside) {
    ASSERT_EQ(camera_->DownloadTrvaIrigData(20, 29), 1);
    ASSERT_EQ(series_.Load(), 1);
    series_.SetDigitalVisible(1);
    for (int c = 1; c < 4; ++c) series_.SetChannelVisible(0, c);
    ASSERT_EQ(series_.SetPlotRect(0, 0, 100, 120), 2);
    series_.SetLegendOn(1);
    series_.SetLegendRows(4);
    series_.SetShowYCurrent(1);
    series_.SetShowYMin(1);
    series_.SetShowYMax(1);
    struct Case {
        int inner, sample;
        const char* analog;
        const char* digital;
    };
    for (const Case k : {Case{20, 3, "[Y-Current=0.3]", "[D: 100001]"}, Case{29, 5, "[Y-Current=0.5]", "[D: 111111]"},
                         Case{25, 0, "[Y-Current=0]", "[D: 000000]"}, Case{30, 3, "[Y-Current=0]", "[D: 000000]"},
                         Case{19, 3, "[Y-Current=0]", "[D: 000000]"}}) {
        SCOPED_TRACE(k.inner);
        RecordingCanvas dc;
        EXPECT_EQ(series_.Draw(dc, 0, Display(k.inner), k.sample), 2);
        // Per entry: legend text, Y-Current, Y-Min, Y-Max.
        ASSERT_EQ(dc.texts.size(), 8u);
        EXPECT_EQ(dc.texts[0], "Camera001 Analog A");
        EXPECT_EQ(dc.texts[1], k.analog);
        EXPECT_EQ(dc.textX[1], 168);
        EXPECT_EQ(dc.texts[3], "[Y-Max=0.9]");
        EXPECT_EQ(dc.textX[3], 168 + 175 + 7 * 9);
        EXPECT_EQ(dc.texts[4], "Camera001 Digital");
        EXPECT_EQ(dc.texts[5], k.digital);
        // The digital word has no extremes of its own.
        EXPECT_EQ(dc.texts[6], "[Y-Min=0]");
        EXPECT_EQ(dc.texts[7], "[Y-Max=0]");
    }
    series_.SetCameraSource(0);
    series_.Renumber(2);
    EXPECT_STREQ(series_.GetSeriesName(), "File002");
    EXPECT_EQ(series_.GetLegendText(4), "File002 Digital");
}

TEST_F(TrvaSeriesTest, FailedReloadDropsTheBorrowedBuffer) {
    ASSERT_EQ(camera_->DownloadTrvaIrigData(0, 9), 1);
    ASSERT_EQ(series_.Reload(), 4);
    EXPECT_GT(series_.GetPointCount(0), 0);
    // The camera goes away: the series no longer reads its buffer.
    host_.cameras.clear();
    EXPECT_EQ(series_.Reload(), 4);
    for (int t = 0; t < kTrvaTraces; ++t) EXPECT_EQ(series_.GetPointCount(t), 0);
    EXPECT_EQ(series_.BuildPolyline(0, 0, 100, 100, 0), nullptr);
    EXPECT_EQ(series_.BuildPolyline(0, 0, 100, 100, 10), nullptr);
}

}  // namespace

namespace {

// The TRVA series of a recording opened from disk, whose TRVA side file the
// recording loaded with its header.
class TrvaSeriesFileTest : public ::testing::Test {
protected:
    static constexpr int kFrames = 30;

    void SetUp() override {
        ASSERT_EQ(recording_.Init(owner_.Hwnd(), 0), 1);
        // Analog B = 0.5 x frame - 0.1 x sample; the digital word counts
        // frames.
        std::vector<TRVA_PARAMS> records(kFrames);
        for (int f = 0; f < kFrames; ++f) {
            for (int k = 0; k < 10; ++k) {
                records[static_cast<size_t>(f)].analogB[k] = 0.5f * f - 0.1f * k;
                records[static_cast<size_t>(f)].digital[k] = static_cast<uint8_t>(f & 0x3F);
            }
        }
        ASSERT_EQ(CihTrvaFileSave((dir_ / "rec.trv").c_str(), records.data(),
                                  static_cast<int>(records.size() * sizeof(TRVA_PARAMS))),
                  1);
        CAMERAINFOHEADER h;
        CihClear(&h);
        h.fileFormat = CIH_FORMAT_BMP;
        h.totalFrame = kFrames;
        h.recordRate = 1000;
        h.shutterSpeed = 1000;
        h.imageWidth = 64;
        h.imageHeight = 32;
        h.trvaMode = CIH_TRVA_FILE;
        std::strcpy(h.trvaFileName, "rec.trv");
        ASSERT_EQ(CihFileSave((dir_ / "rec.cih").c_str(), &h), 1);
        ASSERT_EQ(recording_.LoadCihFile((dir_ / "rec.cih").c_str(), 0), 1);
        host_.viewers[2] = &recording_;
        host_.bases[2] = (dir_ / "rec").string();
        series_.SetSourceNumber(2);
        series_.SetCameraSource(0);
        series_.SetYScale(100);
    }
    void TearDown() override { recording_.Exit(); }

    zvctest::OwnerWindow owner_;
    CZvcDataFromFile recording_;
    kdx::test::TempFolder dir_{"trva-series"};
    SeriesTestHost host_;
    CKDXTrvaSeries series_{host_};
};

TEST_F(TrvaSeriesFileTest, LoadsTheRecordingsSideFile) {
    EXPECT_STREQ(series_.GetSeriesName(), "File002");
    ASSERT_EQ(series_.Load(), 1);
    EXPECT_EQ(series_.GetSourcePath(), (dir_ / "rec").string() + ".trv");
    FRAME_PARAMS f{};
    series_.GetFrameParams(&f);
    EXPECT_EQ(f.Total, kFrames);
    // Analog B: lowest at the first frame's last sample, highest at the
    // last frame's first sample.
    EXPECT_FLOAT_EQ(series_.GetMinimum(1), -0.9f);
    EXPECT_EQ(series_.GetMinimumAt(1).innerFrame, f.Start);
    EXPECT_EQ(series_.GetMinimumAt(1).sample, 9);
    EXPECT_FLOAT_EQ(series_.GetMaximum(1), 0.5f * (kFrames - 1));
    EXPECT_EQ(series_.GetMaximumAt(1).innerFrame, f.Start + kFrames - 1);
    EXPECT_EQ(series_.GetMaximumAt(1).sample, 0);
    EXPECT_EQ(series_.GetStartSample(), recording_.GetDisplayStartFrame(f, 0) * 10);

    // T-Min and T-Max in frames: the T factor times the display frames.
    series_.SetLegendOn(1);
    series_.SetShowTMin(1);
    series_.SetShowTMax(1);
    series_.SetTUnit(0);
    series_.SetTFactor(1.0);
    for (int c = 1; c < 4; ++c) series_.SetChannelVisible(0, c);
    RecordingCanvas dc;
    EXPECT_EQ(series_.Draw(dc, 0, 1, 0), 1);
    ASSERT_EQ(dc.texts.size(), 3u);
    EXPECT_EQ(dc.texts[1], "[T-Min=" + std::to_string(recording_.GetDisplayStartFrame(f, 0)) + "]");
    EXPECT_EQ(dc.texts[2], "[T-Max=" + std::to_string(recording_.GetDisplayEndFrame(f, 0)) + "]");
    // In milliseconds: the recording's own times of its start and end frames.
    series_.SetTUnit(2);
    RecordingCanvas ms;
    series_.Draw(ms, 0, 1, 0);
    char text[64];
    std::snprintf(text, sizeof text, "[T-Min=%g]", static_cast<double>(static_cast<float>(
                                                        recording_.GetDisplayStartTime(f, 2, 0))));
    EXPECT_EQ(ms.texts[1], text);
    std::snprintf(text, sizeof text, "[T-Max=%g]", static_cast<double>(static_cast<float>(
                                                        recording_.GetDisplayEndTime(f, 2, 0))));
    EXPECT_EQ(ms.texts[2], text);
    EXPECT_NE(ms.texts[2], dc.texts[2]);

    // The recording goes: nothing loads and every trace empties.
    host_.viewers.clear();
    EXPECT_EQ(series_.Reload(), 1);
    EXPECT_EQ(series_.GetPointCount(0), 0);
}

}  // namespace
