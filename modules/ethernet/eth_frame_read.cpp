#include "modules/ethernet/eth_frame_read.h"

#include <algorithm>
#include <cstring>

#include "modules/camera_logic/frame_command.h"
#include "modules/ethernet/eth_module_state.h"
#include "modules/ethernet/eth_transport.h"
#include "modules/ethernet/net/eth_wire.h"

namespace {

// Command 184 answers the selected frame's record in a block of this many
// bytes; the record is its first kEthFrameDataBytes.
constexpr uint32_t kFrameDataBlockBytes = 96;

// Selects the data record of device frame `frame` (command 178 with the
// record bit, as `select` carries it) and receives it into `record`. True
// when both exchanges worked. The block lands in scratch space: the
// caller's buffer only ever gets the 80 bytes of the record.
bool FetchFrameData(EthModuleState& m, int slot, CameraCommand select, uint8_t* record) {
    if (SendEthCameraCommand(m, slot, select) != 1) return false;
    uint8_t block[kFrameDataBlockBytes + kdx::eth::kEthCommandBytes] = {};
    const CameraCommand deliver{CC_DELIVER_FRAME_DATA, 1, 0};
    if (SendEthCameraDataCommand(m, slot, deliver, kFrameDataBlockBytes, block) != 1) return false;
    std::memcpy(record, block, kEthFrameDataBytes);
    return true;
}

}  // namespace

int EthTransport::ReceiveFrame(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes, bool) {
    EthModuleState& m = module_;
    // Every frame read empties the cache; only a recorded frame fills it.
    m.frameData.frame = 0;
    if (m.receiveBuffer.size() < uint64_t{bytes} + kdx::eth::kEthCommandBytes) return -1;
    if (SendEthCameraDataCommand(m, slot, command, bytes, m.receiveBuffer.data()) != 1) return -1;
    const CameraSettings& s = m.settings[slot];
    if (frame == 0 || (s.TrvaEnable == 0 && s.IrigEnable == 0)) return 1;
    // The same frame again, with the record bit in place of the image bit.
    CameraCommand select = command;
    select.b = (select.b & ~kRequestFrame) | kRequestRecords;
    if (!FetchFrameData(m, slot, select, m.frameData.record.data())) return -1;
    m.frameData.slot = slot;
    m.frameData.frame = frame;
    return 1;
}

int HandleEthTransferFrameData(EthModuleState& m, int slot, int32_t frame, int32_t further, void* buffer) {
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    if (frame == 0) return 1;
    if (!buffer || further < 0) return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t first = static_cast<uint32_t>(frame);
    if (m.frameData.frame != 0 && m.frameData.slot == slot && m.frameData.frame == first) {
        std::memcpy(out, m.frameData.record.data(), kEthFrameDataBytes);
        return 1;
    }
    const CameraSettings& s = m.settings[slot];
    for (uint32_t i = 0; i <= static_cast<uint32_t>(further); ++i) {
        CameraCommand select;
        if (!BuildFrameCommand(s, first + i, kRequestRecords, select)) return -1;
        if (!FetchFrameData(m, slot, select, out + size_t{i} * kEthFrameDataBytes)) return -1;
    }
    return 1;
}
