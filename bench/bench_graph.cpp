// The graph toolkit's redraw: Update samples at most one value per pixel
// column, so its cost follows the plot's width and not the data's length;
// Draw paints the plots, the cursor and both axes.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <cstdlib>
#include <vector>

#include "ToolKit/TQGraph/tqgraph_frame.h"
#include "ToolKit/TQGraph/tqgraph_trva_source.h"

namespace {

// A TRVA panel's two frames worth of sources (four analog, six digital)
// over `frames` frames of data, drawn `width` pixels wide.
struct Panel {
    Panel(int frames, int width) : records(static_cast<size_t>(frames)) {
        for (size_t f = 0; f < records.size(); ++f) {
            TRVA_PARAMS& r = records[f];
            r = TRVA_PARAMS{};
            for (int s = 0; s < 10; ++s) {
                r.analogA[s] = static_cast<float>((f * 10 + s) % 997) / 100.0f;
                r.digital[s] = static_cast<uint8_t>((f / 7) & 0x3F);
            }
        }
        buffer.SetBuffer(records.data(), frames);
        xAxis.SetMin(0);
        xAxis.SetMax(frames - 1);
        xAxis.SetStep(frames / 100);  // as the TRVA panel spaces its ticks
        xAxis.SetLabelInterval(frames / 5);
        yAxis.SetMin(-1000);
        yAxis.SetMax(1000);
        yAxis.SetStep(100);
        yAxis.SetLabelInterval(500);
        frame.SetXAxis(&xAxis);
        frame.SetYAxis(&yAxis);
        frame.SetRect(80, 20, width, 150);
        frame.SetMode(TQGRAPH_MODE_FIXED);
        for (int i = 0; i < 4; ++i) {
            analog[static_cast<size_t>(i)].SetBuffer(&buffer);
            analog[static_cast<size_t>(i)].SetChannel(i + 1);
            frame.AddSource(&analog[static_cast<size_t>(i)]);
        }
        for (int c = 1; c <= 6; ++c) {
            digital[static_cast<size_t>(c - 1)].SetBuffer(&buffer);
            digital[static_cast<size_t>(c - 1)].SetChannel(c);
            digital[static_cast<size_t>(c - 1)].SetOffset(15 * c);
            frame.AddSource(&digital[static_cast<size_t>(c - 1)]);
        }
    }
    std::vector<TRVA_PARAMS> records;
    TQGraphTrvaBuffer buffer;
    std::array<TQGraphTrvaAnalogSource, 4> analog;
    std::array<TQGraphTrvaDigitalSource, 6> digital;
    TQGraphXAxis xAxis;
    TQGraphAxis yAxis;
    TQGraphPlotFrame frame;
};

void BM_Update(benchmark::State& state) {
    Panel panel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(panel.frame.Update());
    state.SetItemsProcessed(state.iterations() * 10 * state.range(1));
}
BENCHMARK(BM_Update)->Args({1000, 500})->Args({100000, 500})->Args({100000, 2000});

void BM_Draw(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    Panel panel(10000, width);
    panel.frame.Update();
    QImage image(width + 120, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (auto _ : state) benchmark::DoNotOptimize(panel.frame.Draw(&painter));
}
BENCHMARK(BM_Draw)->Arg(500)->Arg(2000);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
