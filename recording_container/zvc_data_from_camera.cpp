// Construction, registration and shut-down of the camera container, camera
// initialisation, and the steps every camera operation shares: the result
// rule, the image size step and the recording-header refreshes.
#include "recording_container/zvc_data_from_camera.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/thread.h"
#include "platform/thread_messages.h"
#include "recording_container/camera_kind_rules.h"
#include "recording_container/zvc_instance_registry.h"

namespace {

// Header gamma of the camera's gamma indexes 0-6.
constexpr double kGammaOfIndex[] = {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4};

// Colour-temperature text of the indexes 0-4.
const char* ColorTemperatureText(int index) {
    if (index == 0) return "5100K";
    if (index == 1) return "3100K";
    if (index >= 2 && index <= 4) return "USER";
    return "";
}


}  // namespace

CZvcDataFromCamera::CZvcDataFromCamera(int interfaceType) : interfaceType_(interfaceType) {
    try {
        camera_ = std::make_unique<CCameraControl>(interfaceType);
    } catch (const std::bad_alloc&) {
        // Running out of memory leaves the container without a camera instead of failing
        // construction. WithCamera then answers ZVC_NOT_BOUND and InitCamera returns 0.
        camera_.reset();
    }
    for (auto& comment : partitionComments_) comment.reset();
}

CZvcDataFromCamera::~CZvcDataFromCamera() {
    // The worker threads call this object's overrides: they end first.
    StopThreads();
    FreePartitionCommentTextBuffer();
    camera_.reset();
}

int CZvcDataFromCamera::Init(HWND owner, HWND second) {
    if (!CZvcData::Init(owner, second)) return 0;
    // The registry mark is set only after the base class has initialised, so a failed Init leaves
    // it alone.
    SetRegistryIsCamera(1);
    return 1;
}

int CZvcDataFromCamera::Exit() { return ExitWithin(INFINITE); }

// Everything that may still use the camera ends first: the live thread, then play, then
// synchronised play. If one of them cannot be stopped, the result is 0 and the camera stays open,
// so the caller can try again.
int CZvcDataFromCamera::ExitWithin(DWORD closeMs) {
    if (!StopLiveThread()) return 0;
    if (IsPlay() && CZvcData::Pause() != 1) return 0;
    if (IsSyncPlay() && CZvcData::SyncPause() != 1) return 0;
    CloseCamera(closeMs);
    return CZvcData::Exit();
}

// A failed query counts as no, which makes CloseCamera use the plain close without a time limit.
bool CZvcDataFromCamera::CloseEndsWaits() {
    int type = 0;
    return WithCamera([&](CCameraControl& c) { return c.GetInterfaceType(type); }) == ZVC_SUCCESS &&
           type == IT_GIGABIT_ETHERNET;
}

void CZvcDataFromCamera::CloseCamera(DWORD closeMs) {
    const auto close = [this] { return WithCamera([](CCameraControl& c) { return c.Exit(); }); };
    if (closeMs == INFINITE || !CloseEndsWaits()) {
        close();
        return;
    }
    // The close runs on a thread of its own while this one keeps time.
    kdx::Thread closer;
    // The thread borrows the local close by reference, so each path past a successful Start must
    // join the thread before this function returns.
    if (!closer.Start([&close] {
            close();
            return DWORD{0};
        })) {
        // Without a thread to run it, the close is done here and closeMs no longer bounds it.
        close();
        return;
    }
    // A close that ends within closeMs needs nothing more; the second close below is only for one
    // that is still running.
    if (closer.Join(closeMs)) return;
    // The camera has not answered its close in time: closing it again
    // ends the close's waits on it (the close holds the camera record
    // lock, so the second close goes to the module directly).
    uint32_t result = 0;
    camera_->SendCommand(static_cast<uint32_t>(DP_CLOSE), nullptr, nullptr, nullptr, result);
    closer.Join(INFINITE);
}

