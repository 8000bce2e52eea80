// The TRVA and IRIG buffers every recording keeps (one record and one
// filled flag per inner frame) and the conversion the TRVA exports apply.
#include <cstring>
#include <new>

#include "recording_container/zvc_data.h"

namespace {

// Replaces records and flags by `frames` zeroed entries; none on failure.
// Exporters read frames that were never filled, so records start at zero.
template <class Record>
void AllocateRecords(std::vector<Record>& records, std::vector<int>& flags, int frames) {
    records = {};
    flags = {};
    if (frames <= 0) return;
    try {
        records.assign(static_cast<size_t>(frames), Record{});
        flags.assign(static_cast<size_t>(frames), 0);
    } catch (const std::bad_alloc&) {
        // The flags may fail after the records succeeded. Emptying both keeps the two vectors the
        // same length.
        records = {};
        flags = {};
    }
}

}  // namespace

// The generation moves on when the records are replaced, and also when they are freed, so a
// remembered value tells whether the records are still the same ones. The IRIG buffer has no such
// counter.
void CZvcData::AllocTrvaBuffer(int frames) {
    AllocateRecords(trvaRecords_, trvaLoaded_, frames);
    ++trvaGeneration_;
}

void CZvcData::AllocIrigBuffer(int frames) { AllocateRecords(irigRecords_, irigLoaded_, frames); }

void CZvcData::FreeTrvaBuffer() {
    trvaRecords_ = {};
    trvaLoaded_ = {};
    ++trvaGeneration_;
}

void CZvcData::FreeIrigBuffer() {
    irigRecords_ = {};
    irigLoaded_ = {};
}

// Sets the neutral conversion: factor 1, offset 0 and the unit V on all four channels. The export
// mode is left alone.
void CZvcData::ClearConversionFactor() {
    trvaExportFactors_.fill(1.0f);
    trvaExportOffsets_.fill(0.0f);
    trvaExportUnit_.fill('\0');
    trvaExportUnit_[0] = 'V';
}

// The mode is always stored, while a null pointer keeps the current values of its part. Factors
// and offsets must point to four floats each.
void CZvcData::SetExportTrvaConversionFactor(int mode, const float* factors, const float* offsets,
                                             const char* unit) {
    trvaExportMode_ = mode;
    if (factors) std::memcpy(trvaExportFactors_.data(), factors, sizeof(float) * 4);
    if (offsets) std::memcpy(trvaExportOffsets_.data(), offsets, sizeof(float) * 4);
    if (unit) {
        // The unit text always ends within its 20 bytes.
        trvaExportUnit_.fill('\0');
        std::strncpy(trvaExportUnit_.data(), unit, kTrvaUnitBytes - 1);
    }
}

// A channel outside 0 to 3 gets the neutral factor 1, just as GetExportTrvaOffset gives 0.
float CZvcData::GetExportTrvaFactor(int channel) const {
    return channel >= 0 && channel < 4 ? trvaExportFactors_[static_cast<size_t>(channel)] : 1.0f;
}

float CZvcData::GetExportTrvaOffset(int channel) const {
    return channel >= 0 && channel < 4 ? trvaExportOffsets_[static_cast<size_t>(channel)] : 0.0f;
}

IRIGLIB_TIMECODE CZvcData::HeaderTriggerTimeCode(const CAMERAINFOHEADER& h) {
    IRIGLIB_TIMECODE t{};
    t.year = h.irigYear;
    t.month = static_cast<uint8_t>(h.irigMonth);
    t.day = static_cast<uint8_t>(h.irigDay);
    t.dayOfYear = h.irigDayOfYear;
    t.hour = static_cast<uint8_t>(h.irigHour);
    t.minute = static_cast<uint8_t>(h.irigMinute);
    t.second = static_cast<uint8_t>(h.irigSecond);
    t.microseconds = h.irigMicrosecond;
    return t;
}

bool CZvcData::EveryFrameTimeCode(int frame, IRIGLIB_TIMECODE* t) const {
    // The frame's 12-byte record of the every-frame data, when the data
    // hold one: big-endian day of year, hour, minute, second, milliseconds
    // and the microseconds below them.
    const uint64_t at = static_cast<uint64_t>(frame) * kCihIrigBytesPerFrame;
    // The record must fit completely: with 24 bytes of data, frames 0 and 1 are found and frame 2
    // is refused. On refusal *t is untouched.
    if (frame < 0 || at + kCihIrigBytesPerFrame > irigEveryFrame_.size()) return false;
    const BYTE* r = irigEveryFrame_.data() + at;
    t->dayOfYear = r[0] * 256 + r[1];
    t->hour = r[3];
    t->minute = r[5];
    t->second = r[7];
    // Bytes 1, 44, 0, 250 are 300 ms and 250 microseconds, together 300250.
    t->microseconds = (r[8] * 256 + r[9]) * 1000 + r[10] * 256 + r[11];
    // The record has no year, so the caller must have set t->year beforehand. It decides the leap
    // day: day 60 is 29 February in a leap year and 1 March otherwise.
    ConvertDayOfYear(static_cast<unsigned>(t->year), static_cast<unsigned>(t->dayOfYear), &t->month,
                     &t->day);
    return true;
}

// Factors and offsets are copied, but the callbacks hold this and the unit points into this
// object, so the source must not outlive the container.
void CZvcData::FillExportSource(TrvaExportSource& s, int first, int last) const {
    const FRAME_PARAMS model = GetInnerFrame();
    FRAME_PARAMS range = model;
    range.AreaStart = first;
    range.AreaEnd = last;
    s.displayFirst = GetDisplayAreaStartFrame(range, 0);
    s.displayLast = GetDisplayAreaEndFrame(range, 0);
    // Holds its own copy of the frame data, so the numbering stays the same if the position
    // changes during the export.
    s.displayFrame = [this, model](int frame) {
        FRAME_PARAMS f = model;
        f.Current = frame;
        return GetDisplayCurrentFrame(f, 0);
    };
    s.record = [this](int frame) {
        // Frames outside the buffer read as a zero record.
        return frame >= 0 && frame < GetTrvaFrameCount() ? trvaRecords_[static_cast<size_t>(frame)] : TRVA_PARAMS{};
    };
    for (size_t i = 0; i < 4; ++i) {
        s.factors[i] = trvaExportFactors_[i];
        s.offsets[i] = trvaExportOffsets_[i];
    }
    s.unit = trvaExportUnit_.data();
}

// Ties the export to the progress dialog. The callbacks hold this, so the container must outlive
// them.
TrvaExportProgress CZvcData::CsvExportProgress() {
    TrvaExportProgress progress;
    progress.open = [this](int range) { ShowProgressDlg(1, range, "CSV File Writing"); };
    progress.advance = [this](int position) {
        const int click = ClickCheckProgressDlg();
        // Either click code ends the export: false is returned before the bar moves.
        if (click == 1 || click == 2) return false;
        UpdateProgressDlg(position);
        return true;
    };
    progress.close = [this] { ShowProgressDlg(0, 1, ""); };
    return progress;
}
