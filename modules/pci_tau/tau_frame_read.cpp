// Frame read: the live frame, or a recorded frame of the current
// partition counted from its trigger frame, is fetched from the board by
// DMA into the camera's frame buffer under the board lock, its defective
// pixels are repaired, and it is converted into the caller's image.
#include <algorithm>

#include "modules/pci_tau/tau_module.h"
#include "platform/clock.h"

namespace qlox_tau {

namespace {

constexpr uint32_t kLive = 0xFFFFFFFFu;
constexpr uint32_t kReadBusyBit = 1u << 9;
constexpr DWORD kReadOutWaitMs = 100;

// Waits (at most 100 ms) while the board copies the frame to its output stage.
void WaitReadOut(int camera) {
    const DWORD since = GetTickCount();
    while (static_cast<uint32_t>(Module().ReadReg(camera, reg::kStatus)) & kReadBusyBit)
        if (GetTickCount() - since > kReadOutWaitMs) break;
}

// The memory address of a recorded frame: frame 1 is the trigger frame,
// the ring holds `MaxFrame` frames from the partition's start.
uint32_t RecordedAddress(const PartitionRecord& p, int32_t frame) {
    const int64_t T = p.MemoryTriggerAddress, S = p.MemoryStartAddress, s = p.FrameStride;
    const int64_t M = p.info.MaxFrame;
    int64_t address = T + (int64_t{frame} - 1) * s;
    if (address < S) address = T + (int64_t{frame} + M - 2) * s;
    if (address >= S + M * s) address -= M * s;
    // A frame number far outside the ring (which the callers do not ask
    // for) reads the ring's first frame rather than an address past it.
    if (address < S || address >= S + M * s) address = S;
    return static_cast<uint32_t>(address);
}

}  // namespace

int ReadBoardMemory(int camera, uint32_t address) {
    TauModule& m = Module();
    const CameraSlot& slot = m.Slot(camera);
    if (m.Handle(camera) == INVALID_HANDLE_VALUE) return -1;
    const bool live = address == kLive;
    if (live) {
        if (slot.state == 0) return -1;
        if (m.WriteReg(camera, reg::kStatus, 0) != 1 || m.WriteReg(camera, reg::kStatus, 8) != 1) return -1;
    } else {
        if (slot.state != 0) return -1;
        if (m.WriteReg(camera, reg::kAddress, address) != 1) return -1;
        BoardPause(2);
        if (m.WriteReg(camera, reg::kStatus, 0) != 1 || m.WriteReg(camera, reg::kStatus, 32) != 1) return -1;
    }
    WaitReadOut(camera);
    BoardPause(1);
    if (m.WriteReg(camera, reg::kStatus, 0) != 1) return -1;
    BoardPause(1);
    const int dma = qlox_pci::StartDmaAndWait(m.Handle(camera));
    if (m.WriteReg(camera, reg::kStatus, live ? 16 : 64) != 1) return -1;
    if (m.WriteReg(camera, reg::kStatus, 0) != 1) return -1;
    return dma == -1 ? -1 : dma;
}

int TransferPciFrame(int camera, int32_t frame, bool raw, uint8_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    // The lock is held from the camera's state to the end of the
    // conversion: property calls change the record's size, tables and
    // defect list on other threads.
    BoardLock lock(false);
    uint32_t address = kLive;
    if (slot.state == 0) address = RecordedAddress(slot.Current(), frame);
    ReadBoardMemory(camera, address);  // a failed read converts what the buffer holds
    const LiveInfo& settings = slot.Record();
    const uint32_t w = static_cast<uint32_t>(settings.FrameWidth), h = static_cast<uint32_t>(settings.FrameHeight);
    if (w == 0 || h == 0 || w > kSensorWidth || h > kSensorHeight) return 1;
    if (settings.DefectCorrection && !slot.defects.empty())
        CorrectDefects(slot.frameBuffer.data(), w, h, slot.defects, slot.Colour());
    ConvertFrame(slot, settings, raw, out);
    return 1;
}

}  // namespace qlox_tau
