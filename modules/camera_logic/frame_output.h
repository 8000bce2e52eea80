// The hand-over from a frame read to the pixel converters: the frame
// window of a camera (size and sensor origin), the converter inputs built
// from the camera's slot, settings and tables, and the choice of converter.
#pragma once

#include <cstdint>

#include "modules/camera_logic/frame_converter.h"

class CameraModule;

// The kind whose converter path a camera takes: its own, or for kinds 33
// and 34 in a module whose converters have no path of their own for them,
// that of kinds 21 (33, monochrome) and 20 (34, colour).
uint32_t ConverterKindOf(const CameraModule& module, int slot);

// Makes sure the camera's frame window is one the frame path can read: a
// camera whose frame size is not known yet (0 after open) reads it from
// the camera first (command 19; kinds 33 and 34 their origin with command
// 73). True when the camera has its frame buffers (it is open), width and
// height are 16 .. 1024 and multiples of 16 and the window lies inside the
// sensor.
bool PrepareFrameWindow(CameraModule& module, int slot);

// Pixels of a frame read: W x H, for the live image (frame 0) divided by
// the live-resolution divisor.
uint32_t FramePixelCount(CameraModule& module, int slot, uint32_t frame);

// The converter inputs of a camera.
ConverterContext MakeConverterContext(CameraModule& module, int slot);

// Unpacks `count` pixels from the module's receive buffer into the camera's
// raw-frame buffer.
void UnpackReceivedFrame(CameraModule& module, int slot, uint32_t count);

// Converts the camera's raw-frame buffer into the caller's buffer: raw
// Bayer (rawFlag 1), monochrome or colour output, 8 or 16 bits a component.
// False, with the caller's buffer untouched, when the frame cannot be
// converted (no raw frame of that size, or an orientation code the
// converters do not know).
bool ConvertIntoCaller(CameraModule& module, int slot, int32_t rawFlag, int bits, void* buffer);
// Raw Bayer 16-bit output, whatever is asked (the gain functions' capture);
// false as ConvertIntoCaller.
bool ConvertRaw16IntoCaller(CameraModule& module, int slot, void* buffer);
