// The command channel through the real module and DintNet: a camera head
// that does not answer (three waits, three re-initialisations, virtual
// time), a link whose re-initialisations fail (the channel closes until the
// next open), replies of the wrong size or code, and data blocks larger
// than the module expects.
#include <chrono>
#include <future>
#include <thread>

#include "geth_module_fixture.h"
#include "platform/clock.h"

namespace qloxgeth_test {
namespace {

using kdx::Clock;

class GEthChannelTest : public GEthModuleTest {
protected:
    void TearDown() override {
        Clock::Instance().UseVirtualTime(false);
        GEthModuleTest::TearDown();
    }
    // One camera at 127.0.0.2, opened in real time.
    GigeHeadCamera& OpenOne() {
        GigeHeadCamera& camera = AddCamera(2, 33);
        StoreDetection({Address(2)});
        Load();
        EXPECT_EQ(Call(DP_OPEN, 0), 1);
        return camera;
    }
    // Runs the call on another thread while the virtual clock moves on in
    // small steps, so that the link's own answers arrive between them.
    template <class F>
    int Advancing(F call) {
        auto result = std::async(std::launch::async, call);
        while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            Clock::Instance().AdvanceMs(10);
        return result.get();
    }
    static void StartVirtualTime() { Clock::Instance().UseVirtualTime(true, Clock::Instance().NowMs()); }
    // Virtual time runs ten times faster than the loopback answers arrive,
    // so exchanges that must succeed go back to the real clock: on a busy
    // machine an answer can take longer than a tenth of its wait.
    static void BackToRealTime() { Clock::Instance().UseVirtualTime(false); }
};

TEST_F(GEthChannelTest, ASilentCameraCostsThreeWaitsAndThreeReinitialisations) {
    GigeHeadCamera& camera = OpenOne();
    camera.Head().ClearLog();
    const size_t inits = InitCount(camera);
    camera.Head().DropReplies(3);
    StartVirtualTime();
    const uint64_t start = Clock::Instance().NowMs();
    EXPECT_EQ(Advancing([&] { return Get(1, CP_DEVICE_VERSION); }), -1);
    const uint64_t elapsed = Clock::Instance().NowMs() - start;
    EXPECT_GE(elapsed, 15000u);
    EXPECT_LT(elapsed, 20000u);
    EXPECT_EQ(camera.Head().Log().size(), 3u);
    EXPECT_EQ(InitCount(camera) - inits, 3u);
    // The re-initialisations succeeded: the channel still serves.
    BackToRealTime();
    EXPECT_EQ(Get(1, CP_DEVICE_VERSION), 110);
}

TEST_F(GEthChannelTest, FailedReinitialisationsCloseTheChannelUntilTheNextOpen) {
    GigeHeadCamera& camera = OpenOne();
    camera.Link().SetSilent(true);
    StartVirtualTime();
    for (int call = 0; call < 3; ++call) EXPECT_EQ(Advancing([&] { return Get(1, CP_DEVICE_VERSION); }), -1);
    camera.Link().SetSilent(false);
    camera.Link().ClearRecords();
    camera.Head().ClearLog();
    // Refused at once, without a datagram.
    EXPECT_EQ(Get(1, CP_DEVICE_VERSION), -1);
    EXPECT_TRUE(camera.Link().Received().empty());

    // Closing sends nothing either, but still frees the camera; the next
    // open detects and opens it afresh.
    EXPECT_EQ(Advancing([&] { return Call(DP_CLOSE, 1); }), 1);
    EXPECT_TRUE(camera.Head().Log().empty());
    EXPECT_TRUE(CamKey(1));
    BackToRealTime();
    EXPECT_EQ(Call(DP_OPEN, 0), 1);
    EXPECT_EQ(Get(1, CP_DEVICE_VERSION), 110);
}

TEST_F(GEthChannelTest, AWrongSizedReplyIsDrainedAndTheNextReplyRead) {
    GigeHeadCamera& camera = OpenOne();
    camera.Head().ClearLog();
    const size_t inits = InitCount(camera);
    camera.ReplyWrongSize(1);
    // The 20-byte message fails the first try; the second try's reply is
    // the next message.
    EXPECT_EQ(Get(1, CP_DEVICE_VERSION), 110);
    EXPECT_EQ(camera.Head().Log().size(), 2u);
    EXPECT_EQ(InitCount(camera) - inits, 1u);
    EXPECT_EQ(Get(1, CP_DEVICE_VERSION), 110);
    EXPECT_EQ(InitCount(camera) - inits, 1u);
}

TEST_F(GEthChannelTest, AWrongReplyCodeEndsTheCommandAtOnce) {
    GigeHeadCamera& camera = OpenOne();
    camera.Head().ClearLog();
    const size_t inits = InitCount(camera);
    camera.ReplyWrongCode(1);
    EXPECT_EQ(Get(1, CP_DEVICE_VERSION), -1);
    EXPECT_EQ(camera.Head().Log().size(), 1u);
    EXPECT_EQ(InitCount(camera), inits);
    EXPECT_EQ(Get(1, CP_DEVICE_VERSION), 110);
}

TEST_F(GEthChannelTest, AFrameLargerThanExpectedIsDrainedNotCopied) {
    GigeHeadCamera& camera = OpenOne();
    ASSERT_EQ(Get(1, CP_RESOLUTION), static_cast<int>(256u << 16 | 128u));
    // The camera changes its size behind the module's back.
    camera.Head().SetValue(19, 1024u << 16 | 1024u, 0);
    std::vector<uint16_t> frame(256 * 128 + 64, 0xABCD);
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(frame.data())), -1);
    EXPECT_EQ(frame.back(), 0xABCD);
    // Nothing is left behind: the next exchanges pair up.
    EXPECT_EQ(Get(1, CP_DEVICE_VERSION), 110);
    camera.Head().SetValue(19, 256u << 16 | 128u, 0);
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(frame.data())), 1);
    EXPECT_EQ(frame.back(), 0xABCD);
}

}  // namespace
}  // namespace qloxgeth_test
