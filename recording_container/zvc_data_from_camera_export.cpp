// TRVA and IRIG export of a camera recording: the range is downloaded from
// camera memory first, the header values come from the camera.
#include <ctime>

#include "recording_container/trva_export.h"
#include "recording_container/zvc_data_from_camera.h"

// Exports a range of a camera recording as TRVA and IRIG data, either to one CSV or to an ISO file
// set. Both exports first pass the TRVA check, which also stores the camera id that the header
// source picks up later, so the check has to run before the source is built. They then download
// the range and hand the source to the writer.
bool CZvcDataFromCamera::CanExportTrva() {
    CAMERA_PARAMS_EX x{};
    const int status =
        camera_ ? WithCamera([&](CCameraControl& c) { return c.GetCameraParamsEx(x); }) : ZVC_ERROR_NO_TRVA;
    if (status != ZVC_SUCCESS) ReportError(status);
    // A record that was not filled tells nothing: TRVA counts as absent.
    if (status != ZVC_SUCCESS || !x.HaveTRVA || !IsData()) {
        ReportError(ZVC_ERROR_NO_TRVA);
        return false;
    }
    exportCameraId_ = x.HaveCameraId ? x.CameraId : 0;
    return true;
}

TrvaExportSource CZvcDataFromCamera::ExportSource(int first, int last) {
    TrvaExportSource s;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The date comes from the local clock at export time; tm_year counts from 1900 and tm_mon from
    // 0, hence the offsets.
    s.year = local.tm_year + 1900;
    s.month = local.tm_mon + 1;
    s.day = local.tm_mday;
    s.hour = local.tm_hour;
    s.minute = local.tm_min;
    s.second = local.tm_sec;
    char name[256] = "";
    GetDeviceName(name);
    s.cameraType = name;
    s.cameraId = exportCameraId_;
    s.recordRate = GetRecordRate();
    s.saveStep = 1;
    s.shutterSpeed = GetShutterSpeed();
    const uint32_t resolution = GetResolution();
    // Width sits in the high 16 bits and height in the low 16: 0x04000200 gives 1024 by 512.
    s.width = static_cast<int>(resolution >> 16);
    s.height = static_cast<int>(resolution & 0xFFFF);
    s.triggerMode = TrvaTriggerModeText(GetTriggerMode(), GetRandomTriggerNumber(), GetMaxFrame(),
                                        GetManualTriggerPosition(), GetRandomManualPosition());
    FillExportSource(s, first, last);
    const FRAME_PARAMS model = GetInnerFrame();
    // Looks the record up when called, so records stored after this point are seen; the source
    // must not outlive this object. Frames outside the IRIG count get a zeroed time code.
    s.timeCode = [this](int frame) {
        return frame >= 0 && frame < GetIrigFrameCount() ? irigRecords_[static_cast<size_t>(frame)]
                                                         : IRIGLIB_TIMECODE{};
    };
    // A rate of 1000 gives 0.0001 s; a rate of zero or less gives 0 instead of dividing.
    s.intervalSeconds = s.recordRate > 0 ? 1.0 / (s.recordRate * 10.0) : 0.0;
    FRAME_PARAMS current = model;
    // The time is computed from Current, so a copy is moved to the first frame and the displayed
    // frame stays put.
    current.Current = first;
    s.firstFrameSeconds = GetDisplayCurrentTime(current, ZVC_TIME_SECONDS, 0);
    s.compactCommentA = true;
    return s;
}

int CZvcDataFromCamera::ExportTrvaIrigData(const char* path, int first, int last, int channels, int sheet) {
    if (!path || !CanExportTrva()) return 0;
    const TrvaExportSource header = ExportSource(first, last);
    DownloadTrvaIrigData(first, last);
    const TrvaExportProgress progress = CsvExportProgress();
    const int result = WriteTrvaCsv(path, first, last, channels, sheet, header, progress);
    // The conversion factor is dropped only after a successful write; a failed one keeps it.
    if (result) ClearConversionFactor();
    return result;
}

int CZvcDataFromCamera::ExportTrvaIsoTypeData(const char* path, int first, int last, int channels) {
    if (!path || !CanExportTrva()) return 0;
    const TrvaExportSource source = ExportSource(first, last);
    DownloadTrvaIrigData(first, last);
    const int result = WriteTrvaIsoSet(path, first, last, channels, source);
    if (result) ClearConversionFactor();
    return result;
}
