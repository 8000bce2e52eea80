// CCameraControl: one camera device bound to the device driver module of its
// interface type, driven through the module's DriverProc. Every operation
// returns an int status (ZvcStatus in driver_proc.h) unless it says
// otherwise.
//
// The class is split by concern; each section below is implemented in its
// own camera_control_*.cpp file.
#pragma once

#include <cstdint>
#include <memory>

#include "camera_control/camera/camera_params.h"
#include "driver_api/driver_proc.h"
#include "driver_api/trva_irig_records.h"
#include "platform/module_loader.h"
#include "camera_control/zvclib_api.h"

class CCameraControl;

namespace kdx::zvc {

// The busy retry: a module's busy answer (-1) is repeated for up to
// kBusyRetryMs measured with GetTickCount.
inline constexpr uint32_t kBusyRetryMs = 5000;

// The answer of a DriverProc exchange under the busy retry: the module's
// last answer, and whether it was still busy when the time ran out (the
// operation then returns ZVC_TIMEOUT).
struct DriverAnswer {
    int value = DP_RESULT_BUSY;
    bool timedOut = false;
};

// A value list read through the library's own buffer
// (camera_control_list_read.h).
template <typename T>
struct ListRead;

// Process-wide IRIG state: set once by the first camera object.
ZVCLIB_API int& IrigInitialisedFlag();  // IrigLib's IRIGlibInit has been called
ZVCLIB_API int& IrigBoardFlag();        // an IRIG board answered; cleared by Init for kinds with their own IRIG input

}  // namespace kdx::zvc

// The IRIG trigger-watch thread of the process: start (start != 0) or stop
// (start == 0) it for the camera. Returns 0 when camera is null or no IRIG
// board is present, else 1.
int ControlIrigTriggerThread(int start, CCameraControl* camera);

class ZVCLIB_API CCameraControl {
public:
    // ---- Binding and device access (camera_control.cpp) ---------------------
    // Loads and probes the module of the interface type (0 or an unlisted
    // value: auto-detection); the object stays unbound when none answers.
    CCameraControl();
    explicit CCameraControl(int interfaceType);
    // Stops the IRIG trigger watch and gives the module reference back; sends
    // no message (closing the device is Exit).
    virtual ~CCameraControl();
    // The object holds a counted module reference and owns its records.
    CCameraControl(const CCameraControl&) = delete;
    CCameraControl& operator=(const CCameraControl&) = delete;

    int Exit();
    int GetNumberOfDevice(int& count);
    int IsInit() const;
    int GetInterfaceType(int& type) const;
    int GetDeviceName(char* name);  // copies the 64-character name field
    int GetDeviceType(int& type);
    int GetDeviceVersion(int& version);
    int SendCommand(uint32_t message, void* a, void* b, void* c, uint32_t& result);
    int GetCameraParams(CAMERA_PARAMS& params) const;
    int GetCameraParamsEx(CAMERA_PARAMS_EX& params) const;
    int GetFrameParams(FRAME_PARAMS& params) const;

    // ---- Settings, value lists and camera state (camera_control_settings*.cpp)
    // Each setting reads or writes one camera property and keeps the matching
    // field of CAMERA_PARAMS equal to what the camera last answered.
    int SetRecordRate(int rate);
    int GetRecordRate(int& rate);
    int SetShutterSpeed(int shutter);
    int GetShutterSpeed(int& shutter);
    int GetShutterSpeedType2(int& shutter);
    int SetResolution(uint32_t resolution);  // (width << 16) + height
    int GetResolution(uint32_t& resolution);
    int SetGammaCorrection(int value);
    int GetGammaCorrection(int& value);
    int SetGainLevel(int value);
    int GetGainLevel(int& value);
    int SetSessionNumber(int value);
    int GetSessionNumber(int& value);
    int SetExternalSyncMode(int mode);
    int GetExternalSyncMode(int& mode);
    int SetExternalSyncModeEx(int mode);
    int GetExternalSyncModeEx(int& mode);
    int SetExternalSyncInMode(int mode);  // the same as SetExternalSyncModeEx
    int GetExternalSyncInMode(int& mode);  // the same as GetExternalSyncModeEx
    int SetExternalSyncOutMode(int mode);
    int GetExternalSyncOutMode(int& mode);
    // Colour temperature: indexes 0 and 1 carry no balance; from 2 on the
    // user's R, G, B balance of that index is sent with it.
    int SetColorTemperature(int index);
    int GetColorTemperature(int& index);
    int SetColorTempUser(int index, int r, int g, int b);
    int GetColorTempUser(int index, int& r, int& g, int& b);
    int IsColor(int& color);

