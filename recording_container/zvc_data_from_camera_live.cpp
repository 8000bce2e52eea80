// Live mode, record state, the live picture, the change from a finished
// recording to camera memory (AfterRecord), and the current-frame time of a
// camera recording.
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/thread_messages.h"
#include "recording_container/camera_kind_rules.h"
#include "recording_container/trigger_search.h"
#include "recording_container/zvc_data_from_camera.h"

namespace {

// Hands every message waiting in the calling thread's queue to its window.
void DispatchWaitingMessages() {
    MSG msg{};
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace

int CZvcDataFromCamera::OnLive(int on) {
    if (!camera_) {
        ReportError(ZVC_NOT_BOUND);
        return 0;
    }
    if (IsLive() != on) {
        const int status = WithCamera([&](CCameraControl& c) { return c.OnLive(on); });
        if (!Forward(status)) return 0;
    }
    live_.store(on);
    if (!on) StopLiveThread();

    // The camera's format may have changed with the mode.
    const CAMERA_PARAMS p = CopyCameraParams();
    movie_.RecordRate = p.RecordRate;
    const uint32_t resolution = static_cast<uint32_t>(p.Resolution);
    // The picture's geometry changes under the image lock, so a display
    // copy on another thread never sees half of it.
    if (!TakeImageFormat(resolution, p.Color != 0)) {
        ReportError(ZVC_FAILED);
        return 0;
    }
    PostToOwner(WM_ZVC_IMAGESIZE, resolution >> 16, resolution & 0xFFFF);
    if (on) return 1;

    header_.triggerMode = p.TriggerMode;
    RefreshHeaderTriggerValues(p.TriggerMode);
    if (CopyCameraParamsEx().HaveEventFrame) UpdateEventFrameList();
    return 1;
}

int CZvcDataFromCamera::OnRecordReady(int on) {
    return Forward(WithCamera([&](CCameraControl& c) { return c.OnRecordReady(on); }));
}

int CZvcDataFromCamera::OnRecord(int on) {
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.OnRecord(on); }))) return 0;
    if (on) dataPresent_ = 1;
    // A new recording: its time is read again from the camera.
    recordingTimeSet_ = 0;
    return 1;
}

int CZvcDataFromCamera::TriggerIn() {
    return Forward(WithCamera([](CCameraControl& c) { return c.TriggerIn(); }));
}

#define KDX_FLAG(Name)                                                                   \
    int CZvcDataFromCamera::Name() {                                                     \
        int flag = 0;                                                                    \
        return Forward(WithCamera([&](CCameraControl& c) { return c.Name(flag); })) ? flag : 0; \
    }
KDX_FLAG(IsColor)
KDX_FLAG(IsRecordReady)
KDX_FLAG(IsRecord)
KDX_FLAG(IsEndressRec)
KDX_FLAG(GetMaxFrame)
#undef KDX_FLAG

int CZvcDataFromCamera::UpdateLiveImage() {
    if (!IsLive()) {
        ReportError(ZVC_ERROR_NOT_LIVE);
        return 0;
    }
    {
        auto lock = LockImage();
        if (!EnsureImageBuffer()) {
            lock.unlock();
            ReportError(ZVC_FAILED);
            return 0;
        }
    }
    // The transfer fills the back buffer; a display copy meanwhile shows
    // the last picture. The module writes the picture of the camera's
    // current resolution, which a change on another thread may have made
    // larger than the image buffer: the back buffer holds it in any case.
    const CAMERA_PARAMS p = CopyCameraParams();
    const uint32_t resolution = static_cast<uint32_t>(p.Resolution);
    const size_t transferBytes =
        static_cast<size_t>(RowBytes(resolution >> 16, p.Color ? 24 : 8)) * (resolution & 0xFFFF);
    if (transferBytes > static_cast<size_t>(kMaxImageBytes)) {
        ReportError(ZVC_FAILED);
        return 0;
    }
    liveFetchBegan_.store(GetTickCount());
    liveFetches_.fetch_add(1);
    const int filled = FillLiveImage([this](BYTE* buffer) { return TransferFrame(-1, buffer); }, transferBytes);
    liveFetches_.fetch_sub(1);
    if (!filled) return 0;
    // Refreshes the camera's cached intensifier state.
    WithCamera([](CCameraControl& c) -> int {
        CAMERA_PARAMS_EX x{};
        c.GetCameraParamsEx(x);
        if (!x.HaveII || !x.IIPowerOn) return ZVC_SUCCESS;
        int state = 0;
        return c.ExtraCommand(69, reinterpret_cast<uintptr_t>(&state));
    });
    return 1;
}

