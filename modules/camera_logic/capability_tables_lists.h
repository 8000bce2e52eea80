// The value-list handlers of the new-generation cameras: record rates,
// shutter speeds (1/s and microseconds), frame sizes, trigger modes, gain
// levels and the model name. Each writes into the caller's int block and
// answers the number of entries, -1 when the mutex or a camera exchange
// fails, -2 when the kind has no such list. The block must hold the longest
// list, 62 entries.
#pragma once

#include <cstdint>

class CameraModule;

constexpr int kLongestValueList = 62;

int HandleGetRecordRateList(CameraModule& module, int slot, uint32_t* rates);
int HandleGetShutterSpeedList(CameraModule& module, int slot, uint32_t* shutters);
int HandleGetShutterSpeedType2List(CameraModule& module, int slot, uint32_t* microseconds);
int HandleGetResolutionList(CameraModule& module, int slot, uint32_t* sizes);
int HandleGetTriggerModeList(CameraModule& module, int slot, uint32_t* codes);
int HandleGetGainLevelList(CameraModule& module, int slot, uint32_t* levels);
// The model name with its terminating zero into text: 1, or 0 when the raw
// kind has no name.
int HandleGetDeviceName(CameraModule& module, int slot, char* text);
