// DP_GET_PROPERTY and DP_SET_PROPERTY of the network cameras: one table of
// getters and setters by property id. Each entry is one or two camera
// commands, a mapping between the property's value and the camera's code,
// and the copy kept in the camera's settings. Getters answer the value or
// -1, setters 0 or -1 unless their row says otherwise; an id without a
// row answers -2.
#pragma once

#include <cstdint>

struct EthModuleState;

// Both take the module mutex (3000 ms, else -1).
int HandleEthGetProperty(EthModuleState& module, int slot, int32_t id, int32_t value);
int HandleEthSetProperty(EthModuleState& module, int slot, int32_t id, int32_t value);

// The camera-mode set of properties 2 and 16 (also used by the open and the
// close): 1 for live, 2 record-ready, 4 and 8 recording, 0 and 256-1280
// playback. Leaving playback reads a live frame and sets the partition
// again; entering it reads recorded frame 1.
int SetEthCameraMode(EthModuleState& module, int slot, int32_t value);
// Command 19 with the playback tag: the frame size becomes the slot's when
// the camera answered and the size is a frame window the frame path can
// read. The size word into `size` when given; false otherwise (slot
// unchanged).
bool ReadEthResolution(EthModuleState& module, int slot, uint32_t* size);
// The 64 channel gains from the camera's 512-byte block of command 49
// (gain i the big-endian word at byte 8i, 0 taken as 1, above 1024 as
// 1024). With addOne the lowest byte of each word is raised by 1 first.
// False when the exchange failed (gains unchanged).
bool ReadEthChannelGains(EthModuleState& module, int slot, bool addOne);
