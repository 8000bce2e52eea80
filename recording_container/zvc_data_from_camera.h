// CZvcDataFromCamera: the recording container bound to one camera. It owns
// the camera's CCameraControl and is the viewer's only way to the camera:
// every parameter, record-state change, frame transfer, partition change and
// TRVA/IRIG download goes through it, and keeps the recording header and the
// frame model in step with the camera.
//
// Source files by concern: zvc_data_from_camera.cpp (construction, InitCamera,
// Exit, the size step and header helpers), zvc_data_from_camera_params.cpp
// (the parameter surface), zvc_data_from_camera_live.cpp (live mode, record
// state, AfterRecord), zvc_data_from_camera_frames.cpp (frame transfer,
// image-data operations, on-memory download), zvc_data_from_camera_partition.cpp
// (partitions, event frames, geometric conversion, Bayer save),
// zvc_data_from_camera_trva.cpp (TRVA and IRIG transfer and download).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "recording_container/trva_export.h"
#include "recording_container/zvc_data.h"

class CZvcDataFromCamera : public CZvcData {
public:
    explicit CZvcDataFromCamera(int interfaceType = 0);
    ~CZvcDataFromCamera() override;

    // ---- Virtual operations of the container ----
    int SetDisplayImageData(int frame) override;
    int SetSaveImageData(int frame) override;
    int SetSave16BitImageData(int frame) override;
    // Shows the frame on the camera's monitor output; the current frame of
    // the frame model moves whatever the camera answers.
    int SetFrame(int frame) override;
    int IsLive() override { return live_.load(); }
    int IsLiveThread() override { return IsLiveThreadRunning(); }
    int IsMultiLiveThread() override { return IsMultiLiveThreadRunning(); }
    uint32_t IsKindOf() override { return 1; }
    // TRVA and IRIG export of frames first..last, downloaded from the camera
    // first (zvc_data_from_camera_export.cpp): a CSV sheet (1 written, 2
    // stopped, 0 failed) or an ISO-type set (1 or 0); -16 when the camera
    // has no TRVA or its parameters cannot be read.
    int ExportTrvaIrigData(const char* path, int first, int last, int channels, int sheet) override;
    int ExportTrvaIsoTypeData(const char* path, int first, int last, int channels) override;
    int LoadDataFromDevice(int frame) override;
    int Load16BitDataFromDevice(int frame) override;
    // Fetches the side data of the range, refreshes the header from the
    // camera, then saves as every recording does; writes the palette of a
    // raw Bayer save (zvc_data_from_camera_save.cpp).
    int Save(const char* folder, const char* title, int start, int end, int step, int format,
             int makeSubfolder, const char* subfolder, int noQuestion, int showProgress,
             int zeroBased) override;
    // The palette of a raw Bayer save, from the camera's tables; 0 when
    // they cannot be read or written.
    int WriteSavePalette(const char* path, int format) override;

    // ---- Operations this class adds to the virtual table ----
    virtual int Init(HWND owner, HWND second);
    virtual int Exit();

    // ---- The end of the program ----
    // Ends the live pictures of `cameras`: their live threads (and the
    // multi-window one) are told to stop, with their waits for a busy camera
    // given up, and are given graceMs to end. A camera whose module ends the
    // waits on a camera it closes (Gigabit Ethernet) and whose live picture
    // is still being fetched then has not answered in that time: it is
    // closed at once (its close given closeMs, as ExitWithin says), so
    // that no thread is left waiting on it. Such a camera whose live
    // picture was not under way is asked its mode (as the closing windows
    // will ask it) and closed when it has not answered within closeMs.
    static void EndLiveForExit(const std::vector<CZvcDataFromCamera*>& cameras, DWORD graceMs, DWORD closeMs);
    // Exit at the end of the program: as Exit, and the camera's close is
    // given closeMs when its module ends the waits on a camera it closes;
    // a close still waiting on the camera then is ended by closing the
    // camera again.
    int ExitWithin(DWORD closeMs);
    // Refused (0) while the live thread runs.
    virtual int SetOwnerHwnd(HWND owner, HWND second);
    // 0 while live.
    virtual int GetUseSyncPlay();
    // The current-frame time of a camera recording, by the camera's kind and
    // trigger mode (unit: ZvcTimeUnit).
    virtual double GetDisplayCurrentTime(FRAME_PARAMS f, int unit, int flag);

