// Protection of image-intensifier heads against too much light: the safety
// levels and protection area a caller sets, and the brightness check the
// frame converters run on every 8-bit monochrome frame of such a head. When
// too many pixels reach the threshold, the intensifier is switched off.
#pragma once

#include <cstdint>

class CameraModule;
struct IISafetyArea;

// DP_SET_II_POWER_SAFETY: `values` holds ten words: the levels at 2.0, 3.0,
// 4.0 and 4.6 V in tenths, the area rate in percent, the area switch and the
// protection area left, top, right, bottom as the viewer shows the image.
// `switches` carries the safety switch in the high half and the fixed-level
// switch in the low half. 1 (-1 without a value block, or when the module
// mutex is not obtained).
int HandleSetIIPowerSafety(CameraModule& module, int slot, int32_t baseLevel, const int32_t* values,
                           uint32_t switches);
// Maps the camera's protection area from the viewer's orientation into the
// sensor frame (width x height) by the camera's orientation mode.
void TransformIIArea(CameraModule& module, int slot, int32_t width, int32_t height);
// The brightness threshold in 8-bit pixel values, 0 .. 255.
int IIBrightnessThreshold(const CameraModule& module, int slot);
// Counts the bright pixels of an 8-bit frame (`width` x `height`) and
// switches the intensifier off (command 148) when they reach the limit.
void CheckIIBrightness(CameraModule& module, int slot, const uint8_t* pixels, uint32_t width, uint32_t height);
// The form the frame converters call, with the module as context.
void CheckIIBrightnessOfModule(void* module, int slot, const uint8_t* pixels, uint32_t width, uint32_t height);
// Clears the camera's protection area (at open).
void ResetIISafetyArea(CameraModule& module, int slot);
