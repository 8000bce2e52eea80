// Camera open and close with the camera's buffers and defaults, the EEPROM
// identity write and the table upload of the board service.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "modules/pci_rho/lut/rho_lut.h"
#include "modules/pci_rho/rho_board_control.h"
#include "modules/pci_rho/rho_head_data.h"
#include "modules/pci_rho/rho_module.h"
#include "modules/pci_rho/rho_properties.h"
#include "modules/pci_rho/rho_registry.h"
#include "platform/clock.h"

namespace qlox_rho {

namespace {

// Takes one camera from closed to usable and back, and writes the head's identity and table.
// Opening allocates the buffers, resets the board and waits for its ready bit, then takes the
// stored settings or, if none load, the defaults. Only then are the registers programmed, because
// their values come from those settings. The steps share the camera's CameraSlot, and slot.open is
// set last, so an open that fails on the way leaves the camera closed. Closing saves the settings
// before it drops the chain and the buffers.
constexpr uint32_t kReadyBit = 1u << 4;
constexpr uint32_t kReadyWaitMs = 1000;
constexpr uint32_t kDefaultModeWord = 0x88090;
constexpr uint32_t kSyncControlMask = 0x1E1FFFFF;  // bits 21-24 and 29-31 cleared
constexpr uint32_t kSyncInputBit = 1u << 21;
constexpr uint32_t kSlaveBit = 1u << 23;
constexpr uint32_t kSecondSyncBit = 1u << 24;

// Ends the driver's chain before the buffer it points at is released: a
// refused build leaves no chain, so no later start can write into it.
void ForgetChain(int camera) { qlox_pci::BuildDmaChain(Module().Handle(camera), 0, nullptr); }

// The numbers agree with each other: a 512 x 512 frame gives (1 << 30) / 512 / 512 = 4096 frames
// per memory unit when all 16 blocks are in the partition, and a frame step of 512 * 512 / 16 =
// 16384. Change the size and all of them must follow.
void SetDefaults(CameraSlot& slot) {
    CameraSettings& s = slot.settings;
    LiveInfo& live = slot.live;
    s.RegAccessCamera1 = kDefaultModeWord;
    s.RegAccessCamera2 = 0;
    s.ExtOut1Mode = s.ExtOut2Mode = s.ExtOut1Nega = s.ExtOut2Nega = 0;
    s.NumberOfPartition = 1;
    s.CurrentPartition = 1;
    live = LiveInfo();
    live.MaxFrame = 4096 * slot.MemoryUnit;
    live.FrameRate = 500;
    live.ShutterSpeed = 500;
    live.TriggerMode = 0;
    live.ManualAfterFrame = live.MaxFrame / 2;
    live.RandomFrames = 1;
    live.FrameWidth = 512;
    live.FrameHeight = 512;
    // Width goes in the upper half and height in the lower, the order in which SetPciResolution
    // takes them apart.
    live.Resolution = 512 << 16 | 512;
    live.ColorTempreture = 0;
    live.Gain = 1;
    live.SlaveMode = live.ResetTrigger = live.SensorBitshift = 0;
    live.ColorBalance = {16, 16, 16};
    live.UserColorBalance = {16, 16, 16};
    live.ImageProcessMode = 0;
    PartitionRecord& p = s.partitions[0];
    p.BlockSize = 16;
    // The partition keeps a copy, so every live field has to be filled in before this line.
    p.live = live;
    p.MemoryStartAddress = 0;
    p.MemoryTriggerAddress = 0;
    p.FrameStep = 16384;
    p.MemoryEndAddress = live.MaxFrame * p.FrameStep - 1;
    s.SensorBitshift = 0;
    s.LutMode = 0;
    s.UserLut = rho_lut::NeutralLut();
    s.FreeUserLut = 0;
}

// Reads at least once before it looks at the clock, then polls with a pause of 1 until the bit
// shows or more than 1000 ms have gone by.
bool WaitReady(int camera) {
    const uint64_t since = kdx::Clock::Instance().NowMs();
    for (;;) {
        // A failed read (-1) is no ready bit.
        const int32_t status = Module().ReadReg(camera, reg::kMemoryStatus);
        if (status != -1 && (static_cast<uint32_t>(status) & kReadyBit)) return true;
        if (kdx::Clock::Instance().NowMs() - since > kReadyWaitMs) return false;
        BoardPause(1);
    }
}

}  // namespace

int OpenPciCamera(int camera) {
    RhoModule& m = Module();
    if (camera < 1 || camera > kMaxBoards) return 0;
    CameraSlot& slot = m.Slot(camera);
    if (slot.open) return 1;
    ForgetChain(camera);
    // The buffer counts 16-bit words, hence half the byte size.
    slot.transferBuffer.assign(kTransferBufferBytes / 2, 0);
    if (slot.pixelGain.empty()) slot.pixelGain.assign(kPixelGainWords, 0);
    slot.settings.ColorBalanceWords.fill(16);
    const auto& presets = rho_lut::LutPresets();
    std::copy(presets.begin(), presets.end(), slot.settings.LutPresets.begin());
    slot.settings.SensorBitshift = 0;
    slot.rawOutput = false;

    m.WriteReg(camera, reg::kReset, 0);
    BoardPause(70);
    if (!WaitReady(camera)) return 0;
    // Cleared before the load, so a partition that the load does not fill has no blocks and ends
    // the list below.
    for (int p = 2; p <= kMaxPartitions; ++p) slot.settings.partitions[static_cast<size_t>(p - 1)].BlockSize = 0;

    if (LoadPciCameraSettings(camera) == 1) {
        // A partition without blocks ends the stored list.
        CameraSettings& s = slot.settings;
        // Partition 1 is kept even without blocks. With three partitions stored and none in the
        // second, p = 2 cuts the number to 1.
        for (int p = 1; p <= s.NumberOfPartition; ++p) {
            PartitionRecord& record = s.partitions[static_cast<size_t>(p - 1)];
            if (record.BlockSize == 0 && p > 1) {
                s.NumberOfPartition = p - 1;
                break;
            }
            record.FrameStep = record.live.FrameWidth * record.live.FrameHeight / 16;
        }
        // The cut may have removed the partition that was selected.
        s.CurrentPartition = std::min(s.CurrentPartition, s.NumberOfPartition);
    } else {
        SetDefaults(slot);
    }
    // Must precede the calls below: with state 0, SetPciResolution leaves the live record alone,
    // and SetPciRandomFrames and SetPciGain return -1.
    slot.state = 1;

    BoardPause(33);
    PartitionRecord& current = slot.settings.partitions[static_cast<size_t>(slot.settings.CurrentPartition - 1)];
    // Done before SelectPartition, which derives MaxFrame from this block size.
    if (current.BlockSize > 16 * slot.MemoryUnit) current.BlockSize = 16;
    SelectPartition(camera, slot.settings.CurrentPartition);
    RecomputeCameraLut(camera);

    m.WriteReg(camera, reg::kCommand, 0);
    BoardPause(33);
    m.WriteReg(camera, reg::kMode, slot.settings.RegAccessCamera1);
    BoardPause(33);
    m.WriteReg(camera, reg::kControl, slot.settings.RegAccessCamera2);
    BoardPause(33);
    SetPciResolution(camera, static_cast<uint32_t>(slot.live.Resolution));
    m.WriteReg(camera, reg::kMemoryAddress, 0);
    BoardPause(33);
    const uint32_t control = slot.settings.RegAccessCamera2;
    if (control & kSlaveBit) {
        const bool input = control & kSyncInputBit, second = control & kSecondSyncBit;
        // Input and second bit together give mode 4, input alone 3, second alone 2, neither 1.
        SetPciSyncMode(camera, input && second ? 4 : input ? 3 : second ? 2 : 1);
    }

    SetPciRandomFrames(camera, slot.live.RandomFrames);
    // SetPciGain takes a level one below the gain: a stored gain of 3 goes in as level 2 and comes
    // back as 3.
    SetPciGain(camera, slot.live.Gain - 1);

    if (ReadHeadInformation(camera) != 1) return 0;

    LoadPciPixelGain(camera);

    // With the error code passed in, a failed lookup yields an empty path instead of an exception.
    std::error_code ec;
    m.workingDirectory = std::filesystem::current_path(ec).string();
    slot.open = true;
    return 1;
}

int ClosePciCamera(int camera) {
    RhoModule& m = Module();
    if (camera < 1 || camera > kMaxBoards) return 1;
    CameraSlot& slot = m.Slot(camera);
    if (!slot.open) return 1;
    SavePciCameraSettings(camera);
    if (slot.settings.RegAccessCamera2 & kSlaveBit) {
        // Only the register loses the sync bits; the setting keeps them, so the slot still
        // describes a slave.
        m.WriteReg(camera, reg::kControl, slot.settings.RegAccessCamera2 & kSyncControlMask);
        BoardPause(33);
    }
    ForgetChain(camera);
    slot.transferBuffer.clear();
    // clear() alone would keep the capacity.
    slot.transferBuffer.shrink_to_fit();
    slot.pixelGain.clear();
    slot.pixelGain.shrink_to_fit();
    // The top byte, which holds the gain code, survives while the rest returns to the default:
    // code 4 gives 0x40088090.
    m.WriteReg(camera, reg::kMode, (slot.settings.RegAccessCamera1 & 0xFF000000u) | kDefaultModeWord);
    slot.open = false;
    return 1;
}

// The caller supplies kEepromIdentityWords words, stored two address steps apart. The slot is then
// put back to one partition of 16 blocks.
int WriteEepromIdentity(int camera, const uint16_t* words) {
    RhoModule& m = Module();
    HANDLE handle = m.Handle(camera);
    for (int i = 0; i < kEepromIdentityWords; ++i)
        qlox_pci::WriteEepromWord(handle, kEepromIdentityAddress + 2 * static_cast<uint32_t>(i), words[i]);
    CameraSlot& slot = m.Slot(camera);
    slot.deviceVersion = words[8];
    slot.settings.NumberOfPartition = 1;
    slot.settings.CurrentPartition = 1;
    slot.settings.partitions[0].BlockSize = 16;
    return 1;
}

// The count covers only the entries behind the header, so the caller's array must hold
// kHeadTableHeaderWords more. A negative count sends the header alone.
int UploadBoardTable(int camera, const uint32_t* words, int count) {
    RhoModule& m = Module();
    const int n = std::clamp(count, 0, kMaxDefects);
    m.WriteReg(camera, reg::kTableMode, 3);
    BoardPause(33);
    for (int i = 0; i < n + kHeadTableHeaderWords; ++i) {
        m.WriteReg(camera, reg::kTableData, words[i]);
        BoardPause(33);
    }
    // Mode 0 ends the upload begun with mode 3, and the answer is the result of this write alone.
    const int32_t result = m.WriteReg(camera, reg::kTableMode, 0);
    BoardPause(33);
    return result;
}

}  // namespace qlox_rho
