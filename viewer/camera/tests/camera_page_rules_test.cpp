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
    const RECT button{100, 200, 180, 224};
    const SIZE size{120, 80};
    // Cursor in the button's left part: centred on it.
    EXPECT_EQ(PlacePopup(button, size, POINT{110, 210}).x, 50);
    EXPECT_EQ(PlacePopup(button, size, POINT{110, 210}).y, 170);
    // Near the right edge: pulled left to end at the button's right edge.
    EXPECT_EQ(PlacePopup(button, size, POINT{175, 210}).x, 60);
    // Near the top of the screen: not above it.
    EXPECT_EQ(PlacePopup(button, size, POINT{110, 10}).y, 0);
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
