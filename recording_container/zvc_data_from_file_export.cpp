// TRVA and IRIG export of a file-fed recording: the header values come from
// the recording header, the records from the side data it loaded (the .trv
// file's records, or the data block inside the header).
#include "camera_control/camera/trva_irig_decode.h"
#include "recording_container/zvc_data_from_file.h"

IRIGLIB_TIMECODE CZvcDataFromFile::FrameTimeCode(int frame) const {
    IRIGLIB_TIMECODE t{};
    if (!irigEnabled_ || frame < 0) return t;
    switch (header_.irigMode) {
        case CIH_IRIG_EVERY_FRAME:
            t.year = header_.dateYear;
            EveryFrameTimeCode(frame, &t);
            break;
        case CIH_IRIG_FILE:
            if (frame < GetIrigFrameCount()) t = irigRecords_[static_cast<size_t>(frame)];
            break;
        default:
            t = currentTimeCode_;  // the trigger frame's time
            break;
    }
    return t;
}

TrvaExportSource CZvcDataFromFile::ExportSource(int first, int last) const {
    TrvaExportSource s;
    const CAMERAINFOHEADER& h = header_;
    s.year = h.dateYear;
    s.month = h.dateMonth;
    s.day = h.dateDay;
    s.hour = h.timeHour;
    s.minute = h.timeMinute;
    s.second = 0;
    s.cameraType = h.cameraType;
    s.cameraId = h.cameraId;
    s.recordRate = h.recordRate;
    s.saveStep = h.saveStep;
    s.shutterSpeed = h.shutterSpeed;
    s.width = h.imageWidth;
    s.height = h.imageHeight;
    s.triggerMode = TrvaTriggerModeText(h.triggerMode, h.randomFrames, h.originalTotalFrame, h.manualFrames,
                                        h.randomMFrames2);
    FillExportSource(s, first, last);
    if (h.trvaMode == CIH_TRVA_ON_CIH) {
        // The header holds one 80-byte block a saved frame: ten samples of
        // six bytes in the camera's byte form. Frames the block does not
        // reach have no record.
        s.record = [this](int frame) {
            TRVA_PARAMS record{};
            const size_t at = static_cast<size_t>(frame) * kCihTrvaBytesPerFrame;
            if (frame >= 0 && at + kCihTrvaBytesPerFrame <= trvaOnHeader_.size())
                kdx::zvc::DecodeTrvaBytes(trvaOnHeader_.data() + at, record);
            return record;
        };
    }
    const FRAME_PARAMS model = GetInnerFrame();
    s.timeCode = [this](int frame) { return FrameTimeCode(frame); };
    const double rate = h.recordRate > 0 ? h.recordRate : 0.0;
    s.intervalSeconds = rate > 0.0 ? 1.0 / (rate * 10.0) * h.saveStep : 0.0;
    FRAME_PARAMS current = model;
    current.Current = first;
    s.firstFrameSeconds = CZvcData::GetDisplayCurrentTime(current, ZVC_TIME_SECONDS, 0);
    return s;
}

int CZvcDataFromFile::ExportTrvaIrigData(const char* path, int first, int last, int channels, int sheet) {
    if (!trvaEnabled_ || !IsData() || !path) {
        ReportError(ZVC_ERROR_NO_TRVA);
        return 0;
    }
    const TrvaExportProgress progress = CsvExportProgress();
    const int result = WriteTrvaCsv(path, first, last, channels, sheet, ExportSource(first, last), progress);
    if (result) ClearConversionFactor();
    return result;
}

int CZvcDataFromFile::ExportTrvaIsoTypeData(const char* path, int first, int last, int channels) {
    if (!trvaEnabled_ || !IsData() || !path) {
        ReportError(ZVC_ERROR_NO_TRVA);
        return 0;
    }
    const int result = WriteTrvaIsoSet(path, first, last, channels, ExportSource(first, last));
    if (result) ClearConversionFactor();
    return result;
}