    // Trigger mode (TriggerModeCode in bits 24-31) and its frame counts.
    int SetTriggerMode(int mode);
    int GetTriggerMode(int& mode);
    int SetRandomTriggerNumber(int frames);
    int GetRandomTriggerNumber(int& frames);
    int SetRandomTriggerTimes(int times);
    int GetRandomTriggerTimes(int& times);
    int GetMaxRandomTimes(int& times);
    int GetRandCenterManualFrames(int& first, int& second);
    int SetManualTriggerPosition(int position);
    int GetManualTriggerPosition(int& position);
    int SetRandomManualPosition(int position);
    int GetRandomManualPosition(int& position);
    int GetTwoStageTriggerInfo(int& first, int& second, int& third);

    // Value lists: the module fills the caller's buffer of len entries; at
    // most 128 entries (256 for the auto-exposure shutter list) are read.
    int GetRecordRateList(int* buf, int len);
    int GetShutterSpeedList(int* buf, int len);
    int GetShutterSpeedType2List(int* buf, int len);
    int GetShutterSpeedAEList(int* buf, int len, int& count);
    int GetResolutionList(uint32_t* buf, int len);
    int GetTriggerModeList(int* buf, int len);
    int GetRandomTriggerNumberList(int* buf, int len);
    int GetColorTemperatureList(int* buf, int len);
    int GetGainLevelList(int* buf, int len);
    int GetGammaCorrectionList(int* buf, int len);

    // Camera state: live, record ready, recording (camera_control_state.cpp).
    int OnLive(int on);
    int OnRecordReady(int on);
    int OnRecord(int on);
    int TriggerIn();
    int GetCameraMode(int& mode);
    int IsLive(int& live);
    int IsRecordReady(int& ready);
    int IsRecord(int& recording);
    int IsEndressRec(int& endless);

    // ---- Frame, TRVA and IRIG transfer (camera_control_transfer*.cpp) --------
    // Frame numbering (camera_control_frames.cpp). Inner numbers run
    // 0 .. MaxFrame-1 in camera-memory order (-1 the live image); device
    // numbers run 1 .. MaxFrame from the trigger frame, wrapping (0 live).
    int InnerToDeviceFrame(int inner) const;
    int DeviceToInnerFrame(int device) const;
    // TriggerFrame of CAMERA_PARAMS (and Trigger of FRAME_PARAMS) from the
    // cached trigger mode, manual position and maximum frame count.
    void UpdateTriggerFrame();
    // CP_MAX_FRAME into MaxFrame; adjusts FRAME_PARAMS and the trigger frame.
    int GetMaxFrame(int& count);

    // Frame transfer into the caller's buffer (camera_control_transfer.cpp).
    // frame is an inner number; -1 is the live image.
    int TransferFrame(int frame, unsigned char* buf);
    int TransferRawBayer(int frame, unsigned char* buf);
    int Transfer16BitFrame(int frame, unsigned short* buf);
    int Transfer16BitRawBayer(int frame, unsigned short* buf);
    int GetBufferAddress(unsigned char* p);

    // TRVA and IRIG records of one frame (camera_control_trva_irig.cpp).
    // The raw forms need a buffer of kRawTrvaIrigRecordBytes.
    static constexpr int kRawTrvaIrigRecordBytes = 400;
    int TransferTRVA(int frame, unsigned char* buf);
    int TransferTRVA(int frame, TRVA_PARAMS& out);
    int TransferIRIG(int frame, unsigned char* buf);
    int TransferIRIG(int frame, IRIGLIB_TIMECODE& out);
    // Folds a stored second 60 into the next minute and applies an offset in
    // microseconds, carrying or borrowing up to the day of year.
    void ConvertIrig60secTo0sec(IRIGLIB_TIMECODE& tc, int offsetMicroseconds);
    int GetTimeCodeFromFrame(IRIGLIB_TIMECODE& tc, int frame, int mode);
    int GetCapturedIRIGTime(IRIGLIB_TIMECODE& tc);
    static uint8_t ReverseBits8(uint8_t value);
    static uint32_t ReverseBits32(uint32_t value);

