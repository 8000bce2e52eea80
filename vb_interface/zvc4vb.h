// Zvc4VB: the camera-control library behind flat functions that a Visual
// Basic program (or any caller of plain C functions with ints, pointers and
// doubles) can call. The library keeps a table of up to 64 camera objects
// and one of up to 64 image objects, each with a current selection; almost
// every function forwards to the object currently selected in its table.
//
// Callers number the slots from 1 (SetCameraNumber, SetImageNumber). A new
// object does not become current by itself: the first one, in slot 1, is
// current from the start; any other is reached by selecting its slot.
//
// Image copies (GetImageData, SetImageData, GetWindowsImage,
// GetWindows16BitImage) move the pixels of the 44-byte image header's
// width x height picture: 3 bytes (or 16-bit values) a pixel when its bit
// count is 24, 1 when it is 8, with no row padding. The caller's array must
// hold that many.
#pragma once

#include <cstdint>

#include "camera_control/camera/camera_params.h"
#include "driver_api/trva_irig_records.h"
#include "platform/win_types.h"

// The calling convention of the exports: the callee-cleans convention of
// 32-bit Windows does not exist on x86-64 Linux, so it is empty here.
#define KDX_VB_CALL

// C linkage keeps every export under its plain name, which is what lets dlsym find it from the
// string that the VB macro makes with #name. It also rules out overloads, so a variant needs a
// name of its own, as with the Ex functions. Default visibility keeps the symbol exported even
// when the library is built with hidden visibility.
#define ZVC4VB_API extern "C" __attribute__((visibility("default")))

// ---- Object tables and selection -----------------------------------------
ZVC4VB_API int KDX_VB_CALL CameraControl(int interfaceType);
// After two calls that each add an image, slot 1 is still the current one; SetImageNumber(2) must
// come before any call meant for the second.
ZVC4VB_API int KDX_VB_CALL ImageData();
// The selection is state inside the library, not an argument of the camera calls. A caller that
// works with two cameras has to select again each time it changes over, or its next setting goes
// to the camera selected last.
ZVC4VB_API int KDX_VB_CALL SetCameraNumber(int n);
ZVC4VB_API int KDX_VB_CALL GetCameraNumber();
// Images are selected apart from cameras: SetCameraNumber(2) leaves the current image as it was,
// so a caller that pairs camera 2 with image 2 makes both calls.
ZVC4VB_API int KDX_VB_CALL SetImageNumber(int n);
ZVC4VB_API int KDX_VB_CALL GetImageNumber();

// ---- Image copies ----------------------------------------------------------
ZVC4VB_API int KDX_VB_CALL GetBmpInfo(BITMAPINFO* dst);
// No length is passed, so the caller works out the size first. A 1023 x 10 picture of 24 bits
// takes 1023 x 3 x 10 = 30690 bytes; the usual bitmap layout would pad each 3069-byte row to 3072.
ZVC4VB_API int KDX_VB_CALL GetImageData(unsigned char* dst);
// Rows are expected back to back here too. A caller that holds a padded bitmap has to drop the
// padding first, or each row after the first starts in the wrong place.
ZVC4VB_API int KDX_VB_CALL SetImageData(const unsigned char* src);
ZVC4VB_API int KDX_VB_CALL GetWindowsImage(unsigned char* dst, unsigned char* src, BITMAPINFO* info);
// The arrays are counted in 16-bit values, not bytes: 640 x 480 with a bit count of 24 is 921600
// values, which is 1843200 bytes.
ZVC4VB_API int KDX_VB_CALL GetWindows16BitImage(unsigned short* dst, unsigned short* src,
                                                BITMAPINFO* info);

// ---- The current camera ------------------------------------------------------
// Extended commands: both names are one function. The values are
// pointer-sized, as some codes take the address of a buffer.
ZVC4VB_API int KDX_VB_CALL GetExtraCommand(uintptr_t code, uintptr_t a, uintptr_t b, uintptr_t c,
                                           uintptr_t d);
