// Data sources read through the accessors: values against hand-computed
// ones, the failures (no buffer, bad channel, index outside the data) and
// the built-in test signals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ToolKit/TQGraph/tqgraph_trva_source.h"
#include "ToolKit/TQGraph/tqgraph_wave_source.h"

namespace {

// Three frames of TRVA data; frame 1 sample 3 carries the values under test.
std::vector<TRVA_PARAMS> MakeTrva() {
    std::vector<TRVA_PARAMS> records(3);
    for (auto& r : records) r = TRVA_PARAMS{};
    records[1].analogA[3] = -1.237f;
    records[1].analogB[3] = 0.999f;
    records[1].analogC[3] = 0.29f;
    records[1].analogD[3] = 4.5f;
    records[1].digital[3] = 0x04 | 0x20;  // digital channels 3 and 6
    records[2].analogA[9] = -0.004f;
    records[2].digital[9] = 0x01;
    return records;
}

constexpr int kUntouched = 12345;

// One expected answer of a source: channel, index, result and the value
// (kUntouched when the source must leave it alone).
struct ValueCase {
    int channel;
    int index;
    int result;
    int value;
};

template <typename Source>
void ExpectValues(Source& source, const std::vector<ValueCase>& cases) {
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " index " << c.index);
        source.SetChannel(c.channel);
        int value = kUntouched;
        EXPECT_EQ(source.GetValue(c.index, &value), c.result);
        EXPECT_EQ(value, c.value);
    }
}

}  // namespace

TEST(TQGraphTrvaSources, AnalogValuesAreHundredthsTruncatedTowardZero) {
    std::vector<TRVA_PARAMS> records = MakeTrva();
    TQGraphTrvaBuffer buffer;
    buffer.SetBuffer(records.data(), static_cast<int>(records.size()));
    TQGraphTrvaAnalogSource source;
    source.SetBuffer(&buffer);

    ExpectValues(source, {
        {1, 13, 0, -123},         // -1.237 V
        {2, 13, 0, 99},           // 0.999 V
        {3, 13, 0, 29},           // 0.29 V in single precision
        {4, 13, 0, 450},          // 4.5 V
        {1, 29, 0, 0},            // -0.004 V: toward zero, not -1
        {1, 12, 0, 0},            // neighbouring sample
        {1, 30, 1, kUntouched},   // first index past the last frame
        {1, -1, 1, kUntouched},   // before the first
        {0, 13, 1, kUntouched},   // no channel 0
        {5, 13, 1, kUntouched},   // nor 5
    });
    int kind = 0;
    EXPECT_EQ(source.GetPlotKind(&kind), 0);
    EXPECT_EQ(kind, 1);
}

TEST(TQGraphTrvaSources, DigitalValuesAreTheChannelBitTimesTen) {
    std::vector<TRVA_PARAMS> records = MakeTrva();
    TQGraphTrvaBuffer buffer;
    buffer.SetBuffer(records.data(), static_cast<int>(records.size()));
    TQGraphTrvaDigitalSource source;
    source.SetBuffer(&buffer);

    ExpectValues(source, {
        {1, 13, 0, 0},  {2, 13, 0, 0},  {3, 13, 0, 10},  // bit 2
        {4, 13, 0, 0},  {5, 13, 0, 0},  {6, 13, 0, 10},  // bit 5
        {1, 29, 0, 10}, {1, 30, 1, kUntouched}, {1, -10, 1, kUntouched},
        {0, 13, 1, kUntouched}, {7, 13, 1, kUntouched},  // bits 6, 7 are no channels
    });
    for (int channel = 1; channel <= 6; ++channel) {
        source.SetChannel(channel);
        int kind = 0;
        source.GetPlotKind(&kind);
        EXPECT_EQ(kind, 2);
    }
}

TEST(TQGraphTrvaSources, WithoutBufferTheyAnswerOne) {
    TQGraphTrvaAnalogSource analog;
    analog.SetChannel(1);
    TQGraphTrvaDigitalSource digital;  // channel 1 from construction
    int value = kUntouched;
    EXPECT_EQ(analog.GetValue(0, &value), 1);  // no accessor
    EXPECT_EQ(digital.GetValue(0, &value), 1);
    TQGraphTrvaBuffer empty;
    analog.SetBuffer(&empty);
    digital.SetBuffer(&empty);
    EXPECT_EQ(analog.GetValue(0, &value), 1);  // accessor without buffer
    EXPECT_EQ(digital.GetValue(0, &value), 1);
    EXPECT_EQ(value, kUntouched);
}

