// Frame reads over the isochronous channel: the receive set-up, the
// commands that make the camera send (188 set-up, then the frame command),
// the completion wait with its bus-speed fallback, and the read-ahead that
// lets the camera send frame f + 1 while the caller works on frame f. One
// transfer may stay pending across DriverProc calls; every handler that
// talks to the camera completes it first. The frame handlers themselves are
// the shared camera logic's, bound here to this module's state.
#pragma once

#include <cstdint>

#include "modules/camera_logic/camera_command.h"
#include "modules/camera_logic/camera_transport.h"
#include "modules/camera_logic/frame_command.h"

constexpr uint32_t kFrameRecordArea = kCameraDataArea;
constexpr uint32_t kIsoPacketSize = 1500;

// 0 when nothing is pending, 1 when the pending transfer completed, -1 when
// it failed (the bus speed is then lowered one step).
int FinishFrameTransfer(int slot);

// The transport's frame receive: the frame into the module's receive
// buffer (1, or -1); with `useReadAhead` an armed frame `frame` is served
// as it arrived.
int ReceiveIsochronousFrame(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes,
                            bool useReadAhead);
// Arms frame `frame`: starts its transfer and leaves it pending. 1 or -1.
int StartIsochronousReadAhead(int slot, uint32_t frame, const CameraCommand& command, uint32_t bytes);

// The frame handlers of this module.
int HandleTransferFrame(int slot, int32_t frame, int32_t rawFlag, void* buffer, int bits);
int HandleTransferFrameWithGain(int slot, int32_t frame, int32_t rawFlag, void* buffer, int bits);
int HandleTransferTrva(int slot, int32_t frame, int32_t count, void* buffer);
int HandleTransferIrig(int slot, int32_t frame, int32_t count, void* buffer);
