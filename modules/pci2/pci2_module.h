// QloxPci2's module-wide state: the second-revision boards found at load,
// their camera slots, the camera order, and the workers of start-up, camera
// open and close, the recording states and the memory partitions.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "modules/pci_rho/access/pci_board_access.h"
#include "modules/pci_tau/channel_luts.h"
#include "platform/device_io.h"

namespace qlox_pci2 {

constexpr int kMaxBoards = 16;
constexpr int kMaxPartitions = 8;
constexpr size_t kTransferBufferBytes = 0x3C000;
constexpr size_t kWorkBufferBytes = 0x3C000;
constexpr size_t kColourBufferBytes = 3 * kWorkBufferBytes;  // a colour frame before its orientation
constexpr int kEepromIdentityWords = 10;
constexpr uint32_t kEepromIdentityAddress = 160;
constexpr int kMaxDefects = 1024;
constexpr int kColourKind = 17;
constexpr int kMonochromeKind = 16;
constexpr uint32_t kBlockShift = 22;
constexpr uint32_t kOffsetMask = (1u << kBlockShift) - 1;
constexpr int kBlocksPerUnit = 16;
constexpr int kDefaultControlWord = 0x11B00;
constexpr uint32_t kModeWordKeepMask = 0x1E1FFFFF;  // slave synchronisation and configuration bits off
constexpr uint32_t kSlaveSyncBit = 0x200000;
constexpr uint32_t kSlaveSyncMode4Bit = 0x1000000;

// Board registers (byte offsets in the board window).
namespace reg {
constexpr uint32_t kCommand = 0;
constexpr uint32_t kStatus = 4;
constexpr uint32_t kControl = 8;
constexpr uint32_t kResolution = 12;
constexpr uint32_t kTrigger = 20;
constexpr uint32_t kReset = 24;
constexpr uint32_t kMode = 28;
constexpr uint32_t kEndAddress = 32;
constexpr uint32_t kTriggerAddress = 36;
constexpr uint32_t kWindowStart = 40;
constexpr uint32_t kWindowEnd = 44;
constexpr uint32_t kAuxWrite = 48;
constexpr uint32_t kAuxRead = 52;
constexpr uint32_t kSyncPeriod = 48;
constexpr uint32_t kRandomFrames = 56;
constexpr uint32_t kLineTime = 60;
constexpr uint32_t kRateCode = 64;
}  // namespace reg

// The high-speed restriction: how long the fastest rates may run.
struct RestrictionTimer {
    int enabled = 0;
    int limit = 0;          // seconds
    int remainingBase = 0;  // seconds
    int start = 0;          // seconds of the clock when it started
};

// The live settings block, and the copy each partition keeps of it.
struct LiveInfo {
    int MaxFrame = 0;
    int FrameRate = 0;
    int Resolution = 0;
    int FrameWidth = 0;
    int FrameHeight = 0;
    int ShutterSpeed = 0;
    int TriggerMode = 0;
    int ManualAfterFrame = 0;
    int RandomFrames = 1;
    int Gain = 1;
    int Gamma = 100;
    int SensorBitshift = 0;
    int SlaveMode = 0;
    int ResetTrigger = 0;
    int ColorTempreture = 0;
    std::array<uint8_t, 3> colorTempGain{};  // R, G, B in sixteenths
    uint8_t UserColorTempR = 16;
    uint8_t UserColorTempG = 16;
    uint8_t UserColorTempB = 16;
    qlox_tau::ChannelTable LutR{}, LutG{}, LutB{};
    int ImageProcessMode = 0;
    RestrictionTimer restriction;
};

struct PartitionRecord {
    int BlockSize = 0;
    LiveInfo live;
    uint32_t MemoryStartAddress = 0;
    uint32_t MemoryEndAddress = 0;
    uint32_t frameUnits = 0;  // a frame in memory units
    uint32_t MemoryTriggerAddress = 0;
    int wrapped = 0;
};

struct CameraSlot {
    std::string devicePath;
    int DeviceID = 0;
    int HardWareType = kMonochromeKind;
    int MaxfrateType = 0;
    int MemoryUnit = 1;
    uint16_t deviceVersion = 0;
    uint16_t boardConfiguration = 0;
    int slaveCapable = 0;
    int maxPartitions = kMaxPartitions;

    int opened = 0;
    std::vector<uint8_t> transferBuffer;
    int state = 0;
    std::vector<uint32_t> defects;

    int ExtOut1Mode = 0, ExtOut2Mode = 0, ExtOut1Nega = 0, ExtOut2Nega = 0;
    uint32_t RegAccessCamera1 = 0;
    uint32_t RegAccessCamera2 = 0;
    LiveInfo live;
    std::array<PartitionRecord, kMaxPartitions> partitions;
    int NumberOfPartition = 1;
    int CurrentPartition = 1;

