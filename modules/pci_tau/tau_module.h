// QloxPciD, the TauPCI board module: the per-camera record every part of
// the module works on, the module-wide tables, and the workers the
// dispatcher calls. One PCI board per camera head, cameras 1-4.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/pci_rho/access/pci_board_access.h"

namespace qlox_tau {

constexpr int kMaxBoards = 4;
constexpr int kMaxPartitions = 8;
constexpr size_t kFrameBufferBytes = 0x182710;
constexpr int kMaxDefects = 1024;
constexpr uint32_t kSensorWidth = 1280;
constexpr uint32_t kSensorHeight = 1024;
constexpr int32_t kColourKind = 0x1FF000B;
constexpr int32_t kMonochromeKind = 0xFF000B;
constexpr uint32_t kBlockUnits = 0x800000;
constexpr int kEepromIdentityWords = 6;
constexpr uint32_t kEepromIdentityAddress = 160;

// Trigger modes as the settings keep them (the top byte of the code).
constexpr int32_t kTriggerStart = 0;
constexpr int32_t kTriggerCentre = 0x1000000;
constexpr int32_t kTriggerEnd = 0x2000000;
constexpr int32_t kTriggerRandom = 0x3000000;
constexpr int32_t kTriggerManual = 0x4000000;

// Board registers (byte offsets in the board window).
namespace reg {
constexpr uint32_t kCommand = 0;
constexpr uint32_t kStatus = 4;
constexpr uint32_t kCameraControl = 8;
constexpr uint32_t kFrameSize = 12;
constexpr uint32_t kSoftwareTrigger = 20;
constexpr uint32_t kReset = 24;
constexpr uint32_t kBoardControl = 28;
constexpr uint32_t kAddress = 32;
constexpr uint32_t kTrigger = 36;
constexpr uint32_t kWindowStart = 40;
constexpr uint32_t kWindowEnd = 44;
}  // namespace reg

// The live settings block; partition records keep a copy of it.
struct LiveInfo {
    int32_t MaxFrame = 0;
    int32_t FrameRate = 0;
    int32_t Resolution = 0;  // width << 16 | height
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    int32_t ShutterSpeed = 0;
    int32_t TriggerMode = 0;
    int32_t ManualAfterFrame = 0;
    int32_t RandomFrames = 0;
    int32_t Gain = 0;
    int32_t Gamma = 0;  // hundredths
    int32_t SensorBitshift = 0;
    int32_t SlaveMode = 0;
    int32_t DefectCorrection = 0;
    int32_t ResetTrigger = 0;
    int32_t ColorTempreture = 0;
    uint8_t ColorTempR = 0, ColorTempG = 0, ColorTempB = 0;  // sixteenths
    uint8_t UserColorTempR = 0, UserColorTempG = 0, UserColorTempB = 0;
    std::array<uint8_t, 256> LutR{}, LutG{}, LutB{};
    int32_t ImageProcessMode = 0;  // OrientationMode
};
static_assert(sizeof(LiveInfo) == 844);

struct PartitionRecord {
    int32_t BlockSize = 0;
    LiveInfo info;
    uint32_t MemoryStartAddress = 0;
    uint32_t MemoryEndAddress = 0;
    uint32_t FrameStride = 0;  // memory units a frame
    uint32_t MemoryTriggerAddress = 0;
};

struct CameraSlot {
    std::string devicePath;
    // Board information, fixed at load.
    int32_t DeviceID = 0;
    uint32_t serialNumber = 0;
    int32_t deviceVersion = 0;
    int32_t HardWareType = 0;
    int32_t MaxfrateType = 0;
    int32_t MemoryUnit = 0;
    bool slaveCapable = false;
    int32_t maxPartitions = kMaxPartitions;

    int32_t state = 0;  // 0 stopped, 1 live, 3 record ready, 7, 11, 15 recording
    std::vector<uint32_t> defects;  // x | y << 16, at most kMaxDefects
    int32_t ExtOut1Mode = 0, ExtOut2Mode = 0, ExtOut1Nega = 0, ExtOut2Nega = 0;
    uint32_t RegAccessCamera = 0;  // board register 8
    uint32_t RegAccessBoard = 0;   // board register 28
    LiveInfo live;
    std::array<PartitionRecord, kMaxPartitions> partitions;
    int32_t NumberOfPartition = 1;
    int32_t CurrentPartition = 1;

    bool open = false;
    std::vector<uint8_t> frameBuffer;
    // Scratch of the conversion, kept with the frame buffer: the unpacked
    // window, and the converted image before it is turned.
    std::vector<uint8_t> mosaic;
    std::vector<uint8_t> work;