int CZvcDataFromCamera::AfterRecord() {
    if (!camera_) {
        ReportError(ZVC_NOT_BOUND);
        return 0;
    }
    header_.colorBalanceR = header_.colorBalanceG = header_.colorBalanceB = -1;
    if (HaveColorTemperature()) {
        const int index = GetColorTemperature();
        int r = -1, g = -1, b = -1;
        if (index >= 0 && GetColorTempUser(index, r, g, b)) {
            header_.colorBalanceR = r;
            header_.colorBalanceG = g;
            header_.colorBalanceB = b;
        }
    } else {
        header_.colorTemperature[0] = '\0';
    }

    // Frame notifications already posted are handled before the header and
    // frame model change.
    StopLiveThread();
    DispatchWaitingMessages();

    uint32_t resolution = 0;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetResolution(resolution); }))) return 0;
    CAMERA_PARAMS p{};
    CAMERA_PARAMS_EX x{};
    const int records = WithCamera([&](CCameraControl& c) {
        const int status = c.GetCameraParams(p);
        return status == ZVC_SUCCESS ? c.GetCameraParamsEx(x) : status;
    });
    if (!Forward(records)) return 0;
    const bool color = p.Color != 0;
    if (!TakeImageFormat(resolution, color)) {
        ReportError(ZVC_FAILED);
        return 0;
    }

    OnLive(0);
    const DWORD waitStart = GetTickCount();
    while (IsLive() && GetTickCount() - waitStart < 5000) Sleep(1);

    int mode = 0;
    GetDeviceName(header_.cameraType);
    header_.recordRate = GetRecordRate();
    header_.shutterSpeed = GetShutterSpeed();
    mode = GetTriggerMode();
    header_.triggerMode = mode;
    RefreshHeaderTriggerValues(mode);
    if (x.HaveEventFrame) UpdateEventFrameList();

    header_.imageWidth = static_cast<int32_t>(resolution >> 16);
    header_.imageHeight = static_cast<int32_t>(resolution & 0xFFFF);
    header_.isColor = IsColor() != 0;
    header_.isRawBayer = bayerSave_ != 0;
    header_.sessionNumber = GetSessionNumber();
    header_.colorBit = color ? 24 : 8;
    if (HaveGammaCorrection())
        GetGammaCorrection();
    else
        header_.gammaCorrection = -1.0;
    header_.gainLevel = HaveGainLevel() ? GetGainLevel() : -1;
    StampHeaderTime();
    header_.trvaMode = x.HaveTRVA && x.EnableTRVA ? CIH_TRVA_FILE : CIH_TRVA_NONE;

    // The new recording's frame model and empty side-data buffers come
    // before the trigger frame's time is read, so that time is the new
    // recording's.
    movie_.RecordRate = GetRecordRate();
    int frames = 0;
    if (WithCamera([&](CCameraControl& c) { return c.GetMaxFrame(frames); }) != ZVC_SUCCESS || frames <= 0)
        return 0;
    FRAME_PARAMS f = GetInnerFrame();
    f.End = frames - 1;
    f.AreaStart = 0;
    f.AreaEnd = frames - 1;
    f.Trigger = TriggerFrameOf(mode, frames);
    f.Key = f.Trigger;
    SetInnerFrame(f);
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        if (ZvcPartitionEntry* e = CurrentPartitionEntry()) *e = {0, frames - 1, f.Trigger, f.Trigger, 0};
    }
    ClearOnMemoryData();
    PrepareTrvaIrigBuffers(frames, true);

    header_.irigYear = header_.irigMonth = header_.irigDay = header_.irigDayOfYear = 0;
    header_.irigHour = header_.irigMinute = header_.irigSecond = header_.irigMicrosecond = 0;
    header_.irigMode = IrigModeOf(p.DeviceType, x.HaveIRIG != 0, x.EnableIRIG != 0);
    if (header_.irigMode == CIH_IRIG_TRIGGER_FRAME) {
        IRIGLIB_TIMECODE tc{};
        const int read = WithCamera([&](CCameraControl& c) { return c.GetTimeCodeFromFrame(tc, f.Trigger, 1); });
        if (read == ZVC_SUCCESS) {
            header_.irigYear = tc.year;
            header_.irigMonth = tc.month;
            header_.irigDay = tc.day;
            header_.irigDayOfYear = tc.dayOfYear;
            header_.irigHour = tc.hour;
            header_.irigMinute = tc.minute;
            header_.irigSecond = tc.second;
            header_.irigMicrosecond = tc.microseconds;
        }
    }

    const int kind = p.DeviceType;
    const bool matrix = kind == 34 || kind == 42 || (kind == 20 && p.DeviceVersion >= 215);
    for (int i = 0; i < 9; ++i) header_.colorMatrix[i] = matrix ? x.ColorMatrix[i] : -1;
    header_.autoExposure = x.AutoExposure;
    dataPresent_ = 1;
    return 1;
}

double CZvcDataFromCamera::GetDisplayCurrentTime(FRAME_PARAMS f, int unit, int) {
    const double r = RecordRate();
    if (r == 0.0) return 0.0;
    const bool useKey = GetUseKeyFrame() != 0;
    int64_t key = f.Key;
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        key = ReferenceKey(f);
    }
    const int64_t c = f.Current;
    const int64_t ref = useKey ? key : f.Trigger;
    const int code = TriggerCode(header_.triggerMode);
    if (!useKey && zvc::IsCentreOrManualRandom(code) && IsSegmentedRandomKind(CameraKind())) {
        // Random segments of varying length: find the segment that holds
        // the current frame. A segment of 0 frames, or a frame past the
        // last segment, leaves the plain difference.
        const int64_t n = header_.randomFrames;
        const int64_t m = header_.randomMFrames2;
        int64_t frames = c - f.Trigger;
        VisitRandomSegments([&](int, int64_t count, int64_t sum) {
            if (sum <= c) return true;
            if (count > 0)
                frames = code == TRIGGER_RANDOM_MANUAL ? (n - m - sum + c) % count : (n / 2 - sum + c) % count;
            return false;
        });
        return FramesToTime(frames, r, unit);
    }
    // Two-stage frames are absolute camera positions here.
    return FramesToTime(ModeFrameDifference(c, ref, useKey, 0), r, unit);
}
