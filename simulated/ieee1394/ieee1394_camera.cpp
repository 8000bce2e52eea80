/*
 * Simulates the driver's side of an IEEE 1394 camera, with a sparse byte map standing for the
 * register space. Control and ControlAsync check the request record; ReadLocked and WriteLocked do
 * the transfer and run the command mailbox when they touch the go flag. The mailbox hands the
 * command to the camera head and puts the reply into the same map. One mutex guards this state,
 * and methods ending in Locked expect the caller to hold it.
 */
#include "simulated/ieee1394/ieee1394_camera.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace kdx::sim {

namespace {

namespace req = ieee1394_request;
namespace reg = ieee1394_register;
using namespace kdx::device_status;

// Checks no bounds: the callers make sure that four bytes follow the offset. Bytes 90 01 00 00
// give 0x190, or 400.
uint32_t GetLe32(std::span<const uint8_t> in, size_t offset) {
    return uint32_t(in[offset]) | uint32_t(in[offset + 1]) << 8 | uint32_t(in[offset + 2]) << 16 |
           uint32_t(in[offset + 3]) << 24;
}

}  // namespace

Ieee1394Camera::Ieee1394Camera(const Ieee1394CameraConfig& config) : config_(config), head_(config.head) {
    auto putBe32 = [this](uint32_t address, uint32_t value) {
        for (int i = 0; i < 4; ++i) space_[address + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    putBe32(reg::kIdentity, config.identity);
    putBe32(reg::kLegacyFirmware, config.legacyFirmware);
    putBe32(reg::kLegacySerial, uint32_t(config.legacySerial) << 24);
}

uint32_t Ieee1394Camera::OnOpen(uint64_t) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++opens_;
    return kSuccess;
}

uint8_t Ieee1394Camera::ReadByteLocked(uint32_t address) const {
    auto it = space_.find(address);
    return it == space_.end() ? 0 : it->second;
}

// A zero is stored by leaving the byte out, since ReadByteLocked answers 0 for a missing address.
void Ieee1394Camera::WriteByteLocked(uint32_t address, uint8_t value) {
    if (value == 0)
        space_.erase(address);
    else
        space_[address] = value;
}

void Ieee1394Camera::ReadLocked(uint32_t address, uint8_t* out, uint32_t length) {
    // A read of the go flag gives a busy camera the chance to take a
    // command it left waiting.
    if (address <= reg::kGoFlag + 3 && address + length > reg::kGoFlag) ServiceMailboxLocked();
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t a = address + i;
        if (a == reg::kLegacyReady) {
            // Ready register: first byte 1 when the legacy camera is ready.
            if (notReadyReads_ != 0) {
                // A count of 2 gives 0 on two reads and 1 on the third. A negative count is not
                // decremented, so the register stays at 0.
                if (notReadyReads_ > 0) --notReadyReads_;
                out[i] = 0;
            } else {
                out[i] = 1;
            }
            continue;
        }
        out[i] = ReadByteLocked(a);
    }
}

// The bytes are all stored before the mailbox is looked at. A 32-byte block from kCommand covers
// the go flag at offset 28, so command and flag can arrive in one write.
void Ieee1394Camera::WriteLocked(uint32_t address, const uint8_t* data, uint32_t length) {
    writes_.push_back(BusWrite{address, std::vector<uint8_t>(data, data + length)});
    for (uint32_t i = 0; i < length; ++i) WriteByteLocked(address + i, data[i]);
    if (address <= reg::kGoFlag + 3 && address + length > reg::kGoFlag) ServiceMailboxLocked();
}

