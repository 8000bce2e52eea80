// Camera kinds of the camera modules and the mapping from the raw kind a
// camera reports (command 16) to the kind that chooses a module's handlers.
#pragma once

#include <cstdint>

enum CameraKind : uint32_t {
    CAMERA_KIND_NONE = 0,
    CAMERA_KIND_LEGACY_10 = 10,
    CAMERA_KIND_LEGACY_11 = 11,
    CAMERA_KIND_COLOR = 20,        // new generation, colour, model line 1
    CAMERA_KIND_MONO = 21,         // new generation, monochrome, model line 1 (and II heads)
    CAMERA_KIND_LINE2_A = 22,      // new generation, model line 2
    CAMERA_KIND_LINE2_B = 23,
    CAMERA_KIND_LINE3_COLOR = 33,  // new generation, model line 3
    CAMERA_KIND_LINE3_MONO = 34,
    CAMERA_KIND_UNSERVED_35 = 35,
    CAMERA_KIND_UNSERVED_36 = 36,
    CAMERA_IDENTITY_NEW = 0x5036,         // identity register of a new-generation camera
    CAMERA_IDENTITY_NEW_ALT = 0x1005036,
};

struct MappedKind {
    uint32_t kind;
    uint32_t headCode;  // raw kind of an image-intensifier head (30-32) or of 47/48, else 0
};

// Raw kind and the colour flag of the identify reply (b bits 0-7) to the
// camera kind and head code.
MappedKind MapRawKind(uint32_t rawKind, uint32_t colorFlag);

// Kinds 20-23, 33 and 34: served by the command mailbox.
constexpr bool IsNewGenerationKind(uint32_t kind) {
    return (kind >= 20 && kind <= 23) || kind == 33 || kind == 34;
}

// Identity register values of the legacy families.
constexpr bool IsLegacy10Identity(uint32_t v) { return v == 10 || v == 101 || v == 0x100000A; }
constexpr bool IsLegacy11Identity(uint32_t v) {
    return v == 11 || v == 267 || v == 0x100000B || v == 0x100010B;
}
constexpr bool IsNewGenerationIdentity(uint32_t v) {
    return v == CAMERA_IDENTITY_NEW || v == CAMERA_IDENTITY_NEW_ALT;
}
