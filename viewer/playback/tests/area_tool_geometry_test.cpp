// Where the area tools' rectangles start and end on the sensor grid.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "viewer/playback/area_tool_geometry.h"

namespace {

using namespace kdx::viewer;

std::array<int, 4> Of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST(AreaToolGeometry, RoundsToTheNearestStepWithHalvesDown) {
    struct Case {
        int value, step, rounded;
    } cases[] = {{32, 64, 0}, {33, 64, 64}, {100, 64, 128}, {4, 8, 0}, {5, 8, 8}, {200, 16, 192}, {127, 128, 128},
                 {64, 128, 0}, {65, 128, 128}, {0, 16, 0}};
    for (const Case& c : cases) EXPECT_EQ(RoundToStep(c.value, c.step), c.rounded) << c.value << " / " << c.step;
}

TEST(AreaToolGeometry, VariableAreaStartsOnTheSixtyFourByEightGrid) {
    const POINT a = VariableAreaStart(POINT{100, 102});
    EXPECT_EQ((std::array<int, 2>{a.x, a.y}), (std::array<int, 2>{128, 104}));
    const POINT b = VariableAreaStart(POINT{96, 100});
    EXPECT_EQ((std::array<int, 2>{b.x, b.y}), (std::array<int, 2>{64, 96}));
    // Limited to 0 .. 896 and 0 .. 1008 first.
    const POINT c = VariableAreaStart(POINT{1023, 1023});
    EXPECT_EQ((std::array<int, 2>{c.x, c.y}), (std::array<int, 2>{896, 1008}));
}

TEST(AreaToolGeometry, ResolutionAreaIsPushedBackOntoTheSensor) {
    // Dragged to the far edge: 127 rounds to 128, 200 to 192, and the corner
    // on the edge itself becomes 1023.
    EXPECT_EQ(Of(ConstrainDragRect(12, POINT{896, 0}, POINT{1023, 200}, nullptr, 0, 0)),
              (std::array<int, 4>{896, 0, 1023, 192}));
    // A click without a move: the smallest area, pushed back from
    // (-128, -16) to (128, 16).
    EXPECT_EQ(Of(ConstrainDragRect(12, POINT{0, 0}, POINT{0, 0}, nullptr, 0, 0)),
              (std::array<int, 4>{0, 0, 128, 16}));
    // Beyond the far edge by more than a step.
    EXPECT_EQ(Of(ConstrainDragRect(12, POINT{896, 1008}, POINT{1023, 1023}, nullptr, 0, 0)),
              (std::array<int, 4>{896, 1008, 1023, 1023}));
}

class ScriptedDialogs : public AreaToolDialogs {
public:
    int GetMaxHeight(int width, int* maxWidth) override {
        asked.push_back(width);
        *maxWidth = 512;
        return 64;
    }
    int GetMaxWidth(int height, int* maxHeight) override {
        asked.push_back(-height);
        *maxHeight = 256;
        return 256;
    }
    bool IsOpticalCentred(int mode) override { return mode == centredMode; }
    void GetAeImageSize(int& w, int& h) override { w = 512, h = 256; }
    void GetAeImageOffset(int& x, int& y) override { x = 0, y = 0; }
    bool GetActiveArea(RECT*) override { return false; }
    std::vector<int> asked;
    int centredMode = 0;
};

TEST(AreaToolGeometry, RateAreaTakesItsBoundsFromTheRateDialog) {
    ScriptedDialogs dialogs;
    // Wider than high: the dialog gives the height bound (64) for the width.
    EXPECT_EQ(Of(ConstrainDragRect(11, POINT{0, 0}, POINT{700, 300}, &dialogs, 0, 0)),
              (std::array<int, 4>{0, 0, 512, 64}));
    // Higher than wide: the width bound (256) for the height.
    EXPECT_EQ(Of(ConstrainDragRect(11, POINT{0, 0}, POINT{100, 600}, &dialogs, 0, 0)),
              (std::array<int, 4>{0, 0, 128, 256}));
    EXPECT_EQ(dialogs.asked, (std::vector<int>{640, -592}));
    // Optically centred: the area sits in the middle of the sensor.
    dialogs.centredMode = 11;
    EXPECT_EQ(Of(ConstrainDragRect(11, POINT{0, 0}, POINT{300, 100}, &dialogs, 0, 0)),
              (std::array<int, 4>{384, 480, 640, 544}));
}

TEST(AreaToolGeometry, AutoExposureAreaOfTheSmallestImageIsAlwaysWhole) {
    for (const POINT p : {POINT{0, 0}, POINT{90, 12}, POINT{127, 15}}) {
        const POINT start = AeAreaStart(p, 128, 16);
        EXPECT_EQ((std::array<int, 2>{start.x, start.y}), (std::array<int, 2>{0, 0}));
        for (const POINT c : {POINT{0, 0}, POINT{127, 15}, POINT{60, 3}})
            EXPECT_EQ(Of(ConstrainDragRect(15, start, c, nullptr, 128, 16)), (std::array<int, 4>{0, 0, 127, 15}));
    }
}

TEST(AreaToolGeometry, OtherModesTakeTheCursorAsTheCorner) {
    for (int mode : {3, 10, 13})
        EXPECT_EQ(Of(ConstrainDragRect(mode, POINT{7, 9}, POINT{3, 40}, nullptr, 0, 0)),
                  (std::array<int, 4>{7, 9, 3, 40}));
}

}  // namespace
