// Frame read: a frame number becomes a board memory address (or the live
// image), the frame is read out of board memory by DMA into the camera's
// transfer buffer and converted into the caller's buffer. Also the partition, two-stage
// and random-event messages.
#include <algorithm>

#include "modules/pci_rho/access/rom_keeper.h"
#include "modules/pci_rho/rho_module.h"
#include "platform/held_flag.h"

namespace qlox_rho {

namespace {

constexpr uint32_t kRandomCentre = 0x6000000u;
constexpr uint32_t kRandomManual = 0x7000000u;
constexpr int kMaxBlocks = 64;

bool RandomEventMode(int32_t trigger) {
    const uint32_t top = static_cast<uint32_t>(trigger) & 0xFF000000u;
    return top == kRandomCentre || top == kRandomManual;
}

PartitionRecord& Current(CameraSlot& slot) {
    return slot.settings.partitions[static_cast<size_t>(slot.settings.CurrentPartition - 1)];
}

// While live, and for frame 0, the live image is read.
bool LiveTransfer(const CameraSlot& slot, int frame) { return slot.state != 0 || frame == 0; }

}  // namespace

const LiveInfo& TransferRecord(CameraSlot& slot, int frame) {
    return LiveTransfer(slot, frame) ? slot.live : Current(slot).live;
}

int NotifyRomKeeper(int device, int camera, int frame, bool raw, const uint8_t* buffer) {
    const HWND window = qlox_pci::FindRomKeeper("RhoPCI_RomKeeper");
    if (!window) return 0;
    CameraSlot& slot = Module().Slot(camera);
    const LiveInfo& record = TransferRecord(slot, frame);
    // A 512 x 512 frame of 3 bytes a pixel (colour) or 1 byte; the raw
    // mosaic and the raw diagnostic dump fill less of the caller's buffer
    // than that and are not sent.
    const bool fullFrame = record.FrameWidth == 512 && record.FrameHeight == 512 && !raw && !slot.rawOutput;
    const uint32_t bytes = slot.HardWareType == kColourKind ? 0xC0000u : 0x40000u;
    return qlox_pci::SendToRomKeeper(window, device, fullFrame ? buffer : nullptr, bytes);
}

uint32_t FrameAddress(const PartitionRecord& p, int frame) {
    const uint32_t fs = static_cast<uint32_t>(p.live.FrameWidth) * static_cast<uint32_t>(p.live.FrameHeight) / 16;
    const uint32_t i = static_cast<uint32_t>(frame - 1);
    if (RandomEventMode(p.live.TriggerMode)) {
        const int events = std::min(p.live.RandCenterManualTimes, kRandomEvents);
        uint32_t sum = 0;
        for (int j = 0; j < events; ++j) {
            const uint32_t frames = static_cast<uint32_t>(p.live.RandCenterFrames[static_cast<size_t>(j)]);
            sum += frames;
            if (sum > i) {
                const uint32_t f = i - (sum - frames);
                const uint32_t toEnd =
                    static_cast<uint32_t>(p.live.RandCenterManualStartToMemEndFrames[static_cast<size_t>(j)]);
                if (f < toEnd)
                    return static_cast<uint32_t>(p.MemoryRandCenterManualStartAddress[static_cast<size_t>(j)]) + f * fs;
                return static_cast<uint32_t>(p.MemoryRandCenterManualOffsetAddress[static_cast<size_t>(j)]) +
                       (f - toEnd) * fs;
            }
        }
        return static_cast<uint32_t>(p.MemoryStartAddress);
    }
    const uint32_t start = static_cast<uint32_t>(p.MemoryStartAddress);
    const uint32_t trigger = static_cast<uint32_t>(p.MemoryTriggerAddress);
    const uint32_t frames = static_cast<uint32_t>(p.live.MaxFrame);
    uint32_t address = trigger + i * fs;
    if (address < start) address = trigger + (static_cast<uint32_t>(frame) + frames - 2) * fs;
    if (address >= start + frames * fs) address -= frames * fs;
    return address;
}

int TransferPciFrame(int camera, int frame, bool raw, uint8_t* buffer, int bits) {
    RhoModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!buffer || slot.transferBuffer.empty()) return -1;
    // A property call that waits goes first. The lock is then held from
    // the record's size to the end of the conversion: property calls
    // change the record and the tables on other threads.
    kdx::WaitWhileFlagSet(m.propertyWaiting);
    std::lock_guard<std::recursive_mutex> lock(m.propertyLock);
    const bool live = LiveTransfer(slot, frame);
    const LiveInfo& record = TransferRecord(slot, frame);
    const int32_t address = live ? -1 : static_cast<int32_t>(FrameAddress(Current(slot), frame));
    const size_t width = static_cast<size_t>(std::max(record.FrameWidth, 0));
    const size_t height = static_cast<size_t>(std::max(record.FrameHeight, 0));
    // The record's size must lie inside what the transfer buffer holds.
    if (width * height > slot.transferBuffer.size()) return -1;
    if (ReadBoardMemory(camera, address) != 1) return -1;
    if (slot.rawOutput) {
        if (width * 10 > slot.transferBuffer.size()) return -1;
        ExtractRawBytes(static_cast<int>(width), slot.transferBuffer.data(), buffer);
        return 1;
    }
    // The frame leaves in the orientation of the record it came from.
    const bool converted = ConvertPixels(slot, ChooseOutput(slot, raw, bits), record.ImageProcessMode,
                                         static_cast<uint32_t>(width), static_cast<uint32_t>(height), buffer);
    return converted ? 1 : -1;
}