void CZvcDataFromCamera::EndLiveForExit(const std::vector<CZvcDataFromCamera*>& cameras, DWORD graceMs,
                                        DWORD closeMs) {
    // The grace counts from the start of the picture under way: one that
    // has been awaited that long already is not waited for again.
    DWORD wait = graceMs;
    bool fetching = false;
    for (CZvcDataFromCamera* camera : cameras) {
        if (!camera || camera->liveFetches_.load() == 0) continue;
        // Tick counts are unsigned, so the difference stays right when the counter wraps between
        // the two readings.
        const DWORD age = GetTickCount() - camera->liveFetchBegan_.load();
        const DWORD left = age >= graceMs ? 0 : graceMs - age;
        // The first camera found fetching replaces the default wait, and later ones can only
        // lengthen it. With graceMs 3000 and fetches 1000 and 2500 ms old, 2000 and 500 ms are
        // left and the wait is 2000. With no fetch under way it stays graceMs.
        wait = fetching ? std::max(wait, left) : left;
        fetching = true;
    }
    StopLiveThreadsForExit(std::vector<CZvcData*>(cameras.begin(), cameras.end()), wait);
    // A live picture still being fetched: the thread waits on a camera that
    // has not answered, or on the module that another such camera holds.
    // Those cameras are closed side by side, so that each close ends the
    // wait on its own camera at once, whichever of them holds the module.
    std::vector<std::unique_ptr<kdx::Thread>> closers;
    for (CZvcDataFromCamera* camera : cameras) {
        // The fetch count is read again after the wait, so cameras whose picture arrived in the
        // meantime are left open here.
        if (!camera || camera->liveFetches_.load() == 0 || !camera->CloseEndsWaits()) continue;
        auto closer = std::make_unique<kdx::Thread>();
        // The camera pointer and closeMs are captured by value because the thread outlives this
        // pass of the loop.
        if (closer->Start([camera, closeMs] {
                camera->CloseCamera(closeMs);
                return DWORD{0};
            }))
            closers.push_back(std::move(closer));
        else
            camera->CloseCamera(closeMs);
    }
    // The joins need no limit of their own, since CloseCamera sends the second close when closeMs
    // runs out. They must all end before the cameras are questioned below.
    for (const auto& closer : closers) closer->Join(INFINITE);

    // The others are asked, one after the other, what the windows will ask
    // them as they close (the camera's mode); one that does not answer in
    // closeMs is closed, which ends the question's wait.
    for (CZvcDataFromCamera* camera : cameras) {
        if (!camera || !camera->CloseEndsWaits()) continue;
        // A camera that is not initialised is skipped, as there is nothing to ask it and nothing
        // to close.
        if (camera->WithCamera([](CCameraControl& c) { return c.IsInit() ? ZVC_SUCCESS : ZVC_NOT_BOUND; }) !=
            ZVC_SUCCESS)
            continue;
        kdx::Thread asker;
        if (!asker.Start([camera] {
                int mode = 0;
                // The answer itself is thrown away; what matters is whether it comes in time. The
                // camera record lock is held for the whole question.
                camera->WithCamera([&mode](CCameraControl& c) { return c.GetCameraMode(mode); });
                return DWORD{0};
            }))
            continue;
        if (asker.Join(closeMs)) continue;
        uint32_t result = 0;
        // Sent past WithCamera on purpose: the asking thread still holds the camera record lock,
        // so taking it here would wait for the very call this close is meant to end.
        camera->camera_->SendCommand(static_cast<uint32_t>(DP_CLOSE), nullptr, nullptr, nullptr, result);
        // The thread uses the camera object, so it must have ended before the caller may destroy
        // the container.
        asker.Join(INFINITE);
    }
}

int CZvcDataFromCamera::SetOwnerHwnd(HWND owner, HWND second) {
    if (IsLiveThread()) return 0;
    return CZvcData::SetOwnerHwnd(owner, second);
}

int CZvcDataFromCamera::GetUseSyncPlay() { return IsLive() ? 0 : CZvcData::GetUseSyncPlay(); }

int CZvcDataFromCamera::StopLiveThread() {
    // Asks the live thread to stop and waits for it, however long it takes.
    return OnLiveThread(0, 0);
}

CAMERA_PARAMS CZvcDataFromCamera::CopyCameraParams() {
    CAMERA_PARAMS p{};
    // The status is dropped on purpose: callers that must report a failed read have to ask for it
    // in another way.
    WithCamera([&](CCameraControl& c) { return c.GetCameraParams(p); });
    return p;
}

CAMERA_PARAMS_EX CZvcDataFromCamera::CopyCameraParamsEx() {
    CAMERA_PARAMS_EX x{};
    WithCamera([&](CCameraControl& c) { return c.GetCameraParamsEx(x); });
    return x;
}

void CZvcDataFromCamera::CopyCameraRecords(CAMERA_PARAMS& params, CAMERA_PARAMS_EX& paramsEx) {
    params = CAMERA_PARAMS{};
    paramsEx = CAMERA_PARAMS_EX{};
    // Both reads run inside one WithCamera call; two separate calls would let a setter change the
    // records between them.
    WithCamera([&](CCameraControl& c) {
        c.GetCameraParams(params);
        return c.GetCameraParamsEx(paramsEx);
    });
}

