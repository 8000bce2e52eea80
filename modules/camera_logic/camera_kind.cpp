/*
 * Folds the raw kinds into handler kinds through a fixed table.
 */
#include "modules/camera_logic/camera_kind.h"

MappedKind MapRawKind(uint32_t raw, uint32_t colorFlag) {
    switch (raw) {
    case 20: case 26: return {20, 0};
    case 21: case 27: return {21, 0};
    case 22: case 28: return {22, 0};
    case 23: case 29: return {23, 0};
    // The raw kind survives as head code: 31 gives {21, 31}.
    case 30: case 31: case 32: return {21, raw};
    case 33: case 37: return {33, 0};
    case 34: case 38: return {34, 0};
    case 35: case 39: return {35, 0};
    case 36: case 40: return {36, 0};
    case 47: case 48: return {23, raw};
    // Unlisted raw kinds go by colour flag alone.
    default: return {colorFlag != 0 ? 20u : 21u, 0};
    }
}
