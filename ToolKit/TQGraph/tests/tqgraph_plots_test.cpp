// Plots: the ring rules, the step plot's levels and edges, and the hit
// tests of both kinds.
#include <gtest/gtest.h>

#include <vector>

#include "ToolKit/TQGraph/tqgraph_plot.h"

namespace {

struct Seg {
    int x1, y1, x2, y2;
    bool operator==(const Seg&) const = default;
};

std::vector<Seg> Stored(const TQGraphSegmentBuffer& buffer) {
    std::vector<Seg> out;
    const auto& ring = buffer.Segments();
    for (int i = 0; i < ring.Count(); ++i) {
        const TQGraphSegment& s = ring.At(i);
        out.push_back({s.p1.x, s.p1.y, s.p2.x, s.p2.y});
    }
    return out;
}

std::vector<std::pair<int, int>> Stored(const TQGraphLinePlot& plot) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < plot.Points().Count(); ++i)
        out.emplace_back(plot.Points().At(i).x, plot.Points().At(i).y);
    return out;
}

}  // namespace

TEST(TQGraphStepPlot, LevelsAndEdgesOfADigitalTrace) {
    TQGraphStepPlot plot;
    plot.SetSize(5);
    const int values[] = {0, 0, 10, 10, 0};
    for (int x = 0; x < 5; ++x) plot.PushBack(x, values[x]);
    EXPECT_EQ(Stored(plot.Levels()), (std::vector<Seg>{{0, 0, 2, 0}, {2, 10, 4, 10}, {4, 0, 4, 0}}));
    EXPECT_EQ(Stored(plot.Edges()), (std::vector<Seg>{{2, 0, 2, 10}, {4, 10, 4, 0}}));

    // A constant trace is one level from the first x to the last, no edge;
    // the rectangle's origin is added to every point.
    plot.SetRect(100, 50, 20, 20);
    plot.Reset();
    for (int x = 0; x < 5; ++x) plot.PushBack(x, 7);
    EXPECT_EQ(Stored(plot.Levels()), (std::vector<Seg>{{100, 57, 104, 57}}));
    EXPECT_TRUE(Stored(plot.Edges()).empty());
    int last = 0;
    plot.Edges().GetLastIndex(&last);
    EXPECT_EQ(last, -1);

    // Built from the oldest end: each new point starts the oldest level.
    TQGraphStepPlot front;
    front.SetSize(5);
    for (int x = 4; x >= 0; --x) front.PushFront(x, values[x]);
    EXPECT_EQ(Stored(front.Levels()), (std::vector<Seg>{{0, 0, 1, 0}, {1, 10, 3, 10}, {3, 0, 4, 0}}));
    EXPECT_EQ(Stored(front.Edges()), (std::vector<Seg>{{1, 10, 1, 0}, {3, 0, 3, 10}}));
}

TEST(TQGraphStepPlot, HitTestWithinOnePixelOfALevel) {
    TQGraphStepPlot plot;
    plot.SetSize(10);
    for (int x = 0; x < 10; ++x) plot.PushBack(x, x < 5 ? 40 : 20);
    struct Case {
        int x, y, result, hy;
    } cases[] = {
        {2, 40, 0, 40}, {2, 39, 0, 40}, {2, 41, 0, 40}, {2, 38, 1, 40}, {2, 42, 1, 40},
        {7, 21, 0, 20}, {7, 22, 1, 20},
        {5, 40, 0, 40},  // the first level containing x decides
        {5, 20, 1, 40},
    };
    for (const Case& c : cases) {
        int hx = -1, hy = -1;
        EXPECT_EQ(plot.HitTest(c.x, c.y, &hx, &hy), c.result) << c.x << "," << c.y;
        EXPECT_EQ(hx, c.x);
        EXPECT_EQ(hy, c.hy);
    }
    int hx = 0, hy = 0;
    EXPECT_EQ(plot.HitTest(12, 20, &hx, &hy), 1);  // right of every level
    TQGraphStepPlot empty;
    EXPECT_EQ(empty.HitTest(0, 0, &hx, &hy), 1);
}

