// The module-wide state of the first PCI board module (one per process,
// from load to unload): the driver handles and register windows, the three
// transfer buffers all boards share, the board records, the camera modes
// of DriverProc and the module's flags.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "drivers/vxd/qxvd_requests.h"
#include "modules/pci_early/board_frame_info.h"
#include "platform/device_io.h"
#include "platform/win_types.h"

namespace early {

constexpr int kBoardRecords = 32;
constexpr int kBoardsSetUp = 5;        // boards 1-5 are set up at load
constexpr int kMaxDevices = 10;        // per-board devices counted at most
constexpr uint32_t kImageBufferBytes = 492480;
constexpr uint32_t kRecordBytes = 32;

// A buffer of the module with the record that locks it for a transfer.
struct TransferBuffer {
    std::vector<uint8_t> memory;
    qxvd::QXVD_LOCK_INFO info{};
};

struct EarlyModule {
    bool ntFlag = false;
    bool perBoardDevices = false;
    int boardCount = 0;
    bool openedOnce = false;
    kdx::DeviceHandle handles[kMaxDevices + 1];  // 1-based
    uint64_t windows[kMaxDevices + 1] = {};      // 1-based; 0: no window
    std::atomic<bool> transferBusy{false};
    TransferBuffer image, command, reply;
    BoardFrameInfo boards[kBoardRecords] = {};
    std::map<int, int> cameraMode;  // by device number
    std::atomic<bool> propertyLock{false};
    std::atomic<int> propertyWaiting{0};
    bool displayDisabled = false;
    int playMode = 0;
    bool sizeLimitGuard = false;

    // Bookkeeping of the flat interface for callers that play recordings
    // back themselves.
    HWND displayHandles[kBoardRecords] = {};
    int32_t timeRange[3] = {};  // current (0), start, end: microseconds from the trigger
    int32_t playArea[2] = {};
    int32_t playSpeed[2] = {};
    int32_t playOffset = 0;
    uint32_t playStartTick = 0;
    int32_t compose[7] = {};  // image (2), image offset (2), offset (2), shift
    double composeZoom = 1.0;
    std::string cameraName;
    // The colour divide filter's four 3 x 3 matrices.
    int32_t divideMatrices[4][9] = {};
};

// The module's state, made at first use and kept until ReleaseModule.
EarlyModule& Module();
// Frees the state; the unload hook's last step.
void ReleaseModule();

// True when board index b (0-based) was set up and its window is mapped:
// only such a board's record and registers are used.
bool BoardReady(int b);

// Holds the module's property lock for a scope (1 ms polls, no time-out); a
// waiting property call marks itself so frame reads let it go first.
class PropertyLock {
public:
    explicit PropertyLock(bool propertyCall);
    ~PropertyLock();
    PropertyLock(const PropertyLock&) = delete;
    PropertyLock& operator=(const PropertyLock&) = delete;
};

}  // namespace early
