// The Camera page's pure rules: trigger groups, where a popup opens and how
// the control bar's play area is carried over to a new recording.
#include <gtest/gtest.h>

#include "viewer/camera/camera_page_logic.h"

namespace {

using namespace kdx::viewer;

TEST(CameraPageRulesTest, TriggerModesFallIntoTheirGroups) {
    struct Case {
        int mode;
        TriggerGroup group;
        bool direct;
    };
    const Case cases[] = {
        {0, TriggerGroup::kStart, false},          {0x8000000, TriggerGroup::kStart, false},
        {0x8000003, TriggerGroup::kStart, false},  {0x1000000, TriggerGroup::kEndless, true},
        {0x2000000, TriggerGroup::kEndless, true}, {0x4000000 | 250, TriggerGroup::kEndless, true},
        {0x6000000, TriggerGroup::kEndless, false}, {0x7000000, TriggerGroup::kEndless, false},
        {0x3000000, TriggerGroup::kRandom, false}, {0x5000000, TriggerGroup::kRandom, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TriggerGroupOf(c.mode), c.group) << std::hex << c.mode;
        EXPECT_EQ(IsDirectStartMode(c.mode), c.direct) << std::hex << c.mode;
    }
}

TEST(CameraPageRulesTest, PopupIsCentredOnTheCursorButEndsAtTheButtonAndStaysOnScreen) {
    const RECT screen{0, 0, 1024, 768};
    const SIZE size{120, 80};
    struct Case {
        const char* what;
        RECT button;
        POINT cursor;
        POINT at;
    };
    const Case cases[] = {
        {"cursor in the button's left part: centred on it", {100, 200, 180, 224}, {110, 210}, {50, 170}},
        {"near its right edge: ends at the button's right edge", {100, 200, 180, 224}, {175, 210}, {60, 170}},
        {"near the top of the screen: not above it", {100, 0, 180, 24}, {110, 10}, {50, 0}},
        // A button at the screen's left edge (the bar docked there): the
        // rule would put the popup partly off the screen.
        {"button at the left edge", {0, 200, 90, 224}, {60, 210}, {0, 170}},
        {"button narrower than the popup at the left edge", {0, 200, 80, 224}, {79, 210}, {0, 170}},
        {"near the bottom of the screen", {100, 740, 180, 764}, {110, 760}, {50, 688}},
    };
    for (const Case& c : cases) {
        const POINT at = PlacePopup(c.button, size, c.cursor, screen);
        EXPECT_EQ(at.x, c.at.x) << c.what;
        EXPECT_EQ(at.y, c.at.y) << c.what;
    }
    // On a second screen to the left of the first, the popup keeps to it.
    const RECT left{-1280, 0, 0, 1024};
    const POINT at = PlacePopup(RECT{-1270, 200, -1200, 224}, size, POINT{-1265, 210}, left);
    EXPECT_EQ(at.x, -1280);
    // Larger than the screen: its top left corner stays on it.
    const POINT big = PlacePopup(RECT{100, 200, 180, 224}, SIZE{2000, 1000}, POINT{110, 210}, screen);
    EXPECT_EQ(big.x, 0);
    EXPECT_EQ(big.y, 0);
}

TEST(CameraPageRulesTest, PlayAreaKeepsItsDistanceFromTheTriggerCutToTheRecording) {
    struct Case {
        const char* what;
        PlayAreaInput in;
        bool fits;
        int first, last;
    };
    const Case cases[] = {
        // 100 before to 50 after the old trigger 500, new trigger 300 of 1000.
        {"inside", {1000, 300, 400, 550, 500}, true, 200, 350},
        // The new recording has only 30 frames before its trigger.
        {"cut at the start", {1000, 30, 400, 550, 500}, true, 0, 80},
        // ... and 20 after it.
        {"cut at the end", {51, 30, 400, 550, 500}, true, 0, 50},
        // Wholly after the trigger by more than the recording holds after it.
        {"after the recording", {100, 50, 600, 650, 500}, false, 0, 0},
        // Wholly before the trigger by more than the recording holds before it.
        {"before the recording", {100, 10, 100, 150, 500}, false, 0, 0},
        {"no frames", {0, 0, 0, 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        int first = -1, last = -1;
        EXPECT_EQ(MovePlayArea(c.in, &first, &last), c.fits) << c.what;
        if (!c.fits) continue;
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(last, c.last) << c.what;
    }
}

}  // namespace
