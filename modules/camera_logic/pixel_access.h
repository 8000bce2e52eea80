// The pixel tools of a new-generation camera (DP_PIXEL_ACCESS): read-out of
// one corrected pixel of the last raw frame, the 64 channel gains (kept,
// measured from a live frame, sent to the camera) and the calibration
// sweep of kinds 33 and 34.
#pragma once

#include <cstdint>

class CameraModule;

enum PixelAccessCommand : int32_t {
    PA_READ_PIXEL = 0,
    PA_SET_CHANNEL_GAINS = 1,
    PA_GET_CHANNEL_GAINS = 2,
    PA_MEASURE_CHANNEL_LEVELS = 3,
    PA_UPLOAD_CHANNEL_GAINS = 4,
    PA_CALIBRATION_SWEEP = 5,
};

// DP_PIXEL_ACCESS: `command` picks the operation; b and c are the column
// and row of the read-out, or the 64-word buffer of the gain operations.
// The measurement holds its captured frame in the module's capture buffer
// while it measures.
int HandlePixelAccess(CameraModule& module, int slot, int32_t command, intptr_t b, intptr_t c);

// The corrected 10-bit value of window position (x, y) of a monochrome
// camera, and the demosaiced R << 20 | G << 10 | B of a colour camera. 0
// outside the current frame.
int GetCorrectedPixelMono(const CameraModule& module, int slot, int32_t x, int32_t y);
int GetCorrectedPixelColor(const CameraModule& module, int slot, int32_t x, int32_t y);

// The 64 gain words that level the channels of a W x H frame of 16-bit
// values to the brightest of their colour group. False (gains untouched)
// for a frame too small to measure (W <= 128 or H <= 64).
bool MeasureChannelLevels(uint32_t kind, bool colour, const uint16_t* frame, uint32_t width, uint32_t height,
                          uint16_t* gains);

// Command 139 for channels 1-64 with their gains; with
// `firstGainForSmallSensor`, kinds 22 and 23 (one gain for the whole
// sensor) send the first gain for every channel. 1, or -1.
int UploadChannelGains(CameraModule& module, int slot, bool firstGainForSmallSensor = false);
int SendCommand96Sweep(CameraModule& module, int slot);