TEST(TQGraphLinePlot, HitTestFollowsTheCurve) {
    TQGraphLinePlot plot;
    plot.SetSize(4);
    int hx = 0, hy = 0;
    EXPECT_EQ(plot.HitTest(0, 0, &hx, &hy), 1);  // empty
    plot.PushBack(10, 5);
    EXPECT_EQ(plot.HitTest(10, 0, &hx, &hy), 1);  // one point is no curve
    plot.PushBack(20, 15);
    plot.PushBack(30, 25);
    struct Case {
        int x, result, hx, hy;
    } cases[] = {
        {9, 1, 0, 0},                        // left of the oldest point
        {10, 0, 10, 5}, {19, 0, 19, 5},      // y of the segment's left point
        {20, 0, 20, 15}, {29, 0, 29, 15},
        {30, 0, 31, 25}, {500, 0, 31, 25},   // at or right of the newest
    };
    for (const Case& c : cases) {
        hx = hy = 0;
        EXPECT_EQ(plot.HitTest(c.x, 999, &hx, &hy), c.result) << c.x;
        EXPECT_EQ(hx, c.hx) << c.x;
        EXPECT_EQ(hy, c.hy) << c.x;
    }
}

TEST(TQGraphRing, SizeCapacityAndDroppingTheOldest) {
    TQGraphLinePlot plot;
    plot.SetSize(3);
    for (int x = 0; x < 5; ++x) plot.PushBack(x, x * 10);
    EXPECT_EQ(Stored(plot), (std::vector<std::pair<int, int>>{{2, 20}, {3, 30}, {4, 40}}));
    plot.PushFront(-1, -10);  // drops the newest
    EXPECT_EQ(Stored(plot), (std::vector<std::pair<int, int>>{{-1, -10}, {2, 20}, {3, 30}}));

    // A smaller size keeps the storage and empties the ring; the same or a
    // larger one reallocates.
    plot.SetSize(2);
    EXPECT_EQ(plot.Points().Capacity(), 3);
    EXPECT_EQ(plot.Points().Size(), 2);
    EXPECT_TRUE(Stored(plot).empty());
    for (int x = 0; x < 3; ++x) plot.PushBack(x, 0);
    EXPECT_EQ(Stored(plot).size(), 2u);
    plot.SetSize(8);
    EXPECT_EQ(plot.Points().Capacity(), 8);
    plot.Reset();
    EXPECT_EQ(plot.Points().Capacity(), 8);
    plot.Clear();
    EXPECT_EQ(plot.Points().Capacity(), 0);

    // A ring without slots stores nothing and reads nothing.
    plot.PushBack(1, 1);
    EXPECT_TRUE(Stored(plot).empty());
    int hx = 0, hy = 0;
    EXPECT_EQ(plot.HitTest(1, 1, &hx, &hy), 1);
    plot.SetSize(-4);
    plot.PushFront(1, 1);
    EXPECT_TRUE(Stored(plot).empty());
}

TEST(TQGraphSegmentBuffer, WrappedRingLetsTheNewerPartDecide) {
    TQGraphSegmentBuffer buffer;
    buffer.SetSize(3);
    // After four pushes the ring holds segments 1, 2 (array slots 1, 2: the
    // older part) and 3 (slot 0: the newer part).
    buffer.PushBack({{0, 0}, {9, 0}});
    buffer.PushBack({{0, 50}, {9, 50}});   // contains x = 5 at y 50
    buffer.PushBack({{20, 60}, {29, 60}});
    buffer.PushBack({{0, 80}, {9, 80}});   // contains x = 5 at y 80
    ASSERT_EQ(Stored(buffer), (std::vector<Seg>{{0, 50, 9, 50}, {20, 60, 29, 60}, {0, 80, 9, 80}}));
    int hx = 0, hy = 0;
    EXPECT_EQ(buffer.HitTest(5, 50, &hx, &hy), 0);
    EXPECT_EQ(hy, 50);
    EXPECT_EQ(buffer.HitTest(5, 79, &hx, &hy), 0);  // older part missed y
    EXPECT_EQ(hy, 80);
    EXPECT_EQ(buffer.HitTest(5, 65, &hx, &hy), 1);
    TQGraphSegment first{}, last{};
    EXPECT_EQ(buffer.GetFirst(&first), 0);
    EXPECT_EQ(buffer.GetLast(&last), 0);
    EXPECT_EQ(first.p1.y, 50);
    EXPECT_EQ(last.p1.y, 80);
    buffer.Reset();
    EXPECT_EQ(buffer.GetFirst(&first), 1);
    EXPECT_EQ(buffer.GetLastPtr(), nullptr);
}