// Takes a waiting command, if there is one. While the head is busy the go flag stays up, and the
// next read or write that touches it tries again. Without a reply the command still counts as
// taken.
void Ieee1394Camera::ServiceMailboxLocked() {
    bool go = false;
    for (uint32_t i = 0; i < 4; ++i) go |= ReadByteLocked(reg::kGoFlag + i) != 0;
    if (!go || !head_.AcceptsCommands()) return;
    // Fields are big-endian: bytes 00 B7 at kCommand give code 183. The code takes two bytes, a
    // and b four each.
    auto be = [this](uint32_t address, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | ReadByteLocked(address + i);
        return v;
    };
    HeadCommand command;
    command.code = static_cast<uint16_t>(be(reg::kCommand, 2));
    command.a = be(reg::kCommand + 2, 4);
    command.b = be(reg::kCommand + 6, 4);
    // Taken: the camera clears the go flag, then answers.
    for (uint32_t i = 0; i < 4; ++i) WriteByteLocked(reg::kGoFlag + i, 0);
    auto reply = head_.Execute(command);
    if (!reply) return;
    // The channel side runs only when the reply code matches the command, and before the reply
    // flag goes up, so the data area is filled by the time the host sees the reply.
    if (reply->code == HeadReplyCode(command.code)) OnCameraCommandLocked(command);
    uint8_t bytes[12] = {
        static_cast<uint8_t>(reply->code >> 8), static_cast<uint8_t>(reply->code),
        static_cast<uint8_t>(reply->a >> 24),   static_cast<uint8_t>(reply->a >> 16),
        static_cast<uint8_t>(reply->a >> 8),    static_cast<uint8_t>(reply->a),
        static_cast<uint8_t>(reply->b >> 24),   static_cast<uint8_t>(reply->b >> 16),
        static_cast<uint8_t>(reply->b >> 8),    static_cast<uint8_t>(reply->b),
        0,                                      0};
    for (uint32_t i = 0; i < 12; ++i) WriteByteLocked(reg::kReply + i, bytes[i]);
    // Raised after the reply bytes are in place. The mailbox does not lower it; the host has to
    // clear it before waiting for the next reply.
    WriteByteLocked(reg::kReplyFlag, 0x01);
}

uint32_t Ieee1394Camera::Control(uint64_t, uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out,
                                 uint32_t& returned) {
    std::lock_guard<std::mutex> lock(mutex_);
    returned = 0;
    ++requestCounts_[code];
    if (failNext_ > 0) {
        --failNext_;
        return kGenFailure;
    }
    switch (code) {
    case req::kReadQuadlet: {
        if (in.size() < 4 || out.size() < 4) return kInvalidParameter;
        ReadLocked(GetLe32(in, 0), out.data(), 4);
        returned = 4;
        return kSuccess;
    }
    case req::kWriteQuadlet: {
        if (in.size() < 8) return kInvalidParameter;
        WriteLocked(GetLe32(in, 0), in.data() + 4, 4);
        return kSuccess;
    }
    case req::kReadBlock: {
        if (in.size() < 12) return kInvalidParameter;
        uint32_t address = GetLe32(in, 0);
        uint32_t length = GetLe32(in, 8);
        if (length > out.size() || length > req::kMaxReadBlock) return kInvalidParameter;
        // The data area answers only a read that starts exactly at kDataArea. Any other start
        // address, even one inside the area, is read from the register map.
        if (!ReadDataAreaLocked(address, out.data(), length)) ReadLocked(address, out.data(), length);
        returned = length;
        return kSuccess;
    }
    case req::kWriteBlock: {
        if (in.size() < 12) return kInvalidParameter;
        uint32_t address = GetLe32(in, 0);
        uint32_t length = GetLe32(in, 8);
        // The size check above keeps in.size() - 12 from wrapping. A 16-byte record can carry at
        // most 4 data bytes.
        if (length > req::kMaxWriteBlockData || length > in.size() - 12) return kInvalidParameter;
        WriteLocked(address, in.data() + 12, length);
        return kSuccess;
    }
    case req::kSetSpeed: {
        if (in.size() < 4) return kInvalidParameter;
        uint32_t speed = GetLe32(in, 0);
        if (speed != 100 && speed != 200 && speed != 400) return kInvalidParameter;
        speed_ = speed;
        size_t n = std::min<size_t>(out.size(), 12);
        std::fill_n(out.begin(), n, uint8_t{0});
        returned = static_cast<uint32_t>(n);
        return kSuccess;
    }
    case req::kListenStart:
        // Only as an overlapped request (ControlAsync): it completes later.
        return kInvalidParameter;
    case req::kListenInfo: {
        if (in.size() < 12 || out.size() < 12) return kInvalidParameter;
        // A completed listen may still sit in listen_, so Done() decides. The channel is reported
        // even when nobody listens.
        bool waiting = listen_ && !listen_->Done();
        uint32_t info[3] = {waiting ? 1u : 0u, kIsoChannel, waiting ? listenPacketSize_ : 0u};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(info[i] >> (8 * k));
        returned = 12;
        return kSuccess;
    }
    case req::kListenStop: {
        if (in.size() < 12) return kInvalidParameter;
        // Completed before the reference is dropped, so that its owner does not go on waiting.
        // Without a listen the stop still succeeds.
        if (listen_) listen_->Complete(kOperationAborted);
        listen_.reset();
        size_t n = std::min<size_t>(out.size(), 12);
        std::fill_n(out.begin(), n, uint8_t{0});
        returned = static_cast<uint32_t>(n);
        return kSuccess;
    }
    default:
        return kInvalidParameter;
    }
}