int CZvcDataFromCamera::Forward(int status) {
    if (status == ZVC_SUCCESS) {
        // Success is stored as well, so the status of an earlier failure does not linger in
        // errorCode_.
        errorCode_.store(status);
        return 1;
    }
    ReportError(status);
    return 0;
}

// Changes bmpInfo_ without locking, so callers go through TakeImageFormat when live threads may be
// reading the format.
bool CZvcDataFromCamera::SetImageFormat(uint32_t resolution, bool color) {
    BitmapInfo256 info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // The resolution packs the width into the high 16 bits and the height into the low 16:
    // 0x04000300 is 1024 by 768.
    info.bmiHeader.biWidth = static_cast<int32_t>(resolution >> 16);
    info.bmiHeader.biHeight = static_cast<int32_t>(resolution & 0xFFFF);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = color ? 24 : 8;
    // An even grey ramp maps each 8-bit pixel value to the same brightness. A 24-bit picture does
    // not use it.
    for (int i = 0; i < 256; ++i) info.bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    if (!SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info))) return false;
    bmpInfo_.bmiHeader.biClrUsed = color ? 0 : 256;
    return true;
}

bool CZvcDataFromCamera::TakeImageFormat(uint32_t resolution, bool color) {
    auto lock = LockImage();
    // The order matters, because EnsureImageBuffer computes its size from the format just set. One
    // lock covers both steps, so no thread that takes it sees the new format with the old buffer.
    return SetImageFormat(resolution, color) && EnsureImageBuffer();
}

// Keeps the current bit depth and does not grow the pixel buffer; code about to write a larger
// picture must call EnsureImageBuffer first.
void CZvcDataFromCamera::SetImageGeometry(int32_t width, int32_t height) {
    auto lock = LockImage();
    BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
    h.biWidth = width;
    h.biHeight = height;
    h.biSizeImage =
        static_cast<DWORD>(RowBytes(static_cast<uint32_t>(width), h.biBitCount) * static_cast<uint32_t>(height));
}

bool CZvcDataFromCamera::EnsureImageBuffer() {
    const BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
    const uint64_t bytes = RowBytes(static_cast<uint32_t>(h.biWidth), h.biBitCount) *
                           static_cast<uint32_t>(h.biHeight);
    // With no geometry yet there is no size to compute, so an initialised container that already
    // has a buffer is accepted as it is.
    if (bytes == 0) return IsInit() != 0 && !imageBuffer_.empty();
    // The limit is tested on the 64-bit value, before the size is narrowed to int for the
    // allocation.
    if (bytes > static_cast<uint64_t>(kMaxImageBytes)) return false;
    // The buffer only grows here: one left over from a larger picture is kept.
    if (imageBuffer_.size() >= bytes) return true;
    return ReAllocateBuffer(static_cast<int>(bytes), 0) != nullptr;
}

bool CZvcDataFromCamera::Ensure16BitBuffer() {
    const BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
    const uint64_t bytes = 2 * RowSamples16(static_cast<uint32_t>(h.biWidth), h.biBitCount) *
                           static_cast<uint32_t>(h.biHeight);
    if (bytes == 0) return IsInit() != 0 && !buffer16_.empty();
    if (bytes > static_cast<uint64_t>(kMax16BitBytes)) return false;
    // buffer16_ counts 16-bit samples while bytes counts bytes, hence the factor 2: 10,000 samples
    // satisfy a need of 20,000 bytes.
    if (buffer16_.size() * 2 >= bytes) return true;
    return ReAllocate16BitBuffer(static_cast<int>(bytes), 0) != nullptr;
}

