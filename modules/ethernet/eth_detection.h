// Detection of the network cameras: the detection settings (registry and
// DP_SET_LINK_CONFIG / DP_GET_LINK_CONFIG), the detection over the network
// layer in list or broadcast mode, and the end of the network side after
// the last camera closed.
#pragma once

#include <cstdint>

struct EthModuleState;
struct NetDetectionSettings;

// HKEY_CURRENT_USER SOFTWARE\Talvern\QloxEth: a missing key or value keeps
// the default; a stored count above 64 is taken as 64 and never as more
// addresses than the stored list holds.
void LoadDetectionSettings(NetDetectionSettings& settings);
// Writes the four values; errors are ignored.
void SaveDetectionSettings(const NetDetectionSettings& settings);

// DP_SET_LINK_CONFIG: kind must be 2; time-out from *timeout, mode << 16 |
// count and the addresses from block. 1, or -1 (nothing changed).
int StoreLinkConfig(EthModuleState& module, int32_t kind, const uint32_t* timeout, const uint32_t* block);
// DP_GET_LINK_CONFIG: kind 2, the time-out and the block back; 1 (-1
// without the three buffers).
int ReadLinkConfig(const EthModuleState& module, uint32_t* kind, uint32_t* timeout, uint32_t* block);

// Runs the detection unless done: 1 when at least one camera was opened,
// else 0 (the network layer is then ended and the next call tries again).
int DetectCameras(EthModuleState& module);
// Closes every open camera, ends the network layer and clears the
// detection, so the next DP_GET_DEVICE_COUNT, DP_SET_LINK_CONFIG or DP_OPEN
// detects again.
void EndNetwork(EthModuleState& module);