    // Recording date and time, capability queries and cached input/output
    // settings (camera_control_transfer_settings.cpp).
    int GetDateOfRecording(int& yy, int& month, int& day);
    int GetTimeOfRecording(int& hour, int& minute, int& second);
    int HaveGammaCorrection(int& flag) const;
    int HaveGainLevel(int& flag) const;
    int HaveColorTemperature(int& flag) const;
    int HaveExternalSyncMode(int& flag) const;
    int HaveExternalSyncInMode(int& flag) const;
    int HaveExternalSyncOutMode(int& flag) const;
    int HaveExternalInput(int& flag) const;
    int HaveExternalOutput(int& flag) const;
    int HaveBlockPlay(int& flag) const;
    int HaveMonitorOutMode(int& flag) const;
    int HaveTRVA(int& flag) const;
    int HaveIRIG(int& flag) const;
    int HaveEdgeEnhancement(int& flag) const;  // always 0
    int HaveZoomMode(int& flag) const;         // always 0
    int GetEnableTRVA(int& on);
    int SetEnableTRVA(int on);
    int GetEnableIRIG(int& on);
    int SetEnableIRIG(int on);
    int GetExternalInMode(int index, int& mode);
    int SetExternalInMode(int index, int mode);
    int GetExternalOutMode(int index, int& mode);
    int SetExternalOutMode(int index, int mode);
    int GetMonitorOutMode(int& mode);
    int SetMonitorOutMode(int mode);
    // A shading calibration recording in manual trigger mode (device types
    // 10 and 101).
    int ShadingCompensation();

    // ---- Camera-memory playback (camera_control_playback.cpp) ---------------
    // Each exchange is sent once: a busy module gives -2. Frame numbers are
    // inner numbers. All but the edge-enhancement, zoom and restriction-time
    // members need the camera out of live (-8).
    int Play(int type);  // play types 2-5
    int Pause(int c);
    int Stop();
    int GoTrigger();
    int StepFoward();
    int StepBack();
    int SetFrame(int frame);
    int GetFrame(int& frame);
    int GoAnyFrame(int frame);
    int GoStart();
    int GoEnd();
    int SetPlayRate(int rate);
    int GetPlayRate(int& rate);
    int SetBlockMode(int mode);
    int GetBlockMode(int& mode);
    int SetBlockArea(int start, int end);
    int GetBlockArea(int& start, int& end);
    int SetEdgeEnhancementMode(int mode);
    int GetEdgeEnhancementMode(int& mode);
    int SetZoomMode(int mode);
    int GetZoomMode(int& mode);
    int SetEnableRestrictionTime(int on);
    int GetEnableRestrictionTime(int& on);
    int GetRestrictionTime(int& first, int& second);

    // ---- Extended commands (camera_control_extra*.cpp) ------------------------
    // One entry point for the optional camera features: codes 0-101, each
    // gated by a CAMERA_PARAMS_EX flag. a, b and c are 32-bit values or
    // pointers (to int, or to a buffer) that the code fills, so they are
    // pointer-sized; d is the byte size of the buffer of code 58 (0: the
    // standard block buffer of kTrvaBlockFrames records of
    // kRawTrvaIrigRecordBytes).
    static constexpr uint32_t kTrvaBlockFrames = 2048;
    int ExtraCommand(uint32_t code, uintptr_t a = 0, uintptr_t b = 0, uintptr_t c = 0,
                     uintptr_t d = 0);

protected:
    // Parts of ExtraCommand (camera_control_extra_*.cpp).
    int ExtraTransferBlock(uint32_t first, uint32_t count, uintptr_t buffer, uintptr_t bufferBytes);
    int ExtraEventMarker(uint32_t index, int* frame, int* block);
    int ExtraCalibrate(int mode);
    int ExtraSelectVariableChannel(int channel);
    int RefreshAfterVariableChannel();
    // The shading recording run: one recording in manual trigger mode, then
    // the live state and trigger mode of before
    // (camera_control_transfer_shading.cpp).
    int RunShadingRecording();

public:

    // ---- Partitions, image intensifier, variable resolution, gains, auto
    //      exposure and network settings (camera_control_advanced*.cpp) --------
    // Features only some cameras have; a clear CAMERA_PARAMS_EX flag (or
    // HaveVariable of CAMERA_PARAMS) gives -18 without an exchange.

    // Camera-memory partitions (camera_control_advanced.cpp). The block list
    // reader fills the caller's list of `length` entries; a module answer
    // beyond that list or the 256-entry cache is refused (-18).
    int GetPartitionInfo(int& first, int& second, int& third);
    int GetPartition(int& partition);
    int SetPartition(int partition);  // then re-reads what depends on it
    int GetPartitionBlockList(int* list, int length);
    int SetPartitionBlockList(const int* list, int count);  // count 0 .. 256
    // Rotation or mirroring done by the camera (an OrientationMode).
    int GetGeometricConvert(int& mode);
    int SetGeometricConvert(int mode);
    // Name of camera head 1-3 into the caller's 64-byte buffer.
    int GetHeadName(char* name, int head);

