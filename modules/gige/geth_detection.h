// Finding the Gigabit-Ethernet cameras: the detection settings (registry
// and DP_SET_LINK_CONFIG / DP_GET_LINK_CONFIG), the host's own address, the
// probe list, and detection with DintNet, which numbers the cameras that
// open 1, 2, ... in ascending order of their addresses.
#pragma once

#include <cstdint>
#include <vector>

#include "gige_interface/dint_api.h"

struct GEthModuleState;
struct NetDetectionSettings;

// HKEY_CURRENT_USER SOFTWARE\Talvern\QloxGEth: 1, or 0 when the key is
// missing (defaults stay). A stored count above 64 is read as 64; a list
// that cannot be read with the count's size makes the count 0.
int LoadGEthDetectionSettings(NetDetectionSettings& settings);
int SaveGEthDetectionSettings(const NetDetectionSettings& settings);

// DP_SET_LINK_CONFIG: kind a must be 4 (else -1, nothing changed); base
// from *b; mode (signed top half) << 16 | count and the addresses from c.
int SetGEthDetectionSettings(NetDetectionSettings& settings, int32_t a, const uint32_t* b, const uint32_t* c);
// DP_GET_LINK_CONFIG: 4, the base and the block; 1 (-1 without buffers).
int GetGEthDetectionSettings(const NetDetectionSettings& settings, int32_t* a, uint32_t* b, uint32_t* c);

// The host's own IPv4 address (host byte order) from its name, or
// 192.168.0.1 when the name cannot be resolved.
uint32_t FindHostAddress();

// The addresses to probe (host byte order), without the host's own: in
// list mode the listed ones in order, else .1 to .254 of the base network.
std::vector<uint32_t> GEthProbeList(const NetDetectionSettings& settings, uint32_t hostAddress);
// Ascending by address (host byte order); equal addresses keep their order.
void SortGEthAnswers(std::vector<DINT_DEVICE_INFO>& answers);
// Camera kind of an answer value: 33 (33, 37), 34 (34, 38), else 0.
uint32_t GEthKindOfAnswer(uint32_t answer);

// Runs detection unless done: 1 when at least one camera opened, else 0.
int DetectAndOpenGEthCameras(GEthModuleState& module);
