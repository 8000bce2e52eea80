// The board's recording memory as far as camera open needs it: the
// resolution with its DMA chain, the choice of partition, the read of one
// frame (or the live image) out of board memory by DMA, the random-trigger
// frame count and the gain.
#include <algorithm>

#include "modules/pci_rho/rho_board_control.h"
#include "modules/pci_rho/rho_module.h"
#include "platform/clock.h"

namespace qlox_rho {

namespace {

// Programs frame size, partition, random frame count and gain, and fetches single frames by DMA.
// The register writes and the slot's live record are kept in step: a new size or partition changes
// how many frames fit, and the manual and random counts are then limited to that. A frame read is
// a handshake on the memory status register around one DMA transfer, which lands in the transfer
// buffer that SetPciResolution last chained.
constexpr uint32_t kStartRead = 32;
constexpr uint32_t kEndRead = 16;
constexpr uint32_t kReadBusyBit = 1u << 9;
constexpr uint32_t kReadWaitMs = 60;
constexpr int kMaxWidth = 512;
constexpr int kMaxHeight = 512;

bool Running(const CameraSlot& slot) { return slot.state != 0; }

// For 512 x 512, one memory unit and 16 blocks: 4096 * 1 / 16 = 256 frames per block, 4096 in all.
// Width and height must not be zero.
int FramesThatFit(const CameraSlot& slot, int width, int height) {
    const PartitionRecord& p = slot.settings.partitions[static_cast<size_t>(slot.settings.CurrentPartition - 1)];
    return p.BlockSize * ((((1 << 30) / width) / height) * slot.MemoryUnit / 16);
}

// Only the top byte names the mode; 0x04000005 is manual as well.
bool ManualMode(int32_t trigger) { return (static_cast<uint32_t>(trigger) & 0xFF000000u) == 0x4000000u; }
bool RandomMode(int32_t trigger) {
    const uint32_t top = static_cast<uint32_t>(trigger) & 0xFF000000u;
    return top == 0x3000000u || top == 0x5000000u || top == 0x6000000u || top == 0x7000000u;
}

}  // namespace

int SetPciResolution(int camera, uint32_t resolution) {
    RhoModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    const int width = static_cast<int>(resolution >> 16);
    const int height = static_cast<int>(resolution & 0xFFFF);
    // The board takes the sizes of its rate records; anything else would
    // not fit the transfer buffer or would divide by zero below.
    if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) return -1;
    // Also refuses a closed camera, whose buffer is empty, so no chain is built on it.
    if (slot.transferBuffer.size() * 2 < static_cast<size_t>(width) * height * 2) return -1;
    // The register wants height on top, the reverse of the argument: 512 x 256 comes in as
    // 0x02000100 and goes out as 0x01000200.
    const uint32_t value = static_cast<uint32_t>(height) << 16 | static_cast<uint32_t>(width);
    if (m.WriteReg(camera, reg::kResolution, value) != 1) return -1;
    BoardPause(33);
    if (qlox_pci::BuildDmaChain(m.Handle(camera), static_cast<uint32_t>(width * height * 2),
                                slot.transferBuffer.data()) != 1)
        return -1;
    BoardPause(33);
    if (m.WriteReg(camera, reg::kResolution, value) != 1) return -1;
    BoardPause(33);
    // Reached only when the board took the size, so a failure leaves the live record at the old
    // one. MaxFrame comes before the two limits that use it, and the new width and height before
    // SetPciRandomFrames, which computes its register value from them.
    if (Running(slot)) {
        LiveInfo& live = slot.live;
        live.Resolution = static_cast<int32_t>(resolution);
        live.FrameWidth = width;
        live.FrameHeight = height;
        live.MaxFrame = FramesThatFit(slot, width, height);
        if (ManualMode(live.TriggerMode)) live.ManualAfterFrame = std::min(live.ManualAfterFrame, live.MaxFrame - 1);
        if (RandomMode(live.TriggerMode)) SetPciRandomFrames(camera, std::min(live.MaxFrame, live.RandomFrames));
    }
    return 1;
}

