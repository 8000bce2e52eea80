// Opening and closing a TauPCI camera: the frame buffer, the stored or
// default settings, the board's control words and frame size, and the
// defect list of the head.
#include "modules/pci_tau/tau_module.h"

namespace qlox_tau {

// The state must be set before the tables are computed, and the live block must be complete before
// it is copied into the first partition's record.
void SetDefaultSettings(CameraSlot& slot) {
    slot.state = 1;
    slot.RegAccessCamera = 0x300;
    slot.RegAccessBoard = 0x4000000;
    slot.ExtOut1Mode = slot.ExtOut2Mode = slot.ExtOut1Nega = 0;
    slot.ExtOut2Nega = 1;
    slot.NumberOfPartition = slot.CurrentPartition = 1;
    PartitionRecord& p = slot.partitions[0];
    // The single default partition takes all the memory, sixteen blocks per memory unit.
    p.BlockSize = slot.MemoryUnit * 16;
    LiveInfo& l = slot.live;
    l.MaxFrame = slot.MemoryUnit * 1024;
    l.FrameRate = 500;
    l.ShutterSpeed = 500;
    l.TriggerMode = kTriggerStart;
    l.ManualAfterFrame = l.MaxFrame / 2;
    l.RandomFrames = 1;
    l.FrameWidth = static_cast<int32_t>(kSensorWidth);
    l.FrameHeight = static_cast<int32_t>(kSensorHeight);
    // The width sits in the upper 16 bits and the height in the lower 16.
    l.Resolution = static_cast<int32_t>(kSensorWidth << 16 | kSensorHeight);
    l.Gamma = 100;
    l.Gain = 1;
    l.SlaveMode = 0;
    l.ResetTrigger = 0;
    l.SensorBitshift = 0;
    l.DefectCorrection = 1;
    l.ColorTempreture = 0;
    l.ColorTempR = 22;
    l.ColorTempG = 16;
    l.ColorTempB = 35;
    l.UserColorTempR = l.UserColorTempG = l.UserColorTempB = 16;
    l.ImageProcessMode = 0;
    ComputeChannelLuts(slot);
    // Copied after ComputeChannelLuts, so the record carries finished tables too.
    p.info = l;
    p.MemoryStartAddress = p.MemoryTriggerAddress = 0;
    p.FrameStride = kSensorWidth * kSensorHeight / 10;
    // This is the address where the last frame starts, not the last unit of memory.
    p.MemoryEndAddress = static_cast<uint32_t>(l.MaxFrame - 1) * p.FrameStride;
}

// A second open returns 1 at once and leaves the board alone. The settings are in place before the
// control words and the resolution are sent, because those come from the slot.
int OpenPciCamera(int camera) {
    TauModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (slot.open) return 1;
    slot.frameBuffer.assign(kFrameBufferBytes, 0);
    slot.mosaic.assign(size_t{kSensorWidth} * kSensorHeight, 0);
    slot.work.assign(size_t{kSensorWidth} * kSensorHeight * 3, 0);
    m.WriteReg(camera, reg::kReset, 0);
    BoardPause(70);
    // Sizes left from an earlier use are cleared before loading, as the count below stops at the
    // first size of 0.
    for (int k = 1; k < kMaxPartitions; ++k) slot.partitions[static_cast<size_t>(k)].BlockSize = 0;

    if (LoadPciCameraSettings(camera) == 1) {
        int kept = 0;
        for (int k = 0; k < slot.NumberOfPartition; ++k) {
            PartitionRecord& p = slot.partitions[static_cast<size_t>(k)];
            if (p.BlockSize == 0) break;
            // The stride is worked out again from the stored frame size.
            p.FrameStride = static_cast<uint32_t>(p.info.FrameWidth * p.info.FrameHeight / 10);
            ++kept;
        }
        // Stored sizes of 8, 8, 0 with a count of 3 leave two partitions.
        slot.NumberOfPartition = kept;
        slot.state = 1;
    } else {
        SetDefaultSettings(slot);
    }

    BoardPause(33);
    SetPciPartition(camera, slot.CurrentPartition);
    ComputeChannelLuts(slot);
    m.WriteReg(camera, reg::kCommand, 0);
    BoardPause(33);
    m.WriteReg(camera, reg::kCameraControl, slot.RegAccessCamera);
    BoardPause(33);
    m.WriteReg(camera, reg::kBoardControl, slot.RegAccessBoard);
    BoardPause(33);
    SetPciResolution(camera, slot.live.Resolution);
    BoardPause(33);
    m.WriteReg(camera, reg::kAddress, 0);
    BoardPause(33);
    // This must run while slot.open is still false: only then does the call load the file into the
    // cache, and only then are null outputs accepted.
    ReadPixelDefectFile(camera, nullptr, nullptr);
    BoardPause(33);
    slot.open = true;
    return 1;
}

int ClosePciCamera(int camera) {
    TauModule& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (!slot.open) return 1;
    SavePciCameraSettings(camera);
    slot.frameBuffer.clear();
    // Clearing alone keeps the capacity, so the vectors are also asked to give their memory back.
    slot.frameBuffer.shrink_to_fit();
    slot.mosaic.clear();
    slot.mosaic.shrink_to_fit();
    slot.work.clear();
    slot.work.shrink_to_fit();
    // The upper half of the control word is kept and the lower half goes back to its default
    // 0x300.
    m.WriteReg(camera, reg::kCameraControl, (slot.RegAccessCamera & 0xFFFF0000u) | 0x300);
    slot.open = false;
    return 1;
}

}  // namespace qlox_tau
