// DP_GET_PROPERTY and DP_SET_PROPERTY of the new-generation cameras (kinds
// 20-23, 33, 34): one switch on the property id each. A property is served
// by camera commands, by the settings record, by a module-wide value or by
// the tone-table logic. Both take the module mutex and collect a pending
// frame transfer first; unknown ids answer -2.
#pragma once

#include <cstdint>

class CameraModule;

// id and value are DriverProc's a and b; only CP_HEAD_TYPE and
// CP_EVENT_FRAME use value.
int HandleGetProperty(CameraModule& module, int slot, int32_t id, int32_t value);
// id, value and extra are DriverProc's a, b and c.
int HandleSetProperty(CameraModule& module, int slot, int32_t id, int32_t value, int32_t extra);

// True when setting the property changes the camera's frame size or what
// its frame numbers name, so that a frame already received ahead must not
// be served afterwards.
bool PropertyInvalidatesReadAhead(int32_t id);
