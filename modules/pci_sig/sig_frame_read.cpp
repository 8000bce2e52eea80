// Frame read: one live or recorded frame out of board memory by DMA into
// the camera's frame buffer, then converted into the caller's image.
#include <algorithm>

#include "modules/pci_rho/access/pci_board_access.h"
#include "modules/pci_rho/access/rom_keeper.h"
#include "modules/pci_sig/sig_converters.h"
#include "modules/pci_sig/sig_module.h"
#include "platform/clock.h"
#include "platform/held_flag.h"

namespace qlox_sig {

namespace {

constexpr uint32_t kStartRead = 32;
constexpr uint32_t kEndRead = 16;
constexpr uint32_t kReadBusyBit = 1u << 9;
constexpr uint64_t kClearAfterMs = 60;
constexpr uint64_t kReadGiveUpMs = 1000;
constexpr int kRawDumpLines = 10;

}  // namespace

int ReadBoardMemory(int camera, int32_t address, uint32_t samples) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (m.Handle(camera) == INVALID_HANDLE_VALUE) return -1;
    // The chain the driver holds must lie inside the frame buffer.
    if (samples == 0 || size_t{samples} > slot.frame.size()) return -1;
    if (m.WriteReg(camera, reg::kStatus, 0) != 1) return -1;
    if (address == -1) {
        if (!slot.liveOn) return -1;
    } else {
        if (slot.liveOn) return -1;
        if (m.WriteReg(camera, reg::kAddress, static_cast<uint32_t>(address)) != 1) return -1;
    }
    if (m.WriteReg(camera, reg::kStatus, kStartRead) != 1) return -1;
    BoardPause(1);
    if (address == -1) BoardPause(33);
    auto& clock = kdx::Clock::Instance();
    const uint64_t since = clock.NowMs();
    for (;;) {
        const int32_t status = m.ReadReg(camera, reg::kStatus);
        if (status == -1) return -1;
        if (!(static_cast<uint32_t>(status) & kReadBusyBit)) break;
        const uint64_t waited = clock.NowMs() - since;
        // A read that never ends is given up rather than waited on for ever.
        if (waited > kReadGiveUpMs) return -1;
        if (waited > kClearAfterMs) m.WriteReg(camera, reg::kStatus, 0);
        BoardPause(1);
    }
    if (m.WriteReg(camera, reg::kStatus, 0) != 1) return -1;
    const int dma = qlox_pci::StartDmaAndWait(m.Handle(camera));
    if (m.WriteReg(camera, reg::kStatus, kEndRead) != 1 || m.WriteReg(camera, reg::kStatus, 0) != 1) return -1;
    return dma;
}

int TransferFrame(int camera, int frame, bool raw, uint8_t* buffer, int bits) {
    SigModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!buffer) return -1;
    kdx::WaitWhileFlagSet(m.propertyWaiting);
    // The busy flag is held from the record's size to the end of the
    // conversion: property calls change the record on other threads.
    FrameBusy busy;
    const bool live = slot.liveOn || frame == 0;
    const LiveInfo& record = live ? slot.live : slot.Current().live;
    const int32_t address = live ? -1 : static_cast<int32_t>(RecordedFrameAddress(slot, frame));
    const uint32_t width = static_cast<uint32_t>(std::clamp(record.FrameWidth, 0, kSensor));
    const uint32_t height = static_cast<uint32_t>(std::clamp(record.FrameHeight, 0, kSensor));
    if (ReadBoardMemory(camera, address, width * height) != 1) return -1;
    if (slot.rawOutput) {
        const size_t n = std::min<size_t>(size_t{kRawDumpLines} * width, size_t{width} * height);
        for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(slot.frame[i] >> 2);
        return 1;
    }
    ConvertFrame(slot, ChooseConverter(slot, raw, bits), record, width, height, buffer);
    return 1;
}

int NotifyRomKeeper(int camera, int device) {
    const HWND window = qlox_pci::FindRomKeeper("SigPCI_RomKeeper");
    if (!window) return 0;
    CameraSlot& slot = Module().Slot(camera);
    if (slot.live.FrameWidth != kSensor || slot.live.FrameHeight != kSensor) return 0;
    const bool colour = slot.HardWareType == kColourKind;
    const uint32_t bytes = colour ? 0x600000u : 0x200000u;
    if (slot.output16.size() * sizeof(uint16_t) < bytes) return 0;
    {
        // A 16-bit copy of the full frame, unturned, from the samples the
        // transfer left in the frame buffer.
        FrameBusy busy;
        ConvertFrame(slot, colour ? Converter::Colour16 : Converter::Mono16, slot.live, kSensor, kSensor,
                     reinterpret_cast<uint8_t*>(slot.output16.data()), 0);
    }
    return qlox_pci::SendToRomKeeper(window, device, slot.output16.data(), bytes);
}

int TransferFrameUseGain(int camera, uint8_t* buffer) {
    CameraSlot& slot = Module().Slot(camera);
    if (!buffer || !slot.liveOn) return -1;
    uint32_t& flags = slot.settings.debugFlags;
    const uint32_t kept = flags;
    flags = (flags & ~(debug::kGainTable | debug::kLineLag)) | debug::kHeadUnity | debug::kOffset;
    const LiveInfo& record = slot.live;
    const uint32_t width = static_cast<uint32_t>(std::clamp(record.FrameWidth, 0, kSensor));
    const uint32_t height = static_cast<uint32_t>(std::clamp(record.FrameHeight, 0, kSensor));
    int result;
    {
        FrameBusy busy;
        result = ReadBoardMemory(camera, -1, width * height);
        if (result == 1) ConvertFrame(slot, Converter::Raw16, record, width, height, buffer, 0);
    }
    // The gain-table, offset and head-unity switches come back as they
    // were; the line-lag correction stays off.
    flags = (kept & ~debug::kLineLag);
    return result;
}

}  // namespace qlox_sig