    // Image-intensifier gate ranges in ns from the cached record rate and
    // gate values (camera_control_advanced_ii.cpp): no exchange, no bound
    // check. The caches are filled by the extended commands first.
    void GetIICycleRange(uint32_t* minimum, uint32_t* maximum) const;
    void GetIIWidthRange(uint32_t* minimum, uint32_t* maximum) const;
    void GetIIDelayRange(uint32_t* minimum, uint32_t* maximum) const;
    void GetIITimesRange(uint32_t* minimum, uint32_t* maximum) const;
    // One exchange each when bound; the answer is not looked at.
    void SetIIPowerSafetyParam(int setting, uint32_t* values, uint32_t lo, uint32_t hi);
    void GetVSensorPosition(uint32_t* first, uint32_t* second);

    // Variable-resolution mode (camera_control_advanced_variable.cpp).
    int GetVariableRateList(int* list, int length);
    int GetVariableMaxResolution(int rate, int* width, int* height);
    int GetVariableMaxWidth(int rate, int height, int* width);
    int GetVariableMaxHeight(int rate, int width, int* height);
    int GetVariableMaxFrameRate(int width, int height, int* rate);
    int GetVariableSetting(int index, int* rate, int* width, int* height, int* x, int* y);
    int SetVariableSetting(int index, int rate, int width, int height, int x, int y);
    int GetVariableCamMode(int* first, int* mode);

    // Pixel-gain (flat-field) and shading tables: 16-bit words of the frame
    // size the module uses (camera_control_advanced_variable.cpp).
    int CreatePixelGain(unsigned short* image);
    int TransferFrameUseGain(unsigned short* image);
    int GetPixelGainParam(unsigned short* table);
    int SetPixelGainParam(unsigned short* table);
    int GetShadingParam(unsigned short* table);
    int SetPixelGainParamDefault(unsigned short* table);
    int SetShadingParamDefault(unsigned short* table);

    // Colour matrix row 0-2 (R, G, B) and automatic exposure
    // (camera_control_advanced_ae.cpp).
    int GetColorMatrixParam(int row, int* m0, int* m1, int* m2);
    int SetAutoExposure(int width, int height, int x, int y, int level, int range);
    int GetAutoExposureArea(int* width, int* height, int* x, int* y);
    int GetAutoExposureParam(int* level, int* range);

    // Gigabit-Ethernet transport settings under HKEY_CURRENT_USER
    // SOFTWARE\TALVERN\KDX\DINTNET, read by the device-interface library when
    // it starts (camera_control_gether.cpp). No camera is involved.
    // SetGEtherConfig: 1, or -2 when the registry could not be written.
    // GetGEtherConfig: 1, or 0 when the key is missing (outputs untouched).
    static int SetGEtherConfig(uint32_t packetSize, uint32_t sendPort, uint32_t receivePort,
                               uint32_t connectMode);
    static int GetGEtherConfig(uint32_t* packetSize, uint32_t* sendPort, uint32_t* receivePort,
                               uint32_t* connectMode);

    // ---- Open, refresh and apply (camera_control_open*.cpp) -------------------
    // Init opens device `device` (1-based) of the bound module and fills
    // both records; the update operations re-read them from the camera; the
    // apply operations write a caller's copy back, stopping at the first
    // failed write.
    int Init(int device);
    int UpdateCameraParams();
    int UpdateCameraParamsEx();
    int SetCameraParams(CAMERA_PARAMS params);
    int SetCameraParamsEx(CAMERA_PARAMS_EX params);

protected:
    // ---- DriverProc exchanges shared by every operation (camera_control.cpp)
    // One call, no retry: the module's answer. Not bound: DP_RESULT_BUSY
    // (callers check IsBound first).
    int CallDriverOnce(int msg, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) const;
    // A value-list message (a = list, b = capacity) under the busy retry
    // into the library's own list of `capacity` entries, then copied into
    // buf up to len entries (camera_control_settings_lists.cpp).
    template <typename T>
    kdx::zvc::ListRead<T> ReadValueList(int msg, T* buf, int len, int capacity, T mark) const;
    // The busy retry on the object's own device number.
    kdx::zvc::DriverAnswer CallDriver(int msg, intptr_t a = 0, intptr_t b = 0,
                                      intptr_t c = 0) const;
    // The busy retry with an explicit device number.
    kdx::zvc::DriverAnswer CallDriverOnDevice(int msg, int device, intptr_t a, intptr_t b,
                                              intptr_t c) const;
    // DP_GET_PROPERTY / DP_SET_PROPERTY under the busy retry.
    kdx::zvc::DriverAnswer GetProperty(int id, intptr_t b = 0, intptr_t c = 0) const;
    kdx::zvc::DriverAnswer SetProperty(int id, intptr_t value, intptr_t extra = 0) const;
    // A setting read under the busy retry (b = selector): the answer goes to
    // `out` and to its cached field, result 1. A refusal (-2) gives
    // `refusedStatus` and a time-out -3; both leave out and cache alone.
    int ReadSetting(int id, int& out, int32_t& cache, int refusedStatus, intptr_t selector = 0);
    // A setting written under the busy retry (b = value, c = extra): once
    // the module takes it the cached field holds `value`, result 1. A
    // refusal gives `refusedStatus`, a time-out -3.
    int WriteSetting(int id, int value, int32_t& cache, int refusedStatus, intptr_t extra = 0);

