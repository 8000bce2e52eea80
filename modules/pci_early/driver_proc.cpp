// DriverProc of the first PCI board module: the module-wide messages first;
// then the device number picks a board (device n is board record n - 1). A
// device that names no board set up at load answers -2 and never reaches a
// record.
#include <cstring>
#include <vector>

#include "driver_api/driver_proc.h"
#include "modules/pci_early/camera_properties.h"
#include "modules/pci_early/early_module.h"
#include "modules/pci_early/frame_output.h"
#include "modules/pci_early/setup_dialog.h"
#include "platform/clock.h"

namespace early {

namespace {

int CopyList(intptr_t a, const std::vector<int>& values) {
    if (auto* out = reinterpret_cast<int32_t*>(a))
        for (size_t i = 0; i < values.size(); ++i) out[i] = values[i];
    return static_cast<int>(values.size());
}

int CameraMessage(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    switch (msg) {
    case DP_GET_PROPERTY:
        return GetPciCameraProperty(device, static_cast<int32_t>(a), static_cast<int32_t>(b));
    case DP_SET_PROPERTY:
        return SetPciCameraProperty(device, static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c));
    case DP_TRANSFER_FRAME:
    case 37:
        TransferPciFrame(device, static_cast<int32_t>(a), static_cast<int32_t>(b), reinterpret_cast<uint8_t*>(c));
        Sleep(1);
        return 1;
    // The lists and the name read the board's record, which frame reads
    // and property calls write on other threads: under the property lock.
    case DP_GET_RECORD_RATE_LIST: {
        PropertyLock lock(true);
        return CopyList(a, RecordRateList(device));
    }
    case DP_GET_SHUTTER_SPEED_LIST: {
        PropertyLock lock(true);
        return CopyList(a, ShutterSpeedList(device));
    }
    case DP_GET_RESOLUTION_LIST: {
        PropertyLock lock(true);
        return CopyList(a, ResolutionList(device));
    }
    case DP_GET_DEVICE_NAME: {
        PropertyLock lock(true);
        const char* name = ModelName(device);
        if (a) std::memcpy(reinterpret_cast<char*>(a), name, std::strlen(name) + 1);
        return 1;
    }
    case DP_SETUP_DIALOG:
        return ShowSetupDialog(device, b, c);
    case DP_GET_TRIGGER_MODE_LIST:
        return CopyList(a, TriggerModeList());
    case DP_GET_GAIN_LEVEL_LIST:
        return CopyList(a, {0, 1, 2, 3, 4, 5, 6, 7});
    case DP_GET_GAMMA_LIST:
        return CopyList(a, {0, 1, 2, 3, 4, 5, 6});
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace

}  // namespace early

KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    using namespace early;
    EarlyModule& m = Module();
    switch (msg) {
    case DP_OPEN:
        if (device < 0 || device > m.boardCount) return DP_RESULT_UNSUPPORTED;
        CameraModeOf(device) = 1;
        m.displayDisabled = true;
        return 1;
    case DP_CLOSE:
    case DP_GET_DEVICE_COUNT:
        return m.boardCount;
    default:
        break;
    }
    if (!DeviceReady(device)) return DP_RESULT_UNSUPPORTED;
    return CameraMessage(msg, device, a, b, c);
}
