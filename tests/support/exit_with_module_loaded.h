// The end of a process that still has a board module loaded. exit()
// destroys the statics of every library first and only then runs the
// modules' unload hooks, which remove their power-resume hooks and close
// their boards; under the address checks a touch of anything already freed
// there ends the process with an error instead of exit code 0.
//
// ExpectCleanExitWithModuleLoaded runs this in a child process: `load`
// loads the module over its boards (false when that went wrong), a resume
// is delivered to a top-level window of this (the loading) thread, so the
// module's hook has run, and then the process exits with code 0.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "platform/testing/power_events.h"
#include "platform/top_level_windows.h"
#include "platform/window_messages.h"
#include "tests/support/child_temp_folder.h"

namespace kdx::test {

[[noreturn]] inline void ResumeAndExitWithModuleLoaded() {
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding window(sink);
    kdx::TopLevelWindow top(window.Hwnd(), "KDX");
    kdx::testing::InjectResume();
    std::exit(0);
}

inline void ExpectCleanExitWithModuleLoaded(const std::function<bool()>& load) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's folders (its fixture's, the settings its module writes as
    // it ends) go with the child: exit() runs no destructor of the test.
    const ChildTempFolder childTemp("module-exit");
    EXPECT_EXIT(
        {
            if (!load()) std::_Exit(2);
            ResumeAndExitWithModuleLoaded();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace kdx::test
