// A camera module made of the shared camera logic alone: a transport that
// hands each command straight to a simulated camera head and puts the
// head's frames into the module's receive buffer, and a module state with
// the plain slot record. It notes which transport hooks the logic used.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "modules/camera_logic/camera_module.h"
#include "simulated/camera_head/camera_head.h"
#include "simulated/camera_head/frame_memory.h"

namespace shared_module_test {

using kdx::sim::CameraHead;
using kdx::sim::HeadCommand;

// Ten-bit pixels four to five bytes, least significant bits first, as the
// cameras send them.
inline std::vector<uint8_t> Pack10(const std::vector<uint16_t>& pixels) {
    std::vector<uint8_t> out((pixels.size() * 10 + 7) / 8, 0);
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int bit = 0; bit < 10; ++bit)
            if (pixels[i] >> bit & 1) {
                const size_t at = i * 10 + bit;
                out[at / 8] |= static_cast<uint8_t>(1u << (at % 8));
            }
    return out;
}

class HeadTransport : public CameraTransport {
public:
    std::map<int, CameraHead*> heads;
    std::vector<uint8_t>* receiveBuffer = nullptr;

    int clearFlags = 0, prepared = 0, released = 0, finished = 0;
    std::vector<uint32_t> speeds;
    struct Block {
        uint32_t address;
        std::vector<uint8_t> bytes;
    };
    std::vector<Block> written;

    int SendCameraCommand(int slot, CameraCommand& command) override {
        std::optional<CameraCommand> reply = Exchange(slot, command);
        return reply && AcceptReply(command, *reply) ? 1 : 0;
    }
    int IssueCameraCommand(int slot, CameraCommand& command) override {
        pendingReply_ = Exchange(slot, command);
        return pendingReply_ ? 1 : 0;
    }
    int ReceiveCommandReply(int, CameraCommand& reply) override {
        if (!pendingReply_) return 0;
        reply = *pendingReply_;
        pendingReply_.reset();
        return 1;
    }
    int ReadBlock(int, uint32_t, uint32_t, uint32_t, void*) override { return -1; }
    int WriteBlock(int, uint32_t address, uint32_t, uint32_t length, const void* data) override {
        const auto* p = static_cast<const uint8_t*>(data);
        written.push_back(Block{address, std::vector<uint8_t>(p, p + length)});
        return 1;
    }
    int FinishPendingTransfer(int) override {
        ++finished;
        return 1;
    }
    int SetBusSpeed(int, uint32_t speed) override {
        speeds.push_back(speed);
        return 1;
    }
    // The head answers the frame command; its frame (the live image at the
    // resolution divisor the command asks for, or the recorded frame it
    // names) arrives packed in the receive buffer.
    int ReceiveFrame(int slot, uint32_t, const CameraCommand& command, uint32_t bytes, bool) override {
        CameraCommand c = command;
        if (SendCameraCommand(slot, c) != 1 || !receiveBuffer) return -1;
        const auto& id = heads.at(slot)->Identity();
        const bool live = command.code == CC_DELIVER_LIVE_FRAME;
        const uint32_t seed = live ? 0 : kdx::sim::RecordedFrameSeed(command.a, command.b);
        const uint32_t rowStep = live ? (command.b >> 8 & 0xFF) : 1;
        std::vector<uint8_t> packed = Pack10(kdx::sim::FramePixels(id.width, id.height, seed, rowStep));
        if (bytes > packed.size() || bytes > receiveBuffer->size()) return -1;
        std::memcpy(receiveBuffer->data(), packed.data(), bytes);
        return 1;
    }
    void ClearCommandFlags(int) override { ++clearFlags; }
    void PrepareFrameReceive(int) override { ++prepared; }
    void ReleaseFrameReceive(int) override { ++released; }

private:
    std::optional<CameraCommand> Exchange(int slot, const CameraCommand& command) {
        auto it = heads.find(slot);
        if (it == heads.end() || !it->second->AcceptsCommands()) return std::nullopt;
        auto reply = it->second->Execute(
            HeadCommand{static_cast<uint16_t>(command.code), command.a, command.b});
        if (!reply) return std::nullopt;
        return CameraCommand{reply->code, reply->a, reply->b};
    }
    std::optional<CameraCommand> pendingReply_;
};

struct HeadModule : CameraModule {
    HeadModule(const CameraModuleDescription& d, HeadTransport& t) : CameraModule(d, t) {}
    CameraSlotCommon& Slot(int slot) override { return slots.at(slot); }
    std::array<CameraSlotCommon, kMaxCameraSlots + 1> slots{};
};

// A module that is not the IEEE 1394 one: its own registry key and
// revision, no bus speed among the stored values, a 60-second mutex wait.
inline CameraModuleDescription OtherModule(uint32_t mutexWaitMs = 60000) {
    CameraModuleDescription d;
    d.settingsStore = SettingsStoreConfig{"QloxShared", 64, 64, false};
    d.mutexWaitMs = mutexWaitMs;
    return d;
}

}  // namespace shared_module_test
