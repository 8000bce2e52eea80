// Camera kinds (CP_DEVICE_TYPE codes) grouped by the features opening,
// refreshing and applying a camera depend on.
#pragma once

#include <cstdint>

namespace kdx::zvc::kinds {

// The current cameras: kinds 20-23, 33 and 34.
constexpr bool IsCurrentHead(int32_t kind) {
    return (kind >= 20 && kind <= 23) || kind == 33 || kind == 34;
}

// Cameras with their own memory playback, monitor output and IRIG input.
constexpr bool HasOwnIrigAndMonitor(int32_t kind) {
    return kind == 11 || IsCurrentHead(kind) || kind == 267 || kind == 0x100000B ||
           kind == 0x100010B;
}

// Cameras whose memory plays back but that have no monitor output.
constexpr bool HasPlaybackOnly(int32_t kind) { return kind == 10 || kind == 101; }

// Cameras with shading calibration.
constexpr bool HasShading(int32_t kind) {
    return kind == 10 || IsCurrentHead(kind) || kind == 41 || kind == 42 || kind == 101;
}

// Cameras that keep their shading state in the camera.
constexpr bool KeepsShadingState(int32_t kind) {
    return IsCurrentHead(kind) || kind == 41 || kind == 42;
}

// Cameras with a look-up table of their own.
constexpr bool HasCameraLut(int32_t kind) {
    return (kind >= 18 && kind <= 23) || kind == 33 || kind == 34 || kind == 41 || kind == 42 ||
           kind == 102;
}

// Cameras with the variable-resolution mode.
constexpr bool HasVariableMode(int32_t kind) {
    return kind == 33 || kind == 34 || kind == 41 || kind == 42;
}

// Cameras whose shutter is also given in the second (microsecond) unit.
constexpr bool HasShutterType2(int32_t kind) { return kind == 33 || kind == 34; }

// Cameras with two external outputs.
constexpr bool HasTwoOutputs(int32_t kind) {
    return (kind >= 16 && kind <= 19) || kind == 41 || kind == 42 || kind == 0xFF000A ||
           kind == 0xFF000B || kind == 0x1FF000A || kind == 0x1FF000B;
}

// Cameras with a colour matrix: kinds 34 and 42, and kind 20 from firmware
// 2.15 on.
constexpr bool HasColorMatrix(int32_t kind, int32_t version) {
    return (kind == 20 && version >= 215) || kind == 34 || kind == 42;
}

}  // namespace kdx::zvc::kinds
