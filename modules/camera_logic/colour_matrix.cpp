/*
 * Keeps one 3 x 3 colour matrix per slot in the settings. ReadColorMatrix fills it from three
 * camera replies or with the identity, and HandleGetColorMatrixRow later answers from that stored
 * copy without asking the camera, so the matrix must be filled before rows are requested.
 */
#include "modules/camera_logic/colour_matrix.h"

#include <algorithm>
#include <iterator>

#include "modules/camera_logic/camera_module.h"

namespace {

constexpr int32_t kIdentity[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};

bool ReadsMatrixFromCamera(uint32_t kind) { return kind == 33 || kind == 34; }

}  // namespace

void SetIdentityColorMatrix(CameraModule& m, int slot) {
    std::copy(std::begin(kIdentity), std::end(kIdentity), m.settings[slot].ColorMatrix);
}

void ReadColorMatrix(CameraModule& m, int slot) {
    if (!ReadsMatrixFromCamera(m.Slot(slot).kind)) {
        SetIdentityColorMatrix(m, slot);
        return;
    }
    // All three rows are read before any is kept, so a failure never leaves
    // a matrix mixed from the camera's rows and the identity.
    int32_t rows[9];
    for (uint32_t r = 0; r < 3; ++r) {
        CameraCommand c{CC_COLOR_MATRIX_ROW, r, 0};
        if (m.transport.SendCameraCommand(slot, c) != 1) {
            SetIdentityColorMatrix(m, slot);
            return;
        }
        // Each reply packs a row into two words: a = 0x01000020 gives 256 and 32, the low half of
        // b gives the third coefficient, and b's upper half is ignored.
        rows[r * 3 + 0] = static_cast<int32_t>(c.a >> 16);
        rows[r * 3 + 1] = static_cast<int32_t>(c.a & 0xFFFF);
        rows[r * 3 + 2] = static_cast<int32_t>(c.b & 0xFFFF);
    }
    std::copy(std::begin(rows), std::end(rows), m.settings[slot].ColorMatrix);
}

int HandleGetColorMatrixRow(CameraModule& m, int slot, int row, int32_t* c0, int32_t* c1, int32_t* c2) {
    const CameraSlotCommon& cs = m.Slot(slot);
    const bool served = ReadsMatrixFromCamera(cs.kind) || ((cs.kind == 20 || cs.kind == 21) && cs.firmwareVersion >= 214);
    // A refused call leaves c0, c1 and c2 untouched; on success each null pointer is simply
    // skipped.
    if (!served || row < 0 || row > 2) return -2;
    const int32_t* coefficients = m.settings[slot].ColorMatrix + row * 3;
    if (c0) *c0 = coefficients[0];
    if (c1) *c1 = coefficients[1];
    if (c2) *c2 = coefficients[2];
    return 1;
}
