// QloxPciC's module-wide state: the SigPCI boards found at load, their
// camera slots, the device order, the busy flags, and the workers every
// part of the module calls.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/pci_sig/sig_records.h"
#include "platform/device_io.h"

namespace qlox_sig {

constexpr int kMaxBoards = 16;
constexpr int kSensor = 1024;
constexpr size_t kFrameBufferBytes = 0x280000;
constexpr size_t kOutputBufferBytes = 0x600000;
constexpr size_t kWorkBufferBytes = 0x200000;
constexpr size_t kTableEntries = 0x100000;  // one 16-bit entry per sensor pixel
constexpr size_t kLutEntries = 3072;
constexpr int kEepromIdentityWords = 10;
constexpr uint32_t kEepromIdentityAddress = 160;
constexpr int kMaxDefects = 1999;
constexpr int kHeadTableHeaderWords = 13;

// Board kinds of register 0 bits 24-31 and the head, as `CameraKind`.
constexpr int kMonochromeKind = 41;
constexpr int kColourKind = 42;

// Board registers (byte offsets in the board window).
namespace reg {
constexpr uint32_t kCommand = 0;
constexpr uint32_t kStatus = 4;
constexpr uint32_t kRate = 8;
constexpr uint32_t kReadOut = 12;
constexpr uint32_t kMemoryModules = 16;
constexpr uint32_t kStart = 20;
constexpr uint32_t kReset = 24;
constexpr uint32_t kControl = 28;
constexpr uint32_t kAddress = 32;
constexpr uint32_t kPostTrigger = 36;
constexpr uint32_t kPartitionStart = 40;
constexpr uint32_t kPartitionEnd = 44;
constexpr uint32_t kBlockSpan = 48;
constexpr uint32_t kRandomSpan = 56;
constexpr uint32_t kFrameSize = 60;
constexpr uint32_t kWindowOffset = 64;
constexpr uint32_t kTableData = 68;
constexpr uint32_t kHeadMode = 72;
constexpr uint32_t kShutterDelay = 76;
constexpr uint32_t kSecondShutter = 80;
constexpr uint32_t kOpenCount = 84;
constexpr uint32_t kShutter88 = 88;
constexpr uint32_t kWindowOrigin = 92;
constexpr uint32_t kExternalLines = 96;
constexpr uint32_t kLevel = 112;
}  // namespace reg

// Control word (board register 28) bits.
namespace ctl {
constexpr uint32_t kExternalClock = 1u << 21;
constexpr uint32_t kResetTrigger = 1u << 22;
constexpr uint32_t kSlave = 1u << 23;
constexpr uint32_t kSlaveAlt = 1u << 24;
// The camera runs on the measured outside clock: both bits set.
constexpr uint32_t kExternalSync = kExternalClock | kSlave;
constexpr uint32_t kSyncMask = 0x1E1FFFFF;  // bits 21-24 and 29-31 cleared
}  // namespace ctl

// One board's camera.
struct CameraSlot {
    std::string devicePath;
    // Identity.
    int DeviceID = 0;
    uint32_t eepromId01 = 0;  // words 0-1
    uint16_t eepromWord2 = 0;
    uint16_t deviceVersion = 0;  // word 8
    int HardWareType = kMonochromeKind;
    int MaxfrateType = 0;
    int MemoryUnit = 0;
    int DDRDimm = 0;
    bool slaveCapable = false;
    int memoryBlocks = 0;
    HeadInformation head;
    uint16_t VMEM_H_Open = 0;
    uint16_t VMEM_H_NotOpen = 0;
    // The outside clock's period in external-period clock counts, as the
    // last measurement read it (0: none).
    uint32_t externalPeriod = 0;

