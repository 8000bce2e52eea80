// DriverProc of the TauPCI board module: the device number becomes a
// camera through the board ranks, messages that need an open camera are
// refused on a closed one, and every message is handed to its worker.
#include "driver_api/driver_proc.h"
#include "modules/pci_tau/tau_module.h"

namespace qlox_tau {

namespace {

constexpr int DP_BOARD_READ_ID = 1001;
constexpr int DP_BOARD_WRITE_ID = 1002;
constexpr int DP_TRANSFER_FRAME_ALT = 37;

// Message arguments are pointer-sized; numbers are cut to their low 32 bits here, so pointers must
// go through IntOut or a cast instead.
int32_t Narrow(intptr_t v) { return static_cast<int32_t>(v); }
int32_t* IntOut(intptr_t v) { return reinterpret_cast<int32_t*>(v); }

// Reached only for an open camera, as Dispatch checks this first. The meaning of a, b and c
// depends on the message, and pointers are cast without a check, so a null has to be handled by
// the worker.
int OpenCameraMessage(int msg, int camera, intptr_t a, intptr_t b, intptr_t c) {
    switch (msg) {
    case DP_GET_PROPERTY: return GetPciCameraProperty(camera, Narrow(a), Narrow(b));
    case DP_SET_PROPERTY: return SetPciCameraProperty(camera, Narrow(a), Narrow(b), Narrow(c));
    case DP_TRANSFER_FRAME:
    // Both message numbers do the same. Here a is the frame number, any nonzero b asks for the raw
    // image, and c is the destination.
    case DP_TRANSFER_FRAME_ALT: return TransferPciFrame(camera, Narrow(a), b != 0, reinterpret_cast<uint8_t*>(c));
    case DP_GET_RECORD_RATE_LIST: return GetRecordRateList(camera, IntOut(a));
    case DP_GET_SHUTTER_SPEED_LIST: return GetShutterSpeedList(camera, IntOut(a));
    case DP_GET_RESOLUTION_LIST: return GetResolutionList(camera, IntOut(a));
    case DP_GET_DEVICE_NAME: return GetPciModelName(camera, reinterpret_cast<char*>(a));
    case DP_GET_TRIGGER_MODE_LIST: return GetTriggerModeList(camera, IntOut(a));
    case DP_GET_DEFECT_PIXEL_LIST: return ReadPixelDefectFile(camera, IntOut(a), reinterpret_cast<uint32_t*>(b));
    case DP_SET_DEFECT_PIXEL_LIST:
        return WritePixelDefectFile(camera, Narrow(a), reinterpret_cast<const uint32_t*>(b));
    case DP_GET_GAIN_LEVEL_LIST: return GetGainLevelList(IntOut(a));
    case DP_GET_GAMMA_LIST: return GetGammaList(IntOut(a));
    case DP_GET_PARTITION_BLOCK_LIST: return GetPciPartitionBlockList(camera, IntOut(a));
    case DP_SET_PARTITION_BLOCK_LIST:
        return SetPciPartitionBlockList(camera, Narrow(a), reinterpret_cast<const int32_t*>(b));
    case DP_GET_PARTITION_INFO: return GetPciPartitionInfo(camera, IntOut(a), IntOut(b), IntOut(c));
    default: return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace

// The camera is looked up before the message is examined, so even the device count needs a device
// number that maps to a camera. Without boards the answer is -1, while an unknown device gets the
// unsupported result.
int Dispatch(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    TauModule& m = Module();
    if (m.boardCount == 0) return -1;
    const int camera = CameraOfDevice(m, device);
    if (camera == 0) return DP_RESULT_UNSUPPORTED;
    switch (msg) {
    // Open, close, the device count and the identity messages are listed ahead of the default case
    // because they must work on a closed camera.
    case DP_OPEN: return OpenPciCamera(camera);
    case DP_CLOSE: return ClosePciCamera(camera);
    case DP_GET_DEVICE_COUNT: return m.boardCount;
    case DP_BOARD_READ_ID:
        // The identity workers get the pointer as it is, so null is refused here.
        if (!a) return -1;
        return ReadEepromIdentity(camera, reinterpret_cast<uint16_t*>(a));
    case DP_BOARD_WRITE_ID:
        if (!a) return -1;
        return WriteEepromIdentity(camera, reinterpret_cast<const uint16_t*>(a));
    default:
        // A closed camera has released its frame buffers, so the remaining messages stop here.
        if (!m.Slot(camera).open) return DP_RESULT_UNSUPPORTED;
        return OpenCameraMessage(msg, camera, a, b, c);
    }
}

}  // namespace qlox_tau

KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    return qlox_tau::Dispatch(msg, device, a, b, c);
}
