// The camera properties of DriverProc (get and set, under the module's
// property lock), the value lists and the model name of a device. The
// device must name a board set up at load (DeviceReady).
#pragma once

#include <vector>

namespace early {

bool DeviceReady(int device);
// The camera mode DriverProc keeps for a device number.
int& CameraModeOf(int device);

int GetPciCameraProperty(int device, int id, int extra);
int SetPciCameraProperty(int device, int id, int value, int extra);

std::vector<int> RecordRateList(int device);
std::vector<int> ShutterSpeedList(int device);
std::vector<int> ResolutionList(int device);
std::vector<int> TriggerModeList();
const char* ModelName(int device);

}  // namespace early
