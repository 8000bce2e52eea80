// TRVA and IRIG export of a file-fed recording: the header values come from
// the recording header, the records from the side data it loaded.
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
    FRAME_PARAMS range = GetInnerFrame();
    range.AreaStart = first;
    range.AreaEnd = last;
    s.displayFirst = GetDisplayAreaStartFrame(range, 0);
    s.displayLast = GetDisplayAreaEndFrame(range, 0);
    const FRAME_PARAMS model = GetInnerFrame();
    s.displayFrame = [this, model](int frame) {
        FRAME_PARAMS f = model;
        f.Current = frame;
        return GetDisplayCurrentFrame(f, 0);
    };
    s.record = [this](int frame) {
        return frame >= 0 && frame < GetTrvaFrameCount() ? trvaRecords_[static_cast<size_t>(frame)] : TRVA_PARAMS{};
    };
    s.timeCode = [this](int frame) { return FrameTimeCode(frame); };
    for (size_t i = 0; i < 4; ++i) {
        s.factors[i] = GetExportTrvaFactor(static_cast<int>(i));
        s.offsets[i] = GetExportTrvaOffset(static_cast<int>(i));
    }
    s.unit = GetExportTrvaUnit();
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
    TrvaExportProgress progress;
    progress.open = [this](int range) { ShowProgressDlg(1, range, "CSV File Writing"); };
    progress.advance = [this](int position) {
        const int click = ClickCheckProgressDlg();
        if (click == 1 || click == 2) return false;
        UpdateProgressDlg(position);
        return true;
    };
    progress.close = [this] { ShowProgressDlg(0, 1, ""); };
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