    // ---- Trigger navigation (zvc_data_from_camera_trigger.cpp) ----
    // Go to the trigger by the camera's own positions: inner frames, the
    // two-stage change frames absolute, and on the segmented kinds the
    // random segments of varying length the camera reports.
    int GoTrigger() override;
    // The same for every synchronised-play member, by this camera's kind
    // and each member's own recording header.
    int SyncGoTrigger() override;

    // ---- Binding and initialisation ----
    // Opens camera `device` (1-based) and fills header, frame model, image
    // format and side-data buffers. 1, or 0.
    int InitCamera(int device);
    int IsCameraInit() const { return cameraInit_; }

    // The camera with the camera record lock held while the handle lives
    // (see WithCamera), for the viewer's own calls on the camera: the one
    // way to reach the camera object from outside, so no caller reads its
    // cached records beside a live thread's copy without the lock. Empty
    // without a camera. Held only across calls on the camera: never across
    // a frame transfer, nor across anything that waits for a live thread.
    class LockedCamera {
    public:
        LockedCamera() = default;
        explicit operator bool() const { return camera_ != nullptr; }
        CCameraControl* operator->() const { return camera_; }
        CCameraControl& operator*() const { return *camera_; }

    private:
        friend class CZvcDataFromCamera;
        LockedCamera(std::unique_lock<std::recursive_mutex> lock, CCameraControl* camera)
            : lock_(std::move(lock)), camera_(camera) {}
        std::unique_lock<std::recursive_mutex> lock_;
        CCameraControl* camera_ = nullptr;
    };
    LockedCamera LockCamera() {
        std::unique_lock<std::recursive_mutex> lock(cameraRecordMutex_);
        if (!camera_) return {};
        return LockedCamera(std::move(lock), camera_.get());
    }
    void SetLiveRate(int ms) { liveRate_ = ms; }
    int GetLiveRate() const override { return liveRate_; }
    int GetVideoDataMode() const { return videoDataMode_; }

    // ---- Setters (1 or 0) ----
    int SetCameraParams(CAMERA_PARAMS params);
    int UpdateCameraParams();
    int SetRecordRate(int rate);
    int SetShutterSpeed(int shutter);
    int SetTriggerMode(int mode);
    int SetRandomTriggerNumber(int frames);
    int SetRandomTriggerTimes(int times);
    int SetManualTriggerPosition(int position);
    int SetRandomManualPosition(int position);
    int SetResolution(uint32_t resolution);
    int SetGammaCorrection(int index);
    int SetGainLevel(int level);
    int SetSessionNumber(int number);
    int SetExternalSyncMode(int mode);
    int SetExternalSyncModeEx(int mode);
    int SetExternalOutMode(int index, int mode);
    int SetExternalInMode(int index, int mode);
    int SetExternalSyncOutMode(int mode);
    int SetExternalSyncInMode(int mode);
    int SetColorTemperature(int index);
    int SetColorTempUser(int index, int r, int g, int b);
    int SetCameraParamsEx(CAMERA_PARAMS_EX params);
    int UpdateCameraParamsEx();
    int SetEnableRestrictionTime(int on);
    int ShadingCompensation();
    int ExtraCommand(uint32_t code, uintptr_t a = 0, uintptr_t b = 0, uintptr_t c = 0,
                     uintptr_t d = 0);
    int LoadVariableSetting(int index);

