// The live frames a camera recording's live thread has posted to its owner
// window, and the virtual-time drive that waits for them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <thread>

#include "platform/clock.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_messages.h"

namespace e2e_test {

// The live-frame notifications a window has received.
inline size_t LiveFrames(const zvctest::OwnerWindow& w) {
    size_t count = 0;
    for (const MSG& m : w.Posted()) {
        if (m.message != WM_ZVC_NEWFRAME) continue;
        EXPECT_EQ(static_cast<intptr_t>(m.wParam), -1);
        EXPECT_EQ(static_cast<intptr_t>(m.lParam), -1);
        ++count;
    }
    return count;
}

// Moves virtual time on one live period at a time until the window has
// `count` live frames (bounded in real time).
inline bool RunUntil(const zvctest::OwnerWindow& w, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LiveFrames(w) < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        kdx::Clock::Instance().AdvanceMs(12);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace e2e_test