// Reads the resolution afresh from the camera, because a change of another setting may have
// altered the picture size. Bit depth, palette and pixel buffer are not touched.
int CZvcDataFromCamera::SizeStep(bool unchecked) {
    uint32_t resolution = 0;
    const int status = WithCamera([&](CCameraControl& c) { return c.GetResolution(resolution); });
    if (status != ZVC_SUCCESS) {
        if (!unchecked) {
            ReportError(status);
            return 0;
        }
        // The old geometry stays.
        int32_t width = 0, height = 0;
        {
            // The lock covers just the two reads, so that width and height belong together; the
            // message is posted after it is released.
            auto lock = LockImage();
            width = bmpInfo_.bmiHeader.biWidth;
            height = bmpInfo_.bmiHeader.biHeight;
        }
        PostToOwner(WM_ZVC_IMAGESIZE, static_cast<WPARAM>(width), static_cast<LPARAM>(height));
        return 1;
    }
    const int32_t width = static_cast<int32_t>(resolution >> 16);
    const int32_t height = static_cast<int32_t>(resolution & 0xFFFF);
    // A live thread sizes its image buffer from this geometry.
    SetImageGeometry(width, height);
    PostToOwner(WM_ZVC_IMAGESIZE, static_cast<WPARAM>(width), static_cast<LPARAM>(height));
    return 1;
}

void CZvcDataFromCamera::RefreshHeaderGamma(int index, bool haveGamma) {
    if (!haveGamma) {
        header_.gammaCorrection = -1.0;
        return;
    }
    // An index outside 0 to 6 leaves the header value as it was. Index 3, for example, writes 0.7.
    if (index >= 0 && index <= 6) header_.gammaCorrection = kGammaOfIndex[index];
}

void CZvcDataFromCamera::RefreshHeaderColorTemperature() {
    // The fields are cleared before any early return, so a camera without colour temperature never
    // keeps the values of an earlier setting.
    header_.colorTemperature[0] = '\0';
    header_.colorBalanceR = header_.colorBalanceG = header_.colorBalanceB = -1;
    if (!camera_) return;
    const CAMERA_PARAMS p = CopyCameraParams();
    if (!p.HaveColorTemperature) return;
    const int index = p.ColorTemperature;
    // The texts are at most five characters long, so strncpy pads the rest with zeros and the
    // result stays terminated.
    std::strncpy(header_.colorTemperature, ColorTemperatureText(index), kTextBytes - 1);
    // The index comes from the camera and selects a row of a fixed table, so it is checked first;
    // out of range, the three balances stay -1.
    if (index >= 0 && index < kCameraListCapacity) {
        header_.colorBalanceR = p.ColorBalance[index][0];
        header_.colorBalanceG = p.ColorBalance[index][1];
        header_.colorBalanceB = p.ColorBalance[index][2];
    }
}

void CZvcDataFromCamera::RefreshSideDataModes(bool withChroma) {
    if (!camera_) return;
    CAMERA_PARAMS p{};
    CAMERA_PARAMS_EX x{};
    CopyCameraRecords(p, x);
    header_.irigMode = IrigModeOf(p.DeviceType, x.HaveIRIG != 0, x.EnableIRIG != 0);
    // Having the feature is not enough: the header names a TRVA file only when the camera has it
    // and it is switched on.
    header_.trvaMode = x.HaveTRVA && x.EnableTRVA ? CIH_TRVA_FILE : CIH_TRVA_NONE;
    // Callers that pass false keep the chroma mode already in the header.
    if (withChroma) header_.chromaMode = x.HaveChromaMode ? x.ChromaMode : 0;
}

// Writes the header fields that belong to the given trigger mode. manualFrames and randomFrames go
// back to -1 first; a field is then filled only when the camera answers, so a failed read leaves
// -1 in those two.
void CZvcDataFromCamera::RefreshHeaderTriggerValues(int mode) {
    header_.manualFrames = -1;
    header_.randomFrames = -1;
    int value = 0;
    switch (TriggerCode(mode)) {
    case TRIGGER_MANUAL:
        // The camera's position counts from 0 and the header holds a number of frames, so position
        // 0 is stored as 1.
        if (WithCamera([&](CCameraControl& c) { return c.GetManualTriggerPosition(value); }) == ZVC_SUCCESS)
            header_.manualFrames = value + 1;
        break;
    case TRIGGER_RANDOM:
    case TRIGGER_RANDOM_RESET:
    case TRIGGER_RANDOM_CENTER:
        if (WithCamera([&](CCameraControl& c) { return c.GetRandomTriggerNumber(value); }) == ZVC_SUCCESS)
            header_.randomFrames = value;
        break;
    case TRIGGER_RANDOM_MANUAL:
        if (WithCamera([&](CCameraControl& c) { return c.GetRandomTriggerNumber(value); }) == ZVC_SUCCESS)
            header_.randomFrames = value;
        // This mode needs two values. The variable is reused, which is harmless because the first
        // result has already been stored.
        if (WithCamera([&](CCameraControl& c) { return c.GetRandomManualPosition(value); }) == ZVC_SUCCESS)
            header_.randomMFrames2 = value;
        break;
    case TRIGGER_TWO_STAGE_1_2:
    case TRIGGER_TWO_STAGE_1_4:
    case TRIGGER_TWO_STAGE_1_8: {
        // Separate locals keep a failed read from leaving the three header fields half updated.
        int l = -1, h = -1, d = -1;
        if (WithCamera([&](CCameraControl& c) { return c.GetTwoStageTriggerInfo(l, h, d); }) == ZVC_SUCCESS) {
            header_.twoStageLtoH = l;
            header_.twoStageHtoL = h;
            header_.twoStageDelay = d;
        }
        break;
    }
    default:
        break;
    }
}