    // ---- Getters: the value, or -1 (0xFFFFFFFF) after WM_ZVC_ERROR ----
    int GetRecordRate();
    int GetShutterSpeed();
    int GetShutterSpeedType2();
    int GetTriggerMode();
    int GetRandomTriggerNumber();
    int GetRandomTriggerTimes();
    int GetMaxRandomTimes();
    int GetManualTriggerPosition();
    int GetRandomManualPosition();
    uint32_t GetResolution();
    int GetSessionNumber();
    int GetCameraMode();
    int GetDeviceType();
    int GetDeviceVersion();
    int GetGammaCorrection();
    int GetGainLevel();
    int GetColorTemperature();

    // ---- Getters: the value, or 0 after WM_ZVC_ERROR ----
    int GetExternalSyncMode();
    int GetExternalSyncModeEx();
    int GetExternalSyncOutMode();
    int GetExternalSyncInMode();
    int GetExternalOutMode(int index);
    int GetExternalInMode(int index);
    int GetInterfaceType();
    int GetRestrictionTime();
    int GetRestrictionRestTime();
    int GetEnableRestrictionTime();

    // ---- Other reads: 1, or 0 after WM_ZVC_ERROR ----
    int GetDeviceName(char* name);
    int GetTwoStageTriggerInfo(int& lowToHigh, int& highToLow, int& delay);
    int GetColorTempUser(int index, int& r, int& g, int& b);
    int GetRecordRateList(int* buf, int len);
    int GetShutterSpeedList(int* buf, int len);
    int GetShutterSpeedType2List(int* buf, int len);
    int GetResolutionList(uint32_t* buf, int len);
    int GetTriggerModeList(int* buf, int len);
    int GetRandomTriggerNumberList(int* buf, int len);
    int GetGainLevelList(int* buf, int len);
    int GetGammaCorrectionList(int* buf, int len);

    // Copies of the camera's cached records (WM_ZVC_ERROR on a failed read).
    CAMERA_PARAMS GetCameraParams();
    CAMERA_PARAMS_EX GetCameraParamsEx();

    // Capability flags; the status is stored, nothing is posted.
    int HaveGammaCorrection();
    int HaveColorTemperature();
    int HaveGainLevel();
    int HaveExternalSyncMode();
    int HaveExternalOutput();
    int HaveExternalSyncInMode();
    int HaveExternalSyncOutMode();
    int HaveExternalInput();

    // ---- Record state and live image ----
    // Switches the camera's live mode and takes the camera's format; 1 or 0.
    int OnLive(int on) override;
    int OnRecordReady(int on);
    int OnRecord(int on);
    int TriggerIn();
    int IsColor();
    int IsRecordReady();
    int IsRecord();
    int IsEndressRec();
    int GetMaxFrame();
    // Trigger frame of a frame count by a trigger mode (centre rounded down).
    int TriggerFrameOf(int mode, int frames);
    // Fetches the live picture through the live double buffer (the live
    // threads call it); -8 when not live.
    int UpdateLiveImage() override;
    // Takes header and frame model from the camera after a recording.
    int AfterRecord();
    // Stops this container's live thread (1; 1 at once when none runs).
    int StopLiveThread();

    // ---- Frame transfer (frame -1: the live picture) ----
    int TransferFrame(int frame, unsigned char* buffer);
    int Transfer16BitFrame(int frame, unsigned short* buffer);
    int TransferRawBayer(int frame, unsigned char* buffer);
    int Transfer16BitRawBayer(int frame, unsigned short* buffer);
    int AddOnMemory(int frame);
    int Download(int start, int end, int showProgress);
    // Camera frame number of an inner frame under the container's frame model.
    int InnerToDeviceFrame(int inner) const;

