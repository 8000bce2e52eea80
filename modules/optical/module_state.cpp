/*
 * Builds the single OpticalModule and the description that adapts the shared camera code to the
 * optical link. The first call of Module() constructs it, handing description and transport to the
 * shared base. After a slot's defect list changes, DefectListChanged recomputes the masks that
 * NeighbourMasks hands out.
 */
#include "modules/optical/module_state.h"

#include "modules/optical/optical_transport.h"

CameraModuleDescription QloxOptDescription() {
    CameraModuleDescription d;
    d.settingsStore = SettingsStoreConfig{"QloxOpt", kQloxOptSettingsRevision, kQloxOptSettingsRevision, true};
    d.mutexWaitMs = 3000;
    d.busSpeedDefault = kOpticalBusSpeed;
    d.appliesBusSpeed = false;
    d.linkCode = kOpticalLinkCode;
    d.readAhead = false;
    d.drainsModeChangeFrames = true;
    d.calibrationTransferBytes = kCalibrationMapBytes;
    d.frameRecords = FrameRecordRules{kMaxOpticalRecords, true, true, false};
    d.pauses.afterLiveAtOpen = 2000;
    d.pauses.afterLiveAtClose = 2000;
    d.pauses.afterFrameFormat = 1000;
    d.pauses.afterAeSwitchOff = 1000;
    d.pauses.afterAeApply = 100;
    d.pauses.afterAeModeWrite = 100;
    d.pauses.afterMapTransfer = 120;
    return d;
}

OpticalModule::OpticalModule() : CameraModule(QloxOptDescription(), Transport()) {}

void OpticalModule::DefectListChanged(int slot) {
    if (slot < 1 || slot > kMaxCameraSlots) return;
    CameraSlot& cs = slots[slot];
    BuildNeighbourMasks(cs.defects, cs.defectCount, cs.neighbourMasks);
}

// The slot keeps ownership of the masks, and a later defect list change rewrites them. A slot
// outside 1 .. 64 gives null.
const uint32_t* OpticalModule::NeighbourMasks(int slot) const {
    if (slot < 1 || slot > kMaxCameraSlots) return nullptr;
    return slots[slot].neighbourMasks.data();
}

OpticalModule& Module() {
    // Made on first use, which is the attach of the module, and destroyed
    // after the detach work when the module is unloaded.
    static OpticalModule state;
    return state;
}