// Only fits the record it hands back: nothing is stored, and the totals in f are stale until
// SetInnerFrame recomputes them. Current, trigger and key are left for the caller to place.
bool CZvcDataFromCamera::FitFrameModel(FRAME_PARAMS& f, int& frames, int& mode) {
    frames = 0;
    WithCamera([&](CCameraControl& c) { return c.GetMaxFrame(frames); });
    if (frames <= 0) return false;
    mode = 0;
    WithCamera([&](CCameraControl& c) { return c.GetTriggerMode(mode); });
    f = GetInnerFrame();
    f.End = frames - 1;
    f.AreaStart = std::min(f.AreaStart, f.End);
    // The end is cut to the last frame, then raised to the start so that the area keeps at least
    // one frame. With 500 frames, an area 100 to 900 becomes 100 to 499, and 600 to 900 becomes
    // 499 to 499.
    f.AreaEnd = std::max(std::min(f.AreaEnd, f.End), f.AreaStart);
    return true;
}

int CZvcDataFromCamera::TriggerFrameOf(int mode, int frames) {
    int position = 0;
    switch (TriggerCode(mode)) {
    case TRIGGER_CENTER:
        // Integer division rounds the centre down: 5 frames give frame 2.
        return frames / 2;
    case TRIGGER_END:
        return frames - 1;
    case TRIGGER_MANUAL:
        // If the camera cannot be asked, position stays 0 and the trigger falls on the first
        // frame.
        WithCamera([&](CCameraControl& c) { return c.GetManualTriggerPosition(position); });
        return position;
    default:
        return 0;
    }
}

