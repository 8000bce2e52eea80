// QloxPciB's module-wide state: the boards found at load, their camera
// slots, the camera order, and the workers of start-up, camera open and
// close, and the board service.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "modules/pci_rho/access/pci_board_access.h"
#include "modules/pci_rho/rho_converters.h"
#include "modules/pci_rho/rho_records.h"

namespace qlox_rho {

constexpr int kMaxBoards = qlox_pci::kMaxBoards;  // 15
constexpr size_t kTransferBufferBytes = 0x280000;
constexpr size_t kWorkBufferBytes = 0x280000;
constexpr size_t kPixelGainWords = 0x100000;
constexpr int kEepromIdentityWords = 10;
constexpr uint32_t kEepromIdentityAddress = 160;
constexpr int kMaxDefects = 500;
constexpr int kHeadTableHeaderWords = 8;

// Sensor kinds of board register 0 bits 24-31.
constexpr int kColourKind = 18;
constexpr int kMonochromeKind = 19;

// Board registers (byte offsets in the board window).
namespace reg {
constexpr uint32_t kCommand = 0;
constexpr uint32_t kMemoryStatus = 4;
constexpr uint32_t kMode = 8;
constexpr uint32_t kResolution = 12;
constexpr uint32_t kReset = 24;
constexpr uint32_t kControl = 28;
constexpr uint32_t kMemoryAddress = 32;
constexpr uint32_t kRandomFrames = 56;
constexpr uint32_t kTableData = 68;
constexpr uint32_t kTableMode = 72;
}  // namespace reg

// One board's camera.
struct CameraSlot {
    std::string devicePath;
    int DeviceID = 0;
    int HardWareType = kMonochromeKind;
    int MaxfrateType = 0;
    int MemoryUnit = 1;
    bool externalSync = false;
    uint16_t deviceVersion = 0;
    int maxPartitions = kMaxPartitions;
    bool open = false;

    std::vector<uint16_t> transferBuffer;  // frames read from the board
    std::vector<uint16_t> pixelGain;       // 512 x 512 gains, 512 = 1.0
    bool rawOutput = false;
    CameraLuts<uint8_t> luts8;    // identity until the tone settings compute them
    CameraLuts<uint16_t> luts16;

    CameraSettings settings;
    LiveInfo live;
    int state = 0;  // 0 stopped, 1 live, 3 armed, 7 triggered, 11 / 15 recording

    // From the head's information frame.
    std::array<std::array<uint8_t, 3>, 2> headPresets{};  // R, G, B
    std::vector<uint32_t> headDefects;
    std::array<uint32_t, kHeadTableHeaderWords> headTable{};
};

struct RhoModule {
    qlox_pci::BoardTable boards;
    int boardCount = 0;
    std::array<CameraSlot, kMaxBoards + 1> slots;  // by board number 1-15
    std::array<int, 16> cameraOrder{};             // entry n-1: 0-based board index of camera n
    std::vector<uint8_t> workBuffer;
    std::mutex workLock;  // one conversion at a time through the work buffer
    std::string workingDirectory;
    std::recursive_mutex propertyLock;
    std::atomic<int> propertyWaiting{0};  // property calls waiting for the lock

    CameraSlot& Slot(int camera) { return slots[static_cast<size_t>(camera)]; }
    HANDLE Handle(int camera) const { return boards.Handle(camera); }
    int32_t ReadReg(int camera, uint32_t offset) const { return boards.ReadControlReg(camera, offset); }
    int32_t WriteReg(int camera, uint32_t offset, uint32_t value) const {
        return boards.WriteControlReg(camera, offset, value);
    }
};

// The module's state, from load to unload.
RhoModule& Module();

// Board register 0 decoded.
struct BoardIdentity {
    int DeviceID;
    bool externalSync;
    int MaxfrateType;
    int MemoryUnit;
    int HardWareType;
};
BoardIdentity DecodeBoardStatus(uint32_t status);

// The camera order of boards with these device ids (discovery order), and
// the boards that opened: entry n-1 is the 0-based board index serving
// device n; the boards that did not open come last, past the new count.
std::array<int, 16> OrderCameras(const std::vector<int>& deviceIds, const std::vector<bool>& opened);

// rho_startup.cpp
void AttachModule();
void DetachModule();
void ResumeBoard(int board);
int ReadEepromIdentity(int camera, uint16_t* words);
int GetMinDeviceId();

// rho_camera_open.cpp
int OpenPciCamera(int camera);
int ClosePciCamera(int camera);
int WriteEepromIdentity(int camera, const uint16_t* words);
int UploadBoardTable(int camera, const uint32_t* words, int count);

// rho_frame_memory.cpp
int SetPciResolution(int camera, uint32_t resolution);
int SelectPartition(int camera, int partition);
int ReadBoardMemory(int camera, int32_t address);
int SetPciRandomFrames(int camera, int frames);
int SetPciGain(int camera, int level);
int SetPciCameraMode(int camera, int type);

// rho_frame_read.cpp
uint32_t FrameAddress(const PartitionRecord& partition, int frame);
int TransferPciFrame(int camera, int frame, bool raw, uint8_t* buffer, int bits);
// The record a transfer of `frame` reads by: the live record while live or
// for frame 0, else the current partition's.
const LiveInfo& TransferRecord(CameraSlot& slot, int frame);
// After an 8-bit transfer: a copy of the caller's 512 x 512 frame to the
// EEPROM service tool's window; 1 sent, 0 not.
int NotifyRomKeeper(int device, int camera, int frame, bool raw, const uint8_t* buffer);
int GetPartitionBlockList(int camera, int32_t* out);
int SetPartitionBlockList(int camera, int count, const int32_t* values);
int GetPartitionInfo(int camera, int32_t* a, int32_t* b, int32_t* c);
int GetTwoStageTriggerInfo(int camera, int32_t* a, int32_t* b, int32_t* c);
int GetRandCenterManualFrames(int camera, const int32_t* event, int32_t* out);

// rho_camera_mode.cpp
int GetPciCameraMode(int camera);

// rho_head_info.cpp
void ExtractRawBytes(int width, const uint16_t* transfer, uint8_t* out);
int ReadHeadInformation(int camera);

// rho_lut.cpp: the camera's tone tables and the LUT messages.
int ComputePciLut(int camera, int32_t index);
int LutMessage(int msg, int camera, intptr_t a, intptr_t b, intptr_t c);
int GetLutProperty(int camera, int32_t id);
int SetLutProperty(int camera, int32_t id, int32_t value);

// The board protocol's pause after a register write.
void BoardPause(uint32_t ms);

}  // namespace qlox_rho