// Changes the slot only and writes no register; camera open sends the random frame count to the
// board afterwards.
int SelectPartition(int camera, int partition) {
    CameraSlot& slot = Module().Slot(camera);
    if (partition < 1 || partition > slot.settings.NumberOfPartition) return -1;
    slot.settings.CurrentPartition = partition;
    LiveInfo& live = slot.live;
    if (live.FrameWidth > 0 && live.FrameHeight > 0)
        live.MaxFrame = FramesThatFit(slot, live.FrameWidth, live.FrameHeight);
    if (ManualMode(live.TriggerMode)) live.ManualAfterFrame = std::min(live.ManualAfterFrame, live.MaxFrame - 1);
    live.RandomFrames = std::min(live.RandomFrames, live.MaxFrame);
    return 1;
}

// Address -1 asks for the live image, which needs a running camera; any other address needs a
// stopped one.
int ReadBoardMemory(int camera, int32_t address) {
    RhoModule& m = Module();
    if (m.Handle(camera) == INVALID_HANDLE_VALUE) return -1;
    CameraSlot& slot = m.Slot(camera);
    if (m.WriteReg(camera, reg::kMemoryStatus, 0) != 1) return -1;
    const bool live = address == -1;
    if (live != Running(slot)) return -1;
    if (!live && m.WriteReg(camera, reg::kMemoryAddress, static_cast<uint32_t>(address)) != 1) return -1;
    if (m.WriteReg(camera, reg::kMemoryStatus, kStartRead) != 1) return -1;
    BoardPause(live ? 34 : 1);
    const uint64_t since = kdx::Clock::Instance().NowMs();
    // A failed read gives -1, which has the busy bit set, so it counts as busy until the time
    // limit ends the wait.
    while (static_cast<uint32_t>(m.ReadReg(camera, reg::kMemoryStatus)) & kReadBusyBit) {
        if (kdx::Clock::Instance().NowMs() - since > kReadWaitMs) {
            m.WriteReg(camera, reg::kMemoryStatus, 0);
            return -1;
        }
    }
    if (m.WriteReg(camera, reg::kMemoryStatus, 0) != 1) return -1;
    // The result is kept until the end sequence is written, so a failed transfer also closes the
    // read.
    const int result = qlox_pci::StartDmaAndWait(m.Handle(camera));
    if (m.WriteReg(camera, reg::kMemoryStatus, kEndRead) != 1) return -1;
    if (m.WriteReg(camera, reg::kMemoryStatus, 0) != 1) return -1;
    return result;
}

int SetPciRandomFrames(int camera, int frames) {
    RhoModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!Running(slot)) return -1;
    LiveInfo& live = slot.live;
    // Zero becomes one frame, and the partition's capacity is the upper limit.
    live.RandomFrames = std::min(frames == 0 ? 1 : frames, live.MaxFrame);
    // The register counts in the units of FrameStep: two frames of 512 x 512 give 32768.
    const int32_t result = m.WriteReg(
        camera, reg::kRandomFrames,
        static_cast<uint32_t>(live.FrameWidth) * static_cast<uint32_t>(live.FrameHeight) *
            static_cast<uint32_t>(live.RandomFrames) / 16);
    BoardPause(33);
    return result;
}

// Levels 2, 3 and 4 give gains 3, 4 and 5; any other level falls back to gain 1 with code 4.
int SetPciGain(int camera, int level) {
    CameraSlot& slot = Module().Slot(camera);
    if (!Running(slot)) return -1;
    uint32_t code = 4;
    int32_t gain = 1;
    switch (level) {
    case 2: code = 0; gain = 3; break;
    case 3: code = 1; gain = 4; break;
    case 4: code = 3; gain = 5; break;
    default: break;
    }
    // Only bits 28 to 30 change: level 3 turns 0x00088090 into 0x10088090.
    const uint32_t word = (slot.settings.RegAccessCamera1 & ~(7u << 28)) | code << 28;
    if (StrobedModeWrite(camera, word) != 1) return -1;
    // Stored only after the write succeeded, and without bit 31.
    slot.settings.RegAccessCamera1 = word & ~0x80000000u;
    slot.live.Gain = gain;
    return 1;
}

}  // namespace qlox_rho
