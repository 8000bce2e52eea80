// The colour divide filter: a horizontal three-tap filter over the image
// buffer with coefficients from the first of four 3 x 3 matrices, and the
// matrices' 144-byte file (four matrices of nine little-endian 32-bit
// integers).
#pragma once

#include <cstdint>

namespace early {

void SetDivideColorMatrix(const int32_t* m1, const int32_t* m2, const int32_t* m3, const int32_t* m4);
void GetDivideColorMatrix(int32_t* m1, int32_t* m2, int32_t* m3, int32_t* m4);
int LoadDivideColorMatrix(const char* path);
int SaveDivideColorMatrix(const char* path);
// Filters width x height samples of the image buffer in place; width x
// height, or 0 (nothing done) when the size does not fit the buffer or the
// matrices give no divisor.
int DivideColor(int width, int height);

}  // namespace early