    // Reads that follow a change of the camera memory's shape (rate,
    // resolution, variable-resolution entry); camera_control_settings_reshape.cpp.
    // The frames-per-event or manual position of the current trigger mode:
    // the first read that does not give 1 is returned.
    int RereadTriggerCounts();
    // Partition, partition information and block list (results ignored).
    void RereadPartition();
    // The image intensifier's gate values and limits (extended commands 71,
    // 73, 75, 77, 79, 81, 82, 88, and 101 with the protection level): the
    // first that does not give 1 is returned.
    int RereadIntensifier();
    // The shutter list and shutter of the kinds whose shutter values depend
    // on the resolution and the external synchronisation.
    int RereadShutterOfSyncKinds();

    // One exchange of an inner frame's data (frame, TRVA or IRIG record):
    // -13 when the frame is past the recording; -3 when the module stayed
    // busy; else the frame becomes the current frame, `answer` holds the
    // module's answer and the result is 1 (camera_control_transfer.cpp).
    int FrameExchange(int msg, int frame, intptr_t b, void* buffer,
                      kdx::zvc::DriverAnswer& answer);
    // External input or output mode `index` (-2 outside 0 .. count): the
    // cached entry of `modes` follows the camera
    // (camera_control_transfer_settings.cpp).
    int ReadConnectorMode(int id, int32_t count, int32_t* modes, int index, int& mode);
    int WriteConnectorMode(int id, int32_t count, int32_t* modes, int index, int mode);

    bool IsBound() const { return m_Bound != 0; }
    CAMERA_PARAMS& Params() { return *m_pCameraParams; }
    const CAMERA_PARAMS& Params() const { return *m_pCameraParams; }
    CAMERA_PARAMS_EX& ParamsEx() { return *m_pCameraParamsEx; }
    const CAMERA_PARAMS_EX& ParamsEx() const { return *m_pCameraParamsEx; }

private:
    void SetStartValues();
    void BindProbed(int rowIndex);
    void BindWithoutProbe(int rowIndex);
    void AutoDetect();
    // Loads the row's module (once per process) and takes a reference.
    bool AcquireModule(int rowIndex);
    // Gives the object's reference back and unloads at the last one.
    void ReleaseModule(int rowIndex);
    // DP_OPEN then DP_GET_DEVICE_COUNT with device 0; the count, or 0 when
    // DP_OPEN is refused. openAnswered tells whether DP_OPEN answered 1.
    int ProbeDeviceCount(bool& openAnswered) const;

protected:
    // ---- Members, in the order of the object's record --------------------
    HMODULE m_hModule = nullptr;       // bound module, null when unbound
    DRIVERPROC m_DriverProc = nullptr;
    int m_InterfaceType = IT_UNBOUND;
    int m_DeviceNo = 0;                // 1-based, 0 until Init
    int m_DeviceCount = 0;             // as Init read it
    std::unique_ptr<CAMERA_PARAMS> m_pCameraParams;
    std::unique_ptr<CAMERA_PARAMS_EX> m_pCameraParamsEx;
    FRAME_PARAMS m_FrameParams{};
    int m_Bound = 0;
    int m_Init = 0;                    // 1 after Init or UpdateCameraParams, 0 after Exit
    int m_ColorCache = 1;              // IsColor answers from the record while this and m_Init are set
    IRIGLIB_TIMECODE m_IrigCapturedTime{};
};
