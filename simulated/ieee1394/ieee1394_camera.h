// A new-generation (or legacy) camera on a simulated IEEE 1394 bus, as the
// IEEE 1394 camera driver presents it: one device interface of the video
// class per camera, answering the driver's request set (quadlet and block
// reads and writes of the camera's register space, bus speed). Behind the
// registers sits the command mailbox that feeds the camera head: the host
// writes a command and raises the go flag, the camera clears the go flag
// when it takes the command and raises the reply flag when its reply is
// ready.
//
// Register values travel big-endian on the bus; the request records are
// little-endian. The isochronous receive is modelled at the driver's
// border: a listen start stays pending until the camera sends its data
// (DeliverIsochronous), the listen information reports the channel, and a
// listen stop ends a receive that is still waiting. When the camera takes
// a frame command (183 live, 178 recorded) it sends the frame on the
// channel (iso_channel.cpp); command 184 puts the per-frame data records of
// the frame selected before into its data area at 0xF0001000.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device_registry.h"
#include "simulated/camera_head/camera_head.h"
#include "simulated/camera_head/camera_output.h"

namespace kdx::sim {

// The device-interface class of the IEEE 1394 camera driver.
inline constexpr GUID kIeee1394CameraClass = {
    0x6994AD05, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// Requests of the camera driver (device type 0x22, buffered).
namespace ieee1394_request {
constexpr uint32_t kReadQuadlet = 0x220000;
constexpr uint32_t kWriteQuadlet = 0x220040;
constexpr uint32_t kReadBlock = 0x220080;
constexpr uint32_t kWriteBlock = 0x2200C0;
constexpr uint32_t kListenStart = 0x220100;
constexpr uint32_t kListenInfo = 0x220180;
constexpr uint32_t kListenStop = 0x2201C0;
constexpr uint32_t kSetSpeed = 0x2203C0;
constexpr uint32_t kWriteBlockRecordSize = 4144;  // 12 header bytes + 4132 data bytes
constexpr uint32_t kMaxWriteBlockData = 4132;
constexpr uint32_t kMaxReadBlock = 4 * 1024 * 1024;
}  // namespace ieee1394_request

// Registers of the camera's control space.
namespace ieee1394_register {
constexpr uint32_t kCommand = 0xF0000800;
constexpr uint32_t kGoFlag = 0xF000081C;
constexpr uint32_t kReply = 0xF0000820;
constexpr uint32_t kReplyFlag = 0xF000083C;
constexpr uint32_t kIdentity = 0xF0F00700;
constexpr uint32_t kLegacyReady = 0xF0F0070C;
constexpr uint32_t kLegacyFirmware = 0xF0F00770;
constexpr uint32_t kLegacySerial = 0xF0F00838;
constexpr uint32_t kDataArea = 0xF0001000;  // per-frame data records, LUT upload
}  // namespace ieee1394_register

struct Ieee1394CameraConfig {
    // Identity register 0xF0F00700: 0x5036 or 0x1005036 for a
    // new-generation camera, 10/11 and their variants for legacy kinds.
    uint32_t identity = 0x5036;
    HeadIdentity head;
    uint32_t legacyFirmware = 0;  // register 0xF0F00770 (legacy kinds)
    uint8_t legacySerial = 0;     // first byte of register 0xF0F00838
};

class Ieee1394Camera : public Device {
public:
    explicit Ieee1394Camera(const Ieee1394CameraConfig& config);

    CameraHead& Head() { return head_; }
    const Ieee1394CameraConfig& Config() const { return config_; }

    uint32_t Control(uint64_t fileId, uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out,
                     uint32_t& returned) override;
    uint32_t ControlAsync(uint64_t fileId, std::shared_ptr<AsyncRequest> request) override;

    // --- isochronous channel ---
    // True while a listen start waits for data.
    bool ListenPending() const;
    // Sends data on the channel: completes the waiting listen with it (cut
    // to the receiver's buffer). False when nobody listens.
    bool DeliverIsochronous(const std::vector<uint8_t>& data);
    // The listen information the driver reports (channel and packet size).
    static constexpr uint32_t kIsoChannel = 1;
    // Frames sent on the channel so far, and the byte count of the last
    // isochronous set-up (command 188).
    uint32_t FramesSent() const;
    uint32_t IsoSetupBytes() const;

    // --- fault injection ---
    // The driver fails the next `count` requests (any code).
    void FailNextRequests(int count);
    // The legacy ready register reads 0 this many times before it reads 1;
    // a negative count keeps it at 0 for good.
    void SetLegacyNotReadyReads(int count);
    // The camera takes the next `count` frame commands (after sending
    // `skip` frames normally) but sends nothing, so the host's receive never
    // completes.
    void DropIsochronous(int count, int skip = 0);

    // --- observation and set-up, for tests ---
    uint32_t RequestCount(uint32_t code) const;
    uint32_t OpenCount() const;
    uint32_t BusSpeed() const;
    std::vector<uint8_t> BusBytes(uint32_t address, uint32_t length) const;
    void SetBusBytes(uint32_t address, const std::vector<uint8_t>& bytes);
    // Every write on the bus, in order: address and the bytes written.
    struct BusWrite {
        uint32_t address;
        std::vector<uint8_t> bytes;
    };
    std::vector<BusWrite> Writes() const;
    void ClearWrites();

    uint32_t OnOpen(uint64_t fileId) override;

private:
    uint8_t ReadByteLocked(uint32_t address) const;
    void WriteByteLocked(uint32_t address, uint8_t value);
    void ReadLocked(uint32_t address, uint8_t* out, uint32_t length);
    void WriteLocked(uint32_t address, const uint8_t* data, uint32_t length);
    void ServiceMailboxLocked();
    // The channel side of a command the camera has answered (iso_channel.cpp).
    void OnCameraCommandLocked(const HeadCommand& command);
    bool ReadDataAreaLocked(uint32_t address, uint8_t* out, uint32_t length) const;

    Ieee1394CameraConfig config_;
    CameraHead head_;
    mutable std::mutex mutex_;
    std::map<uint32_t, uint8_t> space_;
    std::map<uint32_t, uint32_t> requestCounts_;
    std::vector<BusWrite> writes_;
    std::shared_ptr<AsyncRequest> listen_;
    uint32_t listenPacketSize_ = 0;
    int failNext_ = 0;
    int notReadyReads_ = 0;
    uint32_t speed_ = 400;
    uint32_t opens_ = 0;
    // Isochronous channel and data area.
    uint32_t isoSetupBytes_ = 0;
    uint32_t framesSent_ = 0;
    int dropIso_ = 0;
    int dropSkip_ = 0;
    RecordSelection records_;  // frame and request word of the last data-record selection (178)
    std::vector<uint8_t> dataArea_;  // at kDataArea
    CameraOutput output_;            // the last frame sent, its storage kept for the next
};

// Registers a camera as the next interface of the video class and answers
// its device path.
std::string RegisterIeee1394Camera(std::shared_ptr<Ieee1394Camera> camera);

}  // namespace kdx::sim
