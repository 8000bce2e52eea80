// Camera open and close: the transfer buffer, the board reset, the default
// settings of a camera that has none stored, the partition in use, and the
// control and mode words written to the board.
#include <algorithm>

#include "modules/pci2/pci2_module.h"

namespace qlox_pci2 {

namespace {

void SetDefaults(CameraSlot& slot) {
    slot.state = 1;
    slot.RegAccessCamera1 = kDefaultControlWord;
    slot.RegAccessCamera2 = 0;
    slot.ExtOut1Mode = slot.ExtOut2Mode = slot.ExtOut1Nega = slot.ExtOut2Nega = 0;
    slot.NumberOfPartition = slot.CurrentPartition = 1;
    slot.partitions[0].BlockSize = slot.TotalBlocks();
    LiveInfo& live = slot.live;
    live = LiveInfo();
    live.MaxFrame = slot.MemoryUnit * 544;
    live.FrameRate = 250;
    live.ShutterSpeed = 250;
    live.TriggerMode = 0;
    live.ManualAfterFrame = live.MaxFrame / 2;
    live.RandomFrames = 1;
    live.FrameWidth = 512;
    live.FrameHeight = 480;
    live.Resolution = 512 << 16 | 480;
    live.colorTempGain = {20, 18, 19};
    // A monochrome head converts through the red table alone, at gain 1 as
    // its stored settings load.
    if (!(slot.HardWareType & 1)) live.colorTempGain[0] = 16;
    PartitionRecord& first = slot.partitions[0];
    first.live = live;
    first.MemoryStartAddress = first.MemoryTriggerAddress = 0;
    first.frameUnits = 512 * 480 / 2;
}

}  // namespace

int OpenPciCamera(int camera) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (slot.opened) return 1;
    slot.transferBuffer.assign(kTransferBufferBytes, 0);
    m.WriteReg(camera, reg::kReset, 0);
    BoardPause(70);
    for (size_t p = 1; p < kMaxPartitions; ++p) {
        slot.partitions[p].BlockSize = 0;
        slot.partitions[p].wrapped = 1;
    }
    if (LoadPciCameraSettings(camera) == 1) {
        // The partitions in use end before the first without memory (the
        // load refuses a first partition without any).
        int used = 0;
        while (used < slot.NumberOfPartition && slot.partitions[static_cast<size_t>(used)].BlockSize != 0) {
            PartitionRecord& p = slot.partitions[static_cast<size_t>(used)];
            p.frameUnits = static_cast<uint32_t>(p.live.FrameWidth * p.live.FrameHeight / 2);
            ++used;
        }
        slot.NumberOfPartition = used;
        slot.CurrentPartition = std::min(slot.CurrentPartition, used);
        slot.state = 1;
    } else {
        SetDefaults(slot);
        ComputeChannelLuts(camera);
    }
    BoardPause(33);
    if (slot.Current().BlockSize > slot.TotalBlocks()) slot.Current().BlockSize = slot.TotalBlocks();
    SetPci2Partition(camera, slot.CurrentPartition);
    ComputeChannelLuts(camera);

    m.WriteReg(camera, reg::kCommand, 0);
    BoardPause(33);
    m.WriteReg(camera, reg::kControl, slot.RegAccessCamera1);
    BoardPause(33);
    m.WriteReg(camera, reg::kMode, slot.RegAccessCamera2);
    BoardPause(33);
    SetPci2Resolution(camera, static_cast<uint32_t>(slot.live.Resolution));
    BoardPause(33);
    m.WriteReg(camera, reg::kEndAddress, 0);
    BoardPause(33);
    LoadDefectList(slot);
    BoardPause(33);

    slot.RegAccessCamera2 = (slot.RegAccessCamera2 & 0x1FFFFFFFu) | (uint32_t{slot.boardConfiguration} & 7u) << 29;
    m.WriteReg(camera, reg::kMode, slot.RegAccessCamera2);
    if (slot.RegAccessCamera2 & kSlaveSyncBit)
        EnterPci2ExternalSync(camera, (slot.RegAccessCamera2 & kSlaveSyncMode4Bit) ? 4 : 3);
    ApplyRandomFrames(camera, slot.live.RandomFrames);
    slot.opened = 1;
    return 1;
}

int ClosePciCamera(int camera) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!slot.opened) return 1;
    SavePciCameraSettings(camera);
    m.WriteReg(camera, reg::kMode, slot.RegAccessCamera2 & kModeWordKeepMask);
    BoardPause(33);
    slot.transferBuffer.clear();
    slot.transferBuffer.shrink_to_fit();
    m.WriteReg(camera, reg::kControl, (slot.RegAccessCamera1 & 0xFF000000u) | kDefaultControlWord);
    slot.opened = 0;
    return 1;
}

}  // namespace qlox_pci2
