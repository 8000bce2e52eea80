// DriverProc of the second-revision PCI board module: the device number
// becomes a camera through the board order, the module-wide and board
// service messages are served, and the camera messages reach their
// workers on an open camera.
#include "driver_api/driver_proc.h"
#include "modules/pci2/pci2_module.h"

namespace qlox_pci2 {

namespace {

// These messages are served before the check for an open camera, so a board answers them while its
// camera is closed.
enum BoardServiceMessage : int {
    DP_BOARD_READ_ID = 1001,
    DP_BOARD_WRITE_ID = 1002,
    DP_BOARD_WRITE_AUX = 0x10000,
    DP_BOARD_READ_AUX = 0x10001,
    DP_BOARD_CLEAR_AUX = 0x10002,
};

// Handled exactly like DP_TRANSFER_FRAME; both numbers share one case in Dispatch.
constexpr int DP_TRANSFER_FRAME_ALT = 37;

// Device 0 is camera 1; device n the board of rank n - 1. 0 for a device
// number beyond the boards found (the order table holds no entry for it).
int CameraOf(const Pci2Module& m, int device) {
    // Device 0 bypasses the order table: it is camera 1 even when the table ranks another board
    // first.
    if (device == 0) return 1;
    if (device < 0 || device > m.boardCount) return 0;
    // The table holds 0-based boards and cameras count from 1: if order[0] is 2, device 1 reaches
    // camera 3.
    return m.order[static_cast<size_t>(device - 1)] + 1;
}

// Only the five service messages arrive here, which is why the default case can stand for the
// clear message. `a` is a pointer to the identity words for the two ID messages and a plain value
// for the auxiliary write.
int BoardService(Pci2Module& m, int msg, int camera, intptr_t a) {
    switch (msg) {
    case DP_BOARD_READ_ID:
        if (!a) return -1;
        return ReadEepromIdentity(camera, reinterpret_cast<uint16_t*>(a));
    case DP_BOARD_WRITE_ID:
        if (!a) return -1;
        return WriteEepromIdentity(camera, reinterpret_cast<const uint16_t*>(a));
    case DP_BOARD_WRITE_AUX: {
        const int32_t result = m.WriteReg(camera, reg::kAuxWrite, static_cast<uint32_t>(a));
        BoardPause(33);
        return result;
    }
    // The register is given 33 ms before and after the read. The value goes back to the caller as
    // it was read, with no separate error code.
    case DP_BOARD_READ_AUX: {
        BoardPause(33);
        const int32_t value = m.ReadReg(camera, reg::kAuxRead);
        BoardPause(33);
        return value;
    }
    default: {  // DP_BOARD_CLEAR_AUX
        // Clearing writes 0 to the register that DP_BOARD_READ_AUX reads, not to the one
        // DP_BOARD_WRITE_AUX writes.
        const int32_t result = m.WriteReg(camera, reg::kAuxRead, 0);
        BoardPause(33);
        return result;
    }
    }
}

}  // namespace

// Messages pass through three stages: those that need no camera, those that need only a valid one,
// and those that need an open one. Each check must stay ahead of the workers that rely on it,
// since Slot() indexes its array without a range check.
int Dispatch(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    Pci2Module& m = Module();
    // Without boards every message gets -1, the device count included, so a caller never sees a
    // count of 0.
    if (m.boardCount == 0) return -1;
    if (msg == DP_GET_DEVICE_COUNT) return m.boardCount;
    const int camera = CameraOf(m, device);
    if (camera == 0) return DP_RESULT_UNSUPPORTED;
    CameraSlot& slot = m.Slot(camera);
    switch (msg) {
    // Open and close must come before the opened check, or a closed camera could never be opened.
    case DP_OPEN:
        return OpenPciCamera(camera);
    case DP_CLOSE:
        return ClosePciCamera(camera);
    case DP_BOARD_READ_ID:
    case DP_BOARD_WRITE_ID:
    case DP_BOARD_WRITE_AUX:
    case DP_BOARD_READ_AUX:
    case DP_BOARD_CLEAR_AUX:
        return BoardService(m, msg, camera, a);
    default:
        break;
    }
    // From here on the workers may rely on what opening set up.
    if (!slot.opened) return DP_RESULT_UNSUPPORTED;
    switch (msg) {
    case DP_GET_PROPERTY:
        return GetPci2Property(camera, static_cast<int32_t>(a), static_cast<int32_t>(b));
    case DP_SET_PROPERTY:
        return SetPci2Property(camera, static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c));
    case DP_GET_RECORD_RATE_LIST:
        return GetRecordRateList(camera, reinterpret_cast<int32_t*>(a));
    case DP_GET_SHUTTER_SPEED_LIST:
        return GetShutterSpeedList(camera, reinterpret_cast<int32_t*>(a));
    case DP_GET_RESOLUTION_LIST:
        return GetResolutionList(camera, reinterpret_cast<int32_t*>(a));
    case DP_GET_DEVICE_NAME:
        return GetPciModelName(camera, reinterpret_cast<char*>(a));
    case DP_GET_DEFECT_PIXEL_LIST:
        return GetDefectPixelList(camera, reinterpret_cast<int32_t*>(a), reinterpret_cast<uint32_t*>(b));
    case DP_SET_DEFECT_PIXEL_LIST:
        return SetDefectPixelList(camera, static_cast<int32_t>(a), reinterpret_cast<const uint32_t*>(b));
    // These lists are the same for every camera, so the worker gets the message number instead of
    // the camera.
    case DP_GET_TRIGGER_MODE_LIST:
    case DP_GET_GAIN_LEVEL_LIST:
    case DP_GET_GAMMA_LIST:
        return GetFixedList(msg, reinterpret_cast<int32_t*>(a));
    case DP_GET_PARTITION_BLOCK_LIST:
        return GetPartitionBlockList(camera, reinterpret_cast<int32_t*>(a));
    case DP_SET_PARTITION_BLOCK_LIST:
        return SetPci2PartitionBlockList(camera, static_cast<int32_t>(a), reinterpret_cast<const int32_t*>(b));
    case DP_GET_PARTITION_INFO:
        return GetPartitionInfo(camera, reinterpret_cast<int32_t*>(a), reinterpret_cast<int32_t*>(b),
                                reinterpret_cast<int32_t*>(c));
    case DP_TRANSFER_FRAME:
    case DP_TRANSFER_FRAME_ALT: {
        // The transfer takes and releases the board lock itself. Its result is kept across the
        // notification, so whether the tool's window exists does not change what the caller gets.
        const int result =
            TransferPciFrame(camera, static_cast<int32_t>(a), static_cast<int32_t>(b), reinterpret_cast<uint8_t*>(c));
        NotifyRomKeeper(device, camera, static_cast<int32_t>(b), reinterpret_cast<const uint8_t*>(c));
        return result;
    }
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace qlox_pci2

KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    return qlox_pci2::Dispatch(msg, device, a, b, c);
}
