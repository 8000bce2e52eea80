// Frame reads over the isochronous channel: the receive set-up, the
// commands that make the camera send (188 set-up, 183 live, 178 recorded),
// the completion wait with its bus-speed fallback, the read-ahead that lets
// the camera send frame f + 1 while the caller works on frame f, the raw
// 16-bit capture of the gain functions, and the per-frame TRVA and IRIG
// records. One transfer may stay pending across DriverProc calls; every
// handler that talks to the camera completes it first.
#pragma once

#include <cstdint>

#include "modules/ieee1394/camera_logic/camera_command.h"
#include "modules/ieee1394/camera_logic/camera_settings.h"

// Data records of TRVA and IRIG transfers: 400 bytes a frame, read from the
// camera's data area.
constexpr uint32_t kFrameRecordBytes = 400;
constexpr uint32_t kFrameRecordArea = 0xF0001000;
// The most records one transfer reads (what one block read carries).
constexpr uint32_t kMaxFrameRecords = 10000;
constexpr uint32_t kIsoPacketSize = 1500;

// The camera command that selects device frame f: 183 for the live image
// (f = 0) when `requestBits` asks for the frame itself, else 178 with the
// frame number and event block remapped in the random trigger modes. b
// carries the partition, the block field and `requestBits` (0x10000 the
// frame, 0x20000 its data records). False when a random trigger mode has
// no frames per event (the remapping would divide by zero).
bool BuildFrameCommand(const CameraSettings& settings, uint32_t frame, uint32_t requestBits, CameraCommand& command);

// 0 when nothing is pending, 1 when the pending transfer completed, -1 when
// it failed (the bus speed is then lowered one step).
int FinishFrameTransfer(int slot);

// DP_TRANSFER_FRAME (bits 8) and DP_TRANSFER_16BIT_FRAME (bits 16).
int HandleTransferFrame(int slot, int32_t frame, int32_t rawFlag, void* buffer, int bits);
// DP_TRANSFER_FRAME_USE_GAIN: the raw 16-bit frame with the gain correction
// off and the kind's default gains.
int HandleTransferFrameWithGain(int slot, int32_t frame, int32_t rawFlag, void* buffer, int bits);
// DP_TRANSFER_TRVA and DP_TRANSFER_IRIG: `count` frames from `frame` (0
// counts as 1) into buffer, 400 bytes a frame.
int HandleTransferTrva(int slot, int32_t frame, int32_t count, void* buffer);
int HandleTransferIrig(int slot, int32_t frame, int32_t count, void* buffer);

// The module-wide read-ahead switch (CP_READ_AHEAD). Setting it completes
// the pending transfer first and answers -2, as the property does.
int GetReadAhead();
int SetReadAhead(int slot, int32_t value);
