// Frames and frame-data records of a network camera. A frame is the reply
// block of its command (183 live, 178 recorded), received into the module's
// receive buffer; the shared frame handlers pick, unpack and convert it. A
// recorded frame read with TRVA or IRIG on also fetches the frame's 80-byte
// data record into the module's cache, where the next DP_TRANSFER_TRVA or
// DP_TRANSFER_IRIG for that camera and frame finds it without traffic.
#pragma once

#include <cstdint>

struct EthModuleState;

// DP_TRANSFER_TRVA and DP_TRANSFER_IRIG: the records of frames frame ..
// frame + further, 80 bytes each from the start of `buffer`. Frame 0: 1,
// buffer untouched. 1, or -1 (the first failed exchange ends the fetch; a
// negative `further` or a missing buffer sends nothing).
int HandleEthTransferFrameData(EthModuleState& module, int slot, int32_t frame, int32_t further, void* buffer);
