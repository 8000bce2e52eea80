// TRVA records and IRIG time codes from camera memory: one frame at a time
// (decoded from the camera's frame-data record) and the download of a frame
// range into the recording's buffers behind the progress dialog. Frames
// already filled are never fetched again.
#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "camera_control/camera/trva_irig_decode.h"
#include "recording_container/camera_kind_rules.h"
#include "recording_container/camera_busy_guard.h"
#include "recording_container/zvc_data_from_camera.h"

namespace {

using RawRecord = std::array<uint8_t, CCameraControl::kRawTrvaIrigRecordBytes>;

constexpr int kBlockFrames = static_cast<int>(CCameraControl::kTrvaBlockFrames);
constexpr int kEthernetRecordBytes = 80;

// The sign is tested before the cast, because a negative frame would turn into a huge unsigned
// number.
bool InBuffer(int frame, size_t count) { return frame >= 0 && static_cast<size_t>(frame) < count; }

}  // namespace

// A failed query counts as not Ethernet, so the callers then take the full-size record layout.
bool CZvcDataFromCamera::EthernetRecords() {
    int type = 0;
    return WithCamera([&](CCameraControl& c) { return c.GetInterfaceType(type); }) == ZVC_SUCCESS &&
           type == IT_ETHERNET;
}

// Buffers are enlarged only with `grow` set, and never shrunk here. The loaded flags are cleared
// in both cases, which is what sends the next TransferTRVA or TransferIRIG back to the camera
// instead of to the stored records.
void CZvcDataFromCamera::PrepareTrvaIrigBuffers(int frames, bool grow) {
    if (grow) {
        if (GetTrvaFrameCount() < frames) AllocTrvaBuffer(frames);
        if (GetIrigFrameCount() < frames) AllocIrigBuffer(frames);
    }
    std::fill(trvaLoaded_.begin(), trvaLoaded_.end(), 0);
    std::fill(irigLoaded_.begin(), irigLoaded_.end(), 0);
    // The records kept are the last recording's: a reader drops them.
    ++trvaGeneration_;
    // -1 stands for no downloaded range until DownloadTrvaIrigData sets one.
    trvaIrigDownloaded_.Start = trvaIrigDownloaded_.End = trvaIrigDownloaded_.Total = -1;
}

// Works out the correction handed to ConvertIrig60secTo0sec. With `cached` the offset comes from
// the copied parameters, otherwise from a command to the camera. Kinds 33 and 34 add their frame
// period: period 500 and offset -20 give 480 there, and -20 on other kinds.
int CZvcDataFromCamera::IrigCorrection(int kind, int period, bool cached) {
    int offset = 0;
    if (cached) {
        const CAMERA_PARAMS_EX x = CopyCameraParamsEx();
        offset = x.HaveIrigOffset ? x.IrigOffset : 0;
    } else if (WithCamera([&](CCameraControl& c) {
                   return c.ExtraCommand(60, reinterpret_cast<uintptr_t>(&offset));
               }) != ZVC_SUCCESS) {
        offset = 0;  // the camera has no correction
    }
    return (kind == 33 || kind == 34) ? period + offset : offset;
}

int CZvcDataFromCamera::TransferTRVA(int frame, unsigned char* buffer) {
    // A record exchange, not a picture: the camera checks its record first.
    return Forward(WithCamera([&](CCameraControl& c) { return c.TransferTRVA(frame, buffer); }));
}

int CZvcDataFromCamera::TransferIRIG(int frame, unsigned char* buffer) {
    return Forward(WithCamera([&](CCameraControl& c) { return c.TransferIRIG(frame, buffer); }));
}

