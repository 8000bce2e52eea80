// The register primitives and the command mailbox against a simulated
// camera on the simulated IEEE 1394 driver, through the platform's device
// I/O.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "modules/ieee1394/bus_access.h"
#include "modules/ieee1394/command_mailbox.h"
#include "modules/ieee1394/module_state.h"
#include "platform/clock.h"
#include "simulated/ieee1394/ieee1394_camera.h"

namespace {

using kdx::sim::Ieee1394Camera;
using kdx::sim::Ieee1394CameraConfig;
using Bytes = std::vector<uint8_t>;

// The device registry and the clock are process-wide, so each test starts from an emptied registry
// and leaves both as it found the defaults: nothing registered, real time. Under virtual time the
// tests can measure waits of many seconds by comparing Now() before and after a call.
class Mailbox : public ::testing::Test {
protected:
    void SetUp() override {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true);
        Attach(Ieee1394CameraConfig{});
    }
    void TearDown() override {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
    }
    // The camera's config and the slot's kind are set separately, so a test that wants a legacy
    // camera has to pass both. The slot is replaced as a whole, which drops anything a test or
    // derived fixture stored in it before. Copying at most size minus one bytes into the fresh
    // slot leaves room for the terminating zero.
    void Attach(const Ieee1394CameraConfig& config, uint32_t kind = 20) {
        camera = std::make_shared<Ieee1394Camera>(config);
        std::string path = kdx::sim::RegisterIeee1394Camera(camera);
        slot = CameraSlot{};
        std::strncpy(slot.devicePath, path.c_str(), sizeof slot.devicePath - 1);
        slot.kind = kind;
    }
    uint64_t Now() const { return kdx::Clock::Instance().NowMs(); }

    std::shared_ptr<Ieee1394Camera> camera;
    CameraSlot slot;
};

TEST_F(Mailbox, RegistersTravelBigEndianOnTheBus) {
    // The bus bytes 00 00 50 36 read as the quadlet 0x00005036, first byte most significant. The
    // byte access works on that first bus byte, hence 0x00 here and not 0x36.
    camera->SetBusBytes(0xF0001000, {0x00, 0x00, 0x50, 0x36});
    EXPECT_EQ(ReadQuadlet(slot, 0xF0001000), 0x5036);
    EXPECT_EQ(ReadQuadletByte(slot, 0xF0001000), 0x00);
    EXPECT_EQ(ReadQuadlet(slot, 0xF0F00700), 0x5036) << "identity register";

    EXPECT_EQ(WriteQuadlet(slot, 0xF0002000, 0x01000000), 1);
    EXPECT_EQ(camera->BusBytes(0xF0002000, 4), (Bytes{0x01, 0x00, 0x00, 0x00}));
    // 0x108 does not fit a byte: its low eight bits, 0x08, land in the first bus byte and the
    // other three are written as zero.
    EXPECT_EQ(WriteQuadletByte(slot, 0xF0002004, 0x108), 1);
    EXPECT_EQ(camera->BusBytes(0xF0002004, 4), (Bytes{0x08, 0x00, 0x00, 0x00}));

    uint8_t block[6] = {1, 2, 3, 4, 5, 6}, back[6] = {};
    EXPECT_EQ(WriteBlock(slot, 0xF0003000, 6, 6, block), 1);
    EXPECT_EQ(ReadBlock(slot, 0xF0003000, 6, 6, back), 1);
    EXPECT_EQ(std::memcmp(block, back, 6), 0);
    std::vector<uint8_t> tooLong(4133);
    EXPECT_EQ(WriteBlock(slot, 0xF0003000, 4, 4133, tooLong.data()), -1) << "beyond one request record";
}

