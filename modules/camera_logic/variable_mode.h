// Variable-resolution mode of kinds 33 and 34: recording at any rate of a
// longer rate list with a frame whose width is a multiple of 128 and whose
// height is a multiple of 16, as long as the sensor read-out fits in one
// frame period of the camera's 63 MHz clock. The camera keeps up to 20 such
// settings (entries); the module mirrors them, computes the size and rate
// limits and reports the camera's current variable-mode state.
#pragma once

#include <cstdint>

class CameraModule;

// Read-out of a w x h frame in 63 MHz clocks.
uint32_t VariableReadoutClocks(int32_t width, int32_t height);

// DP_GET_VARIABLE_RATE_LIST: the variable-mode rates of the camera into
// `rates`, at most `capacity` of them when capacity is positive (else the
// 73 entries the message promises). The number written; -1 for other kinds,
// a missing buffer, or when the mutex or the pending transfer fails.
int HandleGetVariableRateList(CameraModule& module, int slot, int32_t* rates, int32_t capacity);

// The limit handlers use neither the camera nor the mutex. Each answers 1,
// or -1 for a rate (or size) that is not positive.
// DP_GET_VARIABLE_MAX_RESOLUTION: the largest frame at `rate`.
int HandleGetVariableResolutionLimit(int32_t rate, int32_t* width, int32_t* height);
// DP_GET_VARIABLE_MAX_WIDTH: the widest frame of `height` rows at `rate`.
int HandleGetVariableWidthLimit(int32_t rate, int32_t height, int32_t* width);
// DP_GET_VARIABLE_MAX_HEIGHT: the highest frame of `width` columns at `rate`.
int HandleGetVariableHeightLimit(int32_t rate, int32_t width, int32_t* height);
// DP_GET_VARIABLE_MAX_FRAME_RATE: the highest rate for a w x h frame.
int HandleGetVariableFrameRateLimit(int32_t width, int32_t height);

// DP_GET_VARIABLE_SETTING: entry n's size and position from the module's
// tables, result its rate. -2 for other kinds, -1 for an entry number
// outside 1 .. 20.
int HandleGetVariableSetting(CameraModule& module, int slot, int32_t n, int32_t* size, int32_t* position);
// DP_SET_VARIABLE_SETTING: packed = n | rate << 8, size = width << 16 |
// height. Writes rate, period, size, position and exposure of entry n;
// reply a of the last write, -1 on failure, -2 for other kinds.
int HandleSetVariableSetting(CameraModule& module, int slot, int32_t packed, int32_t size, int32_t position);
// DP_GET_VARIABLE_CAM_MODE: the camera's variable-mode state and entry in
// use; result the state, -1 on failure, -2 for other kinds.
int HandleGetVariableCamMode(CameraModule& module, int slot, int32_t* state, int32_t* entry);

// Re-reads the mode state and entry number into the settings record (both
// 0 for other kinds or when the camera does not answer). Called with the
// module mutex held.
void RefreshVariableMode(CameraModule& module, int slot);
// Reads entry n (1 .. 20) from the camera into the module's tables: reply a
// of the last read, -1 on failure, -2 for other kinds.
int ReadVariableSetting(CameraModule& module, int slot, int n);
// Clears entry n of the module's tables (nothing for numbers outside 1 .. 20).
void ClearVariableEntry(CameraModule& module, int slot, int64_t n);
// The variable frame size of the current mode (width << 16 | height): the
// largest size at `rate` in mode state 2, else the size of the entry in use;
// 0 when the mode is off or the entry number names no entry.
uint32_t CurrentVariableSize(CameraModule& module, int slot, int32_t rate);
