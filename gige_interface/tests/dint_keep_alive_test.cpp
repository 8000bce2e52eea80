// The keep-alive in virtual time: a silent camera gets an 'LE' every
// LeTimer seconds, MaxRetryCount + 1 of them, and the link is lost one
// period after the last; a close then says no goodbye.
#include <vector>

#include <gtest/gtest.h>

#include "dint_fixture.h"
#include "platform/clock.h"
#include "platform/timer_queue.h"

namespace kdx::test {
namespace {

TEST_F(DintTest, SilentCameraLosesTheLinkAfterFourUnansweredKeepAlives) {
    sim::GigeCamera* cam = nullptr;
    const int handle = OpenInVirtualTime({{"LeTimer", 5}, {"MaxRetryCount", 3}, {"ReplyWaitTimer", 5000}, {"PacketSize", 8994}}, cam);
    sim::GigeCamera& camera = *cam;
    const uint64_t t0 = Clock::Instance().NowMs();
    camera.SetSilent(true);

    AdvanceTimersTo(t0 + 24999);
    std::vector<uint64_t> sent;
    for (const auto& le : camera.Received(dint::kKeepAlive)) sent.push_back(le.timeMs - t0);
    EXPECT_EQ(sent, (std::vector<uint64_t>{5000, 10000, 15000, 20000}));
    int length = 0, err = 0;
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_MESSAGE);

    AdvanceTimersTo(t0 + 25000);
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_LINK_LOST);
    EXPECT_EQ(TimerQueue::Instance().ArmedCount(), 0u);  // not restarted
    AdvanceTimersTo(t0 + 60000);
    EXPECT_EQ(camera.Count(dint::kKeepAlive), 4u);

    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(camera.Count(dint::kClose), 0u);
    EXPECT_EQ(dint.CloseDevice(handle, &err), -1);
    EXPECT_EQ(err, DINT_ERR_HANDLE);
}

TEST_F(DintTest, AnsweredKeepAlivesKeepTheLink) {
    sim::GigeCamera* cam = nullptr;
    const int handle = OpenInVirtualTime({{"LeTimer", 5}, {"MaxRetryCount", 3}, {"PacketSize", 8994}}, cam);
    sim::GigeCamera& camera = *cam;
    const uint64_t t0 = Clock::Instance().NowMs();
    AdvanceTimersTo(t0 + 60000);
    const auto sent = camera.Received(dint::kKeepAlive);
    ASSERT_EQ(sent.size(), 12u);
    // Each one a new sequence number, from 1 (the connect used 0).
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].header.sequence, i + 1);
    int length = 0, err = 0;
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_MESSAGE);
    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
    EXPECT_EQ(camera.Count(dint::kClose), 1u);
}

}  // namespace
}  // namespace kdx::test
