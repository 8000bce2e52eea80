/*
 * Checks how commands find their handlers along a chain of routers, and how the scripted message
 * box and the manual timers behave. Execute tries the router it is called on and then the next
 * one, and refuses a command that its update handler has disabled. The two test helpers act only
 * on the test's word: boxes are recorded and answered at once, timers fire by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "viewer/shell/command_router.h"
#include "viewer/shell/ui_services.h"

namespace {

using kdx::viewer::CommandRouter;
using kdx::viewer::CommandUiState;

TEST(CommandRouter, TheFirstRouterOfTheChainThatKnowsACommandRunsIt) {
    CommandRouter app, frame;
    // The link leads from frame to app only. 32838 is registered in both, so the 'f' recorded for
    // it shows that the nearer router wins.
    frame.SetNext(&app);
    std::vector<std::pair<char, UINT>> ran;
    app.On(57664, [&](UINT id) { ran.emplace_back('a', id); });
    app.On(32838, [&](UINT id) { ran.emplace_back('a', id); });
    frame.On(32838, [&](UINT id) { ran.emplace_back('f', id); });
    frame.OnRange(0xA100, 0xA1FF, [&](UINT id) { ran.emplace_back('f', id); });

    EXPECT_TRUE(frame.Execute(32838));
    EXPECT_TRUE(frame.Execute(57664));
    EXPECT_TRUE(frame.Execute(0xA103));
    EXPECT_FALSE(frame.Execute(0xA200)) << "outside the range";
    EXPECT_FALSE(app.Execute(0xA103)) << "the chain runs one way";
    std::vector<std::pair<char, UINT>> expected{{'f', 32838}, {'a', 57664}, {'f', 0xA103}};
    EXPECT_EQ(ran, expected);
}

TEST(CommandRouter, UpdateHandlersEnableAndCheck) {
    CommandRouter frame;
    bool busy = false;
    int splitMode = 2;
    int ran = 0;
    frame.On(32838, [&](UINT) { ++ran; });
    frame.OnUpdate(32838, [&](UINT, CommandUiState& ui) { ui.enabled = !busy; });
    frame.OnRange(32851, 32853, [&](UINT) { ++ran; });
    frame.OnUpdateRange(32851, 32853, [&](UINT id, CommandUiState& ui) {
        // The modes are not in id order: 32851 stands for 0, 32852 for 2 and 32853 for 1. With
        // splitMode 2 the check mark belongs to 32852.
        static const int kModes[] = {0, 2, 1};
        ui.checked = kModes[id - 32851] == splitMode;
    });

    EXPECT_TRUE(frame.Update(32838).enabled);
    busy = true;
    EXPECT_FALSE(frame.Update(32838).enabled);
    EXPECT_FALSE(frame.Execute(32838)) << "a disabled command does not run";
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(frame.Update(32851).checked);
    EXPECT_TRUE(frame.Update(32852).checked);
    EXPECT_FALSE(frame.Update(40000).enabled) << "nobody handles it";
}

TEST(UiServices, ScriptedMessageBoxRecordsAndAnswers) {
    kdx::viewer::ScriptedMessageBox boxes;
    using namespace kdx::viewer;
    EXPECT_EQ(boxes.Show("Two or more cannot be started.", "Error!!", MB_OK | MB_ICONERROR), IDOK);
    boxes.Answer(IDCANCEL);
    EXPECT_EQ(boxes.Show("q", "c", MB_OKCANCEL), IDCANCEL);
    // The scripted answer served one box only. This one falls back to the default of its style,
    // IDYES for a yes/no box as IDOK was for the first.
    EXPECT_EQ(boxes.Show("q", "c", MB_YESNO), IDYES);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error!!");
    EXPECT_EQ(boxes.Boxes()[0].style & MB_ICONMASK, MB_ICONERROR);
}

TEST(UiServices, ManualTimersFireOnlyWhileSet) {
    kdx::viewer::ManualTimers timers;
    int fired = 0;
    timers.SetTimer(1, 1000, [&] {
        ++fired;
        // The callback removes its own timer while Fire is still running it; Fire must survive
        // that and still return true.
        timers.KillTimer(1);  // a watch that stops itself while it handles
    });
    EXPECT_EQ(timers.Interval(1), 1000u);
    EXPECT_TRUE(timers.Fire(1));
    EXPECT_FALSE(timers.IsTimerRunning(1));
    EXPECT_FALSE(timers.Fire(1));
    EXPECT_EQ(fired, 1);
}

}  // namespace
