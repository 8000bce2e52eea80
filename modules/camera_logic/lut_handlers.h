// The tone tables of a module's cameras: rebuilding them from the LUT
// mode, white balance and bit shift, reading them out, the user tone
// parameters, and the upload of the camera's own 8-bit tables.
#pragma once

#include <cstdint>

class CameraModule;

// Rebuilds the nine tables of the camera for mode -1 .. 5: 1; -1 when the
// module mutex is not obtained, a pending transfer fails or the mode names
// no parameter set (the tables then keep their contents).
int ComputeLut(CameraModule& module, int slot, int32_t mode);
// DP_GET_LUT: the 16-bit table entries for inputs 0-1023 of channel 0-2
// (R, G, B) into 1024 words at dst.
int HandleGetLut(CameraModule& module, int slot, int32_t channel, void* dst);
// DP_SET_LUT_PARAM: selector -1 shows the identity; 0, 1 and 9 store the
// 60-byte parameters and select that mode; others store them and give -1.
int HandleSetLutParam(CameraModule& module, int slot, int32_t selector, const void* params);
// DP_GET_LUT_PARAM: the user parameters, 60 bytes.
int HandleGetLutParam(CameraModule& module, int slot, void* dst);
// Sends the camera's own 8-bit tables (R, and G and B for a colour sensor)
// to the camera: the result of the last block write, -1 when refused.
int UploadLut(CameraModule& module, int slot);