    // Settings.
    LiveInfo live;
    uint32_t RegAccessCamera2 = 0;  // control word
    int32_t ExtOut1Mode = 0, ExtOut2Mode = 0, ExtOut1Nega = 0, ExtOut2Nega = 0;
    int32_t NumberOfPartition = 1;
    int32_t CurrentPartition = 1;
    std::array<PartitionRecord, kMaxPartitions> partitions{};
    CameraSettings settings;
    std::array<LutParams, 5> lutPresets{};  // the module's presets, copied at open

    // State.
    bool opened = false;
    bool liveOn = false;
    int state = 0;  // 0 stopped, 1 live, 3 ready, 7 recording, 11 / 15 trigger phase
    bool rawOutput = false;
    bool serviceFlag = false;

    // Buffers, from open to close.
    std::vector<uint16_t> frame;        // DMA target
    std::vector<uint16_t> output16;     // the tool's copy
    std::array<std::vector<uint16_t>, 6> luts16;
    std::array<std::vector<uint8_t>, 6> luts8;
    std::vector<uint16_t> shading;
    std::vector<uint16_t> defaultGain;
    std::vector<uint16_t> userGain;

    PartitionRecord& Partition(int n) { return partitions[static_cast<size_t>(n - 1)]; }
    PartitionRecord& Current() { return Partition(CurrentPartition); }
    // The record frames are read and the geometry computed from: LiveInfo
    // while live, else the current partition's.
    const LiveInfo& InUse() { return state != 0 ? live : Current().live; }
};

inline bool OnExternalClock(const CameraSlot& slot) {
    return (slot.RegAccessCamera2 & ctl::kExternalSync) == ctl::kExternalSync;
}

struct SigModule {
    std::array<kdx::DeviceHandle, kMaxBoards> handles;
    int boardCount = 0;
    std::array<CameraSlot, kMaxBoards + 1> slots;  // by camera number 1-16
    std::array<int, kMaxBoards> order{};           // entry d-1: 0-based board of device d
    std::vector<uint16_t> work;                    // zeros: the offset table when subtraction is off
    std::string folder;  // the current directory at the last open
    std::atomic<bool> busy{false};
    std::atomic<bool> propertyWaiting{false};

