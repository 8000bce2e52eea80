// The per-transform workers of the camera frames: thin callers of the
// shared kernel with packed rows.
#include "modules/camera_logic/orientation.h"

namespace {

// T is the type of one stored value and P the number of such values in a pixel, so the values of
// one pixel move together and keep their order.
template <class T, int P>
void Turn(OrientTransform t, uint32_t w, uint32_t h, const T* src, T* dst) {
    // The kernel wants the pixel size in bits: uint16_t with P = 3 gives 2 * 3 * 8 = 48.
    OrientPackedPicture(t, w, h, static_cast<int>(sizeof(T) * P * 8), src, dst);
}

}  // namespace

// The bits argument goes into the function names alone, while the real pixel size comes from T and
// P. Nothing compares the two, so they must be kept in step by hand: 24 goes with uint8_t and 3,
// as 1 * 3 * 8 = 24.
#define KDX_DEFINE_ORIENT_WORKERS(bits, T, P)                                          \
    void OrientImage##bits##_Rotate90(uint32_t w, uint32_t h, const T* src, T* dst) {  \
        Turn<T, P>(OrientTransform::Rotate90, w, h, src, dst);                         \
    }                                                                                  \
    void OrientImage##bits##_Rotate180(uint32_t w, uint32_t h, const T* src, T* dst) { \
        Turn<T, P>(OrientTransform::Rotate180, w, h, src, dst);                        \
    }                                                                                  \
    void OrientImage##bits##_Rotate270(uint32_t w, uint32_t h, const T* src, T* dst) { \
        Turn<T, P>(OrientTransform::Rotate270, w, h, src, dst);                        \
    }                                                                                  \
    void OrientImage##bits##_MirrorH(uint32_t w, uint32_t h, const T* src, T* dst) {   \
        Turn<T, P>(OrientTransform::MirrorH, w, h, src, dst);                          \
    }                                                                                  \
    void OrientImage##bits##_MirrorV(uint32_t w, uint32_t h, const T* src, T* dst) {   \
        Turn<T, P>(OrientTransform::MirrorV, w, h, src, dst);                          \
    }                                                                                  \
    void OrientImage##bits##_R90andMH(uint32_t w, uint32_t h, const T* src, T* dst) {  \
        Turn<T, P>(OrientTransform::R90andMH, w, h, src, dst);                         \
    }                                                                                  \
    void OrientImage##bits##_R90andMV(uint32_t w, uint32_t h, const T* src, T* dst) {  \
        Turn<T, P>(OrientTransform::R90andMV, w, h, src, dst);                         \
    }

// Each use defines seven functions, 28 in all for the four depths. The expansion ends with a
// function body, so no semicolon follows.
KDX_DEFINE_ORIENT_WORKERS(8, uint8_t, 1)
KDX_DEFINE_ORIENT_WORKERS(16, uint16_t, 1)
KDX_DEFINE_ORIENT_WORKERS(24, uint8_t, 3)
KDX_DEFINE_ORIENT_WORKERS(48, uint16_t, 3)
#undef KDX_DEFINE_ORIENT_WORKERS