TEST(TQGraphTrvaSources, ValuesThatAreNoNumbersOrTooLargeStayDefined) {
    std::vector<TRVA_PARAMS> records(1);
    records[0] = TRVA_PARAMS{};
    records[0].analogA[0] = std::numeric_limits<float>::quiet_NaN();
    records[0].analogA[1] = 1e30f;
    records[0].analogA[2] = -1e30f;
    TQGraphTrvaBuffer buffer;
    buffer.SetBuffer(records.data(), 1);
    TQGraphTrvaAnalogSource source;
    source.SetBuffer(&buffer);
    source.SetChannel(1);
    int value = kUntouched;
    EXPECT_EQ(source.GetValue(0, &value), 1);
    EXPECT_EQ(value, kUntouched);
    EXPECT_EQ(source.GetValue(1, &value), 0);
    EXPECT_EQ(value, std::numeric_limits<int>::max());
    EXPECT_EQ(source.GetValue(2, &value), 0);
    EXPECT_EQ(value, std::numeric_limits<int>::min());
}

TEST(TQGraphTestSignals, SinesAndCosinesOfEachSource) {
    // Hand-computed: index x step x (1 / 3.14), sine or cosine, x 100,
    // truncated toward zero. No buffer is needed.
    TQGraphTrvaAnalogSource analog;  // steps of 0.1 (single precision)
    ExpectValues(analog, {
        {-1, 0, 0, 0}, {-1, 10, 0, 31},    // sin(0.3185) = 0.3131
        {-1, 50, 0, 99}, {-1, -10, 0, -31},  // sin(1.5924) = 0.9998
        {-1, 100, 0, -4},                   // sin(3.1847) = -0.0431
        {-2, 0, 0, 100}, {-2, 10, 0, 94}, {-2, 50, 0, -2},  // cos(1.5924) = -0.0216
    });
    TQGraphTrvaDigitalSource digital;  // steps of 0.01: ten times slower
    ExpectValues(digital, {
        {-1, 100, 0, 31}, {-1, 500, 0, 99},
        {-2, -7, 0, 0}, {-2, 13, 0, 0}, {-2, 100000, 0, 0},
    });
    TQGraphWaveSource wave;  // steps of 1
    ExpectValues(wave, {{-1, 1, 0, 31}, {-1, 5, 0, 99}, {-2, 1, 0, 94}, {-2, 5, 0, -2}});

    // The digital sine is a curve; the constant 0 asks for a step plot.
    int kind = 0;
    digital.SetChannel(-1);
    digital.GetPlotKind(&kind);
    EXPECT_EQ(kind, 1);
    digital.SetChannel(-2);
    digital.GetPlotKind(&kind);
    EXPECT_EQ(kind, 2);
}

TEST(TQGraphWaveSources, ReadTheChannelMajorTable) {
    // Two channels of four samples: channel 1 starts at element 4.
    const std::vector<double> table = {0.5, -0.5, 1.0, 2.0, -3.456, 0.019, 7.0, -0.009};
    TQGraphWaveBuffer buffer;
    buffer.SetBuffer(table.data(), 4, 2, 1000, 50);
    EXPECT_EQ(buffer.SamplingRate(), 1000);
    EXPECT_EQ(buffer.FrameRate(), 50);
    TQGraphWaveSource source;
    source.SetBuffer(&buffer);

    ExpectValues(source, {
        {0, 0, 0, 50},  {0, 1, 0, -50}, {0, 3, 0, 200},
        {1, 0, 0, -345}, {1, 1, 0, 1}, {1, 3, 0, 0},  // -0.009 truncates to 0
        {0, 4, 1, kUntouched},  // sample past the stride, not channel 1's first
        {1, 4, 1, kUntouched}, {0, -1, 1, kUntouched},
        {2, 0, 1, kUntouched}, {-3, 0, 1, kUntouched},
    });

    TQGraphWaveSource unbound;
    unbound.SetChannel(0);
    int value = kUntouched;
    EXPECT_EQ(unbound.GetValue(0, &value), 1);
    TQGraphWaveBuffer empty;
    unbound.SetBuffer(&empty);
    EXPECT_EQ(unbound.GetValue(0, &value), 1);
    EXPECT_EQ(value, kUntouched);
}

TEST(TQGraphSourceSettings, DefaultsAndSetters) {
    TQGraphWaveSource source;
    int id = 0, offset = 7, width = 0;
    COLORREF color = 0;
    BOOL visible = 0;
    source.GetId(&id);
    source.GetOffset(&offset);
    source.GetColor(&color);
    source.GetWidth(&width);
    source.GetVisible(&visible);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(color, TQGraphRgb(255, 0, 0));
    EXPECT_EQ(width, 1);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(source.SetOffset(30), 0);
    source.GetOffset(&offset);
    EXPECT_EQ(offset, 30);
}
