// The intensifier safety area in the settings: refit to a new sensor
// window and turned with the image.
#include <gtest/gtest.h>

#include "viewer/camera/camera_safety_area.h"
#include "viewer/shell/kdx_settings.h"

namespace {

using namespace kdx::viewer;

// Compares edge by edge, so a rectangle of equal size at another place does not pass.
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(SafetyAreaTest, AnAreaOutsideTheNewWindowBecomesTheWholeImageWithAreaOff) {
    KdxSettings s{};
    s.AreaRect[1] = RECT{10, 10, 30, 20};
    // The offset is the area's place on the sensor: it covers columns 500 to 520, far outside a
    // 128 x 64 window at the origin. Camera 2 uses table index 1.
    s.AreaOffset[1] = POINT{500, 500};
    s.Area[1] = 1;
    ASSERT_TRUE(FitSafetyAreaToSensor(s, 2, 128, 64, 0, 0));
    EXPECT_TRUE(Same(s.AreaRect[1], RECT{0, 0, 128, 64}));
    EXPECT_EQ(s.AreaOffset[1].x, 0);
    EXPECT_EQ(s.AreaOffset[1].y, 0);
    EXPECT_EQ(s.Area[1], 0);
}

TEST(SafetyAreaTest, AnOverlappingAreaKeepsItsSensorPlaceClampedToTheImage) {
    KdxSettings s{};
    s.AreaRect[0] = RECT{0, 0, 40, 20};  // 40 x 20 at sensor (100, 50)
    s.AreaOffset[0] = POINT{100, 50};
    s.Area[0] = 1;
    // The window starts at (80, 40), so the area's left edge moves to 100 - 80 = 20 and its top to
    // 50 - 40 = 10; the sensor offset stays.
    ASSERT_TRUE(FitSafetyAreaToSensor(s, 1, 64, 32, 80, 40));
    EXPECT_TRUE(Same(s.AreaRect[0], RECT{20, 10, 60, 30}));
    EXPECT_EQ(s.AreaOffset[0].x, 100);
    EXPECT_EQ(s.AreaOffset[0].y, 50);
    // Now the left edge would be 100 - 110 = -10. Ten columns are cut, leaving 0 to 30, and the
    // offset moves to 110 to match.
    ASSERT_TRUE(FitSafetyAreaToSensor(s, 1, 64, 32, 110, 40));
    EXPECT_TRUE(Same(s.AreaRect[0], RECT{0, 10, 30, 30})) << "cut at the image's left edge";
    EXPECT_EQ(s.AreaOffset[0].x, 110);
    EXPECT_EQ(s.Area[0], 1);
}

TEST(SafetyAreaTest, CameraNumbersOutsideTheTableAreRefused) {
    KdxSettings s{};
    s.AreaRect[0] = RECT{1, 2, 3, 4};
    // Camera numbers start at 1, so 0 would index before the table. A refusal must leave the
    // settings untouched.
    for (int camera : {-1, 0, 65}) EXPECT_FALSE(FitSafetyAreaToSensor(s, camera, 64, 32, 0, 0)) << camera;
    EXPECT_TRUE(Same(s.AreaRect[0], RECT{1, 2, 3, 4}));
}

TEST(SafetyAreaTest, EachTurnFollowedByItsInverseRestoresTheRectangle) {
    const RECT start{3, 5, 20, 9};  // in a 64 x 32 image without turn
    for (int mode : {1, 28, 2, 24, 4, 25, 8, 18, 9, 20, 10, 16, 12, 17}) {
        SCOPED_TRACE(mode);
        RECT r = start;
        EXPECT_TRUE(RotateSafetyRect(r, 64, 32, 0, mode));
        // These modes swap width and height, so the 17 x 4 rectangle becomes 4 x 17 in a 32 x 64
        // image.
        const bool transposes = (mode & 5) != 0;
        EXPECT_EQ(r.right - r.left, transposes ? 4 : 17);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, transposes ? 32 : 64);
        // The way back takes the size of the turned image, not the original one.
        RotateSafetyRect(r, transposes ? 32 : 64, transposes ? 64 : 32, mode, 26);
        EXPECT_TRUE(Same(r, start));
    }
}

TEST(SafetyAreaTest, KnownTurnsAndUnknownCodes) {
    RECT r{0, 0, 10, 4};  // top-left corner of a 64 x 32 image
    ASSERT_TRUE(RotateSafetyRect(r, 64, 32, 0, 1));  // 90 degrees clockwise: top-right of 32 x 64
    EXPECT_TRUE(Same(r, RECT{28, 0, 32, 10}));
    r = RECT{0, 0, 10, 4};
    ASSERT_TRUE(RotateSafetyRect(r, 64, 32, 0, 8));  // mirror left-right
    EXPECT_TRUE(Same(r, RECT{54, 0, 64, 4}));
    r = RECT{0, 0, 10, 4};
    // A refused code must leave the rectangle as it was.
    EXPECT_FALSE(RotateSafetyRect(r, 64, 32, 0, 3));
    EXPECT_FALSE(RotateSafetyRect(r, 64, 32, 0, 26));
    EXPECT_TRUE(Same(r, RECT{0, 0, 10, 4}));
}

TEST(SafetyAreaTest, PickedAreasAreOrderedClampedAndNeverEmpty) {
    // The corners are sorted first, then the top of -5 is raised to 0.
    EXPECT_TRUE(Same(NormaliseSafetyPick(30, 20, 10, -5, 64, 32), RECT{10, 0, 30, 20}));
    // A pick beyond the right edge with no height still yields one pixel, at column 63 and row 5.
    EXPECT_TRUE(Same(NormaliseSafetyPick(70, 5, 80, 5, 64, 32), RECT{63, 5, 64, 6}));
}

}  // namespace
