// Device numbers to camera slots. Callers number cameras 1 .. count (0 is
// the first camera too); a module keeps its cameras in slots 1 .. 64 in the
// order it found them, and an ordering by serial number can put device n in
// another slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kMaxCameraSlots = 64;
// Serial-table entries never filled (no serial read) hold this value.
constexpr uint32_t kUnknownSerial = 0xE8E8E8E8u;

// The slot of a device number, or 0 when the device names no camera:
// device 0 is the first camera, device n (1 .. cameraCount) the slot
// order[n - 1] + 1. A device above the camera count names no camera.
// `order` holds the order value of slots 1 .. 64 (index slot - 1).
int DeviceToSlot(int device, int cameraCount, const std::vector<uint32_t>& order);

// The order of each camera from its serial-table entry: the number of
// cameras with a smaller serial (unsigned), raised by one for each earlier
// camera that already holds the same value, so equal serials keep their
// enumeration order. Returns one value per camera.
std::vector<uint32_t> ComputeSlotOrder(const std::vector<uint32_t>& serials);
