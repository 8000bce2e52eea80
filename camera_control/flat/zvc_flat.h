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
#include "camera_control/zvclib_api.h"

inline constexpr int kZvcMaxDevices = 64;

extern "C" {

// ---- Life cycle ------------------------------------------------------------
ZVCLIB_API int zvcConstruct(void);
ZVCLIB_API void zvcDestruct(void);
ZVCLIB_API int zvcInit(int interfaceType);
ZVCLIB_API int zvcExit(void);
ZVCLIB_API int zvcGetNumberOfDevice(int* count);

// ---- Settings and state ------------------------------------------------------
ZVCLIB_API int zvcGetMaxFrame(int device, int* count);
ZVCLIB_API int zvcGetDeviceName(int device, char* name);
ZVCLIB_API int zvcGetDeviceType(int device, int* type);
ZVCLIB_API int zvcGetDeviceVersion(int device, int* version);
ZVCLIB_API int zvcSetRecordRate(int device, int rate);
ZVCLIB_API int zvcGetRecordRate(int device, int* rate);
ZVCLIB_API int zvcSetShutterSpeed(int device, int shutter);
ZVCLIB_API int zvcGetShutterSpeed(int device, int* shutter);
ZVCLIB_API int zvcSetResolution(int device, uint32_t resolution);
ZVCLIB_API int zvcGetResolution(int device, uint32_t* resolution);
ZVCLIB_API int zvcSetTriggerMode(int device, int mode);
ZVCLIB_API int zvcGetTriggerMode(int device, int* mode);
ZVCLIB_API int zvcSetRandomTriggerNumber(int device, int frames);
ZVCLIB_API int zvcGetRandomTriggerNumber(int device, int* frames);
ZVCLIB_API int zvcSetManualTriggerPosition(int device, int position);
ZVCLIB_API int zvcGetManualTriggerPosition(int device, int* position);
ZVCLIB_API int zvcSetGammaCorrection(int device, int value);
ZVCLIB_API int zvcGetGammaCorrection(int device, int* value);
ZVCLIB_API int zvcSetGainLevel(int device, int value);
ZVCLIB_API int zvcGetGainLevel(int device, int* value);
ZVCLIB_API int zvcSetExternalSyncMode(int device, int mode);
ZVCLIB_API int zvcGetExternalSyncMode(int device, int* mode);
ZVCLIB_API int zvcSetExternalOutMode(int device, int index, int mode);
ZVCLIB_API int zvcGetExternalOutMode(int device, int index, int* mode);
ZVCLIB_API int zvcSetColorTemperature(int device, int index);
ZVCLIB_API int zvcGetColorTemperature(int device, int* index);
ZVCLIB_API int zvcSetColorTempUser(int device, int index, int r, int g, int b);
ZVCLIB_API int zvcGetColorTempUser(int device, int index, int* r, int* g, int* b);
ZVCLIB_API int zvcSetSessionNumber(int device, int value);
ZVCLIB_API int zvcGetSessionNumber(int device, int* value);
// a, b, c carry values or pointers, d a buffer size, as CCameraControl's
// ExtraCommand takes them.
ZVCLIB_API int zvcExtraCommand(int device, int code, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);
ZVCLIB_API int zvcOnLive(int device, int on);
ZVCLIB_API int zvcOnRecordReady(int device, int on);
ZVCLIB_API int zvcOnRecord(int device, int on);
ZVCLIB_API int zvcTriggerIn(int device);
ZVCLIB_API int zvcIsColor(int device, int* color);
ZVCLIB_API int zvcIsLive(int device, int* live);
ZVCLIB_API int zvcIsRecordReady(int device, int* ready);
ZVCLIB_API int zvcIsRecord(int device, int* recording);
ZVCLIB_API int zvcIsEndressRec(int device, int* endless);

// ---- Value lists: out[0] the number of entries, out[1..] the entries --------
ZVCLIB_API int zvcGetRecordRateList(int device, int* out);
ZVCLIB_API int zvcGetShutterSpeedList(int device, int* out);
ZVCLIB_API int zvcGetTriggerModeList(int device, int* out);
ZVCLIB_API int zvcGetRandomTriggerNumberList(int device, int* out);
ZVCLIB_API int zvcGetResolutionList(int device, int* out);
ZVCLIB_API int zvcGetGammaCorrectionList(int device, int* out);
ZVCLIB_API int zvcGetGainLevelList(int device, int* out);

// ---- Images (frame numbers are inner numbers; -1 the live image) -------------
ZVCLIB_API unsigned char* zvcGetLiveImage(int device);
ZVCLIB_API unsigned char* zvcGetMemoryImage(int device, int frame);
ZVCLIB_API int zvcDisplayLiveImage(int device, HWND window, int x, int y, double zoom, RECT* rect);
ZVCLIB_API int zvcDisplayMemoryImage(int device, HWND window, int frame, int x, int y, double zoom,
                          RECT* rect);
ZVCLIB_API int zvcSaveBmpFile(int device, int frame, const char* path);
ZVCLIB_API int zvcSaveTiffFile(int device, int frame, const char* path, int compress);
ZVCLIB_API int zvcSaveJpegFile(int device, int frame, const char* path, int quality);
ZVCLIB_API int zvcSaveRawFile(int device, int frame, const char* path);

}  // extern "C"

namespace kdx::zvc {

// The library's process attach (reason 1: construct the device table) and
// detach (reason 0: end the IRIG library and release the devices); thread
// notifications do nothing. Run by the library's load and unload hooks;
// returns TRUE.
ZVCLIB_API int DllMain(void* instance, uint32_t reason, void* reserved);

}  // namespace kdx::zvc
