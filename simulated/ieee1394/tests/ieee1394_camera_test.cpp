/*
 * Talks to the simulated camera through DeviceIoControl, on the path its registration returned,
 * and checks the bytes that come back in bus order. The fixture empties the process-wide device
 * registry and switches to virtual time, so a busy period passes only when a test advances the
 * clock. Commands follow a fixed path: the record goes into the command register, the go flag is
 * raised last, and then the flags and the reply are read. The camera object itself is used to
 * inject faults and to see which commands reached its head.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock.h"
#include "platform/device_io.h"
#include "simulated/ieee1394/ieee1394_camera.h"

namespace kdx::sim {
namespace {

namespace req = ieee1394_request;
namespace reg = ieee1394_register;

// Drives the simulated driver through the platform's device I/O, with the
// request records as the driver defines them.
class Bus {
public:
    explicit Bus(const std::string& path) : handle_(DeviceHandle::Open(path)) {}
    // The record is the address, the length twice, then the data from offset 12; the rest of the
    // fixed-size buffer stays zero. The data must fit in kWriteBlockRecordSize - 12 bytes, as the
    // copy has no bound of its own.
    bool Write(uint32_t address, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> in(req::kWriteBlockRecordSize, 0);
        uint32_t header[3] = {address, static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(bytes.size())};
        std::memcpy(in.data(), header, 12);
        std::memcpy(in.data() + 12, bytes.data(), bytes.size());
        DWORD n = 0;
        return DeviceIoControl(handle_.Get(), req::kWriteBlock, in.data(), static_cast<DWORD>(in.size()), nullptr, 0,
                               &n, nullptr);
    }
    // A failed request gives an empty vector, so comparing the whole result fails cleanly, while
    // indexing it needs a successful read.
    std::vector<uint8_t> Read(uint32_t address, uint32_t length) {
        uint32_t header[3] = {address, length, length};
        std::vector<uint8_t> out(length);
        DWORD n = 0;
        if (!DeviceIoControl(handle_.Get(), req::kReadBlock, header, 12, out.data(), length, &n, nullptr)) return {};
        return out;
    }

private:
    DeviceHandle handle_;
};

class SimIeee1394 : public ::testing::Test {
protected:
    // The registry is emptied before registering, because a test expects exactly one interface in
    // the class.
    void SetUp() override {
        DeviceRegistry::Instance().Clear();
        Clock::Instance().UseVirtualTime(true);
        camera = std::make_shared<Ieee1394Camera>(Ieee1394CameraConfig{});
        path = RegisterIeee1394Camera(camera);
    }
    void TearDown() override {
        DeviceRegistry::Instance().Clear();
        Clock::Instance().UseVirtualTime(false);
    }
    std::shared_ptr<Ieee1394Camera> camera;
    std::string path;
};

TEST_F(SimIeee1394, RegistersUnderTheVideoClassAndAnswersItsIdentityInBusOrder) {
    ASSERT_EQ(DeviceInterfaceList(kIeee1394CameraClass).Count(), 1u);
    Bus bus(path);
    EXPECT_EQ(bus.Read(reg::kIdentity, 4), (std::vector<uint8_t>{0x00, 0x00, 0x50, 0x36}));
}

TEST_F(SimIeee1394, MailboxTakesACommandAndRaisesTheReplyFlag) {
    Bus bus(path);
    // Command 22 (record rate) with a = 0x01020304, b = 0x12345678.
    ASSERT_TRUE(bus.Write(reg::kCommand, {0x00, 0x16, 0x01, 0x02, 0x03, 0x04, 0x12, 0x34}));
    // The value b straddles the two writes: 0x1234 ends the first eight bytes and 0x5678 starts
    // here, followed by two bytes of padding.
    ASSERT_TRUE(bus.Write(reg::kCommand + 8, {0x56, 0x78, 0x00, 0x00}));
    ASSERT_TRUE(bus.Write(reg::kGoFlag, {0x01, 0, 0, 0}));
    EXPECT_EQ(bus.Read(reg::kGoFlag, 4), (std::vector<uint8_t>{0, 0, 0, 0})) << "taken";
    EXPECT_NE(bus.Read(reg::kReplyFlag, 4)[0], 0);
    auto reply = bus.Read(reg::kReply, 12);
    EXPECT_EQ(reply[0], 0x00);
    EXPECT_EQ(reply[1], 70);
    auto log = camera->Head().Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (HeadCommand{22, 0x01020304, 0x12345678}));
}

TEST_F(SimIeee1394, BusyCameraLeavesTheGoFlagUntilItIsFree) {
    Bus bus(path);
    camera->Head().SetBusyFor(50);
    ASSERT_TRUE(bus.Write(reg::kCommand, {0x00, 0x11, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(bus.Write(reg::kGoFlag, {0x01, 0, 0, 0}));
    EXPECT_EQ(bus.Read(reg::kGoFlag, 1)[0], 0x01);
    Clock::Instance().AdvanceMs(50);
    EXPECT_EQ(bus.Read(reg::kGoFlag, 1)[0], 0x00);
    // One log entry shows that the waiting command ran once when the camera became free, and was
    // not dropped.
    EXPECT_EQ(camera->Head().Log().size(), 1u);
}

TEST_F(SimIeee1394, RefusesMalformedRequestsAndInjectedFailures) {
    DeviceHandle h = DeviceHandle::Open(path);
    uint8_t out[8];
    DWORD n = 0;
    uint32_t overlong[3] = {reg::kReply, 8, 64};  // length beyond the output buffer
    EXPECT_FALSE(DeviceIoControl(h.Get(), req::kReadBlock, overlong, 12, out, 8, &n, nullptr));
    uint32_t shortRecord = reg::kIdentity;
    // Four bytes hold the address alone, so the record has no value to write.
    EXPECT_FALSE(DeviceIoControl(h.Get(), req::kWriteQuadlet, &shortRecord, 4, nullptr, 0, &n, nullptr));
    uint32_t badSpeed[3] = {300, 0, 0};
    EXPECT_FALSE(DeviceIoControl(h.Get(), req::kSetSpeed, badSpeed, 12, out, 8, &n, nullptr));
    uint32_t speed[3] = {200, 0, 0};
    uint8_t speedOut[12];
    EXPECT_TRUE(DeviceIoControl(h.Get(), req::kSetSpeed, speed, 12, speedOut, 12, &n, nullptr));
    EXPECT_EQ(camera->BusSpeed(), 200u);

    // Each request uses up one injected failure, so the third one succeeds.
    camera->FailNextRequests(2);
    uint32_t address = reg::kIdentity;
    EXPECT_FALSE(DeviceIoControl(h.Get(), req::kReadQuadlet, &address, 4, out, 4, &n, nullptr));
    EXPECT_FALSE(DeviceIoControl(h.Get(), req::kReadQuadlet, &address, 4, out, 4, &n, nullptr));
    EXPECT_TRUE(DeviceIoControl(h.Get(), req::kReadQuadlet, &address, 4, out, 4, &n, nullptr));
}

}  // namespace
}  // namespace kdx::sim
