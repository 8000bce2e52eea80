// Graph frames: sampling of the horizontal range into plot points, hit
// tests back to source, index and value, the timing trace lines, and
// drawing into a QImage where a fault would show (the step edge's column,
// the offset stacking, the cursor).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <regex>
#include <string>
#include <vector>

#include "ToolKit/TQGraph/tqgraph_frame.h"
#include "ToolKit/TQGraph/tqgraph_trva_source.h"
#include "ToolKit/TQGraph/tqgraph_wave_source.h"
#include "platform/debug_output.h"

namespace {

// A source whose value is its index (or nothing past `limit`), logging
// every index it is asked for.
class RampSource : public TQGraphDataSource {
public:
    explicit RampSource(int kind = TQGRAPH_LINE_PLOT, int limit = 1 << 30)
        : kind_(kind), limit_(limit) {}
    int GetValue(int index, int* value) override {
        asked.push_back(index);
        if (index > limit_) return TQGRAPH_FAILED;
        *value = index;
        return TQGRAPH_OK;
    }
    int GetPlotKind(int* kind) override {
        *kind = kind_;
        return TQGRAPH_OK;
    }
    std::vector<int> asked;

private:
    int kind_;
    int limit_;
};

std::vector<std::pair<int, int>> Points(TQGraphPlot* plot) {
    std::vector<std::pair<int, int>> out;
    auto* line = dynamic_cast<TQGraphLinePlot*>(plot);
    if (!line) return out;
    for (int i = 0; i < line->Points().Count(); ++i)
        out.emplace_back(line->Points().At(i).x, line->Points().At(i).y);
    return out;
}

// A frame at (x, y) with the given ranges; the caller keeps the axes.
struct Graph {
    Graph(int x, int y, int w, int h, int xmin, int xmax, int ymin, int ymax) {
        xAxis.SetMin(xmin);
        xAxis.SetMax(xmax);
        yAxis.SetMin(ymin);
        yAxis.SetMax(ymax);
        frame.SetXAxis(&xAxis);
        frame.SetYAxis(&yAxis);
        frame.SetRect(x, y, w, h);
        frame.SetMode(TQGRAPH_MODE_FIXED);
    }
    TQGraphAxis xAxis;
    TQGraphAxis yAxis;
    TQGraphFrame frame;
};

// Captures the debugger output while alive.
struct TraceCapture {
    TraceCapture() {
        kdx::SetDebugOutputSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~TraceCapture() { kdx::SetDebugOutputSink({}); }
    std::vector<std::string> lines;
};

}  // namespace

TEST(TQGraphFrame, FixedModeSamplesOneIndexPerColumnAtMost) {
    struct Case {
        const char* name;
        int xmin, xmax, width;
        std::vector<int> indices;  // asked, in order (first few)
        std::vector<int> columns;  // of the first few points
        size_t points;
    } cases[] = {
        {"range equals width", 50, 149, 100, {50, 51, 52}, {0, 1, 2}, 100},
        {"range wider", 0, 299, 100, {0, 3, 6}, {0, 1, 2}, 100},
        {"range narrower", -5, 4, 100, {-5, -4, -3}, {0, 10, 20}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g(0, 0, c.width, 100, c.xmin, c.xmax, 0, 999);
        RampSource source;
        ASSERT_EQ(g.frame.AddSource(&source), 0);
        ASSERT_EQ(g.frame.Update(), 0);
        ASSERT_EQ(source.asked.size(), c.points);
        EXPECT_EQ(std::vector<int>(source.asked.begin(), source.asked.begin() + 3), c.indices);
        const auto points = Points(g.frame.PlotAt(0));
        ASSERT_EQ(points.size(), c.points);
        for (size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(points[i].first, c.columns[i]);
            // Row of value v in 0 .. 999 over 100 pixels.
            EXPECT_EQ(points[i].second, 100 - c.indices[i] * 100 / 1000);
        }
    }
}

TEST(TQGraphFrame, RowsStackByOffsetAndIndicesWithoutValueGetNoPoint) {
    Graph g(5, 7, 40, 100, 0, 39, -50, 49);
    RampSource source(TQGRAPH_LINE_PLOT, 19);  // nothing past index 19
    source.SetOffset(30);
    g.frame.AddSource(&source);
    g.frame.Update();
    const auto points = Points(g.frame.PlotAt(0));
    ASSERT_EQ(points.size(), 20u);
    // y(v) = H - (v - Ymin + offset) x H / yrange, plus the rectangle.
    EXPECT_EQ(points[0], (std::pair<int, int>{5, 7 + 100 - 80}));
    EXPECT_EQ(points[19], (std::pair<int, int>{24, 7 + 100 - 99}));
}

TEST(TQGraphFrame, ScrollingModeFollowsThePosition) {
    Graph g(0, 0, 100, 100, -50, 49, 0, 9999);
    g.frame.SetMode(TQGRAPH_MODE_SCROLLING);
    RampSource source;
    g.frame.AddSource(&source);
    g.frame.SetPosition(500);  // updates at once
    const auto points = Points(g.frame.PlotAt(0));
    ASSERT_EQ(points.size(), 100u);
    // The cursor's column (50) samples the position.
    EXPECT_EQ(source.asked[50], 500);
    EXPECT_EQ(source.asked[0], 450);
    TQGraphHitInfo info;
    ASSERT_EQ(g.frame.HitTest(50, points[50].second, &info), 0);
    EXPECT_EQ(info.index, 500);
}

TEST(TQGraphFrame, HitTestGivesSourceIndexAndValue) {
    Graph g(10, 20, 100, 100, 0, 99, -20, 79);
    RampSource low;
    low.SetId(4);
    RampSource high;
    high.SetId(9);
    high.SetOffset(10);
    g.frame.AddSource(&low);
    g.frame.AddSource(&high);
    g.frame.Update();

    TQGraphHitInfo info;
    // Column 40 is index 40; the first plot in list order decides.
    ASSERT_EQ(g.frame.HitTest(50, 0, &info), 0);
    EXPECT_EQ(info.valid, 1);
    EXPECT_EQ(info.source, &low);
    EXPECT_EQ(info.sourceId, 4);
    EXPECT_EQ(info.index, 40);
    EXPECT_EQ(info.hitX, 50);
    EXPECT_EQ(info.hitY, 20 + 100 - 60);
    EXPECT_EQ(info.value, 40);
    EXPECT_EQ(info.plotted, 40);

    // Hidden, the first source no longer answers (its plot empties at the
    // next update, and it is skipped at once): the offset one does.
    low.SetVisible(0);
    ASSERT_EQ(g.frame.HitTest(50, 0, &info), 0);
    EXPECT_EQ(info.source, &high);
    EXPECT_EQ(info.value, 40);
    EXPECT_EQ(info.plotted, 50);
    g.frame.Update();
    EXPECT_EQ(Points(g.frame.PlotAt(0)).size(), 0u);
    EXPECT_EQ(low.asked.size(), 100u);  // sampled once only

    // Left of the first point: a miss clears the record.
    ASSERT_NE(g.frame.HitTest(5, 0, &info), 0);
    EXPECT_EQ(info.valid, 0);
    EXPECT_EQ(info.source, nullptr);
    EXPECT_EQ(info.index, 0);
    EXPECT_EQ(info.hitX, 0);
}

TEST(TQGraphFrame, PanelFramesSplitTheHitIndex) {
    std::vector<TRVA_PARAMS> records(3);
    for (auto& r : records) r = TRVA_PARAMS{};
    records[1].analogB[7] = 0.42f;
    TQGraphTrvaBuffer buffer;
    buffer.SetBuffer(records.data(), 3);
    TQGraphTrvaAnalogSource analog;
    analog.SetBuffer(&buffer);
    analog.SetChannel(2);

    TQGraphXAxis xAxis;
    xAxis.SetMin(0);
    xAxis.SetMax(2);  // indices 0 .. 29
    TQGraphAxis yAxis;
    yAxis.SetMin(-49);
    yAxis.SetMax(50);
    TQGraphPlotFrame frame;
    frame.SetXAxis(&xAxis);
    frame.SetYAxis(&yAxis);
    frame.SetRect(0, 0, 30, 100);
    frame.SetMode(TQGRAPH_MODE_FIXED);
    frame.AddSource(&analog);
    frame.SetCurrentSample(1, 7);
    EXPECT_EQ(frame.Position(), 17);
    frame.SetCurrentFrame(2);
    EXPECT_EQ(frame.Position(), 20);
    frame.Update();
    TQGraphTrvaHitInfo info;
    ASSERT_EQ(frame.HitTest(17, 0, &info), 0);
    EXPECT_EQ(info.frame, 1);
    EXPECT_EQ(info.sample, 7);
    EXPECT_EQ(info.value, 42);
    EXPECT_EQ(info.sampleValue, 42);

    const std::vector<double> table(1000, -0.25);
    TQGraphWaveBuffer waves;
    waves.SetBuffer(table.data(), 1000, 1, 300, 30);
    TQGraphWaveSource wave;
    wave.SetBuffer(&waves);
    wave.SetChannel(0);
    TQGraphWaveXAxis sampleAxis;
    sampleAxis.SetMin(0);
    sampleAxis.SetMax(999);
    TQGraphWaveFrame waveFrame;
    waveFrame.SetXAxis(&sampleAxis);
    waveFrame.SetYAxis(&yAxis);
    waveFrame.SetRect(0, 0, 100, 100);
    waveFrame.SetMode(TQGRAPH_MODE_FIXED);
    waveFrame.AddSource(&wave);
    waveFrame.SetCurrentSample(123);
    EXPECT_EQ(waveFrame.Position(), 123);
    waveFrame.Update();
    TQGraphWaveHitInfo waveInfo;
    ASSERT_EQ(waveFrame.HitTest(37, 0, &waveInfo), 0);
    EXPECT_EQ(waveInfo.sample, 370);
    EXPECT_EQ(waveInfo.frame, 37);  // 30 frames per 300 samples
    EXPECT_EQ(waveInfo.value, -25);
    ASSERT_NE(waveFrame.HitTest(-3, 0, &waveInfo), 0);
    EXPECT_EQ(waveInfo.frame, 0);
    EXPECT_EQ(waveInfo.sample, 0);
}

TEST(TQGraphFrame, SourcesComeAndGo) {
    Graph g(0, 0, 10, 10, 0, 9, 0, 9);
    RampSource none(0);
    RampSource odd(7);
    RampSource line;
    RampSource step(TQGRAPH_STEP_PLOT);
    EXPECT_EQ(g.frame.AddSource(&none), 1);
    EXPECT_EQ(g.frame.AddSource(&odd), 1);
    EXPECT_EQ(g.frame.SourceCount(), 0);
    EXPECT_EQ(g.frame.AddSource(&line), 0);
    EXPECT_EQ(g.frame.AddSource(&step), 0);
    EXPECT_EQ(g.frame.AddSource(&line), 0);  // twice: two plots
    EXPECT_EQ(g.frame.SourceCount(), 3);
    EXPECT_EQ(g.frame.PlotAt(1)->GetKind(), TQGRAPH_STEP_PLOT);
    EXPECT_EQ(g.frame.RemoveSource(&none), 0);  // never added
    EXPECT_EQ(g.frame.SourceCount(), 3);
    EXPECT_EQ(g.frame.RemoveSource(&line), 0);  // the first pair goes
    EXPECT_EQ(g.frame.SourceCount(), 2);
    EXPECT_EQ(g.frame.PlotAt(0)->GetKind(), TQGRAPH_STEP_PLOT);
    EXPECT_EQ(g.frame.PlotAt(1)->GetKind(), TQGRAPH_LINE_PLOT);
}

TEST(TQGraphFrame, UpdateAndDrawTraceTheirDurations) {
    TraceCapture trace;
    Graph g(0, 0, 50, 50, 0, 9, 0, 9);  // no sources
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    EXPECT_EQ(g.frame.Update(), 0);
    EXPECT_EQ(g.frame.Draw(&painter), 0);
    TQGraphHitInfo info;
    EXPECT_NE(g.frame.HitTest(10, 10, &info), 0);
    EXPECT_EQ(info.valid, 0);
    ASSERT_EQ(trace.lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(trace.lines[0], std::regex(R"(tqgraph_frame\.cpp\(\d+\):Update \[\d+\]\n)")))
        << trace.lines[0];
    EXPECT_TRUE(std::regex_match(trace.lines[1], std::regex(R"(tqgraph_frame\.cpp\(\d+\):Draw \[\d+\]\n)")))
        << trace.lines[1];
}

TEST(TQGraphFrame, AFrameWithoutAxesOrAreaRefusesToWork) {
    QImage image(20, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    RampSource source;
    TQGraphHitInfo info;

    TQGraphFrame unbound;
    unbound.SetRect(0, 0, 10, 10);
    unbound.SetMode(TQGRAPH_MODE_FIXED);
    unbound.AddSource(&source);
    EXPECT_EQ(unbound.Update(), 1);
    EXPECT_EQ(unbound.Draw(&painter), 1);
    EXPECT_EQ(unbound.HitTest(1, 1, &info), 1);

    Graph flat(0, 0, 0, 10, 0, 9, 0, 9);  // no width
    flat.frame.AddSource(&source);
    EXPECT_EQ(flat.frame.Update(), 1);
    Graph backwards(0, 0, 10, 10, 9, 0, 0, 9);  // empty range
    backwards.frame.AddSource(&source);
    EXPECT_EQ(backwards.frame.Update(), 1);
    EXPECT_EQ(backwards.frame.Draw(&painter), 1);
    EXPECT_TRUE(source.asked.empty());
}

TEST(TQGraphFrame, DrawsStepEdgesStackedTracesAndTheCursor) {
    // Digital channel 1 rises at frame 3 sample 7 (index 37); channel 2 is
    // high throughout and stacked 20 units higher.
    std::vector<TRVA_PARAMS> records(10);
    for (int i = 0; i < 100; ++i) {
        TRVA_PARAMS& r = records[static_cast<size_t>(i / 10)];
        r.digital[i % 10] = static_cast<uint8_t>((i >= 37 ? 0x01 : 0) | 0x02);
    }
    TQGraphTrvaBuffer buffer;
    buffer.SetBuffer(records.data(), 10);
    TQGraphTrvaDigitalSource first;
    first.SetBuffer(&buffer);
    first.SetChannel(1);
    first.SetColor(TQGraphRgb(255, 0, 0));
    TQGraphTrvaDigitalSource second;
    second.SetBuffer(&buffer);
    second.SetChannel(2);
    second.SetOffset(20);
    second.SetColor(TQGraphRgb(0, 255, 0));

    TQGraphXAxis xAxis;  // frames 0 .. 9: one index per pixel column
    xAxis.SetMin(0);
    xAxis.SetMax(9);
    TQGraphAxis yAxis;  // -10 .. 39: one unit per pixel row
    yAxis.SetMin(-10);
    yAxis.SetMax(39);
    yAxis.SetOrigin(-10);  // the horizontal axis runs along the bottom
    TQGraphPlotFrame frame;
    frame.SetXAxis(&xAxis);
    frame.SetYAxis(&yAxis);
    frame.SetRect(10, 10, 100, 50);
    frame.SetMode(TQGRAPH_MODE_FIXED);
    frame.SetCurrentSample(8, 0);  // cursor at column 80
    frame.AddSource(&first);
    frame.AddSource(&second);
    ASSERT_EQ(frame.Update(), 0);

    QImage image(140, 80, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        ASSERT_EQ(frame.Draw(&painter), 0);
    }
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
               white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    auto at = [&](int x, int y) { return image.pixel(x, y); };
    // Channel 1: low (value 0, row 10 + 50 - 10 = 50) up to column 47,
    // where the edge rises to row 40 (value 10).
    EXPECT_EQ(at(30, 50), red);
    EXPECT_EQ(at(30, 40), black);
    EXPECT_EQ(at(47, 45), red);  // the edge
    EXPECT_EQ(at(46, 45), black);
    EXPECT_EQ(at(48, 45), black);
    EXPECT_EQ(at(60, 40), red);
    EXPECT_EQ(at(60, 50), black);
    // Channel 2: value 10 + offset 20 at row 20, no edge anywhere.
    EXPECT_EQ(at(30, 20), green);
    EXPECT_EQ(at(100, 20), green);
    EXPECT_EQ(at(47, 25), black);
    // Cursor over column 90 (10 + 80), axes in white: the horizontal one
    // along the bottom row, the vertical one at the left.
    EXPECT_EQ(at(90, 15), blue);
    EXPECT_EQ(at(70, 60), white);
    EXPECT_EQ(at(10, 30), white);

    // Hidden, a source is skipped by the very next Draw.
    first.SetVisible(0);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        frame.Draw(&painter);
    }
    EXPECT_EQ(at(30, 50), black);
    EXPECT_EQ(at(47, 45), black);
    EXPECT_EQ(at(30, 20), green);
}
