// DriverProc of the RhoPCI board module: the device number becomes a
// camera through the camera order, the module-wide messages and the
// board-service messages are served, and the messages whose workers are
// later steps answer "not supported".
#include "driver_api/driver_proc.h"
#include "modules/pci_rho/rho_head_data.h"
#include "modules/pci_rho/rho_module.h"
#include "modules/pci_rho/rho_properties.h"
#include "modules/pci_rho/rho_rate_tables.h"

namespace qlox_rho {

namespace {

// Routes each driver message to the worker that serves it. The device number is first turned into
// a camera number, which selects the slot; the three untyped arguments are then cast to the
// integers or pointers that the message calls for. Board-service messages, numbered from 1001, go
// through a second switch and are served whether or not the camera is open, while many of the
// others need slot.open and answer "not supported" without it. Worker results are mostly handed
// back as they are, so their -1 reaches the caller.
enum BoardServiceMessage : int {
    DP_BOARD_READ_ID = 1001,
    DP_BOARD_WRITE_ID = 1002,
    DP_BOARD_UPLOAD_TABLE = 1003,
    DP_BOARD_READ_STATUS = 1004,
    DP_BOARD_SET_TABLE_MODE = 1006,
    DP_BOARD_SET_RAW_OUTPUT = 1007,
    DP_BOARD_SET_FLAG = 1008,
    DP_BOARD_READ_REG8 = 1009,
};

// Served by the same case as DP_TRANSFER_FRAME.
constexpr int DP_TRANSFER_FRAME_ALT = 37;

// The camera number of a device: devices 0 and 1 reach camera order entry
// 0, device n entry n - 1; 0 for a device that names no camera in use.
int CameraOf(const RhoModule& m, int device) {
    // Checked first, since a negative device would otherwise pass the test below as entry 0.
    if (device < 0) return 0;
    const int entry = device <= 1 ? 0 : device - 1;
    if (entry >= m.boardCount) return 0;
    // The order table counts cameras from 0 and the slots from 1, which leaves 0 free to mean no
    // camera. An entry of 2 gives camera 3.
    return m.cameraOrder[static_cast<size_t>(entry)] + 1;
}

// For the three messages that carry a buffer in a, a null pointer is answered with -1 before the
// worker runs.
int BoardService(RhoModule& m, int msg, int camera, intptr_t a, intptr_t b) {
    switch (msg) {
    case DP_BOARD_READ_ID:
        if (!a) return -1;
        return ReadEepromIdentity(camera, reinterpret_cast<uint16_t*>(a));
    case DP_BOARD_WRITE_ID:
        if (!a) return -1;
        return WriteEepromIdentity(camera, reinterpret_cast<const uint16_t*>(a));
    case DP_BOARD_UPLOAD_TABLE:
        if (!a) return -1;
        // The count is the low 32 bits of b; UploadBoardTable limits it to 0..kMaxDefects.
        return UploadBoardTable(camera, reinterpret_cast<const uint32_t*>(a), static_cast<int32_t>(b));
    case DP_BOARD_READ_STATUS: {
        // Reads the command register, not the memory status register that WaitReady polls.
        const int32_t value = m.ReadReg(camera, reg::kCommand);
        BoardPause(33);
        return value;
    }
    case DP_BOARD_SET_TABLE_MODE: {
        // Writes the register that UploadBoardTable sets to 3 and back to 0, so changing it during
        // an upload would disturb that sequence.
        const int32_t result = m.WriteReg(camera, reg::kTableMode, static_cast<uint32_t>(a));
        BoardPause(33);
        return result;
    }
    case DP_BOARD_SET_RAW_OUTPUT:
        // The switch lasts until the next such message or until the camera is opened afresh, which
        // sets it to false.
        m.Slot(camera).rawOutput = static_cast<int32_t>(a) != 0;
        return 1;
    case DP_BOARD_SET_FLAG:
        return 1;
    case DP_BOARD_READ_REG8: {
        const int32_t value = m.ReadReg(camera, reg::kMode);
        BoardPause(33);
        return value;
    }
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

// The list messages: each fills the caller's buffer and answers the count.
int GetList(int msg, int camera, int32_t* out) {
    switch (msg) {
    case DP_GET_RECORD_RATE_LIST: return GetRecordRateList(camera, out);
    case DP_GET_SHUTTER_SPEED_LIST: return GetShutterSpeedList(camera, out);
    case DP_GET_RESOLUTION_LIST: return GetResolutionList(camera, out);
    case DP_GET_TRIGGER_MODE_LIST: return GetTriggerModeList(out);
    // Dispatch sends only the five list messages here, so what remains is the gain level list. A
    // new list message needs its own case, or it would be answered with gains.
    default: return GetGainLevelList(out);
    }
}

}  // namespace

int Dispatch(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    RhoModule& m = Module();
    // Without boards every message gets -1, the device count included; it comes before the lookup,
    // which would answer "not supported" instead.
    if (m.boardCount == 0) return -1;
    const int camera = CameraOf(m, device);
    if (camera == 0) return DP_RESULT_UNSUPPORTED;
    CameraSlot& slot = m.Slot(camera);
    switch (msg) {
    case DP_OPEN:
        // Reduces the worker's answer to 1 or 0.
        return OpenPciCamera(camera) == 1 ? 1 : 0;
    case DP_CLOSE:
        return ClosePciCamera(camera);
    case DP_GET_DEVICE_COUNT:
        return m.boardCount;
    case DP_GET_GAMMA_LIST:
        // The board has no gamma list: not supported, whether the camera is
        // open or not. A -1 would be a busy answer, which the library asks
        // again for seconds at every camera set-up.
        return DP_RESULT_UNSUPPORTED;
    // Placed ahead of any open test, so the identity can be read or written on a closed camera.
    case DP_BOARD_READ_ID:
    case DP_BOARD_WRITE_ID:
    case DP_BOARD_UPLOAD_TABLE:
    case DP_BOARD_READ_STATUS:
    case DP_BOARD_SET_TABLE_MODE:
    case DP_BOARD_SET_RAW_OUTPUT:
    case DP_BOARD_SET_FLAG:
    case DP_BOARD_READ_REG8:
        return BoardService(m, msg, camera, a, b);
    case DP_GET_PROPERTY:
        if (!slot.open) return DP_RESULT_UNSUPPORTED;
        // Identity properties are picked out before the general property worker sees them. Get and
        // set share one function, told apart by the last argument, and a set does not pass c on.
        if (IsHeadIdentityProperty(static_cast<int32_t>(a)))
            return GetHeadIdentityProperty(camera, static_cast<int32_t>(a), static_cast<int32_t>(b), false);
        return GetPciCameraProperty(camera, static_cast<int32_t>(a), static_cast<int32_t>(b));
    case DP_SET_PROPERTY:
        if (slot.open && IsHeadIdentityProperty(static_cast<int32_t>(a)))
            return GetHeadIdentityProperty(camera, static_cast<int32_t>(a), static_cast<int32_t>(b), true);
        return slot.open ? SetPciCameraProperty(camera, static_cast<int32_t>(a), static_cast<int32_t>(b),
                                                static_cast<int32_t>(c))
                         : DP_RESULT_UNSUPPORTED;
    case DP_GET_RECORD_RATE_LIST:
    case DP_GET_SHUTTER_SPEED_LIST:
    case DP_GET_RESOLUTION_LIST:
    case DP_GET_TRIGGER_MODE_LIST:
    case DP_GET_GAIN_LEVEL_LIST:
        if (!slot.open) return DP_RESULT_UNSUPPORTED;
        // A null buffer is refused here because GetList passes the pointer straight to the
        // workers.
        return a ? GetList(msg, camera, reinterpret_cast<int32_t*>(a)) : -1;
    case DP_GET_DEVICE_NAME:
        return slot.open ? GetPciModelName(camera, reinterpret_cast<char*>(a)) : DP_RESULT_UNSUPPORTED;
    case DP_GET_DEFECT_PIXEL_LIST:
        if (!slot.open) return DP_RESULT_UNSUPPORTED;
        // a receives the count and may be null; b receives the entries, and without it the answer
        // is -1.
        return GetDefectPixelList(camera, reinterpret_cast<int32_t*>(a), reinterpret_cast<uint32_t*>(b));
    case DP_SET_DEFECT_PIXEL_LIST:
        if (!slot.open) return DP_RESULT_UNSUPPORTED;
        // Here a is the count itself, not a pointer. The answer is the number of entries kept
        // after limiting.
        return SetDefectPixelList(camera, static_cast<int32_t>(a), reinterpret_cast<const uint32_t*>(b));
    case DP_CREATE_PIXEL_GAIN:
        return CreatePciPixelGain(camera, reinterpret_cast<uint16_t*>(a));
    case DP_GET_PIXEL_GAIN_PARAM:
        return GetPciPixelGainParam(camera, reinterpret_cast<uint16_t*>(a));
    case DP_SET_PIXEL_GAIN_PARAM:
        return SetPciPixelGainParam(camera, reinterpret_cast<const uint16_t*>(a));
    case DP_GET_LUT:
    case DP_CALC_LUT:
    case DP_GET_LUT_PARAM:
    case DP_SET_LUT_PARAM:
        // One worker serves all four messages, so it needs msg as well as the arguments.
        return LutMessage(msg, camera, a, b, c);
    case DP_TRANSFER_FRAME:
    case DP_TRANSFER_FRAME_ALT: {
        if (!slot.open) return DP_RESULT_UNSUPPORTED;
        // The result is held back so that the notification, which reads the same output buffer and
        // so has to follow the transfer, cannot change the answer.
        const int result = TransferPciFrame(camera, static_cast<int32_t>(a), b != 0, reinterpret_cast<uint8_t*>(c), 8);
        NotifyRomKeeper(device, camera, static_cast<int32_t>(a), b != 0, reinterpret_cast<const uint8_t*>(c));
        return result;
    }
    case DP_TRANSFER_16BIT_FRAME:
        if (!slot.open) return DP_RESULT_UNSUPPORTED;
        // Same arguments as the 8-bit transfer, but the ROM keeper is not notified.
        return TransferPciFrame(camera, static_cast<int32_t>(a), b != 0, reinterpret_cast<uint8_t*>(c), 16);
    case DP_TRANSFER_FRAME_USE_GAIN:
        // The output buffer arrives in a here, not in c; the frame argument is fixed at 0 and the
        // flag at true.
        return TransferPciFrame(camera, 0, true, reinterpret_cast<uint8_t*>(a), 16);
    case DP_GET_PARTITION_BLOCK_LIST:
        if (!slot.open) return DP_RESULT_UNSUPPORTED;
        return GetPartitionBlockList(camera, reinterpret_cast<int32_t*>(a));
    case DP_SET_PARTITION_BLOCK_LIST:
        if (!slot.open) return DP_RESULT_UNSUPPORTED;
        return SetPartitionBlockList(camera, static_cast<int32_t>(a), reinterpret_cast<const int32_t*>(b));
    case DP_GET_PARTITION_INFO:
        if (!slot.open) return DP_RESULT_UNSUPPORTED;
        return GetPartitionInfo(camera, reinterpret_cast<int32_t*>(a), reinterpret_cast<int32_t*>(b),
                                reinterpret_cast<int32_t*>(c));
    case DP_GET_TWO_STAGE_TRIGGER_INFO:
        return GetTwoStageTriggerInfo(camera, reinterpret_cast<int32_t*>(a), reinterpret_cast<int32_t*>(b),
                                      reinterpret_cast<int32_t*>(c));
    case DP_GET_RAND_CENTER_MANUAL_FRAMES:
        // a is read as input and b is written, unlike the two info messages above, which write
        // through all three.
        return GetRandCenterManualFrames(camera, reinterpret_cast<const int32_t*>(a), reinterpret_cast<int32_t*>(b));
    default:
        return DP_RESULT_UNSUPPORTED;  // the other properties, lists, LUTs and pixel gain are later steps
    }
}

}  // namespace qlox_rho

// Stands outside the namespace as the module's exported entry and adds nothing to Dispatch.
KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    return qlox_rho::Dispatch(msg, device, a, b, c);
}
