// Frames from camera memory: the transfers, the image-data operations the
// display and the savers read frames through, the cross burnt into saved
// frames, the on-memory download of a range, and the camera's own frame
// numbering of an inner frame.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "recording_container/zvc_data_from_camera.h"

// The picture transfers run outside the camera record lock (see WithCamera):
// a live picture on another thread never waits for a setting change.
int CZvcDataFromCamera::TransferFrame(int frame, unsigned char* buffer) {
    return Forward(camera_ ? camera_->TransferFrame(frame, buffer) : ZVC_NOT_BOUND);
}

int CZvcDataFromCamera::Transfer16BitFrame(int frame, unsigned short* buffer) {
    return Forward(camera_ ? camera_->Transfer16BitFrame(frame, buffer) : ZVC_NOT_BOUND);
}

int CZvcDataFromCamera::TransferRawBayer(int frame, unsigned char* buffer) {
    return Forward(camera_ ? camera_->TransferRawBayer(frame, buffer) : ZVC_NOT_BOUND);
}

int CZvcDataFromCamera::Transfer16BitRawBayer(int frame, unsigned short* buffer) {
    return Forward(camera_ ? camera_->Transfer16BitRawBayer(frame, buffer) : ZVC_NOT_BOUND);
}

int CZvcDataFromCamera::ReadRecordingTime() {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const int status = WithCamera([&](CCameraControl& c) {
        const int date = c.GetDateOfRecording(year, month, day);
        return date == ZVC_SUCCESS ? c.GetTimeOfRecording(hour, minute, second) : date;
    });
    if (status != ZVC_SUCCESS) return 0;
    std::tm t{};
    t.tm_year = year + 100;  // years from 2000
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    SetTiffHeaderTime(t);
    return 1;
}

void CZvcDataFromCamera::NoteRecordingTime() {
    // Cameras recording TRVA data know when they recorded.
    if (recordingTimeSet_) return;
    const CAMERA_PARAMS_EX x = CopyCameraParamsEx();
    if (x.HaveTRVA && x.EnableTRVA && ReadRecordingTime()) recordingTimeSet_ = 1;
}

int CZvcDataFromCamera::LoadDataFromDevice(int frame) {
    if (!EnsureImageBuffer()) {
        ReportError(ZVC_FAILED);
        return 0;
    }
    if (!TransferFrame(frame, imageBuffer_.data())) return 0;
    NoteRecordingTime();
    return 1;
}

int CZvcDataFromCamera::Load16BitDataFromDevice(int frame) {
    if (!Ensure16BitBuffer()) {
        ReportError(ZVC_FAILED);
        return 0;
    }
    if (!Transfer16BitFrame(frame, buffer16_.data())) return 0;
    NoteRecordingTime();
    return 1;
}

int CZvcDataFromCamera::LoadFrame(int frame) {
    GlobalMemoryBlock* block = GetOnMemoryBlock(kOnMemoryImage, frame);
    if (onMemory_ && block && block->InUse() && block->Pointer()) {
        // The stored copy becomes the picture shown.
        if (!EnsureImageBuffer()) return 0;
        const size_t bytes = std::min(static_cast<size_t>(block->Size()), imageBuffer_.size());
        std::memcpy(imageBuffer_.data(), block->Pointer(), bytes);
        return 1;
    }
    return LoadDataFromDevice(frame);
}

int CZvcDataFromCamera::SetDisplayImageData(int frame) {
    if (!dataPresent_) return 0;
    if (IsLive()) {
        ReportError(ZVC_ERROR_NOT_LIVE);
        return 0;
    }
    const FRAME_PARAMS f = GetInnerFrame();
    if (frame < f.Start || frame > f.End) return 0;
    if (!LoadFrame(frame)) return 0;

    const CAMERA_PARAMS_EX x = CopyCameraParamsEx();
    if (x.HaveIRIG && x.EnableIRIG && frame != 0) {
        IRIGLIB_TIMECODE tc{};
        if (WithCamera([&](CCameraControl& c) { return c.GetTimeCodeFromFrame(tc, frame, 1); }) != ZVC_SUCCESS)
            return 0;
        // Only frames the IRIG buffer holds are kept.
        if (static_cast<size_t>(frame) < irigRecords_.size()) {
            irigRecords_[static_cast<size_t>(frame)] = tc;
            irigLoaded_[static_cast<size_t>(frame)] = 1;
        }
    }
    SetInnerCurrentFrame(frame);
    return 1;
}

namespace {

// Burns the cross into a picture of 8-bit or 16-bit samples: on a grey
// picture every sample of row y and column x flips to full scale when below
// half of it, else to 0, and then (x, y) is inverted; on a colour picture
// row and column take the colour (blue, green, red). Only the row and the
// column that lie inside the picture are drawn.
template <class Sample>
void BurnInCross(Sample* s, size_t stride, int width, int height, int bits, int x, int y,
                 const Sample (&colour)[3]) {
    constexpr Sample kFull = static_cast<Sample>(~Sample{0});
    const bool rowIn = y >= 0 && y < height;
    const bool colIn = x >= 0 && x < width;
    auto at = [&](int px, int py) { return s + static_cast<size_t>(py) * stride + static_cast<size_t>(px) * (bits == 24 ? 3 : 1); };
    auto mark = [&](int px, int py) {
        Sample* p = at(px, py);
        if (bits == 24) {
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
        } else {
            *p = *p < kFull / 2 + 1 ? kFull : 0;
        }
    };
    if (bits != 8 && bits != 24) return;
    if (rowIn)
        for (int i = 0; i < width; ++i) mark(i, y);
    if (colIn)
        for (int j = 0; j < height; ++j) mark(x, j);
    if (bits == 8 && rowIn && colIn) *at(x, y) = static_cast<Sample>(kFull - *at(x, y));
}

}  // namespace