// Brings the container in step with a camera in a fixed order: open it, size the buffers, leave
// live mode, build the frame model and partitions, then format and header. Later steps use what
// earlier ones set, so they cannot be moved freely.
int CZvcDataFromCamera::InitCamera(int device) {
    if (!camera_ || !IsInit()) return 0;
    // A camera that is already open is not opened again, so device matters only for the first
    // successful call.
    int status = WithCamera([&](CCameraControl& c) { return c.IsInit() ? ZVC_SUCCESS : c.Init(device); });

    // Buffers by the camera's kind; a kind not listed keeps what Init made.
    int kind = 0;
    WithCamera([&](CCameraControl& c) { return c.GetDeviceType(kind); });
    const CameraBufferSizes sizes = CameraBufferSizesOfKind(kind);
    // A failed allocation is folded into status, so one check below covers both the opening and
    // the buffers.
    if (sizes.image8 > 0 && !ReAllocateBuffer(sizes.image8, 1)) status = ZVC_FAILED;
    if (sizes.image16 > 0) {
        if (!ReAllocate16BitBuffer(sizes.image16, 1)) status = ZVC_FAILED;
        is16Bit_ = 1;
    }
    if (status != ZVC_SUCCESS) {
        cameraInit_ = 0;
        return 0;
    }

    cameraInit_ = 1;
    dataPresent_ = 1;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.OnLive(0); }))) return 0;
    live_.store(0);

    // The table is filled to its full capacity, so an index below partitionCount_, which is
    // clamped to the same limit further down, has an entry.
    partitionTable_.assign(kMaxPartitions, ZvcPartitionEntry{0, kPartitionAreaEndUnset, 0, 0, 0});

    // Frame model: the whole camera memory, current and key at the trigger.
    int mode = 0;
    WithCamera([&](CCameraControl& c) { return c.GetTriggerMode(mode); });
    int frames = 0;
    WithCamera([&](CCameraControl& c) { return c.GetMaxFrame(frames); });
    // At least one frame is assumed, because a count of 0 would put the last frame and the area
    // end at -1.
    frames = std::max(frames, 1);
    int trigger = 0;
    switch (TriggerCode(mode)) {
    case TRIGGER_END:
        trigger = frames - 1;
        break;
    case TRIGGER_CENTER:
        // The centre is rounded up here, unlike in TriggerFrameOf: 5 frames give 3 here and 2
        // there. For even counts the two agree.
        trigger = (frames + 1) / 2;
        break;
    case TRIGGER_MANUAL:
        WithCamera([&](CCameraControl& c) { return c.GetManualTriggerPosition(trigger); });
        break;
    default:
        break;
    }
    FRAME_PARAMS f{};
    f.End = frames - 1;
    f.AreaEnd = frames - 1;
    f.Current = trigger;
    f.Trigger = trigger;
    f.Key = trigger;
    // The totals are still zero in f; SetInnerFrame computes them from the positions.
    SetInnerFrame(f);

    CAMERA_PARAMS p{};
    CAMERA_PARAMS_EX x{};
    CopyCameraRecords(p, x);
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        partitionsOn_ = x.HavePartition ? 1 : 0;
        // The camera numbers partitions from 1 and the table from 0. A camera value of 0 becomes
        // -1, which CurrentPartitionEntry treats as no partition.
        currentPartition_ = x.Partition - 1;
        // The table holds 256 partitions.
        partitionCount_ = std::clamp(x.PartitionBlockCount, 0, kMaxPartitions);
    }
    InitPartitionInnerFrame();
    ReAllocPartitionCommentTextBuffer();

    int rate = 0;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetRecordRate(rate); }))) return 0;
    movie_.RecordRate = rate;
    uint32_t resolution = 0;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetResolution(resolution); }))) return 0;

    // If the colour query fails, the value stays 0 and the picture is set up as 8-bit monochrome.
    int color = 0;
    WithCamera([&](CCameraControl& c) { return c.IsColor(color); });
    // Format and buffer are ready before the size message is posted, so the owner does not hear of
    // a size the container cannot hold.
    if (!TakeImageFormat(resolution, color != 0)) {
        ReportError(ZVC_FAILED);
        return 0;
    }
    PostToOwner(WM_ZVC_IMAGESIZE, resolution >> 16, resolution & 0xFFFF);

    // The recording header.
    CihClear(&header_);
    // The header has just been wiped, so every field has to be filled from here on; a value
    // written earlier would be lost.
    WithCamera([&](CCameraControl& c) { return c.GetDeviceName(header_.cameraType); });
    header_.recordRate = rate;
    WithCamera([&](CCameraControl& c) { return c.GetShutterSpeed(header_.shutterSpeed); });
    header_.triggerMode = mode;
    RefreshHeaderTriggerValues(mode);
    header_.imageWidth = static_cast<int32_t>(resolution >> 16);
    header_.imageHeight = static_cast<int32_t>(resolution & 0xFFFF);
    header_.isColor = color != 0;
    header_.isRawBayer = bayerSave_ != 0;
    WithCamera([&](CCameraControl& c) { return c.GetSessionNumber(header_.sessionNumber); });
    // Raw Bayer data has one 8-bit sample per pixel even from a colour camera, so 24 bits apply
    // only to colour saved without it.
    header_.colorBit = color ? (bayerSave_ ? 8 : 24) : 8;
    RefreshHeaderGamma(p.GammaCorrection, p.HaveGammaCorrection != 0);
    header_.gainLevel = p.HaveGainLevel ? p.GainLevel : -1;
    RefreshHeaderColorTemperature();
    StampHeaderTime();
    RefreshSideDataModes(true);

    // Starts as a copy of the frame model just built, so it must come after the partition set-up
    // above, which may change the model.
    trvaIrigDownloaded_ = GetInnerFrame();
    AllocTrvaBuffer(frames);
    AllocIrigBuffer(frames);

    const bool tenBit = IsTenBitKind(kind);
    header_.effectiveBitDepth = tenBit ? 10 : 8;
    // This is the final word on is16Bit_: it replaces the 1 set with the 16-bit buffer above, so a
    // kind that has such a buffer but is not a ten-bit one ends with 0.
    is16Bit_ = tenBit ? 1 : 0;
    // The size is computed from bmpInfo_, so this check has to follow TakeImageFormat.
    if (tenBit && !Ensure16BitBuffer()) {
        ReportError(ZVC_FAILED);
        return 0;
    }
    // A camera that reports no ID gets 0 in the header.
    header_.cameraId = x.HaveCameraId ? x.CameraId : 0;
    if (x.HaveEventFrame) UpdateEventFrameList();
    return cameraInit_;
}
