// The camera properties of DP_GET_PROPERTY and DP_SET_PROPERTY, served one
// call at a time under the module's property lock.
#pragma once

#include <cstdint>

#include "modules/pci_rho/rho_module.h"

namespace qlox_rho {

// Control word (board register 28) bits.
constexpr uint32_t kControlTriggerMask = 0xFu;
constexpr uint32_t kControlSyncDividerMask = 0xFFFFu << 4;
constexpr uint32_t kControlSyncInput = 1u << 21;
constexpr uint32_t kControlResetTrigger = 1u << 22;
constexpr uint32_t kControlSlave = 1u << 23;
constexpr uint32_t kControlSecondSync = 1u << 24;
constexpr uint32_t kControlOut2 = 1u << 25;
constexpr uint32_t kControlOut1Mask = 7u << 26;
constexpr uint32_t kControlBoardBits = 7u << 29;

// The record the getters answer from: the live one while the camera runs,
// else the current partition's.
const LiveInfo& GetterRecord(const CameraSlot& slot);

int GetPciCameraProperty(int camera, int32_t id, int32_t b);
int SetPciCameraProperty(int camera, int32_t id, int32_t value, int32_t c);

// Properties and refreshes that belong to the LUT and head-data code
// (rho_properties_lut.cpp).
int GetLutProperty(int camera, int32_t id, int32_t b);
int SetLutProperty(int camera, int32_t id, int32_t value);
void RecomputeCameraLut(int camera);

}  // namespace qlox_rho