void CZvcDataFromCamera::BurnInCross8() {
    const BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
    const size_t stride = static_cast<size_t>(RowBytes(static_cast<uint32_t>(h.biWidth), h.biBitCount));
    if (stride * static_cast<size_t>(h.biHeight) > imageBuffer_.size()) return;
    const BYTE colour[3] = {static_cast<BYTE>(crossCursorColor_ >> 16), static_cast<BYTE>(crossCursorColor_ >> 8),
                            static_cast<BYTE>(crossCursorColor_)};
    BurnInCross<BYTE>(imageBuffer_.data(), stride, h.biWidth, h.biHeight, h.biBitCount, crossCursorX_,
                      crossCursorY_, colour);
}

void CZvcDataFromCamera::BurnInCross16() {
    const BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
    const size_t stride = static_cast<size_t>(RowSamples16(static_cast<uint32_t>(h.biWidth), h.biBitCount));
    if (stride * static_cast<size_t>(h.biHeight) > buffer16_.size()) return;
    // Each channel takes the colour byte in its high byte.
    const uint16_t colour[3] = {static_cast<uint16_t>(((crossCursorColor_ >> 16) & 0xFF) << 8),
                                static_cast<uint16_t>(((crossCursorColor_ >> 8) & 0xFF) << 8),
                                static_cast<uint16_t>((crossCursorColor_ & 0xFF) << 8)};
    BurnInCross<uint16_t>(buffer16_.data(), stride, h.biWidth, h.biHeight, h.biBitCount, crossCursorX_,
                          crossCursorY_, colour);
}

bool CZvcDataFromCamera::TakeSaveFrame(int frame) {
    const FRAME_PARAMS f = GetInnerFrame();
    const int mode = GetPlayMode();
    if (!dataPresent_ || IsLive() || mode > ZVC_PLAY_PAUSED || frame < f.Start || frame > f.End)
        return false;
    currentFrameNumber_ = frame;
    return true;
}

int CZvcDataFromCamera::SetSaveImageData(int frame) {
    if (!TakeSaveFrame(frame)) return 0;
    if (bayerSave_ && header_.isColor) {
        if (!EnsureImageBuffer()) return 0;
        return TransferRawBayer(frame, imageBuffer_.data());
    }
    const int result = LoadFrame(frame);
    if (result && crossCursorBurnIn_ && !bayerSave_) BurnInCross8();
    return result;
}

int CZvcDataFromCamera::SetSave16BitImageData(int frame) {
    if (!TakeSaveFrame(frame)) return 0;
    if (bayerSave_ && header_.isColor) {
        if (!Ensure16BitBuffer()) return 0;
        return Transfer16BitRawBayer(frame, buffer16_.data());
    }
    const int result = Load16BitDataFromDevice(frame);
    if (result && crossCursorBurnIn_ && !bayerSave_) BurnInCross16();
    return result;
}

int CZvcDataFromCamera::AddOnMemory(int frame) {
    if (frame < 0 || frame > GetInnerEndFrame()) return 0;
    GlobalMemoryBlock* held = GetOnMemoryBlock(kOnMemoryImage, frame);
    if (held && held->InUse()) return 1;
    if (IsLive() && !OnLive(0)) return 0;
    if (!LoadDataFromDevice(frame)) return 0;
    GlobalMemoryBlock* block = ReserveOnMemoryBlock(kOnMemoryImage, frame);
    const int bytes = static_cast<int>(bmpInfo_.bmiHeader.biSizeImage);
    if (!block || bytes <= 0 || static_cast<size_t>(bytes) > imageBuffer_.size() ||
        !block->Allocate(bytes))
        return 0;
    std::memcpy(block->Pointer(), imageBuffer_.data(), static_cast<size_t>(bytes));
    ++cachedFrameCount_;
    return 1;
}

int CZvcDataFromCamera::Download(int start, int end, int showProgress) {
    const FRAME_PARAMS f = GetInnerFrame();
    if (start < f.Start || end > f.End) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    SetUseOnMemory(1);
    if (showProgress) ShowProgressDlg(1, end - start, "Downloading");
    // The recording time once for the whole range.
    recordingTimeSet_ = ReadRecordingTime();

    int result = 1;
    int stoppedAt = end + 1;  // the frame the loop stopped at
    for (int frame = start; frame <= end; ++frame) {
        if (!AddOnMemory(frame)) {
            result = 0;
            stoppedAt = frame;
            break;
        }
        if (showProgress) {
            const int click = ClickCheckProgressDlg();
            if (click == 1 || click == 2) {
                result = click == 1 ? 0 : 1;
                stoppedAt = frame;
                break;
            }
            UpdateProgressDlg(frame - start);
        }
    }
    if (showProgress) ShowProgressDlg(0, 1, "");
    if (result == 0 && stoppedAt == start) return 0;

    FRAME_PARAMS g = GetInnerFrame();
    g.AreaStart = start;
    g.AreaEnd = std::max(start, stoppedAt - 1);
    SetInnerFrame(g);
    dataPresent_ = 1;
    return result;
}

int CZvcDataFromCamera::InnerToDeviceFrame(int inner) const {
    const FRAME_PARAMS f = GetInnerFrame();
    if (f.Trigger == f.Start) return inner + 1;
    int device = f.Trigger == f.End ? inner + 2 : f.Trigger + inner + 1;
    if (device > f.Total) device -= f.Total;
    return device;
}