// Answers from the buffer when the frame is flagged as loaded, else asks the camera. A record
// fetched here is not stored; DownloadFrameByFrame does that for its own calls.
int CZvcDataFromCamera::TransferTRVA(int frame, TRVA_PARAMS& out) {
    if (InBuffer(frame, trvaRecords_.size()) && trvaLoaded_[static_cast<size_t>(frame)]) {
        out = trvaRecords_[static_cast<size_t>(frame)];
        return 1;
    }
    if (!camera_) return Forward(ZVC_NOT_BOUND);
    const int kind = CameraKind();
    // A kind with neither record form answers 1 and leaves `out` untouched, so callers should
    // initialise it.
    if (!IsWordRecordKind(kind) && !IsLegacyRecordKind(kind)) return 1;
    // A whole record, whatever its form: the module may write 400 bytes.
    RawRecord record{};
    if (!TransferTRVA(frame, record.data())) return 0;
    if (IsWordRecordKind(kind))
        kdx::zvc::DecodeTrvaWords(record.data(), EthernetRecords(), out);
    else
        kdx::zvc::DecodeTrvaBytes(record.data(), out);
    return 1;
}

// Takes the same path as the decoded TransferTRVA, but a word record also gets the time correction
// before it is returned. Records from the buffer had theirs when they were downloaded, and legacy
// records are returned as decoded.
int CZvcDataFromCamera::TransferIRIG(int frame, IRIGLIB_TIMECODE& out) {
    if (InBuffer(frame, irigRecords_.size()) && irigLoaded_[static_cast<size_t>(frame)]) {
        out = irigRecords_[static_cast<size_t>(frame)];
        return 1;
    }
    if (!camera_) return Forward(ZVC_NOT_BOUND);
    const int kind = CameraKind();
    if (!IsWordRecordKind(kind) && !IsLegacyRecordKind(kind)) return 1;
    RawRecord record{};
    if (!TransferIRIG(frame, record.data())) return 0;
    if (IsLegacyRecordKind(kind)) {
        kdx::zvc::DecodeIrigBytes(record.data(), out);
        return 1;
    }
    int period = 0;
    const bool framePeriodKind = kind == 33 || kind == 34;
    // Only kinds 33 and 34 are asked for the period. If the command fails, the period is 0 and the
    // correction is the offset alone.
    if (framePeriodKind && WithCamera([&](CCameraControl& c) {
                               return c.ExtraCommand(99, reinterpret_cast<uintptr_t>(&period));
                           }) != ZVC_SUCCESS)
        period = 0;
    // Kinds 33 and 34 always send the 400-byte layout here.
    kdx::zvc::DecodeIrigWords(record.data(), !framePeriodKind && EthernetRecords(), out);
    const int correction = IrigCorrection(kind, period, false);
    WithCamera([&](CCameraControl& c) {
        c.ConvertIrig60secTo0sec(out, correction);
        return ZVC_SUCCESS;
    });
    return 1;
}

// Both queries share one WithCamera call. The header's TRVA mode is refreshed only on success, and
// a result of 0 can mean either switched off or a failed query.
int CZvcDataFromCamera::GetEnableTRVA() {
    int on = 0;
    CAMERA_PARAMS_EX x{};
    if (!Forward(WithCamera([&](CCameraControl& c) {
            const int status = c.GetEnableTRVA(on);
            c.GetCameraParamsEx(x);
            return status;
        })))
        return 0;
    header_.trvaMode = x.HaveTRVA && x.EnableTRVA ? CIH_TRVA_FILE : CIH_TRVA_NONE;
    return on;
}

int CZvcDataFromCamera::SetEnableTRVA(int on) {
    CameraBusyGuard busy;
    CAMERA_PARAMS_EX x{};
    // The parameters are read back after the switch, so the header follows what the camera now
    // reports and not the requested `on`.
    if (!Forward(WithCamera([&](CCameraControl& c) {
            const int status = c.SetEnableTRVA(on);
            c.GetCameraParamsEx(x);
            return status;
        })))
        return 0;
    header_.trvaMode = x.HaveTRVA && x.EnableTRVA ? CIH_TRVA_FILE : CIH_TRVA_NONE;
    return 1;
}

int CZvcDataFromCamera::GetEnableIRIG() {
    int on = 0;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetEnableIRIG(on); }))) return 0;
    return on;
}