TEST_F(Mailbox, CommandArgumentsLandInTheCommandRegisters) {
    CameraCommand cmd{22, 0xA1B2C3D4, 0x12345678};
    ASSERT_EQ(SendCameraCommand(slot, cmd), 1);
    // Code, a and the upper half of b fill the eight bytes from 0xF0000800: 00 16 is 22, then a,
    // then 12 34. The lower half 56 78 goes into the quadlet at 0xF0000808, in its first two bytes
    // with zeros behind. The log entry below shows that the camera joins the halves again.
    EXPECT_EQ(camera->BusBytes(0xF0000800, 2), (Bytes{0x00, 0x16}));
    EXPECT_EQ(camera->BusBytes(0xF0000802, 4), (Bytes{0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_EQ(camera->BusBytes(0xF0000806, 2), (Bytes{0x12, 0x34}));
    EXPECT_EQ(camera->BusBytes(0xF0000808, 4), (Bytes{0x56, 0x78, 0x00, 0x00}));
    ASSERT_EQ(camera->Head().Log().size(), 1u);
    EXPECT_EQ(camera->Head().Log()[0].b, 0x12345678u);
    EXPECT_EQ(camera->BusBytes(0xF000083C, 4), (Bytes{0, 0, 0, 0})) << "reply flag cleared after reading";

    // The reply's b comes back whole across the block and the quadlet.
    camera->Head().SetValue(22, 0x0000FFFF, 0xCAFEBABE);
    CameraCommand read{22, 0, 0};
    ASSERT_EQ(SendCameraCommand(slot, read), 1);
    EXPECT_EQ(read.code, 70u);
    EXPECT_EQ(read.a, 0x0000FFFFu);
    EXPECT_EQ(read.b, 0xCAFEBABEu);
}

TEST_F(Mailbox, ReplyCodeDecidesTheExchange) {
    // The usual reply code is the command plus 48: 22 gives 70, 96 gives 144, 111 gives 159. Two
    // commands depart from this: 98 accepts 177 and rejects its own sum 146, and 144 rejects 192.
    // For 22 and 96, 177 is a rejection.
    struct Case {
        uint16_t command;
        int forced;  // reply code the camera gives; -1 for its proper one
        int result;
    } cases[] = {
        {22, -1, 1}, {22, 70, 1}, {22, 177, 0}, {98, 177, 1}, {98, 146, 0},
        {96, 144, 1}, {96, 177, 0}, {144, -1, 1}, {144, 192, 0}, {111, 159, 1},
    };
    for (const auto& c : cases) {
        // The code is forced for one reply, so that a later row with -1, such as 144 after the
        // forced 177, gets the camera's proper answer again.
        if (c.forced >= 0) camera->Head().ForceReplyCode(static_cast<uint16_t>(c.forced), 1);
        CameraCommand cmd{c.command, 7, 9};
        EXPECT_EQ(SendCameraCommand(slot, cmd), c.result) << c.command << " answered " << c.forced;
        if (c.result == 0) {
            EXPECT_EQ(cmd.code, c.command) << "a rejected reply leaves the record as it was";
            EXPECT_EQ(cmd.a, 7u);
            EXPECT_EQ(cmd.b, 9u);
        }
    }
}

TEST_F(Mailbox, GoFlagTimesOutAfterFiveThousandPauses) {
    camera->Head().SetBusy(true);
    CameraCommand cmd{17, 0, 0};
    // A command left waiting: the next issue finds the go flag still set.
    uint64_t start = Now();
    EXPECT_EQ(IssueCameraCommand(slot, cmd), 0);
    EXPECT_GE(Now() - start, 5000u);
    EXPECT_LE(Now() - start, 5010u);
    start = Now();
    // The upper bound matters as much as the lower one: a send that fails on the go flag must
    // return after that one wait, without going on to the 10000 ms wait for a reply.
    EXPECT_EQ(SendCameraCommand(slot, cmd), 0) << "the go flag never clears";
    EXPECT_GE(Now() - start, 5000u);
    EXPECT_LE(Now() - start, 5010u);
    EXPECT_TRUE(camera->Head().Log().empty());

    // A camera that frees itself within the wait is served.
    camera->Head().SetBusy(false);
    // 3000 lies below the 5000 limit of the go flag wait, so the command goes through and its code
    // becomes 17 + 48 = 65.
    camera->Head().SetBusyFor(3000);
    CameraCommand later{17, 0, 0};
    EXPECT_EQ(SendCameraCommand(slot, later), 1);
    EXPECT_EQ(later.code, 65u);
}

TEST_F(Mailbox, MissingReplyTimesOutAfterTenThousandPauses) {
    camera->Head().DropReplies(1);
    CameraCommand cmd{17, 0, 0};
    uint64_t start = Now();
    EXPECT_EQ(SendCameraCommand(slot, cmd), 0);
    EXPECT_GE(Now() - start, 10000u);
    EXPECT_LE(Now() - start, 10020u);
    // A time-out leaves the record untouched; a received reply would have changed the code to 65.
    EXPECT_EQ(cmd.code, 17u);
    CameraCommand next{17, 0, 0};
    EXPECT_EQ(SendCameraCommand(slot, next), 1) << "the mailbox works again afterwards";
}

TEST_F(Mailbox, EachRequestIsTriedFiveTimes) {
    namespace io = ieee1394_ioctl;
    // Four failures and a success make five requests, so the read still returns its value. The
    // counts run on through the test: five more failed reads bring the total to 10, and the block
    // read does not add to it.
    camera->FailNextRequests(4);
    EXPECT_EQ(ReadQuadlet(slot, 0xF0F00700), 0x5036);
    EXPECT_EQ(camera->RequestCount(io::kReadQuadlet), 5u);

    camera->FailNextRequests(5);
    EXPECT_EQ(ReadQuadlet(slot, 0xF0F00700), -1);
    camera->FailNextRequests(5);
    EXPECT_EQ(WriteQuadlet(slot, 0xF0002000, 1), -1);
    camera->FailNextRequests(5);
    uint8_t buf[4];
    EXPECT_EQ(ReadBlock(slot, 0xF0002000, 4, 4, buf), -1);
    EXPECT_EQ(camera->RequestCount(io::kReadQuadlet), 10u);
    EXPECT_EQ(camera->RequestCount(io::kWriteQuadlet), 5u);

    // The bus speed request is sent once.
    camera->FailNextRequests(1);
    EXPECT_EQ(SetBusSpeed(slot, 200), -1);
    EXPECT_EQ(camera->RequestCount(io::kSetSpeed), 1u);
    EXPECT_EQ(SetBusSpeed(slot, 200), 1);
    EXPECT_EQ(camera->BusSpeed(), 200u);
}

// A device that does not open is reported differently from a request that fails. WriteQuadlet,
// ReadBlock and SetBusSpeed give 0 here but -1 when the opened device refuses the request, while
// the quadlet read gives -1 in both cases.
TEST_F(Mailbox, PathThatDoesNotOpenGivesTheTableResults) {
    std::strcpy(slot.devicePath, "\\\\?\\1394#gone");
    uint8_t buf[4];
    EXPECT_EQ(ReadQuadlet(slot, 0xF0F00700), -1);
    EXPECT_EQ(ReadQuadletByte(slot, 0xF0F00700), -1);
    EXPECT_EQ(WriteQuadlet(slot, 0xF0002000, 1), 0);
    EXPECT_EQ(WriteQuadletByte(slot, 0xF0002000, 1), -1);
    EXPECT_EQ(ReadBlock(slot, 0xF0002000, 4, 4, buf), 0);
    EXPECT_EQ(WriteBlock(slot, 0xF0002000, 4, 4, buf), 0);
    EXPECT_EQ(SetBusSpeed(slot, 400), 0);
    CameraCommand cmd{17, 0, 0};
    EXPECT_EQ(SendCameraCommand(slot, cmd), 0);
}

// A driver that reports success but hands back fewer bytes than asked for.
class ShortAnswerDriver : public kdx::Device {
public:
    uint32_t Control(uint64_t, uint32_t, std::span<const uint8_t>, std::span<uint8_t> out,
                     uint32_t& returned) override {
        ++requests;
        std::fill(out.begin(), out.end(), uint8_t{0xAB});
        // With an empty output, size minus one would wrap to a huge count, so 0 is returned. A
        // request that expects no answer therefore succeeds, which the quadlet write in the test
        // below relies on.
        returned = out.empty() ? 0 : static_cast<uint32_t>(out.size() - 1);
        return kdx::device_status::kSuccess;
    }
    int requests = 0;
};

TEST_F(Mailbox, ShortAnswersAreFailuresNotValues) {
    auto driver = std::make_shared<ShortAnswerDriver>();
    ASSERT_TRUE(kdx::DeviceRegistry::Instance().Register(kdx::sim::kIeee1394CameraClass, "\\\\?\\1394#short", driver));
    std::strcpy(slot.devicePath, "\\\\?\\1394#short");
    uint8_t block[8] = {};
    EXPECT_EQ(ReadQuadlet(slot, 0xF0F00700), -1);
    EXPECT_EQ(driver->requests, 5) << "each short answer is a failed try";
    EXPECT_EQ(ReadBlock(slot, 0xF0000820, 8, 8, block), -1);
    CameraCommand cmd{17, 0, 0};
    EXPECT_EQ(SendCameraCommand(slot, cmd), 0) << "a go flag that cannot be read";
    EXPECT_EQ(WriteQuadlet(slot, 0xF0002000, 1), 1) << "writes hand nothing back";
}

TEST_F(Mailbox, LegacyCameraWaitsForItsReadyRegister) {
    Ieee1394CameraConfig legacy;
    legacy.identity = 11;
    // Identity 11 is what the register returns; kind 11 in the slot is what makes the access wait
    // for the ready register.
    Attach(legacy, 11);
    camera->SetLegacyNotReadyReads(3);
    EXPECT_EQ(ReadQuadlet(slot, 0xF0F00700), 11);
    // Three reads of 0, one of 1, then the access itself.
    EXPECT_EQ(camera->RequestCount(ieee1394_ioctl::kReadQuadlet), 5u);

    // A ready register that cannot be read ends the wait; the access itself
    // is still tried: five failed ready reads, then the register read.
    camera->FailNextRequests(5);
    // The count goes from 5 to 11: five failed tries of one ready read, plus the register read.
    EXPECT_EQ(ReadQuadlet(slot, 0xF0F00700), 11);
    EXPECT_EQ(camera->RequestCount(ieee1394_ioctl::kReadQuadlet), 11u);

    // A camera that never becomes ready fails the access after a bound.
    camera->SetLegacyNotReadyReads(-1);
    EXPECT_EQ(ReadQuadlet(slot, 0xF0F00700), -1);
    EXPECT_EQ(WriteQuadlet(slot, 0xF0002000, 1), -1);

    // New-generation kinds do not wait.
    Attach(Ieee1394CameraConfig{}, 21);
    camera->SetLegacyNotReadyReads(-1);
    EXPECT_EQ(ReadQuadlet(slot, 0xF0F00700), 0x5036);
}

}  // namespace

namespace {

// Adds what an overlapped receive needs: an event for the slot and a buffer of 64 zeroed bytes.
// Both belong to the fixture and must outlive an open listen handle.
class IsoListen : public Mailbox {
protected:
    void SetUp() override {
        // The base must run first, because Attach replaces the slot and would wipe the event
        // pointer stored below.
        Mailbox::SetUp();
        kdx::Clock::Instance().SetAutoAdvance(true);  // time-outs jump the clock
        event = std::make_unique<kdx::Event>(false, false);
        slot.listenOverlapped.hEvent = event.get();
        buffer.assign(64, 0);
    }
    void TearDown() override {
        // Tests may end with the handle open. It is closed while the event, the buffer and the
        // registered camera still exist.
        if (slot.listenHandle != INVALID_HANDLE_VALUE) CloseListenHandle(slot);
        Mailbox::TearDown();
    }
    std::unique_ptr<kdx::Event> event;
    std::vector<uint8_t> buffer;
    uint32_t info1 = 0, info2 = 0;
};

TEST_F(IsoListen, ReceivesWhatTheCameraSends) {
    EXPECT_EQ(StartIsoListen(slot, buffer, 16, 1500, info1, info2), 0) << "no listen handle yet";
    ASSERT_EQ(OpenListenHandle(slot), 1);
    HANDLE first = slot.listenHandle;
    EXPECT_EQ(OpenListenHandle(slot), -1);
    EXPECT_EQ(slot.listenHandle, first) << "the first handle stays";

    ASSERT_EQ(StartIsoListen(slot, buffer, 16, 1500, info1, info2), 1);
    EXPECT_EQ(info1, Ieee1394Camera::kIsoChannel);
    EXPECT_EQ(info2, 1500u);
    EXPECT_TRUE(camera->ListenPending());
    // Twenty bytes are sent against a request for 16, so byte 15 is the last one written and byte
    // 16 keeps its initial zero.
    std::vector<uint8_t> frame(20, 0x77);
    ASSERT_TRUE(camera->DeliverIsochronous(frame));
    uint32_t received = 0;
    EXPECT_EQ(StopIsoListen(slot, &received), 1);
    EXPECT_EQ(received, 16u) << "cut to the byte count asked for";
    EXPECT_EQ(buffer[15], 0x77);
    EXPECT_EQ(buffer[16], 0x00);
    EXPECT_EQ(CloseListenHandle(slot), 1);
    EXPECT_EQ(CloseListenHandle(slot), -1);
}

TEST_F(IsoListen, NoDataTimesOutAndCancelsTheReceive) {
    ASSERT_EQ(OpenListenHandle(slot), 1);
    ASSERT_EQ(StartIsoListen(slot, buffer, 16, 1500, info1, info2), 1);
    uint64_t start = Now();
    EXPECT_EQ(StopIsoListen(slot), -1);
    EXPECT_GE(Now() - start, 5100u);
    EXPECT_FALSE(camera->ListenPending()) << "the stop ends the waiting receive";
    EXPECT_FALSE(camera->DeliverIsochronous({1, 2, 3}));
    EXPECT_EQ(buffer[0], 0);
    // The handle is still open at this point, so -1 comes from 65 exceeding the 64-byte buffer; a
    // missing handle would give 0.
    EXPECT_EQ(StartIsoListen(slot, buffer, 65, 1500, info1, info2), -1) << "byte count beyond the buffer";
}

}  // namespace

namespace {

TEST(ModuleMutex, HandlersWaitThreeSecondsThenGiveUp) {
    kdx::Clock::Instance().UseVirtualTime(true);
    kdx::Clock::Instance().SetAutoAdvance(true);
    {
        // Both exchanges end with this block, which frees the mutex for the holder thread started
        // below.
        ModuleExchange outer;
        ASSERT_TRUE(outer.Owns());
        ModuleExchange inner;
        EXPECT_TRUE(inner.Owns()) << "recursive for the holding thread";
    }
    kdx::Event held(true, false), release(true, false);
    std::thread holder([&] {
        ModuleExchange exchange;
        held.Set();
        release.Wait(INFINITE);
    });
    // Waiting here ensures that the other thread has made its attempt at the mutex before the
    // timing starts.
    held.Wait(INFINITE);
    uint64_t start = kdx::Clock::Instance().NowMs();
    {
        ModuleExchange blocked;
        // A failed wait still constructs the object, so code using ModuleExchange has to ask
        // Owns() before it touches guarded state.
        EXPECT_FALSE(blocked.Owns());
    }
    EXPECT_GE(kdx::Clock::Instance().NowMs() - start, 3000u);
    release.Set();
    // Joining guarantees that the holder's exchange has been destroyed before the last one is
    // tried.
    holder.join();
    ModuleExchange after;
    EXPECT_TRUE(after.Owns());
    kdx::Clock::Instance().UseVirtualTime(false);
}

}  // namespace
