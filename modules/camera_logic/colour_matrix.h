// The 3 x 3 colour matrix the colour converters apply, coefficients in
// units of 1/256: kinds 33 and 34 read it from the camera at open, kinds 20
// and 21 get a fixed one by the camera's preset.
#pragma once

#include <cstdint>

class CameraModule;

// The camera's three matrix rows (command 74 per row); any failed row, or a
// kind without the command, leaves the identity in all three rows.
void ReadColorMatrix(CameraModule& module, int slot);
// The identity matrix into the camera's settings.
void SetIdentityColorMatrix(CameraModule& module, int slot);
// DP_GET_COLOR_MATRIX_R/G/B: row 0, 1 or 2 into c0, c1, c2. 1 for kinds 33
// and 34 and for kinds 20 and 21 from firmware 214; -2 otherwise.
int HandleGetColorMatrixRow(CameraModule& module, int slot, int row, int32_t* c0, int32_t* c1, int32_t* c2);
