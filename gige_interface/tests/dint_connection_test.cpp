// Opening (packet-size probing and connect), closing, re-initialising, the
// camera's re-initialisation request, handle checks, and datagrams that
// only pretend to come from the camera.
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <future>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "dint_fixture.h"
#include "gige_interface/protocol/dint_datagram.h"
#include "platform/clock.h"
#include "platform/datagram_tally.h"

namespace kdx::test {
namespace {

using dint::GetU16;
using dint::WireLength;

// In virtual time: the clock stands still while a probe the camera answers
// is on its way, so its answer is never late however loaded the machine,
// and it is moved on by a probe's wait only once the camera has the probe
// it leaves unanswered.
TEST_F(DintTest, PacketSizeProbing) {
    // 100 ms per probe.
    constexpr uint32_t kProbeWaitMs = 100;
    SetDintValues({{"ReplyWaitTimer", 1000}, {"LeTimer", 0}});
    Clock::Instance().UseVirtualTime(true, 1000);
    const struct {
        const char* name;
        uint32_t packetSize;  // registry; 0 = probing
        uint32_t largestFrame;
        std::vector<int> probes;  // frame sizes probed, in order
        int connected;            // packet size of the connect request, 0 = none
    } cases[] = {
        {"all answered", 0, 9000, {2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 9000}, 8994},
        {"up to 5000", 0, 5000, {2000, 3000, 4000, 5000, 6000, 6000, 5000}, 4994},
        {"2000 unanswered", 0, 1500, {2000, 1458}, 1458},
        {"nothing answered", 0, 1000, {2000, 1458}, 0},
        {"unprobed 1458 unanswered", 1458, 1000, {1458}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetDintValues({{"PacketSize", c.packetSize}});
        sim::GigeCamera& camera = AddCamera("127.0.0.2", c.largestFrame);
        EXPECT_EQ(Start(), 0);
        int err = 0;
        auto open = std::async(std::launch::async, [&] { return dint.OpenDevice(0, camera.Address(), &err); });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        size_t seenProbes = 0;
        while (open.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the open hangs";
            const size_t probes = camera.Count(dint::kQuery);
            if (probes == seenProbes) continue;
            seenProbes = probes;
            // A probe larger than the camera takes stays unanswered: its
            // wait, counted from before it went out, runs out now.
            if (probes <= c.probes.size() && static_cast<uint32_t>(c.probes[probes - 1]) > c.largestFrame) {
                ASSERT_TRUE(Settle());
                Clock::Instance().AdvanceMs(kProbeWaitMs);
            }
        }
        const int handle = open.get();
        std::vector<size_t> seen, expected;
        for (const auto& q : camera.Received(dint::kQuery)) seen.push_back(q.WireLength());
        for (int size : c.probes) expected.push_back(WireLength(static_cast<size_t>(size - 86)));
        EXPECT_EQ(seen, expected);
        if (c.connected != 0) {
            EXPECT_EQ(handle, 0);
            EXPECT_EQ(GetU16(camera.Received(dint::kConnect).at(0).Payload().data() + 2), c.connected);
            EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
        } else {
            EXPECT_EQ(handle, -1);
            EXPECT_EQ(err, DINT_ERR_NO_PROBE_ANSWER);
            EXPECT_EQ(camera.Count(dint::kConnect), 0u);
            // Nothing stays allocated.
            EXPECT_EQ(dint.CloseDevice(0, &err), -1);
            EXPECT_EQ(err, DINT_ERR_HANDLE);
        }
        camera.Stop();
        cameras_.clear();
        Unload();
    }
}

TEST_F(DintTest, CloseAndInitAgainstAnsweringAndSilentCameras) {
    UseShortTimers();
    sim::GigeCamera& camera = AddCamera("127.0.0.2");
    EXPECT_EQ(Start(), 0);
    int err = 0;

    // Answered: 'IE' with sequence 0 and block 1, then usable.
    int handle = OpenCamera(camera);
    EXPECT_EQ(dint.Init(handle, &err), 0);
    EXPECT_EQ(err, 0);
    const auto ie = camera.Received(dint::kReinitialise).at(0);
    EXPECT_EQ(ie.header.sequence, 0);
    EXPECT_EQ(ie.header.block, 1);
    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);  // 'OE' answered with sequence 0
    EXPECT_EQ(err, 0);

    // 'IE' unanswered: failed.
    handle = OpenCamera(camera);
    camera.SetSilent(true);
    EXPECT_EQ(dint.Init(handle, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_INIT_ANSWER);
    int length = 0;
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_FAILED);

    // A camera that has not answered is not asked for a goodbye: no 'OE',
    // the close succeeds at once and the handle is free.
    const size_t goodbyes = camera.Received(dint::kClose).size();
    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(camera.Received(dint::kClose).size(), goodbyes);
    EXPECT_EQ(dint.CloseDevice(handle, &err), -1);
    EXPECT_EQ(err, DINT_ERR_HANDLE);

    // 'OE' unanswered by a camera that answered until then: reported, the
    // handle is free anyway.
    camera.SetSilent(false);
    handle = OpenCamera(camera);
    camera.SetSilent(true);
    EXPECT_EQ(dint.CloseDevice(handle, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_CLOSE_ANSWER);
    EXPECT_EQ(camera.Received(dint::kClose).size(), goodbyes + 1);
    EXPECT_EQ(dint.CloseDevice(handle, &err), -1);
    EXPECT_EQ(err, DINT_ERR_HANDLE);
}

TEST_F(DintTest, CameraAskingForReinitialisationGetsIEThenAKeepAlive) {
    SetDintValues({{"ReplyWaitTimer", 500}, {"LeTimer", 5}, {"PacketSize", 8994}});
    sim::GigeCamera& camera = AddCamera("127.0.0.2");
    EXPECT_EQ(Start(), 0);
    const int handle = OpenCamera(camera);
    ASSERT_TRUE(camera.SendRequest(dint::kRequestReinitialise));
    ASSERT_TRUE(camera.WaitForCount(dint::kReinitialise, 1, 2000));
    // The keep-alive follows at once (1 ms), long before its 5 s period.
    ASSERT_TRUE(camera.WaitForCount(dint::kKeepAlive, 1, 1000));
    const auto le = camera.Received(dint::kKeepAlive).at(0);
    EXPECT_EQ(le.header.sequence, 1);  // 'IE' made the send sequence 1
    // The close may come while the keep-alive's answer is being handled.
    int err = 0;
    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
}

TEST_F(DintTest, BadHandlesAreRefusedByEveryExport) {
    UseShortTimers();
    sim::GigeCamera& camera = AddCamera("127.0.0.2");
    EXPECT_EQ(Start(), 0);
    int err = 0;
    const int freed = OpenCamera(camera);
    ASSERT_EQ(dint.CloseDevice(freed, &err), 0);
    char buffer[16];
    char* pointer = nullptr;
    int length = 0;
    for (int handle : {256, -1, freed, 7, 65536}) {
        SCOPED_TRACE(handle);
        const int results[] = {
            dint.CloseDevice(handle, &err),        err, dint.Init(handle, &err),          err,
            dint.Send(handle, buffer, 4, &err),    err, dint.Receive(handle, buffer, 16, &length, &err), err,
            dint.Wait(handle, 0, &length, &err),   err, dint.WaitCancel(handle, &err),    err,
            dint.GetPointer(handle, &pointer, &length, &err), err, dint.GetPointerEnd(handle, &err), err,
        };
        for (size_t i = 0; i < std::size(results); i += 2) {
            EXPECT_EQ(results[i], -1) << "export " << i / 2;
            EXPECT_EQ(results[i + 1], DINT_ERR_HANDLE) << "export " << i / 2;
        }
    }
    // The two that do nothing.
    err = 99;
    EXPECT_EQ(dint.GetEnvironment(nullptr, &err), 0);
    EXPECT_EQ(err, 0);
    err = 99;
    EXPECT_EQ(dint.SetEnvironment(nullptr, &err), 0);
    EXPECT_EQ(err, 0);
}

TEST_F(DintTest, EveryDatagramTheHostTakesInIsCountedOnceHandledIgnoredOnesToo) {
    UseShortTimers();
    sim::GigeCamera& camera = AddCamera("127.0.0.2");
    EXPECT_EQ(Start(), 0);
    OpenCamera(camera);
    ASSERT_TRUE(Settle());
    camera.ClearRecords();
    const uint64_t handled = DatagramTally::Instance().HandledCount();
    const uint64_t sent = camera.SentToHost();
    // One keep-alive the host answers, and three datagrams it drops for
    // their source.
    ASSERT_TRUE(camera.SendKeepAlive());
    ASSERT_TRUE(camera.SendKeepAlive(sim::GigeSource::OtherAddress));
    ASSERT_TRUE(camera.SendKeepAlive(sim::GigeSource::OtherPort));
    ASSERT_TRUE(camera.SendRequest(257, sim::GigeSource::OtherPort));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(camera.SentToHost() - sent, 4u);
    EXPECT_EQ(DatagramTally::Instance().HandledCount() - handled, 4u);
    // At rest, the answer is already recorded.
    EXPECT_EQ(camera.Count(dint::kReply), 1u);
}

TEST_F(DintTest, DatagramsFromAnotherAddressOrPortChangeNothing) {
    UseShortTimers();
    sim::GigeCamera& camera = AddCamera("127.0.0.2");
    EXPECT_EQ(Start(), 0);
    const int handle = OpenCamera(camera);
    camera.ClearRecords();
    const uint16_t code257[] = {257, 32};
    for (sim::GigeSource source : {sim::GigeSource::OtherAddress, sim::GigeSource::OtherPort}) {
        for (uint16_t code : code257) ASSERT_TRUE(camera.SendRequest(code, source));
        ASSERT_TRUE(camera.SendCommand(dint::kClose, 0, 0, {}, source));
        ASSERT_TRUE(camera.SendCommand(dint::kKeepAlive, camera.ExpectedSequence(), 1, {}, source));
    }
    // The camera's own keep-alive comes after them and is answered, so the
    // host has handled everything before it.
    ASSERT_TRUE(camera.SendKeepAlive());
    ASSERT_TRUE(camera.WaitForCount(dint::kReply, 1, 2000));
    EXPECT_EQ(camera.Count(dint::kReply), 1u);
    EXPECT_EQ(camera.Count(dint::kReinitialise), 0u);
    // Not failed by the 257s: re-initialisation and close still work.
    int err = 0;
    EXPECT_EQ(dint.Init(handle, &err), 0);

    // A spoofed acknowledge does not answer a request the camera ignores.
    camera.SetSilent(true);
    auto init = std::async(std::launch::async, [&] {
        int e = 0;
        const int r = dint.Init(handle, &e);
        return std::make_pair(r, e);
    });
    ASSERT_TRUE(camera.WaitForCount(dint::kReinitialise, 2, 2000));
    for (sim::GigeSource source : {sim::GigeSource::OtherAddress, sim::GigeSource::OtherPort}) {
        ASSERT_TRUE(camera.SendCommand(dint::kReply, 1, 1, {}, source));
    }
    const auto [result, code] = init.get();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(code, DINT_ERR_NO_INIT_ANSWER);
    camera.SetSilent(false);
    EXPECT_EQ(dint.Init(handle, &err), 0);
    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
}

}  // namespace
}  // namespace kdx::test

namespace kdx::test {

// A close on another thread ends a wait on a camera that does not answer
// at once, with its failure (closed during the call): here a message
// waiting for its acknowledge, which would otherwise wait out three reply
// waits of 5000 ms. The camera, waited on in vain, is not asked for a
// goodbye; one that answers is, as before (CloseAndInitAgainst...).
TEST_F(DintTest, ACloseEndsAWaitInFlightOnASilentCameraAtOnce) {
    SetDintValues({{"ReplyWaitTimer", 5000}, {"LeTimer", 0}, {"PacketSize", 8994}});
    sim::GigeCamera& camera = AddCamera("127.0.0.2");
    EXPECT_EQ(Start(), 0);
    const int handle = OpenCamera(camera);
    camera.SetSilent(true);
    const size_t goodbyes = camera.Received(dint::kClose).size();
    int result = 0, err = 0;
    std::atomic<bool> ended{false};
    std::chrono::steady_clock::time_point endedAt;
    std::thread sender([&] {
        const uint8_t message[12] = {0, 19};
        result = dint.Send(handle, message, sizeof message, &err);
        endedAt = std::chrono::steady_clock::now();
        ended = true;
    });
    // The message went out: its acknowledge is awaited.
    EXPECT_TRUE(camera.WaitForCount(dint::kDataEnd, 1, 5000));
    EXPECT_FALSE(ended.load());
    const auto closedAt = std::chrono::steady_clock::now();
    int closeErr = 0;
    EXPECT_EQ(dint.CloseDevice(handle, &closeErr), 0);
    sender.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err, DINT_ERR_CLOSED_DURING_CALL);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - closedAt).count();
    EXPECT_LT(ms, 2500) << "the wait was not cut";
    std::cout << "[ measured ] the send ended " << ms << " ms after the close\n";
    EXPECT_EQ(camera.Received(dint::kClose).size(), goodbyes);
    EXPECT_EQ(dint.CloseDevice(handle, &closeErr), -1);
    EXPECT_EQ(closeErr, DINT_ERR_HANDLE);
}

}  // namespace kdx::test
