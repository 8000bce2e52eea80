// The frame handlers of a camera module: a frame read into the caller's
// buffer (with the module-wide read-ahead), the raw 16-bit capture of the
// gain functions and the per-frame TRVA and IRIG records. The module's
// transport brings the packed frame into the module's receive buffer; the
// logic here picks the frame, unpacks and converts it.
#pragma once

#include <cstdint>

class CameraModule;

// DP_TRANSFER_FRAME (bits 8) and DP_TRANSFER_16BIT_FRAME (bits 16).
int HandleTransferFrame(CameraModule& module, int slot, int32_t frame, int32_t rawFlag, void* buffer, int bits);
// DP_TRANSFER_FRAME_USE_GAIN: the raw 16-bit frame with the gain correction
// off and the kind's default gains.
int HandleTransferFrameWithGain(CameraModule& module, int slot, int32_t frame, int32_t rawFlag, void* buffer,
                                int bits);
// A frame read as raw 16-bit Bayer data with the camera's switches as they
// are, under the module mutex: 1, or -1 (also when the exchange failed; the
// caller's buffer is then untouched).
int ReadRawFrame16(CameraModule& module, int slot, uint32_t frame, void* buffer);
// DP_TRANSFER_TRVA and DP_TRANSFER_IRIG: `count` frames from `frame` (0
// counts as 1) into buffer, 400 bytes a frame.
int HandleTransferTrva(CameraModule& module, int slot, int32_t frame, int32_t count, void* buffer);
int HandleTransferIrig(CameraModule& module, int slot, int32_t frame, int32_t count, void* buffer);