int GetPartitionBlockList(int camera, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!out) return -1;
    for (int p = 0; p < slot.settings.NumberOfPartition; ++p)
        out[p] = slot.settings.partitions[static_cast<size_t>(p)].BlockSize;
    return slot.settings.NumberOfPartition;
}

int SetPartitionBlockList(int camera, int count, const int32_t* values) {
    CameraSlot& slot = Module().Slot(camera);
    // A camera has eight partition records: a count outside 1-8 is refused.
    if (!values || count < 1 || count > kMaxPartitions) return -1;
    int sum = 0;
    for (int j = 0; j < count; ++j) {
        if (values[j] <= 0) return -1;
        sum += values[j];
        if (sum > kMaxBlocks) return -1;
    }
    CameraSettings& s = slot.settings;
    const int width = std::max(slot.live.FrameWidth, 1), height = std::max(slot.live.FrameHeight, 1);
    for (int j = 0; j < count; ++j) {
        PartitionRecord& p = s.partitions[static_cast<size_t>(j)];
        if (p.BlockSize == 0) p = s.partitions[0];
        const bool changed = p.BlockSize != values[j] || count != s.NumberOfPartition;
        p.BlockSize = values[j];
        if (changed) {
            p.live.MaxFrame = (((1 << 30) / width / height) * slot.MemoryUnit) / (16 * slot.MemoryUnit) * p.BlockSize;
            p.MemoryTwoStageOnAddress = -1;
            p.MemoryTwoStageOffAddress = -1;
            p.MemoryTwoStageFrameDev = 0;
            p.FrameStep = width * height / 16;
        }
    }
    for (int j = count; j < kMaxPartitions; ++j) s.partitions[static_cast<size_t>(j)].BlockSize = 0;
    s.NumberOfPartition = count;
    s.CurrentPartition = std::min(s.CurrentPartition, count);
    SelectPartition(camera, s.CurrentPartition);
    return 1;
}

int GetPartitionInfo(int camera, int32_t* a, int32_t* b, int32_t* c) {
    CameraSlot& slot = Module().Slot(camera);
    if (!a || !b || !c) return -1;
    const int width = std::max(slot.live.FrameWidth, 1), height = std::max(slot.live.FrameHeight, 1);
    *a = kMaxPartitions;
    *b = 16;
    *c = ((1 << 26) / width / height) * slot.MemoryUnit;
    return 1;
}

int GetTwoStageTriggerInfo(int camera, int32_t* a, int32_t* b, int32_t* c) {
    CameraSlot& slot = Module().Slot(camera);
    if (!a || !b || !c) return -1;
    const PartitionRecord& p = Current(slot);
    if (p.MemoryTwoStageOnAddress == -1 && p.MemoryTwoStageOffAddress == -1) {
        *a = *b = *c = -1;
        return 0;
    }
    const int32_t fs = std::max(p.live.FrameWidth * p.live.FrameHeight / 16, 1);
    const int32_t base = p.MemoryStartAddress;
    auto toFrame = [&](int32_t address) {
        return (address == -1 || address == 1) ? address : (address - base - 1) / fs + 2;
    };
    *a = toFrame(p.MemoryTwoStageOnAddress);
    *b = p.MemoryTwoStageOffAddress == -1 ? -1 : std::min(toFrame(p.MemoryTwoStageOffAddress), p.live.MaxFrame);
    *c = p.MemoryTwoStageFrameDev;
    return 1;
}

int GetRandCenterManualFrames(int camera, const int32_t* event, int32_t* out) {
    CameraSlot& slot = Module().Slot(camera);
    if (!event || !out) return -1;
    const LiveInfo& record = slot.state != 0 ? slot.live : Current(slot).live;
    const int k = *event;
    // Events are numbered from 1.
    if (k < 1 || k > record.RandCenterManualTimes || k > kRandomEvents) return -1;
    *out = record.RandCenterFrames[static_cast<size_t>(k - 1)];
    return 1;
}

}  // namespace qlox_rho