// As it is the same function as GetExtraCommand, the name chosen does not decide whether a code
// reads or writes. Callers must declare all five arguments 8 bytes wide on x86-64; a 32-bit
// declaration would cut off the upper half of a buffer address.
ZVC4VB_API int KDX_VB_CALL SetExtraCommand(uintptr_t code, uintptr_t a, uintptr_t b, uintptr_t c,
                                           uintptr_t d);
ZVC4VB_API int KDX_VB_CALL ExitCameraControl();
ZVC4VB_API int KDX_VB_CALL Init(int device);
// The answer is the return value itself, unlike IsLive or IsRecord, which write theirs through a
// pointer.
ZVC4VB_API int KDX_VB_CALL IsInit();
ZVC4VB_API int KDX_VB_CALL GetNumberOfDevice(int* count);
// The call has no way to learn how large the array is, so the caller must provide room for the
// whole name in advance.
ZVC4VB_API int KDX_VB_CALL GetDeviceName(char* name);
ZVC4VB_API int KDX_VB_CALL GetDeviceType(int* type);
ZVC4VB_API int KDX_VB_CALL GetDeviceVersion(int* version);
ZVC4VB_API int KDX_VB_CALL GetCameraParams(CAMERA_PARAMS* params);
ZVC4VB_API int KDX_VB_CALL GetCameraParamsEx(CAMERA_PARAMS_EX* params);
// The record is an input, yet the pointer is not const, so a caller should not count on the
// compiler to keep its copy unchanged.
ZVC4VB_API int KDX_VB_CALL SetCameraParams(CAMERA_PARAMS* params);
ZVC4VB_API int KDX_VB_CALL SetCameraParamsEx(CAMERA_PARAMS_EX* params);
ZVC4VB_API int KDX_VB_CALL UpdateCameraParams();
ZVC4VB_API int KDX_VB_CALL UpdateCameraParamsEx();
ZVC4VB_API int KDX_VB_CALL GetFrameParams(FRAME_PARAMS* params);

