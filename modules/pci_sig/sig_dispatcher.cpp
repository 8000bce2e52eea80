// DriverProc of the SigPCI board module: the device number becomes a
// camera through the device order, and every message goes to its handler;
// the board-service messages serve the outside EEPROM service tool.
#include "driver_api/driver_proc.h"
#include "modules/pci_sig/sig_module.h"
#include "modules/pci_sig/sig_variable.h"

namespace qlox_sig {

namespace {

// The values are written out because they have gaps: 0x10005 is absent and 0x10010 follows
// 0x10009. The service tool sends these numbers, so they must not be renumbered.
enum BoardServiceMessage : int {
    DP_BOARD_READ_ID = 0x10001,
    DP_BOARD_WRITE_ID = 0x10002,
    DP_BOARD_UPLOAD_TABLE = 0x10003,
    DP_BOARD_READ_STATUS = 0x10004,
    DP_BOARD_SET_TABLE_MODE = 0x10006,
    DP_BOARD_SET_RAW_OUTPUT = 0x10007,
    DP_BOARD_SET_FLAG = 0x10008,
    DP_BOARD_READ_REG8 = 0x10009,
    DP_BOARD_WRITE_REG = 0x10010,
};

constexpr uint32_t kInformationMode = 2;

// Returns a camera number counted from 1, or 0 for none. Device numbers 0 and 1, and negative
// ones, mean the first entry of the order; device 2 takes order[1], and if that holds 0 the result
// is camera 1.
int CameraOf(const SigModule& m, int device) {
    const int entry = device <= 0 ? 0 : device - 1;
    // A device past the boards in use names none.
    if (entry >= m.boardCount || entry >= kMaxBoards) return 0;
    return m.order[static_cast<size_t>(entry)] + 1;
}

// Dispatch sends these messages here without testing whether the camera is open. Those that take a
// pointer answer -1 when it is null.
int BoardService(SigModule& m, int msg, int camera, intptr_t a, intptr_t b) {
    CameraSlot& slot = m.Slot(camera);
    switch (msg) {
    case DP_BOARD_READ_ID:
        if (!a) return -1;
        return ReadEepromIdentity(camera, reinterpret_cast<uint16_t*>(a));
    case DP_BOARD_WRITE_ID:
        if (!a) return -1;
        return WriteEepromIdentity(camera, reinterpret_cast<const uint16_t*>(a));
    case DP_BOARD_UPLOAD_TABLE:
        if (!a) return -1;
        return UploadHeadTable(camera, reinterpret_cast<const uint32_t*>(a), static_cast<int32_t>(b));
    case DP_BOARD_READ_STATUS: {
        const int32_t value = m.ReadReg(camera, reg::kCommand);
        BoardPause(33);
        // Returns the top byte only, 0x12345678 giving 0x12; the unsigned cast keeps a set top bit
        // from spreading through the shift.
        return static_cast<int32_t>(static_cast<uint32_t>(value) >> 24);
    }
    case DP_BOARD_SET_TABLE_MODE: {
        const uint32_t mode = static_cast<uint32_t>(a);
        // Entering the information mode takes a long pause on both sides of the register write,
        // while other modes get a short one afterwards. The write's result is kept across the
        // pause and returned.
        if (mode == kInformationMode) BoardPause(1000);
        const int32_t result = m.WriteReg(camera, reg::kHeadMode, mode);
        BoardPause(mode == kInformationMode ? 1000 : 33);
        return result;
    }
    case DP_BOARD_SET_RAW_OUTPUT:
        // While this is set, TransferFrame returns just the first ten lines as plain bytes without
        // converting them, and DP_TRANSFER_FRAME does not notify the ROM keeper.
        slot.rawOutput = static_cast<int32_t>(a) != 0;
        return 1;
    case DP_BOARD_SET_FLAG:
        slot.serviceFlag = static_cast<int32_t>(a) != 0;
        return 1;
    case DP_BOARD_READ_REG8: {
        const int32_t value = m.ReadReg(camera, reg::kRate);
        BoardPause(33);
        return value;
    }
    case DP_BOARD_WRITE_REG: {
        const int32_t result = m.WriteReg(camera, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
        BoardPause(33);
        return result;
    }
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace

// Routes one driver message. The meaning of a, b and c depends on the message: each is a plain
// number, cut to 32 bits, or a pointer from the caller.
int Dispatch(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    SigModule& m = Module();
    // Without a board every message fails with -1, even the device count, whereas a device number
    // that names no camera gives DP_RESULT_UNSUPPORTED.
    if (m.boardCount == 0) return -1;
    const int camera = CameraOf(m, device);
    if (camera == 0) return DP_RESULT_UNSUPPORTED;
    CameraSlot& slot = m.Slot(camera);
    // Most frame, property and list messages require an opened camera and answer
    // DP_RESULT_UNSUPPORTED otherwise.
    const bool open = slot.opened;
    auto* pa = reinterpret_cast<int32_t*>(a);
    switch (msg) {
    case DP_OPEN: return OpenPciCamera(camera);
    case DP_CLOSE: return ClosePciCamera(camera);
    // Answered for a closed camera too, so a caller can count devices before opening one; the
    // device number must still name a board.
    case DP_GET_DEVICE_COUNT: return m.boardCount;
    case DP_GET_PROPERTY:
        return open ? GetProperty(camera, static_cast<int32_t>(a), static_cast<int32_t>(b)) : DP_RESULT_UNSUPPORTED;
    case DP_SET_PROPERTY:
        return open ? SetProperty(camera, static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c))
                    : DP_RESULT_UNSUPPORTED;
    case DP_TRANSFER_FRAME: {
        if (!open) return DP_RESULT_UNSUPPORTED;
        const int result = TransferFrame(camera, static_cast<int32_t>(a), b != 0, reinterpret_cast<uint8_t*>(c), 8);
        // This has to follow the transfer, because the keeper's 16-bit copy is converted from the
        // samples the transfer left in the frame buffer. Its result is dropped and the caller gets
        // that of the transfer.
        if (!slot.rawOutput) NotifyRomKeeper(camera, device);
        return result;
    }
    // Differs from the 8-bit transfer in the depth passed on, and it does not notify the ROM
    // keeper.
    case DP_TRANSFER_16BIT_FRAME:
        return open ? TransferFrame(camera, static_cast<int32_t>(a), b != 0, reinterpret_cast<uint8_t*>(c), 16)
                    : DP_RESULT_UNSUPPORTED;
    case DP_GET_RECORD_RATE_LIST: return open ? GetRecordRateList(camera, pa) : DP_RESULT_UNSUPPORTED;
    case DP_GET_SHUTTER_SPEED_LIST: return open ? GetShutterSpeedList(camera, pa) : DP_RESULT_UNSUPPORTED;
    case DP_GET_RESOLUTION_LIST: return open ? GetResolutionList(camera, pa) : DP_RESULT_UNSUPPORTED;
    case DP_GET_DEVICE_NAME: return open ? GetDeviceName(camera, reinterpret_cast<char*>(a)) : DP_RESULT_UNSUPPORTED;
    case DP_GET_TRIGGER_MODE_LIST: return open ? GetTriggerModeList(pa) : DP_RESULT_UNSUPPORTED;
    case DP_GET_DEFECT_PIXEL_LIST:
        return open ? GetDefectList(camera, pa, reinterpret_cast<uint32_t*>(b)) : DP_RESULT_UNSUPPORTED;
    case DP_SET_DEFECT_PIXEL_LIST:
        return open ? SetDefectList(camera, static_cast<int32_t>(a), reinterpret_cast<const uint32_t*>(b))
                    : DP_RESULT_UNSUPPORTED;
    case DP_GET_PARTITION_BLOCK_LIST: return open ? GetPartitionBlockList(camera, pa) : DP_RESULT_UNSUPPORTED;
    case DP_SET_PARTITION_BLOCK_LIST:
        return open ? SetPartitionBlockList(camera, static_cast<int32_t>(a), reinterpret_cast<const int32_t*>(b))
                    : DP_RESULT_UNSUPPORTED;
    case DP_GET_PARTITION_INFO:
        return open ? GetPartitionInfo(camera, pa, reinterpret_cast<int32_t*>(b), reinterpret_cast<int32_t*>(c))
                    : DP_RESULT_UNSUPPORTED;
    // These go on without the open test, so LutMessage is also called for a closed camera; the
    // two-stage trigger, manual-frame, variable and calibration messages below are passed on the
    // same way.
    case DP_GET_LUT:
    case DP_CALC_LUT:
    case DP_GET_LUT_PARAM:
    case DP_SET_LUT_PARAM: return LutMessage(camera, msg, a, b, c);
    case DP_GET_TWO_STAGE_TRIGGER_INFO:
        return GetTwoStageTriggerInfo(camera, pa, reinterpret_cast<int32_t*>(b), reinterpret_cast<int32_t*>(c));
    case DP_GET_RAND_CENTER_MANUAL_FRAMES:
        return GetRandCenterManualFrames(camera, pa, reinterpret_cast<int32_t*>(b));
    case DP_GET_VARIABLE_RATE_LIST:
    case DP_GET_VARIABLE_MAX_RESOLUTION:
    case DP_GET_VARIABLE_MAX_WIDTH:
    case DP_GET_VARIABLE_MAX_HEIGHT:
    case DP_GET_VARIABLE_SETTING:
    case DP_SET_VARIABLE_SETTING:
    case DP_GET_VARIABLE_CAM_MODE:
    case DP_GET_VARIABLE_MAX_FRAME_RATE: return VariableMessage(camera, msg, a, b, c);
    // A closed camera gives -1 here, the same value TransferFrameUseGain returns for a null buffer
    // or when live is off.
    case DP_TRANSFER_FRAME_USE_GAIN: return open ? TransferFrameUseGain(camera, reinterpret_cast<uint8_t*>(a)) : -1;
    case DP_CREATE_PIXEL_GAIN:
    case DP_GET_PIXEL_GAIN_PARAM:
    case DP_SET_PIXEL_GAIN_PARAM:
    case DP_SET_PIXEL_GAIN_DEFAULT:
    case DP_SET_SHADING_DEFAULT:
    case DP_GET_SHADING_PARAM: return CalibrationMessage(camera, msg, a);
    case DP_GET_COLOR_MATRIX_R:
    case DP_GET_COLOR_MATRIX_G:
    case DP_GET_COLOR_MATRIX_B: {
        // Relies on the R, G and B messages having consecutive numbers: G gives 1 * 3, so entries
        // 3 to 5 are returned.
        const size_t row = static_cast<size_t>(msg - DP_GET_COLOR_MATRIX_R) * 3;
        int32_t* out[3] = {pa, reinterpret_cast<int32_t*>(b), reinterpret_cast<int32_t*>(c)};
        // A null pointer skips its value. The factors are returned as stored, in 1/256 and with
        // the off-diagonal ones as positive amounts that FinishColour subtracts.
        for (size_t i = 0; i < 3; ++i)
            if (out[i]) *out[i] = slot.settings.colorMatrix[row + i];
        return 1;
    }
    // Accepted without doing anything, so a caller sees success.
    case DP_PIXEL_ACCESS: return 1;
    case DP_BOARD_READ_ID:
    case DP_BOARD_WRITE_ID:
    case DP_BOARD_UPLOAD_TABLE:
    case DP_BOARD_READ_STATUS:
    case DP_BOARD_SET_TABLE_MODE:
    case DP_BOARD_SET_RAW_OUTPUT:
    case DP_BOARD_SET_FLAG:
    case DP_BOARD_READ_REG8:
    case DP_BOARD_WRITE_REG: return BoardService(m, msg, camera, a, b);
    default: return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace qlox_sig

// The exported entry point, kept outside the namespace; it holds no logic of its own, so checks
// belong in Dispatch.
KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    return qlox_sig::Dispatch(msg, device, a, b, c);
}
