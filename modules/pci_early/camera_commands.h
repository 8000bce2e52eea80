// The camera operations of the first PCI board: one-byte commands with a
// four-byte parameter sent through the board's command transfer and
// answered through its reply transfer, kept in step with the board record.
// Every operation takes the 0-based board index first. Results: 1 success,
// -5 a value outside the operation's set, -2 capture not enabled, -14 a
// camera without external outputs.
#pragma once

#include <array>
#include <cstdint>

#include "modules/pci_early/early_module.h"

namespace early {

using Record = std::array<uint8_t, kRecordBytes>;

constexpr int kValueRefused = -5;
constexpr int kCaptureDisabled = -2;
constexpr int kNoExternalOutputs = -14;

// Sends a command (parameter most significant byte first in bytes 1-4) and
// answers the reply record.
Record SendCommand(int b, uint8_t code, uint32_t parameter = 0);
Record SendCommandBytes(int b, const Record& command);

// The record rates and the seven resolutions (width << 16 | height, the
// index is the resolution code), largest first.
inline constexpr int kRecordRates[] = {30, 60, 125, 250, 500, 1000, 2000, 3000, 5000, 10000};
inline constexpr int kResolutions[] = {512 << 16 | 480, 512 << 16 | 240, 256 << 16 | 240, 256 << 16 | 120,
                                       128 << 16 | 120, 128 << 16 | 80,  128 << 16 | 34};

// Rates, resolutions and their codes.
bool RateKnown(int rate);
int LargestResolutionForRate(int rate);
int ResolutionCode(int resolution);  // -1 when not one of the seven
int ShutterValueFromCode(int code, int rate);
int ShutterCodeFromValue(int value);

void IdentifyCamera(int b);
void ReadDeviceVersion(int b);
void ReadMemoryInfo(int b);
void ReadSyncCapability(int b);
int GetMaxFrameSize(int b);
int SetFrameRate(int b, int rate);
int SetResolution(int b, int resolution);
int SetDisplaySize(int b, int resolution);
int SetShutterSpeed(int b, int code);
int SetGain(int b, int gain, int mode);
int SetTriggerMode(int b, int code, int afterFrames);
int SetGamma(int b, int gamma);
int SetSyncMode(int b, int mode);
int SetBoardExternalOut(int b, int output, int mode, int nega);
int SetColorTempreture(int b, int mode);
int SetCalibColor(int b, double red, double green, double blue);
int SetUserCalibColor(int b, double red, double green, double blue);
int SetCCDtype(int b, int value);
int SetEnableCapture(int b, int on);
int StartCapture(int b);
int CopyLiveToMemorySettings(int b);
int PutSoftTrigger(int b);
int GetCaptureEnd(int b);
int AbortCapture(int b);
int GetCaptureArea(int b);
int RequestTriggerTest(int b);
int GetTriggerTestStatus(int b);
int CancelTriggerTest(int b);
int SetLiveResolution(int b, int resolution);
int SetMemoryResolution(int b, int resolution);
int SetLiveTriggerMode(int b, int code, int afterFrames);
int SetLiveShutterCode(int b, int code);
int SetImageProcessMode(int b, int mode);
int LimitResolutionForRate(int b);
void UpdateImageGeometry(int b);

int StartRestrictionTimer(int b, int rate);
int GetRestrictionRemaining(int b);
int GetRestrictionLimit(int b);
int GetRestrictionEnable(int b);
int SetRestrictionEnable(int b, int on);

// Start-up of a board's camera after the board reset: the record's
// defaults, then the camera's gain, identity, size limit, stored settings
// and recording-time restriction.
void SetBoardDefaults(int b);
void StartBoardCamera(int b);
// At unload: the camera is left at 30 frames/s with shutter code 0.
void LeaveCameraAtRest(int b);

// Per-camera settings kept between runs in the registry (camera_settings.cpp):
// the load answers true when stored settings of a camera of the same
// hardware type and rate class were read into the record.
bool LoadPciCameraSettings(int b);
void SavePciCameraSettings(int b);

}  // namespace early
