// A recording's road through ZvcLib as the Camera page drives it, for a
// camera of any interface: the trigger mode set, live, record ready, record
// (and, in the modes that record until a trigger, the trigger), then the
// camera mode polled as the page's timer does until the recording has
// ended by itself. The polls pause on the process clock, so in virtual
// time the camera's recording runs on while they wait.
#pragma once

#include <gtest/gtest.h>

#include "camera_control/camera/camera_control.h"
#include "platform/clock.h"

namespace e2e_test {

// The trigger-mode groups of the recording flow.
enum class ModeGroup { kStart, kEndless, kRandom };

inline ModeGroup GroupOf(int mode) {
    switch (static_cast<unsigned>(mode) >> 24) {
    case 1: case 2: case 4: case 6: case 7: return ModeGroup::kEndless;
    case 3: case 5: return ModeGroup::kRandom;
    default: return ModeGroup::kStart;
    }
}

// Polls IsRecord every 100 ms of the process clock until it reads 0;
// whether that came within `limitMs`.
inline bool WaitForRecordingEnd(CCameraControl& camera, uint64_t limitMs) {
    const uint64_t start = kdx::Clock::Instance().NowMs();
    for (;;) {
        int recording = 1;
        if (camera.IsRecord(recording) == 1 && recording == 0) return true;
        if (kdx::Clock::Instance().NowMs() - start > limitMs) return false;
        Sleep(100);
    }
}

// Records one recording in `mode` and lets it end by itself; afterwards the
// camera is live again.
inline void RecordToTheEnd(CCameraControl& camera, int mode, uint64_t limitMs = 60000) {
    int frames = 0;
    ASSERT_EQ(camera.GetMaxFrame(frames), 1);
    // Random modes: two bursts fill the memory.
    if (GroupOf(mode) == ModeGroup::kRandom) {
        ASSERT_EQ(camera.SetRandomTriggerNumber(frames / 2), 1);
    }
    ASSERT_EQ(camera.SetTriggerMode(mode), 1);
    ASSERT_EQ(camera.OnLive(1), 1);
    ASSERT_EQ(camera.OnRecordReady(1), 1);
    ASSERT_EQ(camera.OnRecord(1), 1);
    int recording = 0;
    ASSERT_EQ(camera.IsRecord(recording), 1);
    ASSERT_EQ(recording, 1) << "recording after the start";
    if (GroupOf(mode) == ModeGroup::kEndless) {
        // Endless until the trigger, however long it waits (longer than
        // the memory takes to fill).
        Sleep(static_cast<DWORD>(limitMs / 2));
        int endless = 0;
        ASSERT_EQ(camera.IsEndressRec(endless), 1);
        EXPECT_EQ(endless, 1) << "recording endlessly until the trigger";
        ASSERT_EQ(camera.TriggerIn(), 1);
    }
    if (GroupOf(mode) == ModeGroup::kRandom) {
        // The start recorded the first burst; the next trigger the second.
        // The camera records on, waiting for it.
        Sleep(static_cast<DWORD>(limitMs / 2));
        ASSERT_EQ(camera.IsRecord(recording), 1);
        EXPECT_EQ(recording, 1) << "waiting for the second burst's trigger";
        ASSERT_EQ(camera.TriggerIn(), 1);
    }
    ASSERT_TRUE(WaitForRecordingEnd(camera, limitMs)) << "the recording ended by itself";
    int live = 0;
    ASSERT_EQ(camera.IsLive(live), 1);
    EXPECT_EQ(live, 1);
}

}  // namespace e2e_test
