// Axis arithmetic: first tick, tick positions, origin offsets and the
// label texts of each scale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolKit/TQGraph/tqgraph_axis.h"

namespace {

// Labels of every tick, in order; "" for unlabelled ticks.
std::vector<std::string> Labels(const TQGraphAxis& axis) {
    std::vector<std::string> out;
    for (long long v = axis.FirstTick(); v <= axis.Maximum(); v += axis.Step())
        out.push_back(axis.LabelText(static_cast<int>(v)));
    return out;
}

}  // namespace

TEST(TQGraphAxis, LabelsOfEachScale) {
    struct Case {
        const char* name;
        int orientation, minimum, maximum, step, interval;
        double scale, offset;
        std::vector<std::string> labels;
    } cases[] = {
        // Frame numbers without 0: -1 stays -1, (-1, 1) is 1, [1, 2) is 2.
        {"frames", 1, -20, 29, 5, 5, 0.1, 0.0, {"-2", "-1", "-1", "1", "1", "1", "2", "2", "3", "3"}},
        {"integers", 1, 0, 20, 5, 10, 1.0, 3.0, {"3", "", "13", "", "23"}},
        {"fractions", 1, 0, 4, 2, 2, 0.25, 0.0, {"0.00000", "0.50000", "1.00000"}},
        // Ticks 0, 15, ..., 75 (the first tick rounds -10 toward zero).
        {"ordinals", 2, -10, 89, 15, 15, 0.0, 1.0, {"1", "2", "3", "4", "5", "6"}},
        {"volts", 2, -500, 500, 250, 500, 0.01, 0.0, {"-5.00", "", "0.00", "", "5.00"}},
        {"no labels", 1, 0, 10, 5, 0, 1.0, 0.0, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQGraphAxis axis;
        axis.SetOrientation(c.orientation);
        axis.SetMin(c.minimum);
        axis.SetMax(c.maximum);
        axis.SetStep(c.step);
        axis.SetLabelInterval(c.interval);
        axis.SetScale(c.scale);
        axis.SetOffset(c.offset);
        EXPECT_EQ(Labels(axis), c.labels);
    }
}

TEST(TQGraphAxis, TickAndOriginPositions) {
    TQGraphAxis axis;
    axis.SetRect(10, 20, 200, 100);
    axis.SetMin(-50);
    axis.SetMax(49);  // range 100
    EXPECT_EQ(axis.FirstTick(), -50);
    int origin = 0;
    EXPECT_EQ(axis.GetOriginPos(&origin), 0);
    EXPECT_EQ(origin, 100);  // half of 200
    EXPECT_EQ(axis.TickPos(-50), 10);
    EXPECT_EQ(axis.TickPos(0), 110);
    EXPECT_EQ(axis.TickPos(49), 208);

    axis.SetOrientation(TQGRAPH_VERTICAL);
    axis.SetOrigin(-50);
    EXPECT_EQ(axis.GetOriginPos(&origin), 0);
    EXPECT_EQ(origin, 100);  // the bottom
    EXPECT_EQ(axis.TickPos(-50), 120);
    EXPECT_EQ(axis.TickPos(0), 70);

    axis.SetMin(7);  // first tick rounds toward zero to a multiple of step
    axis.SetStep(5);
    EXPECT_EQ(axis.FirstTick(), 5);
    axis.SetMin(-7);
    EXPECT_EQ(axis.FirstTick(), -5);

    axis.SetMax(-8);  // no range: no origin, nothing to draw
    EXPECT_EQ(axis.GetOriginPos(&origin), 1);
}

TEST(TQGraphAxis, PanelAxesTakeFramesOrSamples) {
    TQGraphXAxis frames;
    frames.SetMin(7);
    frames.SetMax(7);
    EXPECT_EQ(frames.Minimum(), 70);
    EXPECT_EQ(frames.Maximum(), 79);  // exactly the 10 samples of frame 7
    EXPECT_EQ(frames.Range(), 10);
    frames.SetStep(2);
    frames.SetLabelInterval(4);
    frames.SetOrigin(-3);
    EXPECT_EQ(frames.Step(), 20);
    EXPECT_EQ(frames.LabelInterval(), 40);
    EXPECT_EQ(frames.Origin(), -30);

    TQGraphWaveXAxis samples;
    samples.SetMin(7);
    samples.SetMax(7);
    samples.SetStep(3);
    EXPECT_EQ(samples.Minimum(), 7);
    EXPECT_EQ(samples.Maximum(), 7);
    EXPECT_EQ(samples.Step(), 3);
}
