// Camera open and close with the camera's buffers and defaults, and the
// EEPROM identity write and head table upload of the board service.
#include <algorithm>
#include <filesystem>

#include "modules/pci_rho/access/pci_board_access.h"
#include "modules/pci_rho/lut/rho_lut.h"
#include "modules/pci_sig/sig_module.h"
#include "platform/clock.h"

namespace qlox_sig {

namespace {

constexpr uint32_t kReadyBit = 1u << 4;
constexpr uint64_t kReadyWaitMs = 1000;
constexpr uint32_t kDefaultDebugFlags = debug::kGainTable | debug::kOffset | debug::kHeadUnity;

// Ends the driver's chain before the buffer it points at is released.
void ForgetChain(int camera) { qlox_pci::BuildDmaChain(Module().Handle(camera), 0, nullptr); }

// Fills empty vectors only, so an open that is repeated after a ready timeout reuses the buffers
// already there.
template <class T>
void Allocate(std::vector<T>& v, size_t n) {
    if (v.empty()) v.assign(n, T{});
}

// The LUT tables' outer thirds: 0 below the levels, the maximum above.
template <class T>
void FrameLut(std::vector<T>& lut, T maximum) {
    std::fill(lut.begin(), lut.begin() + 1024, T{0});
    std::fill(lut.begin() + 2048, lut.end(), maximum);
}

// Polls until the ready bit appears or more than 1000 ms have passed; the register is read at
// least once.
bool WaitReady(int camera) {
    auto& clock = kdx::Clock::Instance();
    const uint64_t since = clock.NowMs();
    for (;;) {
        const int32_t status = Module().ReadReg(camera, reg::kStatus);
        // A failed read returns -1, which has every bit set and would otherwise pass as ready.
        if (status != -1 && (static_cast<uint32_t>(status) & kReadyBit)) return true;
        if (clock.NowMs() - since > kReadyWaitMs) return false;
    }
}

// Gives partition 1 the whole memory and the full sensor. With MemoryUnit 1 and 100 frames per
// block, the block size is 8, MaxFrame 800 and ManualAfterFrame 400. The live settings and the
// partition's copy start out equal.
void SetDefaults(CameraSlot& slot) {
    slot.RegAccessCamera2 = 0;
    slot.ExtOut1Mode = slot.ExtOut2Mode = slot.ExtOut1Nega = slot.ExtOut2Nega = 0;
    slot.NumberOfPartition = 1;
    slot.CurrentPartition = 1;
    LiveInfo live;
    live.FrameWidth = live.FrameHeight = kSensor;
    live.Resolution = kSensor << 16 | kSensor;
    PartitionRecord& p = slot.Partition(1);
    p.BlockSize = slot.MemoryUnit * 8;
    const MemoryGeometry g = GeometryOf(slot.DDRDimm, kSensor, kSensor);
    live.BlockFileNumBank = g.framesPerBlock;
    live.BlockFileNum = p.BlockSize * g.framesPerBlock;
    live.MaxFrame = live.BlockFileNum;
    live.FrameRate = 1000;
    // Equal to the frame rate, which MakeShading treats as the open shutter case.
    live.ShutterSpeed = 1000;
    live.ManualAfterFrame = live.MaxFrame / 2;
    live.RandomFrames = 1;
    slot.live = live;
    p.live = live;
    p.MemoryStartAddress = 0;
    p.MemoryTriggerAddress = 0;
    p.MemoryEndAddress = static_cast<int32_t>(g.EndAddress(std::max(live.MaxFrame, 1)));
    CameraSettings& s = slot.settings;
    s.EdgeEnhancement = 0;
    s.SensorBitshift = 0;
    s.LutMode = 0;
    s.FreeUserLut = 0;
    s.UserLut = rho_lut::NeutralLut();
}

}  // namespace

// Returns 1 at once for an open camera and 0 for a number out of range or a board that is not
// ready in time. The opened flag is set last, so a failed open can be tried again.
int OpenPciCamera(int camera) {
    SigModule& m = Module();
    if (camera < 1 || camera > kMaxBoards) return 0;
    CameraSlot& slot = m.Slot(camera);
    if (slot.opened) return 1;

    Allocate(slot.frame, kFrameBufferBytes / 2);
    Allocate(slot.output16, kOutputBufferBytes / 2);
    for (auto& t : slot.luts16) Allocate(t, kLutEntries);
    for (auto& t : slot.luts8) Allocate(t, kLutEntries);
    Allocate(slot.shading, kTableEntries);
    Allocate(slot.userGain, kTableEntries);
    Allocate(slot.defaultGain, kTableEntries);

    CameraSettings& s = slot.settings;
    s.debugFlags = kDefaultDebugFlags;
    s.colourBalance.fill(16);
    const auto& presets = rho_lut::LutPresets();
    std::copy(presets.begin(), presets.end(), slot.lutPresets.begin());
    s.SensorBitshift = 0;
    for (auto& t : slot.luts8) FrameLut<uint8_t>(t, 255);
    // The ten-bit maximum sits in the upper bits of the 16-bit output: 1023 << 6 is 65472.
    for (auto& t : slot.luts16) FrameLut<uint16_t>(t, 1023 << 6);
    slot.rawOutput = false;
    slot.serviceFlag = false;

    if (!WaitReady(camera)) return 0;
    // A size of 0 marks a partition as unused; the check after loading the settings relies on it.
    for (int p = 2; p <= 8; ++p) {
        slot.Partition(p).BlockSize = 0;
        slot.Partition(p).bLoop = 1;
    }
    slot.liveOn = true;
    // Must be nonzero before SetRandomFrames below, which refuses state 0.
    slot.state = 1;
    BoardPause(33);

    ReadHeadInformation(camera);
    s.ColorMatrixEnable = 1;
    SetDefaultColorMatrix(camera);

    if (LoadPciCameraSettings(camera) == 1) {
        // Cuts the count at the first partition without memory: sizes 8, 4 and 0 with a count of 3
        // leave 2. The max that follows restores 1 if even the first is empty, which also keeps
        // the clamp's limits in order.
        for (int p = 1; p <= slot.NumberOfPartition; ++p)
            if (slot.Partition(p).BlockSize == 0) {
                slot.NumberOfPartition = p - 1;
                break;
            }
        slot.NumberOfPartition = std::max(slot.NumberOfPartition, 1);
        slot.CurrentPartition = std::clamp(slot.CurrentPartition, 1, slot.NumberOfPartition);
        slot.liveOn = true;
    } else {
        SetDefaults(slot);
    }

    // Unity and the file names depend on slot.head, so this stays after ReadHeadInformation. The
    // unity fill remains in place for a table whose file cannot be read, and without a user file
    // PixelGain is set to 0 as well.
    const uint16_t unity = static_cast<uint16_t>(GainUnity(slot));
    std::fill(slot.defaultGain.begin(), slot.defaultGain.end(), unity);
    std::fill(slot.userGain.begin(), slot.userGain.end(), unity);
    ReadGainFile(CalibrationFileName("PixelGainData_Default", slot), slot.defaultGain);
    if (!ReadGainFile(CalibrationFileName("PixelGainData_User", slot), slot.userGain)) s.PixelGain = 0;

    std::error_code ec;
    // With the error code argument a failure yields an empty path instead of an exception.
    m.folder = std::filesystem::current_path(ec).string();

    PartitionRecord& current = slot.Current();
    // Loaded settings may name more blocks than this camera's memory has, so the size is capped.
    if (current.BlockSize > slot.MemoryUnit * 8) current.BlockSize = slot.MemoryUnit * 8;
    SelectPartition(camera, slot.CurrentPartition);
    ComputeLut(camera);

    m.WriteReg(camera, reg::kHeadMode, 16);
    BoardPause(33);
    m.WriteReg(camera, reg::kCommand, 0);
    BoardPause(33);
    m.WriteReg(camera, reg::kRate, static_cast<uint32_t>(slot.live.FrameRate));
    BoardPause(33);
    m.WriteReg(camera, reg::kControl, slot.RegAccessCamera2);
    BoardPause(33);
    // Restores the slave setting through property 24. The external clock bit takes precedence and
    // gives 0; otherwise the alternative bit chooses 2 over 1.
    if (slot.RegAccessCamera2 & ctl::kSlave)
        SetProperty(camera, 24,
                    (slot.RegAccessCamera2 & ctl::kExternalClock) ? 0 : ((slot.RegAccessCamera2 & ctl::kSlaveAlt) ? 2 : 1),
                    0);
    ApplyLiveWindow(camera);

    m.WriteReg(camera, reg::kAddress, 0);
    BoardPause(33);
    SetRandomFrames(camera, slot.live.RandomFrames);
    // Loads the shading file and decides the offset flag: it is set by default and cleared here
    // when the file cannot be opened.
    ShadingControl(camera, 5);
    slot.opened = true;
    return 1;
}

// Saves the settings first, while the slot is intact. A camera that is not open, or a number out
// of range, counts as closed and returns 1.
int ClosePciCamera(int camera) {
    SigModule& m = Module();
    if (camera < 1 || camera > kMaxBoards) return 1;
    CameraSlot& slot = m.Slot(camera);
    if (!slot.opened) return 1;
    SavePciCameraSettings(camera);
    if (slot.RegAccessCamera2 & ctl::kSlave) {
        m.WriteReg(camera, reg::kControl, slot.RegAccessCamera2 & ctl::kSyncMask);
        BoardPause(33);
    }
    // Must precede the release of the frame buffer, which the driver's chain points at.
    ForgetChain(camera);
    // clear alone would keep the memory, so shrink_to_fit asks for its return. Empty vectors also
    // tell CalibrationMessage that the tables are gone and make the next open allocate them again.
    auto release = [](auto& v) {
        v.clear();
        v.shrink_to_fit();
    };
    release(slot.frame);
    release(slot.output16);
    for (auto& t : slot.luts16) release(t);
    for (auto& t : slot.luts8) release(t);
    release(slot.shading);
    release(slot.userGain);
    release(slot.defaultGain);
    m.WriteReg(camera, reg::kRate, 1000);
    slot.opened = false;
    return 1;
}

// The caller must supply kEepromIdentityWords words; addresses advance by 2 because they count
// bytes. The slot's copies are updated too, so the new identity applies without reopening.
int WriteEepromIdentity(int camera, const uint16_t* words) {
    SigModule& m = Module();
    HANDLE handle = m.Handle(camera);
    for (int i = 0; i < kEepromIdentityWords; ++i)
        qlox_pci::WriteEepromWord(handle, kEepromIdentityAddress + 2 * static_cast<uint32_t>(i), words[i]);
    CameraSlot& slot = m.Slot(camera);
    // The first word is the low half: 0x1234 and 0x0001 give 0x00011234.
    slot.eepromId01 = static_cast<uint32_t>(words[0]) | static_cast<uint32_t>(words[1]) << 16;
    slot.eepromWord2 = words[2];
    slot.deviceVersion = words[8];
    // Partitioning returns to a single partition that owns the whole memory.
    slot.NumberOfPartition = 1;
    slot.CurrentPartition = 1;
    slot.Partition(1).BlockSize = slot.MemoryUnit * 8;
    return 1;
}

// The words start with the header, followed by the entries, capped at kMaxDefects; the array must
// hold both. Head mode 3 brackets the transfer and 16 ends it, and the result is that of this last
// write alone.
int UploadHeadTable(int camera, const uint32_t* words, int32_t entries) {
    SigModule& m = Module();
    // A negative count uploads the header alone.
    const int n = (entries < kMaxDefects ? std::max(entries, 0) : kMaxDefects) + kHeadTableHeaderWords;
    m.WriteReg(camera, reg::kHeadMode, 3);
    for (int i = 0; i < n; ++i) {
        BoardPause(33);
        m.WriteReg(camera, reg::kTableData, words[i]);
    }
    BoardPause(33);
    const int32_t result = m.WriteReg(camera, reg::kHeadMode, 16);
    BoardPause(33);
    return result;
}

}  // namespace qlox_sig
