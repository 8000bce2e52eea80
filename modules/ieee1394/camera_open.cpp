/*
 * Finds the cameras on the bus through the driver's device interfaces and gives each recognised
 * one the next free slot of the shared module state. The identity register decides whether a
 * camera takes the legacy or the new-generation open path. Process attach sets up the module state
 * and then enumerates; detach closes the cameras still open and then frees that state.
 */
#include "modules/ieee1394/camera_open.h"

#include <cstring>

#include "modules/ieee1394/bus_access.h"
#include "modules/camera_logic/camera_kind.h"
#include "modules/camera_logic/camera_lifecycle.h"
#include "modules/ieee1394/legacy_camera.h"
#include "modules/ieee1394/module_state.h"

const char* const kIeee1394CameraClassText = "{6994AD05-93EF-11D0-A3CC-00A0C9223196}";

int EnumerateCameras() {
    ModuleState& m = Module();
    if (m.enumerated) return 1;
    for (int s = 1; s <= kMaxCameraSlots; ++s) {
        m.open[s] = false;
        m.legacyFrames[s].clear();
    }
    m.cameraCount = 0;
    std::vector<uint32_t> serials;

    auto cls = kdx::ParseGuid(kIeee1394CameraClassText);
    kdx::DeviceInterfaceList list(*cls);
    // Returning before the enumerated flag is set lets a later call search again when no interface
    // was present.
    if (list.Count() == 0) return 0;
    m.enumerated = true;

    std::string path;
    for (size_t index = 0; list.Path(index, path); ++index) {
        if (m.cameraCount >= kMaxCameraSlots) break;  // no slot left for more cameras
        // The slot follows the count of accepted cameras, not the interface index, so skipped
        // interfaces leave no gap: if interface 0 is rejected, interface 1 still gets slot 1.
        const int slot = m.cameraCount + 1;
        CameraSlot& cs = m.slots[slot];
        // Paths longer than the slot's field cannot be opened as given.
        if (path.size() >= sizeof cs.devicePath) continue;
        std::memset(cs.devicePath, 0, sizeof cs.devicePath);
        std::memcpy(cs.devicePath, path.data(), path.size());
        cs.kind = 0;  // not yet known: accesses wait for the legacy ready register
        int64_t identity = ReadQuadlet(cs, ieee1394_reg::kIdentity);
        cs.kind = static_cast<uint32_t>(identity);
        if (IsLegacy10Identity(cs.kind) || IsLegacy11Identity(cs.kind)) {
            cs.firmwareVersion = static_cast<uint32_t>(ReadQuadlet(cs, ieee1394_reg::kLegacyFirmware)) & 0xFFFF;
            uint32_t serial = kUnknownSerial;
            if (IsLegacy11Identity(cs.kind) && cs.firmwareVersion >= 114)
                serial = static_cast<uint32_t>(ReadQuadletByte(cs, ieee1394_reg::kLegacySerial));
            WriteQuadletByte(cs, ieee1394_reg::kLegacyControl614, 8);
            WriteQuadlet(cs, ieee1394_reg::kLegacyControl730, 0);
            LegacyOpenCamera(slot);
            // One serial is pushed per counted camera, in both branches, so serials[i] belongs to
            // slot i + 1. The order assignment after the loop relies on this.
            serials.push_back(serial);
            ++m.cameraCount;
        } else if (IsNewGenerationIdentity(cs.kind)) {
            OpenCamera(m, slot);
            serials.push_back(kUnknownSerial);
            ++m.cameraCount;
        } else {
            // Not a camera of ours: the next interface takes the slot.
            cs = CameraSlot{};
        }
    }

    // Slots beyond the cameras found keep order 0.
    for (int s = 1; s <= kMaxCameraSlots; ++s) m.slots[s].order = 0;
    std::vector<uint32_t> order = ComputeSlotOrder(serials);
    for (size_t i = 0; i < order.size(); ++i) m.slots[i + 1].order = order[i];
    return 1;
}

int DllMain(void*, uint32_t reason, void*) {
    ModuleState& m = Module();
    if (reason == 1) {
        InitModuleGlobals(m);
        // The result is not used: attach succeeds with no camera present.
        EnumerateCameras();
    } else if (reason == 0) {
        // Cameras are closed before the globals are freed, because closing works on the slots held
        // there.
        for (int s = 1; s <= kMaxCameraSlots; ++s) {
            if (!m.open[s]) continue;
            if (IsNewGenerationKind(m.slots[s].kind))
                CloseCamera(m, s);
            else
                LegacyCloseCamera(s);
        }
        FreeModuleGlobals(m);
    }
    return 1;
}