// Settings.
ZVC4VB_API int KDX_VB_CALL GetRecordRate(int* rate);
// The getter takes the address of an int and the setter the int itself; pairs such as gain and
// gamma below have the same shape. A foreign declaration that mixes up by-reference and by-value
// passes a number where an address is expected.
ZVC4VB_API int KDX_VB_CALL SetRecordRate(int rate);
ZVC4VB_API int KDX_VB_CALL GetShutterSpeed(int* shutter);
ZVC4VB_API int KDX_VB_CALL SetShutterSpeed(int shutter);
ZVC4VB_API int KDX_VB_CALL GetShutterSpeedType2(int* shutter);
ZVC4VB_API int KDX_VB_CALL GetResolution(uint32_t* resolution);
// The resolution travels as one unsigned 32-bit value, whereas the variable-resolution calls pass
// width and height apart. A caller that has only signed 32-bit integers sees values from
// 2147483648 up as negative, with the same bits.
ZVC4VB_API int KDX_VB_CALL SetResolution(uint32_t resolution);
ZVC4VB_API int KDX_VB_CALL GetGammaCorrection(int* value);
ZVC4VB_API int KDX_VB_CALL SetGammaCorrection(int value);
ZVC4VB_API int KDX_VB_CALL GetGainLevel(int* value);
ZVC4VB_API int KDX_VB_CALL SetGainLevel(int value);
ZVC4VB_API int KDX_VB_CALL GetExternalSyncMode(int* mode);
ZVC4VB_API int KDX_VB_CALL SetExternalSyncMode(int mode);
ZVC4VB_API int KDX_VB_CALL GetExternalSyncModeEx(int* mode);
ZVC4VB_API int KDX_VB_CALL SetExternalSyncModeEx(int mode);
ZVC4VB_API int KDX_VB_CALL GetExternalSyncInMode(int* mode);
ZVC4VB_API int KDX_VB_CALL SetExternalSyncInMode(int mode);
ZVC4VB_API int KDX_VB_CALL GetExternalSyncOutMode(int* mode);
ZVC4VB_API int KDX_VB_CALL SetExternalSyncOutMode(int mode);
ZVC4VB_API int KDX_VB_CALL GetColorTemperature(int* index);
ZVC4VB_API int KDX_VB_CALL SetColorTemperature(int index);
ZVC4VB_API int KDX_VB_CALL GetColorTempUser(int index, int* r, int* g, int* b);
// Takes the index and then the three values in the order in which GetColorTempUser returns them.
// All are plain ints, so a swapped pair compiles without complaint.
ZVC4VB_API int KDX_VB_CALL SetColorTempUser(int index, int r, int g, int b);
ZVC4VB_API int KDX_VB_CALL IsColor(int* color);
ZVC4VB_API int KDX_VB_CALL GetTriggerMode(int* mode);
ZVC4VB_API int KDX_VB_CALL SetTriggerMode(int mode);
ZVC4VB_API int KDX_VB_CALL GetRandomTriggerNumber(int* frames);
ZVC4VB_API int KDX_VB_CALL SetRandomTriggerNumber(int frames);
ZVC4VB_API int KDX_VB_CALL GetRandCenterManualFrames(int* first, int* second);
ZVC4VB_API int KDX_VB_CALL GetManualTriggerPosition(int* position);
ZVC4VB_API int KDX_VB_CALL SetManualTriggerPosition(int position);
ZVC4VB_API int KDX_VB_CALL GetRandomManualPosition(int* position);
ZVC4VB_API int KDX_VB_CALL SetRandomManualPosition(int position);
ZVC4VB_API int KDX_VB_CALL GetMaxFrame(int* count);
ZVC4VB_API int KDX_VB_CALL GetDateOfRecording(int* year, int* month, int* day);
// Date and time come from two calls, and both go to the selected camera; the selection must not
// change between them if they are to describe one recording.
ZVC4VB_API int KDX_VB_CALL GetTimeOfRecording(int* hour, int* minute, int* second);
ZVC4VB_API int KDX_VB_CALL GetEnableTRVA(int* on);
ZVC4VB_API int KDX_VB_CALL SetEnableTRVA(int on);
ZVC4VB_API int KDX_VB_CALL GetEnableIRIG(int* on);
ZVC4VB_API int KDX_VB_CALL SetEnableIRIG(int on);
ZVC4VB_API int KDX_VB_CALL GetExternalInMode(int index, int* mode);
// The index comes first and by value in both the getter and the setter; only the getter's mode is
// a pointer.
ZVC4VB_API int KDX_VB_CALL SetExternalInMode(int index, int mode);
ZVC4VB_API int KDX_VB_CALL GetExternalOutMode(int index, int* mode);
ZVC4VB_API int KDX_VB_CALL SetExternalOutMode(int index, int mode);
ZVC4VB_API int KDX_VB_CALL GetMonitorOutMode(int* mode);
ZVC4VB_API int KDX_VB_CALL SetMonitorOutMode(int mode);
ZVC4VB_API int KDX_VB_CALL GetGeometricConvert(int* mode);
ZVC4VB_API int KDX_VB_CALL SetGeometricConvert(int mode);
ZVC4VB_API int KDX_VB_CALL ShadingCompensation();

// Value lists: the caller's list of len entries.
ZVC4VB_API int KDX_VB_CALL GetRecordRateList(int* list, int len);
// len counts entries, not bytes: for an array of 64 ints pass 64, although it occupies 256 bytes.
ZVC4VB_API int KDX_VB_CALL GetShutterSpeedList(int* list, int len);
ZVC4VB_API int KDX_VB_CALL GetShutterSpeedType2List(int* list, int len);
// Alone among these value lists, this one also has a separate count to write, so it needs the
// address of an int besides the array.
ZVC4VB_API int KDX_VB_CALL GetShutterSpeedAEList(int* list, int len, int* count);
// Entries are unsigned 32-bit values, the same type that SetResolution takes.
ZVC4VB_API int KDX_VB_CALL GetResolutionList(uint32_t* list, int len);
ZVC4VB_API int KDX_VB_CALL GetTriggerModeList(int* list, int len);
ZVC4VB_API int KDX_VB_CALL GetRandomTriggerNumberList(int* list, int len);
ZVC4VB_API int KDX_VB_CALL GetColorTemperatureList(int* list, int len);
ZVC4VB_API int KDX_VB_CALL GetGainLevelList(int* list, int len);
ZVC4VB_API int KDX_VB_CALL GetGammaCorrectionList(int* list, int len);

