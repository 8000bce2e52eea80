// Axes: first tick, tick positions, origin offsets, the label texts of
// each scale, and where labels and title are written.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdlib>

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

TEST(TQGraphAxis, LabelsAreWrittenInThePaintersColourBesideTheAxis) {
    // Labels take the painter's pen (yellow); the axis and ticks their own
    // white pens. Text pixels are told by having no blue.
    auto textPixels = [](const QImage& image) {
        std::vector<QPoint> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qBlue(p) == 0 && qRed(p) > 0) out.emplace_back(x, y);
            }
        return out;
    };

    QImage image(260, 140, QImage::Format_RGB32);
    image.fill(Qt::black);
    TQGraphAxis horizontal;
    horizontal.SetRect(20, 10, 200, 100);
    horizontal.SetMax(99);
    horizontal.SetStep(10);
    horizontal.SetLabelInterval(50);
    {
        QPainter painter(&image);
        painter.setPen(QColor(255, 255, 0));
        ASSERT_EQ(horizontal.Draw(&painter, 50), 0);  // the line on row 60
    }
    EXPECT_EQ(image.pixel(150, 60), qRgb(255, 255, 255));
    const auto below = textPixels(image);
    ASSERT_FALSE(below.empty());
    for (const QPoint& p : below) {
        EXPECT_GE(p.y(), 70);  // 10 pixels below the line
        EXPECT_TRUE(std::abs(p.x() - 20) <= 12 || std::abs(p.x() - 120) <= 12) << p.x();
    }

    image.fill(Qt::black);
    TQGraphAxis vertical;
    vertical.SetOrientation(TQGRAPH_VERTICAL);
    vertical.SetRect(100, 10, 100, 100);
    vertical.SetMax(99);
    vertical.SetStep(50);
    vertical.SetLabelInterval(50);
    vertical.SetScale(0.01);
    vertical.SetTitle("[v]");
    {
        QPainter painter(&image);
        painter.setPen(QColor(255, 255, 0));
        ASSERT_EQ(vertical.Draw(&painter, 0), 0);  // the line on column 100
    }
    EXPECT_EQ(image.pixel(100, 50), qRgb(255, 255, 255));
    const auto left = textPixels(image);
    ASSERT_FALSE(left.empty());
    bool title = false;
    for (const QPoint& p : left) {
        if (p.y() < 10) {  // the title, above the line's top, centred on it
            title = true;
            EXPECT_LE(std::abs(p.x() - 100), 15) << p.x();
            continue;
        }
        EXPECT_LE(p.x(), 90);  // labels end 10 pixels left of the line
        EXPECT_TRUE(std::abs(p.y() - 110) <= 10 || std::abs(p.y() - 60) <= 10) << p.y();
    }
    EXPECT_TRUE(title);
}
