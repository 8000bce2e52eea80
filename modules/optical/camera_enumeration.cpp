#include "modules/optical/camera_enumeration.h"

#include <cstring>
#include <string>

#include "drivers/optical/qoptdrv_requests.h"
#include "modules/camera_logic/camera_lifecycle.h"
#include "modules/optical/module_state.h"
#include "modules/optical/optical_transport.h"
#include "platform/device_io.h"

const char* const kOpticalBoardClassText = "{3934F1AF-5E37-4D85-8EA9-42B2D76365BE}";

namespace {

// The shared workers as the shared detach calls them.
int CloseWorker(CameraModule&, int slot) { return CloseOpticalCamera(slot); }

}  // namespace

int OpenOpticalCamera(int slot) {
    OpticalModule& m = Module();
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    return OpenCamera(m, slot);
}

int CloseOpticalCamera(int slot) {
    OpticalModule& m = Module();
    ModuleLock lock(m);
    if (!lock.Owns()) return -1;
    return CloseCamera(m, slot);
}

int EnumerateOpticalCameras() {
    OpticalModule& m = Module();
    if (m.enumerated) return 1;
    m.cameraCount = 0;
    for (int s = 1; s <= kMaxCameraSlots; ++s) m.open[s] = false;
    kdx::DeviceInterfaceList boards(kQoptInterfaceClass);
    m.enumerated = true;

    std::string path;
    for (size_t index = 0; boards.Path(index, path); ++index) {
        // A path the slot's field cannot hold cannot be opened as given.
        if (path.size() >= sizeof m.slots[1].devicePath) continue;
        for (uint32_t link = kFirstLinkId; link <= kLastLinkId; ++link) {
            // The per-camera tables hold 64 cameras; further ones stay unseen.
            if (m.cameraCount >= kMaxCameraSlots) return 1;
            const int slot = m.cameraCount + 1;
            CameraSlot& cs = m.slots[slot];
            std::memset(cs.devicePath, 0, sizeof cs.devicePath);
            std::memcpy(cs.devicePath, path.data(), path.size());
            cs.linkId = link;
            CameraCommand identify{CC_IDENTIFY, 0, 0};
            if (Transport().SendCameraCommand(slot, identify) != 1) continue;
            if (OpenOpticalCamera(slot) != 1) continue;
            cs.order = static_cast<uint32_t>(m.cameraCount);  // cameras in the order they were opened
            ++m.cameraCount;
        }
    }
    // A slot tried last that took no camera keeps nothing.
    if (m.cameraCount < kMaxCameraSlots) {
        CameraSlot& spare = m.slots[m.cameraCount + 1];
        std::memset(spare.devicePath, 0, sizeof spare.devicePath);
        spare.linkId = 0;
    }
    return 1;
}

int DllMain(void*, uint32_t reason, void*) {
    OpticalModule& m = Module();
    if (reason == 1) {
        InitModuleGlobals(m);
        EnumerateOpticalCameras();
    } else if (reason == 0) {
        FreeModuleGlobals(m, CloseWorker);
    }
    return 1;
}