    bool Colour() const { return HardWareType == kColourKind; }
    PartitionRecord& Current() { return partitions[static_cast<size_t>(CurrentIndex())]; }
    const PartitionRecord& Current() const { return partitions[static_cast<size_t>(CurrentIndex())]; }
    int CurrentIndex() const {
        return CurrentPartition < 1 ? 0 : (CurrentPartition > kMaxPartitions ? kMaxPartitions - 1 : CurrentPartition - 1);
    }
    // The settings a getter or a frame read uses: live unless stopped.
    const LiveInfo& Record() const { return state != 0 ? live : Current().info; }
};

struct TauModule {
    int boardCount = 0;
    qlox_pci::BoardTable boards;
    std::array<int, kMaxBoards> order{};  // rank of each board by DeviceID
    std::array<CameraSlot, kMaxBoards> slots;
    bool attachFailed = false;
    std::atomic<bool> boardLock{false};
    std::atomic<bool> propertyWaiting{false};

    CameraSlot& Slot(int camera) { return slots[static_cast<size_t>(camera - 1)]; }
    HANDLE Handle(int camera) const { return boards.Handle(camera); }
    int32_t ReadReg(int camera, uint32_t offset) const { return boards.ReadControlReg(camera, offset); }
    int32_t WriteReg(int camera, uint32_t offset, uint32_t value) const {
        return boards.WriteControlReg(camera, offset, value);
    }
};

TauModule& Module();
void BoardPause(uint32_t ms);

// Start-up, shut-down and board service.
void AttachModule();
void DetachModule();
void ResumeBoard(int camera);
int ReadEepromIdentity(int camera, uint16_t* words);
int WriteEepromIdentity(int camera, const uint16_t* words);
std::array<int, kMaxBoards> RankBoards(const std::vector<int32_t>& deviceIds);
int CameraOfDevice(const TauModule& m, int device);

// Camera open and close.
int OpenPciCamera(int camera);
int ClosePciCamera(int camera);
void SetDefaultSettings(CameraSlot& slot);

// Recording memory, partitions and camera mode.
uint32_t FramesPerBlock(int32_t width, int32_t height);
uint32_t PartitionStart(const CameraSlot& slot, int partition);
int GetPciCameraMode(int camera);
int SetPciCameraMode(int camera, int mode);
int SetPciPartition(int camera, int partition);
int GetPciPartitionBlockList(int camera, int32_t* out);
int SetPciPartitionBlockList(int camera, int count, const int32_t* blocks);
int GetPciPartitionInfo(int camera, int32_t* a, int32_t* b, int32_t* c);
void FitTriggerMode(int camera);

// Properties, control words, lists and tables.
int GetPciCameraProperty(int camera, int32_t id, int32_t b);
int SetPciCameraProperty(int camera, int32_t id, int32_t value, int32_t c);
int SetPciFrameRate(int camera, int32_t rate);
int SetPciShutterSpeed(int camera, int32_t speed);
int SetPciResolution(int camera, int32_t resolution);
int SetPciTriggerMode(int camera, int32_t code);
void ComputeChannelLuts(CameraSlot& slot);
int GetRecordRateList(int camera, int32_t* out);
int GetShutterSpeedList(int camera, int32_t* out);
int GetResolutionList(int camera, int32_t* out);
int GetTriggerModeList(int camera, int32_t* out);
int GetGainLevelList(int32_t* out);
int GetGammaList(int32_t* out);
int GetPciModelName(int camera, char* buffer);

// Frame read.
int TransferPciFrame(int camera, int32_t frame, bool raw, uint8_t* out);
int ReadBoardMemory(int camera, uint32_t address);
void CorrectDefects(uint8_t* frame, uint32_t width, uint32_t height, const std::vector<uint32_t>& defects,
                    bool colour);
bool ConvertFrame(CameraSlot& slot, const LiveInfo& settings, bool raw, uint8_t* out);

// Defect list file.
int ReadPixelDefectFile(int camera, int32_t* count, uint32_t* entries);
int WritePixelDefectFile(int camera, int32_t count, const uint32_t* entries);

// Registry settings.
int LoadPciCameraSettings(int camera);
int SavePciCameraSettings(int camera);

// The board lock of property calls and frame reads: a waiting property
// call raises the waiting flag so that new frame reads let it go first.
class BoardLock {
public:
    explicit BoardLock(bool propertyCall);
    ~BoardLock();
    BoardLock(const BoardLock&) = delete;
    BoardLock& operator=(const BoardLock&) = delete;
};

}  // namespace qlox_tau
