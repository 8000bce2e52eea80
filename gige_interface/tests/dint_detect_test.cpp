// Detection: every probe goes out before the wait, answers are collected
// from the cameras' own addresses only, addresses on no local subnet are
// skipped, and more than 64 addresses are polled once.
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <ifaddrs.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include "dint_fixture.h"
#include "platform/clock.h"

namespace kdx::test {
namespace {

// Addresses and masks stay in network byte order throughout, so they can be masked and compared
// without conversion. If the interface list cannot be read the answer is true, which makes the
// calling test skip instead of running on a network it knows nothing about.
bool OnALocalSubnet(uint32_t address) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return true;
    bool covered = false;
    for (ifaddrs* e = list; e != nullptr; e = e->ifa_next) {
        // An interface may come without an address or netmask, so the null checks must precede the
        // look at the family, and the family check must precede the casts to sockaddr_in below.
        if (e->ifa_addr == nullptr || e->ifa_netmask == nullptr || e->ifa_addr->sa_family != AF_INET) continue;
        const uint32_t a = reinterpret_cast<sockaddr_in*>(e->ifa_addr)->sin_addr.s_addr;
        const uint32_t m = reinterpret_cast<sockaddr_in*>(e->ifa_netmask)->sin_addr.s_addr;
        covered = covered || (a & m) == (address & m);
    }
    ::freeifaddrs(list);
    return covered;
}

TEST_F(DintTest, OfThreeAddressesOnlyTheAnsweringOneIsFound) {
    UseShortTimers();
    AddCamera("127.0.0.3");
    EXPECT_EQ(Start(), 0);
    const uint32_t addresses[] = {Ip("127.0.0.2"), Ip("127.0.0.3"), Ip("127.0.0.4")};
    DINT_DEVICE_INFO found[3] = {};
    // Neither start value is an expected result, so the checks below also show that the call wrote
    // both.
    int count = -1, err = 99;
    EXPECT_EQ(dint.DetectDevice(addresses, 3, found, &count, &err), 0);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(count, 1);
    // AddCamera was given no answer value, so 33 is the simulated camera's default.
    EXPECT_EQ(found[0].answer, 33u);
    EXPECT_EQ(found[0].address, Ip("127.0.0.3"));
    // A detection probe is 36 bytes before padding.
    EXPECT_EQ(cameras_[0]->Received(dint::kQuery).at(0).WireLength(), 68u);
}

TEST_F(DintTest, CamerasOfTheHardwareFileAreDetected) {
    UseShortTimers();
    std::string error;
    const auto hw = sim::ParseHardwareText(
        "{\"gige\": [{\"address\": \"127.0.0.5\", \"answer\": 34}, {\"address\": \"127.0.0.6\"}]}", error);
    // Stops the test before hw is dereferenced; error carries the parser's reason.
    ASSERT_TRUE(hw) << error;
    std::vector<sim::GigeCameraConfig> configs;
    for (const auto& entry : hw->gige) configs.push_back(sim::GigeCameraConfigFrom(entry));
    cameras_ = sim::StartGigeCameras(configs, error);
    ASSERT_EQ(cameras_.size(), 2u) << error;
    EXPECT_EQ(Start(), 0);
    const uint32_t addresses[] = {Ip("127.0.0.5"), Ip("127.0.0.6")};
    DINT_DEVICE_INFO found[2] = {};
    int count = 0, err = 0;
    EXPECT_EQ(dint.DetectDevice(addresses, 2, found, &count, &err), 0);
    // Both must be present, because the lookup of answerOf5 takes the second slot whenever the
    // first is not 127.0.0.5.
    ASSERT_EQ(count, 2);
    // In the order the answers came.
    const uint32_t answerOf5 = found[0].address == Ip("127.0.0.5") ? found[0].answer : found[1].answer;
    EXPECT_EQ(answerOf5, 34u);
}

TEST_F(DintTest, AddressCountOutsideOneTo256IsRefused) {
    // No settings were written before this start, and it reports DINT_ERR_NO_KEY; the count check
    // below is expected to work all the same.
    EXPECT_EQ(Start(), DINT_ERR_NO_KEY);
    // Backs the largest count tried with real entries, so 257 is refused for its value and not for
    // short arrays.
    const std::vector<uint32_t> addresses(257, Ip("127.0.0.2"));
    std::vector<DINT_DEVICE_INFO> found(257);
    // 0 and 257 lie just outside the accepted range, and -1 would pass for a huge count if it were
    // taken as unsigned.
    for (int n : {0, 257, -1}) {
        int count = -1, err = 0;
        EXPECT_EQ(dint.DetectDevice(addresses.data(), n, found.data(), &count, &err), -1);
        EXPECT_EQ(err, DINT_ERR_ADDRESS_COUNT) << n;
        EXPECT_EQ(count, 0);
    }
}

TEST_F(DintTest, NoAnswerAtAllIsNoDevice) {
    UseShortTimers();
    EXPECT_EQ(Start(), 0);
    const uint32_t addresses[] = {Ip("127.0.0.2")};
    DINT_DEVICE_INFO found[1] = {};
    int count = -1, err = 0;
    EXPECT_EQ(dint.DetectDevice(addresses, 1, found, &count, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_DEVICE);
    EXPECT_EQ(count, 0);
}

TEST_F(DintTest, AnAddressOnNoLocalSubnetIsSkippedAndTheRestProbed) {
    const uint32_t away = Ip("203.0.113.7");
    // Where an interface covers this address it would be probed and not skipped, and the test
    // would prove nothing.
    if (OnALocalSubnet(away)) GTEST_SKIP() << "203.0.113.7 is on a local subnet here";
    UseShortTimers();
    sim::GigeCamera& camera = AddCamera("127.0.0.3");
    EXPECT_EQ(Start(), 0);
    const uint32_t addresses[] = {away, Ip("127.0.0.3")};
    DINT_DEVICE_INFO found[2] = {};
    int count = -1, err = 99;
    // The last address answered, and so does the call.
    EXPECT_EQ(dint.DetectDevice(addresses, 2, found, &count, &err), 0);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(found[0].address, Ip("127.0.0.3"));
    // Must be checked before the second detection, which probes the same camera again.
    EXPECT_EQ(camera.Count(dint::kQuery), 1u);
    // Answers came although the last address could not be probed.
    const uint32_t reversed[] = {Ip("127.0.0.3"), away};
    EXPECT_EQ(dint.DetectDevice(reversed, 2, found, &count, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(count, 1);
}

TEST_F(DintTest, SixtyFiveAddressesAreCollectedOnceAfterAFifthOfTheReplyWait) {
    // A fifth of 5000 ms is 1000 ms; from the virtual start time of 1000 the sleep therefore ends
    // at 2000.
    SetDintValues({{"ReplyWaitTimer", 5000}, {"LeTimer", 0}});
    AddCamera("127.0.0.2");
    AddCamera("127.0.0.40", 9000, 34);
    EXPECT_EQ(Start(), 0);
    // Virtual time in which the library's sleep waits for the test: the
    // cameras answer while it sleeps, however slowly the machine runs them,
    // and the clock shows how long the sleep was.
    Clock& clock = Clock::Instance();
    clock.UseVirtualTime(true, 1000);
    clock.SetSleepsWaitForTime(true);
    std::vector<uint32_t> addresses;
    // 2 to 66 gives 65 addresses, one more than the 64 that are handled without the single poll.
    for (int i = 2; i < 67; ++i) addresses.push_back(Ip(("127.0.0." + std::to_string(i)).c_str()));
    std::vector<DINT_DEVICE_INFO> found(addresses.size());
    int count = -1, err = 99;
    // The call blocks in its sleep until the clock is moved, so it needs its own thread while the
    // test plays the time.
    auto detection = std::async(std::launch::async, [&] {
        return dint.DetectDevice(addresses.data(), 65, found.data(), &count, &err);
    });
    // However the test ends, the sleep ends and the detection returns.
    struct SleepsEnd {
        // Declared after the future, this guard is destroyed before it. The future's destructor
        // waits for the call to return, so in the opposite order a failed ASSERT would hang on a
        // sleep that nobody ends.
        ~SleepsEnd() { Clock::Instance().SetSleepsWaitForTime(false); }
    } sleepsEnd;
    // Every probe went out before the sleep.
    const std::optional<uint64_t> wakeAt = clock.WaitForSleeper(60000);
    ASSERT_TRUE(wakeAt.has_value()) << "detection did not sleep";
    EXPECT_EQ(*wakeAt, 2000u) << "a fifth of the reply wait";
    // The cameras take their probes and the library their answers.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(cameras_[0]->Count(dint::kQuery), 1u);
    EXPECT_EQ(cameras_[1]->Count(dint::kQuery), 1u);
    // Moves the clock from 1000 to exactly the wake time; any further wait by the library would
    // need another advance.
    clock.AdvanceMs(*wakeAt - clock.NowMs());
    // Waiting for the result comes first, since the other thread writes err, count and found until
    // the call returns.
    EXPECT_EQ(detection.get(), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(clock.NowMs(), 2000u) << "collected once, without a further wait";
    ASSERT_EQ(count, 2);
    // In the order of the list.
    EXPECT_EQ(found[0].address, Ip("127.0.0.2"));
    EXPECT_EQ(found[1].address, Ip("127.0.0.40"));
    EXPECT_EQ(found[1].answer, 34u);
}

TEST_F(DintTest, AnUnlimitedReplyWaitStillEndsDetection) {
    SetDintValues({{"ReplyWaitTimer", 0}, {"LeTimer", 0}});
    Clock::Instance().UseVirtualTime(true, 1000);
    // Virtual time moves on by itself here, so the detection can run on the test's own thread.
    Clock::Instance().SetAutoAdvance(true);
    EXPECT_EQ(Start(), 0);
    const uint32_t addresses[] = {Ip("127.0.0.2")};
    DINT_DEVICE_INFO found[1] = {};
    int count = -1, err = 0;
    // Taken after Start, so time spent starting does not count towards the detection.
    const uint64_t t0 = Clock::Instance().NowMs();
    EXPECT_EQ(dint.DetectDevice(addresses, 1, found, &count, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_DEVICE);
    // A reply wait of 0 still ends after 5000 ms, which virtual time lets the test check exactly.
    EXPECT_EQ(Clock::Instance().NowMs() - t0, 5000u);
}

TEST_F(DintTest, WithEveryHandleTakenThereIsNoHandleForProbesOrConnections) {
    SetDintValues({{"ReplyWaitTimer", 1000}, {"LeTimer", 0}, {"PacketSize", 8994}, {"BufferSize", 0x10000},
                   {"DsCountMax", 8}});
    sim::GigeCamera& camera = AddCamera("127.0.0.2");
    EXPECT_EQ(Start(), 0);
    // Handles are given out from 0 upwards, so this loop takes 0 to 255 and leaves none free.
    for (int h = 0; h < 256; ++h) ASSERT_EQ(OpenCamera(camera), h);
    int err = 0;
    EXPECT_EQ(dint.OpenDevice(0, camera.Address(), &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_HANDLE);
    const uint32_t addresses[] = {camera.Address()};
    DINT_DEVICE_INFO found[1] = {};
    int count = -1;
    EXPECT_EQ(dint.DetectDevice(addresses, 1, found, &count, &err), -1);
    // A camera is there to answer, yet the error is the missing handle and not DINT_ERR_NO_DEVICE:
    // a probe needs a free handle too.
    EXPECT_EQ(err, DINT_ERR_NO_HANDLE);
    EXPECT_EQ(count, 0);
}

TEST_F(DintTest, ProbesTakeFreeSlotsSoOpenConnectionsKeepTheirs) {
    UseShortTimers();
    sim::GigeCamera& first = AddCamera("127.0.0.2");
    sim::GigeCamera& second = AddCamera("127.0.0.3");
    EXPECT_EQ(Start(), 0);
    const int handle = OpenCamera(first);
    ASSERT_EQ(handle, 0);
    const uint32_t addresses[] = {second.Address()};
    DINT_DEVICE_INFO found[1] = {};
    int count = -1, err = 0;
    EXPECT_EQ(dint.DetectDevice(addresses, 1, found, &count, &err), 0);
    EXPECT_EQ(count, 1);
    // Handle 0 belongs to the open connection, so the probe carries 1, the next free one.
    EXPECT_EQ(second.Received(dint::kQuery).at(0).header.handle, 1);
    // The open connection is untouched.
    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
    // The close arriving at the first camera shows that handle 0 still led there after the
    // detection.
    EXPECT_EQ(first.Count(dint::kClose), 1u);
}

}  // namespace
}  // namespace kdx::test