    PartitionRecord& Current() { return partitions[static_cast<size_t>(CurrentPartition - 1)]; }
    int TotalBlocks() const { return MemoryUnit * kBlocksPerUnit; }
};

struct Pci2Module {
    std::array<kdx::DeviceHandle, kMaxBoards> handles;
    int boardCount = 0;
    std::array<CameraSlot, kMaxBoards + 1> slots;  // by camera number 1-16
    std::array<int, kMaxBoards> order{};           // entry n-1: 0-based board of device n
    std::vector<uint8_t> workBuffer;     // a frame as a plain raster
    std::vector<uint8_t> colourBuffer;   // a demosaiced frame before its orientation
    std::mutex workLock;                 // one conversion at a time uses the two
    std::recursive_mutex boardLock;      // the property calls and the frame read
    std::atomic<bool> propertyWaiting{false};  // a property call waits for the board lock

    CameraSlot& Slot(int camera) { return slots[static_cast<size_t>(camera)]; }
    HANDLE Handle(int camera) const;
    int32_t ReadReg(int camera, uint32_t offset) const;
    int32_t WriteReg(int camera, uint32_t offset, uint32_t value) const;
};

Pci2Module& Module();
void BoardPause(uint32_t ms);

// The device-to-board order of boards with these device ids: entry n-1 is
// the 0-based board that device n reaches, boards by rising device id and
// equal ids in board order.
std::array<int, kMaxBoards> OrderBoards(const std::vector<int>& deviceIds);

// pci2_startup.cpp
void AttachModule();
void DetachModule();
void ResumeBoard(int camera);
int ReadEepromIdentity(int camera, uint16_t* words);
int WriteEepromIdentity(int camera, const uint16_t* words);
int SmallestDeviceId();

// pci2_camera_open.cpp
int OpenPciCamera(int camera);
int ClosePciCamera(int camera);

// pci2_registry.cpp
int LoadPciCameraSettings(int camera);
int SavePciCameraSettings(int camera);

// pci2_defect_list.cpp
void LoadDefectList(CameraSlot& slot);
int GetDefectPixelList(int camera, int32_t* count, uint32_t* entries);
int SetDefectPixelList(int camera, int32_t count, const uint32_t* entries);

// pci2_settings.cpp: the settings workers the recording states use.
int SetPci2Resolution(int camera, uint32_t resolution);
int SetPci2GainLevel(int camera, int value);
int ApplyRandomFrames(int camera, int frames);

// pci2_partitions.cpp
uint32_t FramesPerBlock(int width, int height);
int SetPci2Partition(int camera, int partition);
int GetPartitionBlockList(int camera, int32_t* sizes);
int SetPci2PartitionBlockList(int camera, int count, const int32_t* sizes);
int GetPartitionInfo(int camera, int32_t* partitions, int32_t* blocks, int32_t* framesPerBlock);

// pci2_frame_read.cpp
int TransferPciFrame(int camera, int frame, int raw, uint8_t* buffer);
// After a transfer: a copy of the caller's full 512 x 480 frame to the
// EEPROM service tool's window; 1 sent, 0 not.
int NotifyRomKeeper(int device, int camera, int raw, const uint8_t* buffer);
int ReadBoardMemory(int camera, uint32_t address);
constexpr uint32_t kLiveFrameAddress = 0xFFFFFFFFu;

// pci2_converters.cpp
void ComputeChannelLuts(int camera);
// Converts the width x height frame of the camera's transfer buffer into
// `out`; false, with nothing written, when the frame does not fit the
// buffers or the orientation code is not one of the table.
bool ConvertFrame(CameraSlot& slot, const LiveInfo& settings, bool raw, uint8_t* out);

// pci2_controls.cpp
int32_t NowSeconds();
int SetPci2RecordRate(int camera, int32_t rate);
int SetPci2ShutterSpeed(int camera, int32_t shutter);
int MatchPci2ShutterSpeed(int camera, int32_t shutter);
int SetPci2ColorTemperature(int camera, int32_t value);
int SetPci2ExternalOutMode(int camera, int output, int32_t value);
int GetPci2ExternalOutMode(const CameraSlot& slot, int output);
int SetPci2ResetTrigger(int camera, int32_t value);

// pci2_external_sync.cpp
int SetPci2ExternalSyncMode(int camera, int32_t mode);
int EnterPci2ExternalSync(int camera, int mode);

// pci2_lists.cpp: the list and name messages (a = the caller's buffer).
int GetRecordRateList(int camera, int32_t* out);
int GetShutterSpeedList(int camera, int32_t* out);
int GetResolutionList(int camera, int32_t* out);
int GetFixedList(int msg, int32_t* out);
int GetPciModelName(int camera, char* out);

// pci2_properties.cpp
// The board lock of a property call; a call that has to wait raises the
// property-waiting flag meanwhile.
std::unique_lock<std::recursive_mutex> TakeBoardLock();
int GetPci2Property(int camera, int32_t id, int32_t c);
int SetPci2Property(int camera, int32_t id, int32_t value, int32_t c);

// pci2_camera_mode.cpp
int SetPci2CameraMode(int camera, int mode);
int GetPci2CameraMode(int camera);

}  // namespace qlox_pci2