uint32_t Ieee1394Camera::ControlAsync(uint64_t fileId, std::shared_ptr<AsyncRequest> request) {
    // Handed on before mutex_ is taken: one thread cannot lock a std::mutex twice, and Control
    // takes it as well.
    if (request->Code() != req::kListenStart) return Device::ControlAsync(fileId, request);
    std::lock_guard<std::mutex> lock(mutex_);
    ++requestCounts_[req::kListenStart];
    if (failNext_ > 0) {
        --failNext_;
        request->Complete(kGenFailure);
        return kGenFailure;
    }
    const auto& in = request->Input();
    if (in.size() < 12 || (listen_ && !listen_->Done())) {
        request->Complete(kInvalidParameter);
        return kInvalidParameter;
    }
    listenPacketSize_ = GetLe32(in, 0);
    listen_ = request;
    return kIoPending;
}

bool Ieee1394Camera::ListenPending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return listen_ && !listen_->Done();
}

bool Ieee1394Camera::DeliverIsochronous(const std::vector<uint8_t>& data) {
    std::shared_ptr<AsyncRequest> listen;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the listen out under the lock keeps two callers from delivering to the same one;
        // the completion then runs unlocked.
        listen.swap(listen_);
    }
    return listen && listen->Complete(kSuccess, data);
}

void Ieee1394Camera::FailNextRequests(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    failNext_ = count;
}

void Ieee1394Camera::SetLegacyNotReadyReads(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    notReadyReads_ = count;
}

uint32_t Ieee1394Camera::RequestCount(uint32_t code) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = requestCounts_.find(code);
    return it == requestCounts_.end() ? 0 : it->second;
}

uint32_t Ieee1394Camera::OpenCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opens_;
}

uint32_t Ieee1394Camera::BusSpeed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return speed_;
}

// Shows the stored bytes without the effects of a bus read: the mailbox does not run and the ready
// countdown does not move.
std::vector<uint8_t> Ieee1394Camera::BusBytes(uint32_t address, uint32_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> bytes(length);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = ReadByteLocked(address + i);
    return bytes;
}

// Bypasses the write log and the mailbox. A go flag set this way is noticed at the next bus access
// that touches it.
void Ieee1394Camera::SetBusBytes(uint32_t address, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < bytes.size(); ++i) WriteByteLocked(address + static_cast<uint32_t>(i), bytes[i]);
}

std::vector<Ieee1394Camera::BusWrite> Ieee1394Camera::Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

void Ieee1394Camera::ClearWrites() {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.clear();
}

std::string RegisterIeee1394Camera(std::shared_ptr<Ieee1394Camera> camera) {
    // Paths in the style of the operating system's device-interface names,
    // numbered in registration order.
    static std::atomic<uint32_t> next{1};
    // A refused path is taken as a used number, and the next one is tried. A null camera returns
    // an empty string instead, as trying further numbers would not help it.
    for (;;) {
        char path[128];
        std::snprintf(path, sizeof path, "\\\\?\\1394#talvern_camera#%u#{6994ad05-93ef-11d0-a3cc-00a0c9223196}",
                      next.fetch_add(1));
        if (DeviceRegistry::Instance().Register(kIeee1394CameraClass, path, camera)) return path;
        if (!camera) return {};
    }
}

}  // namespace kdx::sim
