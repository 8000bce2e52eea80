// The flat camera interface of ZvcLib: plain C functions (zvc prefix) that
// drive every camera of one interface type without the C++ classes.
//
// zvcInit opens all cameras the device driver module of an interface type
// finds (at most kZvcMaxDevices) and gives each a CCameraControl and a
// CImageData sized for it; afterwards every function takes a 1-based device
// number and forwards to that camera. Results are the int status codes of
// driver_proc.h plus -2 for a failed image operation; every function taking
// a device number answers -1 before zvcInit and -5 for a device number
// outside 1 .. count, before anything else (pointer results: null).
//
// Output pointers must not be null (-2 otherwise). A name buffer holds 64
// characters; a list buffer holds 129 ints (the count, then up to 128
// entries).
//
// The table is process-wide and unlocked: callers serialise zvcInit and
// zvcExit against all other calls.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

inline constexpr int kZvcMaxDevices = 64;

extern "C" {

// ---- Life cycle ------------------------------------------------------------
int zvcConstruct(void);
void zvcDestruct(void);
int zvcInit(int interfaceType);
int zvcExit(void);
int zvcGetNumberOfDevice(int* count);

// ---- Settings and state ------------------------------------------------------
int zvcGetMaxFrame(int device, int* count);
int zvcGetDeviceName(int device, char* name);
int zvcGetDeviceType(int device, int* type);
int zvcGetDeviceVersion(int device, int* version);
int zvcSetRecordRate(int device, int rate);
int zvcGetRecordRate(int device, int* rate);
int zvcSetShutterSpeed(int device, int shutter);
int zvcGetShutterSpeed(int device, int* shutter);
int zvcSetResolution(int device, uint32_t resolution);
int zvcGetResolution(int device, uint32_t* resolution);
int zvcSetTriggerMode(int device, int mode);
int zvcGetTriggerMode(int device, int* mode);
int zvcSetRandomTriggerNumber(int device, int frames);
int zvcGetRandomTriggerNumber(int device, int* frames);
int zvcSetManualTriggerPosition(int device, int position);
int zvcGetManualTriggerPosition(int device, int* position);
int zvcSetGammaCorrection(int device, int value);
int zvcGetGammaCorrection(int device, int* value);
int zvcSetGainLevel(int device, int value);
int zvcGetGainLevel(int device, int* value);
int zvcSetExternalSyncMode(int device, int mode);
int zvcGetExternalSyncMode(int device, int* mode);
int zvcSetExternalOutMode(int device, int index, int mode);
int zvcGetExternalOutMode(int device, int index, int* mode);
int zvcSetColorTemperature(int device, int index);
int zvcGetColorTemperature(int device, int* index);
int zvcSetColorTempUser(int device, int index, int r, int g, int b);
int zvcGetColorTempUser(int device, int index, int* r, int* g, int* b);
int zvcSetSessionNumber(int device, int value);
int zvcGetSessionNumber(int device, int* value);
// a, b, c carry values or pointers, d a buffer size, as CCameraControl's
// ExtraCommand takes them.
int zvcExtraCommand(int device, int code, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);
int zvcOnLive(int device, int on);
int zvcOnRecordReady(int device, int on);
int zvcOnRecord(int device, int on);
int zvcTriggerIn(int device);
int zvcIsColor(int device, int* color);
int zvcIsLive(int device, int* live);
int zvcIsRecordReady(int device, int* ready);
int zvcIsRecord(int device, int* recording);
int zvcIsEndressRec(int device, int* endless);

// ---- Value lists: out[0] the number of entries, out[1..] the entries --------
int zvcGetRecordRateList(int device, int* out);
int zvcGetShutterSpeedList(int device, int* out);
int zvcGetTriggerModeList(int device, int* out);
int zvcGetRandomTriggerNumberList(int device, int* out);
int zvcGetResolutionList(int device, int* out);
int zvcGetGammaCorrectionList(int device, int* out);
int zvcGetGainLevelList(int device, int* out);

// ---- Images (frame numbers are inner numbers; -1 the live image) -------------
unsigned char* zvcGetLiveImage(int device);
unsigned char* zvcGetMemoryImage(int device, int frame);
int zvcDisplayLiveImage(int device, HWND window, int x, int y, double zoom, RECT* rect);
int zvcDisplayMemoryImage(int device, HWND window, int frame, int x, int y, double zoom,
                          RECT* rect);
int zvcSaveBmpFile(int device, int frame, const char* path);
int zvcSaveTiffFile(int device, int frame, const char* path, int compress);
int zvcSaveJpegFile(int device, int frame, const char* path, int quality);
int zvcSaveRawFile(int device, int frame, const char* path);

}  // extern "C"

namespace kdx::zvc {

// The library's process attach (reason 1: construct the device table) and
// detach (reason 0: end the IRIG library and release the devices); thread
// notifications do nothing. Run by the library's load and unload hooks;
// returns TRUE.
int DllMain(void* instance, uint32_t reason, void* reserved);

}  // namespace kdx::zvc
