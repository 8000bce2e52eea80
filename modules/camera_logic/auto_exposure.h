// The camera's auto exposure (kinds 33 and 34 from firmware 108): on/off,
// the shutter limit, the area and parameters, and the shutter speeds usable
// under auto exposure. The camera's last known values are kept in the
// settings record's AeState words: flag, area (two words), parameters (two
// words). Any operation that fails its gate or its exchange clears them.
#pragma once

#include <cstdint>

class CameraModule;

// Rows of the auto-exposure shutter table, and its columns (frame widths
// 1024, 896, ... 128).
constexpr int kAeShutterRows = 166;
constexpr int kAeShutterColumns = 8;
using AeShutterTable = uint32_t[kAeShutterRows][kAeShutterColumns];
// The shutter (1/s) of a row and column of a module's own table, or of the
// shared table when the module has none.
uint32_t AeShutter(const AeShutterTable* table, int row, int column);
// The table column of a frame width: the column of the listed width, and
// for other widths the column of the next listed width up (1024 for wider
// frames).
int AeShutterColumn(uint32_t width);

// True when the camera has auto exposure.
bool HasAutoExposure(const CameraModule& module, int slot);

// Run under the caller's module mutex:
// Command 76: 1 when auto exposure is on, 0 when off, -2 (cleared) otherwise.
int ReadAutoExposureState(CameraModule& module, int slot);
// Command 98: 0, or -2 (cleared).
int SwitchAutoExposure(CameraModule& module, int slot, int32_t on);
// Command 77: the shutter limit, or -2 (cleared).
int ReadAutoExposureMode(CameraModule& module, int slot);
// Command 99: 0, or -2 (cleared).
int WriteAutoExposureMode(CameraModule& module, int slot, int32_t limit);

// DriverProc handlers; each takes the module mutex (-1 when it is not
// obtained). The area and parameters staged by the set handlers are shared
// by all cameras until the next apply.
int HandleSetAeArea(CameraModule& module, int slot, uint32_t a, uint32_t b);
int HandleGetAeArea(CameraModule& module, int slot, int32_t* a, int32_t* b);
int HandleSetAeParam(CameraModule& module, int slot, uint32_t a, uint32_t b);
int HandleGetAeParam(CameraModule& module, int slot, int32_t* a, int32_t* b);
// Sends the staged area and parameters (command 133, four words); -1 when
// the camera did not take one of them.
int HandleApplyAe(CameraModule& module, int slot);
// The shutters of the frame width's column that are not below the current
// record rate, into `shutters`, at most `capacity` of them; their number,
// -2 without auto exposure, -1 when the rate cannot be read.
int HandleGetShutterSpeedAeList(CameraModule& module, int slot, int32_t* shutters, int32_t capacity);
