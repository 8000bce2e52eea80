// An older IEEE 1394 camera (kind-10 and kind-11 families) on the simulated
// bus. It has no command mailbox: its settings are control registers in
// the 0xF0F007xx range (byte registers carry their value in the first bus
// byte, quadlet registers big-endian), its resolution register is
// 0xF100000C, and the frame selected in 0xF0F0072C is read as plain blocks
// from 0xE0000000, with its 60-byte TRVA record at 0xE0400000 and its
// 12-byte IRIG record at 0xE040003C. The defect list travels through a
// small register dialogue (0xF0F00828 .. 0xF0F00834).
//
// Recording: the record register 0xF0F00718 written 1 while the camera is
// record ready (0xF0F00714) starts a recording in the trigger mode of
// 0xF0F00728 (start, centre, end, or random bursts of the low bits' frame
// count) into the frames of 0xF0F00708 at the rate of 0xF0F00724; written 1
// while one runs it is the trigger, written 2 it records endlessly until
// the trigger. While it runs the register reads 2 (endless) or 1; when the
// recording has ended by itself the camera clears it and is live again.
// Writing 0 to it, or to the live or playback register, stops a recording.
//
// Frames carry their number: pixel (x, y) of frame f is (x + y + f) & 0xFF
// unless a test put its own pixels in that frame. Record bytes are
// (f + i) & 0xFF for TRVA and (f + 0x80 + i) & 0xFF for IRIG.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/device_registry.h"
#include "simulated/camera_head/recording_run.h"

namespace kdx::sim {

// Identity register values of the legacy families.
constexpr bool IsLegacyIdentity(uint32_t v) {
    return v == 10 || v == 101 || v == 0x100000A || v == 11 || v == 267 || v == 0x100000B || v == 0x100010B;
}

struct LegacyCameraConfig {
    uint32_t kind = 11;          // identity register 0xF0F00700
    uint32_t firmware = 114;     // 0xF0F00770
    uint8_t serial = 0;          // 0xF0F00838
    uint32_t model = 1000;       // 0xF0F00704 (kind-11 family: 500, 1000, 4000, 16000)
    uint32_t frameCount = 1024;  // 0xF0F00708
    // As the resolution register reports it (kind 101: half the height).
    uint32_t width = 512;
    uint32_t height = 512;
    uint32_t recordRate = 500;  // 0xF0F00724
    // Defect list in the camera: x in bits 0-15, y in bits 16-31.
    std::vector<uint32_t> defects;
};

class LegacyIeee1394Camera : public Device {
public:
    explicit LegacyIeee1394Camera(const LegacyCameraConfig& config);

    uint32_t Control(uint64_t fileId, uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out,
                     uint32_t& returned) override;

    // --- registers, for tests ---
    uint32_t Quadlet(uint32_t address) const;
    uint8_t Byte(uint32_t address) const;
    void SetQuadlet(uint32_t address, uint32_t value);
    void SetByte(uint32_t address, uint8_t value);
    // Every write on the bus, in order: address and the first bus byte
    // (byte registers) or the big-endian value (quadlets).
    struct BusWrite {
        uint32_t address;
        uint32_t value;
        uint32_t length;
    };
    std::vector<BusWrite> Writes() const;
    void ClearWrites();

    // --- frame memory and defect list ---
    void SetFramePixels(uint32_t frame, std::vector<uint8_t> pixels);
    std::vector<uint32_t> Defects() const;
    // The defect dialogue reports this count in place of the list's size.
    void SetReportedDefectCount(uint32_t count);

    // --- fault injection ---
    // The driver fails the next `count` requests (any code).
    void FailNextRequests(int count);
    // The resolution register reads 0 this many times first.
    void SetZeroResolutionReads(int count);
    // The ready register reads 0 for good (true) or 1 again (false).
    void SetNeverReady(bool never);
    uint32_t BlockReads() const;

private:
    uint32_t QuadletLocked(uint32_t address) const;
    void ReadLocked(uint32_t address, uint8_t* out, uint32_t length);
    void WriteLocked(uint32_t address, const uint8_t* data, uint32_t length);
    // The record register and the recording behind it (mutex held).
    void RecordWrittenLocked(uint8_t value);
    void UpdateRecordingLocked();
    RecordingPlan PlanLocked() const;

    mutable std::mutex mutex_;
    std::map<uint32_t, uint8_t> space_;
    std::map<uint32_t, std::vector<uint8_t>> frames_;
    std::vector<uint32_t> defects_;
    std::vector<uint32_t> pendingDefects_;
    int64_t reportedDefects_ = -1;
    uint32_t defectCursor_ = 0;
    uint8_t dialogue_ = 0;
    std::vector<BusWrite> writes_;
    int failNext_ = 0;
    int zeroResolutionReads_ = 0;
    bool neverReady_ = false;
    uint32_t blockReads_ = 0;
    RecordingRun recording_;
};

// Registers a legacy camera as the next interface of the IEEE 1394 camera
// class and answers its device path.
std::string RegisterLegacyIeee1394Camera(std::shared_ptr<LegacyIeee1394Camera> camera);

}  // namespace kdx::sim