    // ---- Partitions and event frames ----
    int GetPartitionInfo(int& first, int& second, int& third);
    int GetPartition();
    int SetPartition(int number);
    int GetPartitionBlockList(int* buffer, int max);
    int SetPartitionBlockList(const int* list, int count);
    int SetGeometricConvert(int mode);
    int GetGeometricConvert();
    void SetBayerSave(int on);
    int GetBayerSave() const { return bayerSave_; }
    void InitPartitionInnerFrame();
    void RefreshPartitionInnerFrame();
    void UpdatePartitionInnerFrame(int number);
    void GetPartitionDisplayFrame(int* starts, int* ends, int count);
    int UpdateEventFrameList();
    void ReAllocPartitionCommentTextBuffer();
    void FreePartitionCommentTextBuffer();
    void RefreshPartitionCommentText();
    // Comment buffer of a partition (256 bytes), null when it has none.
    char* GetPartitionCommentBuffer(int index);

    // ---- TRVA and IRIG data ----
    int TransferTRVA(int frame, TRVA_PARAMS& out);
    int TransferIRIG(int frame, IRIGLIB_TIMECODE& out);
    int TransferTRVA(int frame, unsigned char* buffer);
    int TransferIRIG(int frame, unsigned char* buffer);
    int HaveTRVA();
    int HaveIRIG();
    int GetEnableTRVA();
    int SetEnableTRVA(int on);
    int GetEnableIRIG();
    int SetEnableIRIG(int on);
    IRIGLIB_TIMECODE GetCapturedIRIGTime() const { return currentTimeCode_; }
    IRIGLIB_TIMECODE GetTimeCodeFromFrame(int frame, int unused = 0);
    int DownloadTrvaIrigData(int first, int last);
    void SetTiffTrvaData(CAMERA_PARAMS params, int option, int trva);

    // The export header of frames first..last from the camera (the camera
    // ID as the last TRVA export check found it), also used by the analog
    // board exports.
    TrvaExportSource ExportSource(int first, int last);

private:
    // Export preconditions (the camera ID is kept for the header).
    bool CanExportTrva();
    int exportCameraId_ = 0;

public:

protected:
    // Runs `fn` on the camera (ZVC_NOT_BOUND without one) under the camera
    // record lock. The camera object keeps a cached parameter record that
    // its getters and setters rewrite; the GUI's calls and the live threads'
    // copies of that record take this lock, so no copy sees half a change.
    // Every call on the camera goes through here except the picture
    // transfers: the lock is never held across a frame transfer (the camera
    // reads the frame numbering it needs for one atomically).
    template <class Fn>
    int WithCamera(Fn fn) {
        std::lock_guard<std::recursive_mutex> lock(cameraRecordMutex_);
        return camera_ ? fn(*camera_) : ZVC_NOT_BOUND;
    }

    // Copies of the camera's cached records (zeroed without a camera), taken
    // under the camera record lock; nothing is reported. CopyCameraRecords
    // takes both under one hold, so they show the same moment.
    CAMERA_PARAMS CopyCameraParams();
    CAMERA_PARAMS_EX CopyCameraParamsEx();
    void CopyCameraRecords(CAMERA_PARAMS& params, CAMERA_PARAMS_EX& paramsEx);