int CZvcDataFromCamera::SetEnableIRIG(int on) {
    CameraBusyGuard busy;
    CAMERA_PARAMS p{};
    CAMERA_PARAMS_EX x{};
    // The device type is fetched along with the extended parameters because IrigModeOf needs the
    // kind as well as the two IRIG flags.
    if (!Forward(WithCamera([&](CCameraControl& c) {
            const int status = c.SetEnableIRIG(on);
            c.GetCameraParams(p);
            c.GetCameraParamsEx(x);
            return status;
        })))
        return 0;
    header_.irigMode = IrigModeOf(p.DeviceType, x.HaveIRIG != 0, x.EnableIRIG != 0);
    return 1;
}

void CZvcDataFromCamera::SetTiffTrvaData(CAMERA_PARAMS params, int option, int trva) {
    cameraParams_ = params;
    metadataVariant_ = option;
    cameraMetadataPresent_ = trva;
}

IRIGLIB_TIMECODE CZvcDataFromCamera::GetTimeCodeFromFrame(int frame, int) {
    // A failed transfer leaves the current time code as it was.
    if (!irigRecords_.empty()) TransferIRIG(frame, currentTimeCode_);
    return currentTimeCode_;
}

// Fetches word records in blocks and decodes both the TRVA and the IRIG part of each. Answers 1
// when complete, 2 after Stop, 0 after Cancel or a failure. The flags and records are indexed
// without a check, so the range must already lie within both buffers, as DownloadTrvaIrigData
// ensures.
int CZvcDataFromCamera::DownloadBlocks(int first, int last, int kind) {
    const bool ethernet = EthernetRecords();
    const int mode = CopyCameraParams().TriggerMode & kTriggerModeMask;
    // Frames recorded out of order, and the Ethernet module, take one frame
    // a request.
    const int block =
        (ethernet || mode == TRIGGER_RANDOM_CENTER || mode == TRIGGER_RANDOM_MANUAL) ? 1 : kBlockFrames;
    // This is the distance between records in the work buffer, and it must match the layout the
    // decoders are told through `ethernet`.
    const size_t recordBytes = ethernet ? kEthernetRecordBytes : CCameraControl::kRawTrvaIrigRecordBytes;

    int period = 0;
    if ((kind == 33 || kind == 34) && !ExtraCommand(99, reinterpret_cast<uintptr_t>(&period))) period = 0;
    const int correction = IrigCorrection(kind, period, true);

    std::vector<uint8_t> work;
    // An allocation failure becomes an ordinary failed outcome, so the caller still closes the
    // progress dialog.
    try {
        work.assign(static_cast<size_t>(kBlockFrames) * CCameraControl::kRawTrvaIrigRecordBytes, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int cursor = first;
    for (;;) {
        // A frame is skipped only when both its records are loaded. The block that starts at the
        // first gap may still cover loaded frames further on.
        while (cursor <= last && trvaLoaded_[static_cast<size_t>(cursor)] &&
               irigLoaded_[static_cast<size_t>(cursor)])
            ++cursor;
        if (cursor > last) return 1;
        // The last block is cut to the range: with a block of 16, cursor 90 and last 100, it ends
        // at 100 and holds 11 frames.
        const int blockEnd = std::min(last, cursor + block - 1);
        const int count = blockEnd - cursor + 1;
        if (!ExtraCommand(58, static_cast<uintptr_t>(cursor), static_cast<uintptr_t>(count),
                          reinterpret_cast<uintptr_t>(work.data()), work.size()))
            return 0;
        for (int frame = cursor; frame <= blockEnd; ++frame) {
            const uint8_t* record = work.data() + static_cast<size_t>(frame - cursor) * recordBytes;
            const size_t i = static_cast<size_t>(frame);
            // Each record has its own flag, so a frame holding just one of the two gets the other
            // without its present one being overwritten.
            if (!trvaLoaded_[i]) {
                kdx::zvc::DecodeTrvaWords(record, ethernet, trvaRecords_[i]);
                trvaLoaded_[i] = 1;
            }
            if (!irigLoaded_[i]) {
                kdx::zvc::DecodeIrigWords(record, ethernet, irigRecords_[i]);
                // The correction has to come after decoding and before the flag is set, since
                // TransferIRIG returns a flagged record as it stands.
                WithCamera([&](CCameraControl& c) {
                    c.ConvertIrig60secTo0sec(irigRecords_[i], correction);
                    return ZVC_SUCCESS;
                });
                irigLoaded_[i] = 1;
            }
        }
        // The dialog is polled after the block has been stored and flagged, so Stop and Cancel
        // both leave the block's records usable.
        const int click = ClickCheckProgressDlg();
        if (click == 1) return 0;
        if (click == 2) return 2;
        UpdateProgressDlg(blockEnd - first);
        cursor = blockEnd + 1;
        if (cursor > last) return 1;
    }
}

// Fetches legacy records one frame at a time through the decoded transfers. A failed transfer
// leaves that record unflagged and the loop goes on, so a later read asks the camera again.
// Results are those of DownloadBlocks, except that a failed transfer does not yield 0.
int CZvcDataFromCamera::DownloadFrameByFrame(int first, int last) {
    for (int frame = first; frame <= last; ++frame) {
        const size_t i = static_cast<size_t>(frame);
        if (!trvaLoaded_[i]) {
            TRVA_PARAMS record{};
            if (TransferTRVA(frame, record) == 1) {
                trvaRecords_[i] = record;
                trvaLoaded_[i] = 1;
            }
        }
        if (!irigLoaded_[i]) {
            // The transfer works on a copy, and the stored record changes only once it succeeded.
            IRIGLIB_TIMECODE tc = irigRecords_[i];
            if (TransferIRIG(frame, tc) == 1) {
                irigRecords_[i] = tc;
                irigLoaded_[i] = 1;
            }
        }
        const int click = ClickCheckProgressDlg();
        if (click == 1) return 0;
        if (click == 2) return 2;
        UpdateProgressDlg(frame - first);
    }
    return 1;
}

// Checks the range, picks the download by the camera's kind and notes which frames are now held.
// Stop counts as success; Cancel or a failure answers 0, yet the leading frames that were loaded
// are still noted.
int CZvcDataFromCamera::DownloadTrvaIrigData(int first, int last) {
    // The range is marked as none before the checks, so a refused request also leaves no
    // downloaded range behind.
    trvaIrigDownloaded_ = GetInnerFrame();
    trvaIrigDownloaded_.Start = trvaIrigDownloaded_.End = trvaIrigDownloaded_.Total = -1;
    // Frames must lie within both buffers.
    const size_t frames = std::min(trvaRecords_.size(), irigRecords_.size());
    if (!camera_ || first < 0 || last < first || !InBuffer(last, frames)) {
        ReportError(ZVC_ERROR_FRAME_RANGE);
        return 0;
    }
    const int kind = CameraKind();

    ShowProgressDlg(1, last - first, "TRVA Downloading");
    int outcome = 1;  // 1 complete, 2 stopped, 0 cancelled or failed
    if (IsWordRecordKind(kind))
        outcome = DownloadBlocks(first, last, kind);
    else if (IsLegacyRecordKind(kind))
        outcome = DownloadFrameByFrame(first, last);
    ShowProgressDlg(0, 1, "");
    // The records were filled from the camera again, maybe in the same
    // buffer over the same frames as before.
    ++trvaGeneration_;

    int end = last;
    if (outcome != 1) {
        // Only the leading frames that hold data count as downloaded.
        end = first - 1;
        while (end < last && (trvaLoaded_[static_cast<size_t>(end + 1)] ||
                              irigLoaded_[static_cast<size_t>(end + 1)]))
            ++end;
    }
    // An end still at first - 1 means that not even the first frame holds data, and the range
    // stays at -1.
    if (end >= first) {
        const FRAME_PARAMS f = GetInnerFrame();
        trvaIrigDownloaded_.Start = first;
        trvaIrigDownloaded_.End = end;
        trvaIrigDownloaded_.Total = end - first + 1;
        trvaIrigDownloaded_.AreaStart = f.AreaStart;
        trvaIrigDownloaded_.AreaEnd = f.AreaEnd;
        trvaIrigDownloaded_.AreaTotal = f.AreaTotal;
    }
    return outcome == 0 ? 0 : 1;
}