    CameraSlot& Slot(int camera) { return slots[static_cast<size_t>(camera)]; }
    HANDLE Handle(int camera) const {
        return camera >= 1 && camera <= kMaxBoards ? handles[static_cast<size_t>(camera - 1)].Get()
                                                    : INVALID_HANDLE_VALUE;
    }
    int32_t ReadReg(int camera, uint32_t offset) const;
    int32_t WriteReg(int camera, uint32_t offset, uint32_t value) const;
};

SigModule& Module();

// The board protocol's pause after a register write.
void BoardPause(uint32_t ms);

// Holds the camera busy flag for a frame read: waits for a waiting
// property call to go first, then for the flag.
class FrameBusy {
public:
    FrameBusy();
    ~FrameBusy();
    FrameBusy(const FrameBusy&) = delete;
    FrameBusy& operator=(const FrameBusy&) = delete;
};

// Holds the camera busy flag for a property call, marking it as waiting.
class PropertyBusy {
public:
    PropertyBusy();
    ~PropertyBusy();
    PropertyBusy(const PropertyBusy&) = delete;
    PropertyBusy& operator=(const PropertyBusy&) = delete;
};

// A BCD word as a decimal number.
int32_t FromBcd(uint32_t word);

// sig_startup.cpp
void AttachModule();
void DetachModule();
void ResumeBoard(int camera);
int ReadEepromIdentity(int camera, uint16_t* words);
// Device d (0 = the first) to 0-based board ranks by DeviceID; boards
// that did not open are left past the count.
std::array<int, kMaxBoards> OrderCameras(const std::vector<int>& deviceIds, const std::vector<bool>& opened);
int MinDeviceId();

// sig_head_info.cpp
int ReadHeadInformation(int camera);
void SetDefaultColorMatrix(int camera);
void BuildHeadTable(CameraSlot& slot, const uint8_t* block);

// sig_camera_open.cpp
int OpenPciCamera(int camera);
int ClosePciCamera(int camera);
int WriteEepromIdentity(int camera, const uint16_t* words);
int UploadHeadTable(int camera, const uint32_t* words, int32_t entries);

// sig_lut.cpp: the tone tables through the shared LUT code. The callers
// hold the busy flag, so no rebuild overlaps a frame conversion.
int ComputeLut(int camera);  // from the stored LUT mode
int LutMessage(int camera, int msg, intptr_t a, intptr_t b, intptr_t c);
int GetLutProperty(int camera, int32_t id);
int SetLutProperty(int camera, int32_t id, int32_t value);

// sig_registry.cpp
int LoadPciCameraSettings(int camera);
void SavePciCameraSettings(int camera);

// sig_calibration.cpp
int32_t GainUnity(const CameraSlot& slot);
bool ReadGainFile(const std::string& path, std::vector<uint16_t>& table);
std::string CalibrationFileName(const char* kind, const CameraSlot& slot);
int ShadingControl(int camera, int32_t value);
int CalibrationMessage(int camera, int msg, intptr_t a);

// sig_memory.cpp
struct MemoryGeometry {
    int p = 1, q = 1, rows = 8192, columns = 2048, a = 1, framesPerBlock = 1;
    uint32_t FrameAddress(int64_t frame) const;
    int32_t FrameCountAt(uint32_t address) const;
    uint32_t EndAddress(int n) const;  // span of n frames
};
MemoryGeometry GeometryOf(int dimm, int width, int height);
MemoryGeometry CameraGeometry(CameraSlot& slot);
int32_t PartitionBase(CameraSlot& slot, int partition);
int SelectPartition(int camera, int partition);
int GetPartitionBlockList(int camera, int32_t* out);
int SetPartitionBlockList(int camera, int count, const int32_t* values);
int GetPartitionInfo(int camera, int32_t* a, int32_t* b, int32_t* c);
int GetTwoStageTriggerInfo(int camera, int32_t* a, int32_t* b, int32_t* c);
int GetRandCenterManualFrames(int camera, const int32_t* event, int32_t* out);
uint32_t RecordedFrameAddress(CameraSlot& slot, int frame);

// sig_camera_mode.cpp
int SetTriggerMode(int camera, int32_t code);
int32_t GetTriggerMode(int camera);
int SetRandomFrames(int camera, int32_t frames);
int SetCameraMode(int camera, int32_t mode);
int GetCameraMode(int camera);

// sig_frame_read.cpp
int ReadBoardMemory(int camera, int32_t address, uint32_t samples);
int TransferFrame(int camera, int frame, bool raw, uint8_t* buffer, int bits);
int TransferFrameUseGain(int camera, uint8_t* buffer);
// After an 8-bit transfer: a 16-bit copy of the full 1024 x 1024 frame to
// the EEPROM service tool's window; 1 sent, 0 not.
int NotifyRomKeeper(int camera, int device);

// sig_properties.cpp
int GetProperty(int camera, int32_t id, int32_t extra);
int SetProperty(int camera, int32_t id, int32_t value, int32_t index);
int SetRecordRate(int camera, int32_t rate);
int SetResolution(int camera, uint32_t resolution);
int SetShutterSpeed(int camera, int32_t speed);
int ApplyColourTemperature(int camera, int32_t value);
int MaxRate(const CameraSlot& slot);
// The live resolution and window placed as the variable mode says.
void ApplyLiveWindow(int camera);
void ApplyPartitionWindow(int camera);

// sig_lists.cpp
int GetRecordRateList(int camera, int32_t* out);
int GetShutterSpeedList(int camera, int32_t* out);
int GetResolutionList(int camera, int32_t* out);
int GetTriggerModeList(int32_t* out);
int GetDeviceName(int camera, char* out);
int GetDefectList(int camera, int32_t* count, uint32_t* out);
int SetDefectList(int camera, int32_t count, const uint32_t* entries);

}  // namespace qlox_sig