// Capabilities.
ZVC4VB_API int KDX_VB_CALL HaveBlockPlay(int* flag);
// Each flag is a full 4-byte int. A classic Visual Basic Boolean is only 2 bytes wide, so passing
// one by reference would let the write run past it; use a 32-bit variable.
ZVC4VB_API int KDX_VB_CALL HaveColorTemperature(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveEdgeEnhancement(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveExternalInput(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveExternalOutput(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveExternalSyncInMode(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveExternalSyncMode(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveExternalSyncOutMode(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveGainLevel(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveGammaCorrection(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveIRIG(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveTRVA(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveMonitorOutMode(int* flag);
ZVC4VB_API int KDX_VB_CALL HaveZoomMode(int* flag);

// Camera state.
ZVC4VB_API int KDX_VB_CALL OnLive(int on);
ZVC4VB_API int KDX_VB_CALL OnRecordReady(int on);
ZVC4VB_API int KDX_VB_CALL OnRecord(int on);
ZVC4VB_API int KDX_VB_CALL TriggerIn();
ZVC4VB_API int KDX_VB_CALL GetCameraMode(int* mode);
// OnLive, OnRecordReady and OnRecord each have a matching query here, which writes an int through
// the pointer.
ZVC4VB_API int KDX_VB_CALL IsLive(int* live);
ZVC4VB_API int KDX_VB_CALL IsRecordReady(int* ready);
ZVC4VB_API int KDX_VB_CALL IsRecord(int* recording);
ZVC4VB_API int KDX_VB_CALL IsEndlessRec(int* endless);

// Camera-memory playback.
ZVC4VB_API int KDX_VB_CALL PlayMonitor(int type);
ZVC4VB_API int KDX_VB_CALL PauseMonitor(int c);
ZVC4VB_API int KDX_VB_CALL StopMonitor();
// The spelling is part of the binary interface: dlsym compares names character by character, so
// renaming the function breaks every program that looks it up.
ZVC4VB_API int KDX_VB_CALL StepFowardMonitor();
ZVC4VB_API int KDX_VB_CALL StepBackMonitor();
ZVC4VB_API int KDX_VB_CALL GoAnyFrameMonitor(int frame);
ZVC4VB_API int KDX_VB_CALL GoStartMonitor();
ZVC4VB_API int KDX_VB_CALL GoEndMonitor();
ZVC4VB_API int KDX_VB_CALL GoTriggerMonitor();
ZVC4VB_API int KDX_VB_CALL GetPlayRate(int* rate);
ZVC4VB_API int KDX_VB_CALL SetPlayRate(int rate);
ZVC4VB_API int KDX_VB_CALL GetBlockMode(int* mode);
ZVC4VB_API int KDX_VB_CALL SetBlockMode(int mode);
ZVC4VB_API int KDX_VB_CALL GetBlockArea(int* start, int* end);
ZVC4VB_API int KDX_VB_CALL SetBlockArea(int start, int end);
ZVC4VB_API int KDX_VB_CALL GetEdgeEnhancementMode(int* mode);
ZVC4VB_API int KDX_VB_CALL SetEdgeEnhancementMode(int mode);
ZVC4VB_API int KDX_VB_CALL GetZoomMode(int* mode);
ZVC4VB_API int KDX_VB_CALL SetZoomMode(int mode);

// Frame, TRVA and IRIG transfer into the caller's buffer.
ZVC4VB_API int KDX_VB_CALL TransferFrame(int frame, unsigned char* buf);
ZVC4VB_API int KDX_VB_CALL TransferRawBayer(int frame, unsigned char* buf);
// The element type is twice as wide as in TransferFrame, so the same number of values needs twice
// the bytes.
ZVC4VB_API int KDX_VB_CALL Transfer16BitFrame(int frame, unsigned short* buf);
ZVC4VB_API int KDX_VB_CALL Transfer16BitRawBayer(int frame, unsigned short* buf);
// Neither this call nor the frame transfers take a buffer length; the caller must size the buffer
// before calling.
ZVC4VB_API int KDX_VB_CALL TransferTRVA(int frame, unsigned char* buf);
ZVC4VB_API int KDX_VB_CALL TransferIRIG(int frame, unsigned char* buf);
// The destination comes first and the frame second, the reverse of the Transfer functions above.
ZVC4VB_API int KDX_VB_CALL GetTimeCodeFromFrame(IRIGLIB_TIMECODE* timecode, int frame);

// Partitions, image intensifier, variable resolution, auto exposure and
// network transport settings.
ZVC4VB_API int KDX_VB_CALL GetPartitionInfo(int* first, int* second, int* third);
ZVC4VB_API int KDX_VB_CALL GetPartition(int* partition);
ZVC4VB_API int KDX_VB_CALL SetPartition(int partition);
ZVC4VB_API int KDX_VB_CALL GetPartitionBlockList(int* list, int len);
// Here the second argument is how many entries the caller supplies, while in GetPartitionBlockList
// it is the length of the array to fill.
ZVC4VB_API int KDX_VB_CALL SetPartitionBlockList(int* list, int count);
// The four range queries return nothing, so the two values are the only result and the return
// cannot report a failure.
ZVC4VB_API void KDX_VB_CALL GetIICycleRange(uint32_t* minimum, uint32_t* maximum);
ZVC4VB_API void KDX_VB_CALL GetIIDelayRange(uint32_t* minimum, uint32_t* maximum);
ZVC4VB_API void KDX_VB_CALL GetIITimesRange(uint32_t* minimum, uint32_t* maximum);
ZVC4VB_API void KDX_VB_CALL GetIIWidthRange(uint32_t* minimum, uint32_t* maximum);
ZVC4VB_API void KDX_VB_CALL SetIIPowerSafetyParam(int setting, uint32_t* values, uint32_t lo,
                                                  uint32_t hi);
ZVC4VB_API int KDX_VB_CALL GetVariableRateList(int* list, int len);
// This and the next three queries share one relation between rate, width and height: the values
// passed by value are held fixed and the ones passed by pointer are asked for.
ZVC4VB_API int KDX_VB_CALL GetVariableMaxResolution(int rate, int* width, int* height);
ZVC4VB_API int KDX_VB_CALL GetVariableMaxWidth(int rate, int height, int* width);
ZVC4VB_API int KDX_VB_CALL GetVariableMaxHeight(int rate, int width, int* height);
ZVC4VB_API int KDX_VB_CALL GetVariableMaxFrameRate(int width, int height, int* rate);
ZVC4VB_API int KDX_VB_CALL GetVariableSetting(int index, int* rate, int* width, int* height, int* x,
                                              int* y);
// Keeps the argument order of GetVariableSetting, with values in place of pointers, so a setting
// can be read, changed in one field and written back under its index.
ZVC4VB_API int KDX_VB_CALL SetVariableSetting(int index, int rate, int width, int height, int x,
                                              int y);
ZVC4VB_API int KDX_VB_CALL GetVariableCamMode(int* first, int* mode);
// Six values are written together, but reading them back takes two calls: GetAutoExposureArea for
// the first four and GetAutoExposureParam for level and range.
ZVC4VB_API int KDX_VB_CALL SetAutoExposure(int width, int height, int x, int y, int level,
                                           int range);
ZVC4VB_API int KDX_VB_CALL GetAutoExposureArea(int* width, int* height, int* x, int* y);
ZVC4VB_API int KDX_VB_CALL GetAutoExposureParam(int* level, int* range);
ZVC4VB_API int KDX_VB_CALL GetGEtherConfig(uint32_t* packetSize, uint32_t* sendPort,
                                           uint32_t* receivePort, uint32_t* connectMode);
// All four settings go in one call. To change just one, read the present values with
// GetGEtherConfig and pass the other three back.
ZVC4VB_API int KDX_VB_CALL SetGEtherConfig(uint32_t packetSize, uint32_t sendPort,
                                           uint32_t receivePort, uint32_t connectMode);

// ---- The current image ---------------------------------------------------------
ZVC4VB_API int KDX_VB_CALL InitImageData(int bytes);
ZVC4VB_API int KDX_VB_CALL ExitImageData();
ZVC4VB_API int KDX_VB_CALL SetBmpInfo(BITMAPINFO* info);
ZVC4VB_API void KDX_VB_CALL GetImageSize(int* width, int* height);
ZVC4VB_API int KDX_VB_CALL ReAllocateBuffer(int bytes, int force);
// The size parameter is in bytes here as well, so 640 x 480 single 16-bit values need 614400, not
// 307200.
ZVC4VB_API int KDX_VB_CALL ReAllocate16BitBuffer(int bytes, int force);
ZVC4VB_API int KDX_VB_CALL Is16BitImage();
ZVC4VB_API void KDX_VB_CALL SetUseLut(int use);
ZVC4VB_API int KDX_VB_CALL GetUseLut();
ZVC4VB_API void KDX_VB_CALL InitLut();
// The table comes without a length, so its size has to be agreed beforehand. SetLutR, SetLutG and
// SetLutB take no channel argument.
ZVC4VB_API int KDX_VB_CALL SetLut(int* table, int channel);
ZVC4VB_API int KDX_VB_CALL SetLutR(int* table);
ZVC4VB_API int KDX_VB_CALL SetLutG(int* table);
ZVC4VB_API int KDX_VB_CALL SetLutB(int* table);
ZVC4VB_API int KDX_VB_CALL GetLut(int* table, int channel);
ZVC4VB_API int KDX_VB_CALL GetLutR(int* table);
ZVC4VB_API int KDX_VB_CALL GetLutG(int* table);
ZVC4VB_API int KDX_VB_CALL GetLutB(int* table);
ZVC4VB_API int KDX_VB_CALL SetLutGamma(double gamma, int channel);
// The result is a double, which the x86-64 Linux convention returns in a floating-point register.
// A caller that declares an int return reads an unrelated register.
ZVC4VB_API double KDX_VB_CALL GetLutGamma(int channel);
ZVC4VB_API int KDX_VB_CALL SetLutContrast(int value, int channel);
// The contrast is the return value itself, so there is no separate status to check;
// GetLutBrightness has the same form.
ZVC4VB_API int KDX_VB_CALL GetLutContrast(int channel);
ZVC4VB_API int KDX_VB_CALL SetLutBrightness(int value, int channel);
ZVC4VB_API int KDX_VB_CALL GetLutBrightness(int channel);
ZVC4VB_API int KDX_VB_CALL LoadFile(const char* name);
ZVC4VB_API int KDX_VB_CALL LoadRawFile(const char* name, int headerBytes, int width, int height,
                                       int bytesPerPixel, int interleaved);
// Differs from LoadRawFile in its fifth argument, which counts samples per pixel instead of bytes
// per pixel.
ZVC4VB_API int KDX_VB_CALL LoadRawwFile(const char* name, int headerBytes, int width, int height,
                                        int samplesPerPixel, int interleaved);
ZVC4VB_API int KDX_VB_CALL SaveFile(const char* name, int a, int b, int c);
ZVC4VB_API int KDX_VB_CALL SaveBmpFile(const char* name);
ZVC4VB_API int KDX_VB_CALL SaveQtifFile(const char* name);
ZVC4VB_API int KDX_VB_CALL SaveJpegFile(const char* name, int quality);
ZVC4VB_API int KDX_VB_CALL SavePngFile(const char* name, int a, int b);
ZVC4VB_API int KDX_VB_CALL SavePnmFile(const char* name, int text);
ZVC4VB_API int KDX_VB_CALL SaveRawFile(const char* name);
// Unlike the other save functions, this one also takes a pointer to 16-bit values from the caller.
ZVC4VB_API int KDX_VB_CALL SaveRawwFile(const char* name, int bits, int shiftDown,
                                        unsigned short* source);
ZVC4VB_API int KDX_VB_CALL SaveTiffFile(const char* name, int compress);
// Adds the bits per sample to the arguments of SaveTiffFile under a second name, so programs built
// against the shorter signature keep working.
ZVC4VB_API int KDX_VB_CALL SaveTiffFileEx(const char* name, int compress, int bitsPerSample);
