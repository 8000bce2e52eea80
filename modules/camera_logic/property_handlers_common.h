// What the property handlers share: one camera's records and the camera
// exchanges in the forms the property rows use.
#pragma once

#include <cstdint>

#include "modules/camera_logic/camera_command.h"
#include "modules/camera_logic/camera_module.h"

namespace property_detail {

constexpr uint32_t kStatePlayback = 0x4000000;

// Handler results beside a value: the camera does not offer the property,
// or the camera did not answer.
constexpr int kUnsupported = -2;
constexpr int kFailed = -1;

// A property value as the unsigned word the camera command carries.
inline uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

struct PropertyContext {
    PropertyContext(CameraModule& module, int slot);

    CameraModule& m;
    int slot;
    CameraSlotCommon& cs;
    CameraSettings& s;
    PropertyCache& cache;

    uint32_t kind() const { return cs.kind; }
    uint32_t firmware() const { return cs.firmwareVersion; }
    bool Line1() const { return kind() == 20 || kind() == 21; }
    bool Line2() const { return kind() == 22 || kind() == 23; }
    bool Line3() const { return kind() == 33 || kind() == 34; }
    bool Colour() const { return s.ColorSensor != 0; }
    // OrientationMode rotates by 90 or 270 degrees: the caller sees width
    // and height swapped.
    bool Transposed() const { return (s.ImageProcessMode & 5) != 0; }

    // One command; true when its reply arrived (then in `reply`).
    bool Exchange(uint32_t code, uint32_t a, uint32_t b, CameraCommand& reply);
    // The second argument of a read: the current partition in the top byte
    // while the camera is in playback, else 0.
    uint32_t ReadArgument() const;
    // A read with the default arguments: a = 0, b = ReadArgument().
    bool Read(uint32_t code, CameraCommand& reply);
    // A read whose result is its first word, or -1.
    int ReadA(uint32_t code);
    // A write: 0 when it was answered, -1 otherwise.
    int Write(uint32_t code, uint32_t a, uint32_t b);
    // A write whose result is the reply's first word, or -1.
    int WriteReplyA(uint32_t code, uint32_t a, uint32_t b);

    // Back to 400 on the bus, when the speed is other (modules that apply
    // a bus speed only).
    void RestoreBusSpeed();
    // The module's pause after a change of record rate or variable mode.
    void SettleFrameFormat();
    // Takes the frame of `pixels` packed pixels the camera pushes after a
    // mode change off the wire into the receive buffer, where it is
    // dropped: 1, or -1 when it did not arrive.
    int DrainPushedFrame(uint32_t pixels);
    // The frame command (code, a, b) whose reply block is a frame of
    // `pixels` pixels, received into the module's receive buffer: 1 or -1.
    int ReceiveReplyFrame(uint32_t code, uint32_t a, uint32_t b, uint32_t pixels);
    // Rebuilds the tone tables with the current LUT mode.
    void RecomputeLut();
};

// Frame window after a resolution read or write. Kinds 20-23 centre it on
// the sensor; kinds 33/34 read it from the camera (command 73), 0xFFFF
// halves when that fails.
void RefreshOriginX(PropertyContext& p);
void RefreshOriginY(PropertyContext& p);
void RefreshOrigins(PropertyContext& p);
// Reads the camera's current frame size (command 19's word) into the slot
// and refreshes the origins; false when the camera did not answer.
bool ReadResolution(PropertyContext& p, uint32_t& size);

// Channel gain 1 from the camera (command 49, channel 1), clamped to
// 1..1024 after adding `bias`; `fallback` when the exchange fails.
void RefreshChannelGain1(PropertyContext& p, uint32_t bias, uint16_t fallback);

// The special rows.
int GetCameraMode(PropertyContext& p, int32_t id);
int SetCameraMode(PropertyContext& p, int32_t value);
int GetTriggerMode(PropertyContext& p);
int SetTriggerMode(PropertyContext& p, int32_t value);
int GetColourTemperature(PropertyContext& p);
int SetColourTemperature(PropertyContext& p, int32_t value);
int GetLutMode(PropertyContext& p);
int SetLutMode(PropertyContext& p, int32_t value);
int GetShadingMode(PropertyContext& p);
int SetShadingMode(PropertyContext& p, int32_t value);
int GetShutterMicroseconds(PropertyContext& p);
// Image-intensifier properties; -2 for heads without an intensifier.
bool IsImageIntensifierProperty(int32_t id);
int GetImageIntensifier(PropertyContext& p, int32_t id);
int SetImageIntensifier(PropertyContext& p, int32_t id, int32_t value);

}  // namespace property_detail
