// Starting the library, the settings it then uses, the datagram sizes a
// camera sees, and loading it again in the same process.
#include <dirent.h>

#include <gtest/gtest.h>

#include "camera_control/camera/camera_control.h"
#include "dint_fixture.h"
#include "gige_interface/protocol/dint_datagram.h"
#include "platform/timer_queue.h"

namespace kdx::test {
namespace {

using dint::GetU16;
using dint::WireLength;

size_t ThreadCount() {
    size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

TEST_F(DintTest, StartWithoutKeyUsesBuiltInValuesAndASecondStartFails) {
    sim::GigeCamera& camera = AddCamera("127.0.0.2");
    EXPECT_EQ(Start(), DINT_ERR_NO_KEY);
    int err = 0;
    EXPECT_EQ(dint.Start(&err), -1);
    EXPECT_EQ(err, DINT_ERR_STARTED_OR_CLOSED);

    const int handle = OpenCamera(camera);
    // 8994 without probing: a single query of 8994 - 86 bytes, then connect.
    const auto queries = camera.Received(dint::kQuery);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].WireLength(), WireLength(8994 - 86));
    const auto connects = camera.Received(dint::kConnect);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(GetU16(connects[0].Payload().data() + 2), 8994);
    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
}

TEST_F(DintTest, TheSettingsOfTheCameraControlLibraryAreTheOnesUsed) {
    ASSERT_EQ(CCameraControl::SetGEtherConfig(2000, 3100, 3101, 2), 1);
    sim::GigeCamera& camera = AddCamera("127.0.0.2");
    EXPECT_EQ(Start(), 0);
    int err = 0;
    const int handle = OpenCamera(camera);
    const auto queries = camera.Received(dint::kQuery);
    ASSERT_EQ(queries.size(), 1u);
    // Stored as the frame size 1994; probing off.
    EXPECT_EQ(queries[0].WireLength(), WireLength(1994 - 86));
    EXPECT_EQ(queries[0].fromPort, 3100);
    EXPECT_EQ(GetU16(queries[0].Payload().data() + 4), 3101);
    const auto connect = camera.Received(dint::kConnect).at(0).Payload();
    EXPECT_EQ(GetU16(connect.data() + 2), 1994);
    EXPECT_EQ(GetU16(connect.data() + 8), 3101);
    EXPECT_EQ(GetU16(connect.data() + 20), 2);
    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
}

TEST_F(DintTest, DatagramSizesOnTheWire) {
    SetDintValues({{"ReplyWaitTimer", 1000}, {"LeTimer", 0}});
    // Packet sizes and the first probe the camera sees.
    const struct {
        uint32_t packetSize;
        size_t wire;
    } cases[] = {{0, 1916} /* probing: 2000 - 86 = 1914 */, {2002, 1916}, {1458, 1372}};
    for (const auto& c : cases) {
        SetDintValues({{"PacketSize", c.packetSize}});
        sim::GigeCamera& camera = AddCamera("127.0.0.2");
        EXPECT_EQ(Start(), 0);
        int err = 0;
        const int handle = OpenCamera(camera);
        const auto query = camera.Received(dint::kQuery).at(0);
        EXPECT_EQ(query.WireLength(), c.wire) << c.packetSize;
        EXPECT_EQ(query.header.length, 6);

        const auto connect = camera.Received(dint::kConnect).at(0);
        EXPECT_EQ(connect.WireLength(), 68u);
        EXPECT_EQ(connect.header.length, 22);
        EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
        ASSERT_TRUE(camera.WaitForCount(dint::kClose, 1, 2000));
        const auto close = camera.Received(dint::kClose).at(0);
        EXPECT_EQ(close.WireLength(), 68u);  // a 12-byte datagram
        EXPECT_EQ(close.header.length, 0);
        for (size_t i = 12; i < close.bytes.size(); ++i) ASSERT_EQ(close.bytes[i], 0) << "stale padding";
        camera.Stop();
        cameras_.clear();
        Unload();
    }
}

TEST_F(DintTest, LoadStartUnloadLoadStartInOneProcess) {
    UseShortTimers();
    SetDintValues({{"ReceivePort", 3301}, {"LeTimer", 5}});
    sim::GigeCamera& camera = AddCamera("127.0.0.2");
    // The timer service's own thread exists before the count is taken.
    TimerQueue::Instance().Kill(TimerQueue::Instance().SetOneShot(100000, [](uint32_t) {}));
    const size_t threadsBefore = ThreadCount();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Start(), 0) << "round " << round;
        int err = 0;
        const int handle = OpenCamera(camera);
        EXPECT_EQ(handle, 0);
        // Left open: the unload takes it down with the thread, timer and
        // sockets (the same receive port binds again next round).
        EXPECT_GT(TimerQueue::Instance().ArmedCount(), 0u);
        Unload();
        EXPECT_EQ(TimerQueue::Instance().ArmedCount(), 0u);
        EXPECT_EQ(ThreadCount(), threadsBefore);
        (void)err;
    }
}

}  // namespace
}  // namespace kdx::test