    // The result rule of the forwarding operations: 1 on status 1, else the
    // status is reported (WM_ZVC_ERROR) and the result is 0.
    int Forward(int status);
    // Image width and height from the camera's resolution, image size, and
    // WM_ZVC_IMAGESIZE; 0 after WM_ZVC_ERROR when the resolution cannot be
    // read (unless `unchecked`, which posts the old size).
    int SizeStep(bool unchecked = false);
    // Image format from a resolution: 8 bits and 256 grey levels for a
    // monochrome camera, 24 bits for a colour one; false when the picture
    // cannot be held.
    bool SetImageFormat(uint32_t resolution, bool color);
    // SetImageFormat and EnsureImageBuffer under the image lock, which the
    // live threads size their buffers by.
    bool TakeImageFormat(uint32_t resolution, bool color);
    // The picture's width and height (and image size at the current depth)
    // under the image lock.
    void SetImageGeometry(int32_t width, int32_t height);
    // Grows the image buffer (8-bit) or the 16-bit buffer to hold the
    // current picture; false when memory runs out.
    bool EnsureImageBuffer();
    bool Ensure16BitBuffer();
    // Header helpers.
    void RefreshHeaderGamma(int index, bool haveGamma);
    void RefreshHeaderColorTemperature();
    void RefreshSideDataModes(bool withChroma);
    void RefreshHeaderTriggerValues(int mode);
    // The frame model fitted to the camera memory after a change: the
    // camera's frame count and trigger mode are read, the end goes to the
    // last frame and the area is kept inside it. False (f untouched) when
    // the camera reports no frames.
    bool FitFrameModel(FRAME_PARAMS& f, int& frames, int& mode);
    // The recording time of the camera into the TIFF metadata: 1 when read.
    int ReadRecordingTime();
    // Reads it once after a frame load when the camera records TRVA data.
    void NoteRecordingTime();
    // The frame into the image buffer, from the on-memory store or the camera.
    int LoadFrame(int frame);
    // A recorded frame may be loaded for saving: data present, not live,
    // not playing, inside the recording; it becomes the current frame.
    bool TakeSaveFrame(int frame);
    void BurnInCross8();
    void BurnInCross16();
    // The TRVA and IRIG buffers to n frames when smaller; the flags cleared.
    void PrepareTrvaIrigBuffers(int frames, bool grow);
    // The camera's IRIG correction in microseconds: for kinds 33 and 34 the
    // frame period `period` plus the IRIG offset (read from the camera, or
    // the cached one).
    int IrigCorrection(int kind, int period, bool cached);
    // The download loops: 1 complete, 2 stopped, 0 cancelled or failed.
    int DownloadBlocks(int first, int last, int kind);
    int DownloadFrameByFrame(int first, int last);
    // The camera's three 1024-entry look-up tables; false when one cannot
    // be read.
    bool ReadCameraTables(std::array<std::vector<uint16_t>, 3>& tables);
    // Whether the camera's records come through the Ethernet module.
    bool EthernetRecords();
    // The camera's kind (CP_DEVICE_TYPE of its cached record; 0 unbound).
    int CameraKind();
    // Visits the camera's random segments j = 1 .. GetRandomTriggerTimes with
    // each one's frame count and the sum of the counts so far, until `visit`
    // returns false.
    void VisitRandomSegments(const std::function<bool(int j, int64_t count, int64_t sum)>& visit);
    // The trigger target of a recording with frame record f and header h
    // as this camera counts positions (kind: this camera's kind).
    int64_t CameraTriggerTarget(const FRAME_PARAMS& f, const CAMERAINFOHEADER& h, int kind);
    // The segment rule: the first segment trigger frame above f.Current;
    // past the end, the first of the segments' own values at or above
    // start - 1 (start - 1 when none).
    int64_t SegmentTriggerTarget(const FRAME_PARAMS& f, const CAMERAINFOHEADER& h, int code);

    std::atomic<int> live_{0};
    std::unique_ptr<CCameraControl> camera_;
    // Guards the camera's cached parameter record (see WithCamera).
    std::recursive_mutex cameraRecordMutex_;
    // Live pictures being fetched from the camera now (on any thread), and
    // the tick the last one began at.
    std::atomic<int> liveFetches_{0};
    std::atomic<DWORD> liveFetchBegan_{0};
    // Whether the camera's module ends the waits on a camera it is asked to
    // close while another close or exchange of it runs.
    bool CloseEndsWaits();
    // The module's close of the camera; with a bound, as ExitWithin says.
    void CloseCamera(DWORD closeMs);
    int cameraInit_ = 0;
    int liveRate_ = 12;
    int videoDataMode_ = 0;
    int interfaceType_ = 0;
    // 1 once the camera's recording time is in the TIFF metadata.
    int recordingTimeSet_ = 0;
};
