// Times of a recording's positions, from the record rate and the trigger
// mode of the recording header, and back from times to inner frames.
// In the random trigger modes the recording is a series of segments of N
// frames, each with its own trigger, and in the two-stage modes the frame
// rate changes inside the recording, so time is not the frame difference
// divided by the rate there.
#include <cmath>
#include <cstdint>
#include <limits>

#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data.h"

namespace {

double UnitFactor(int unit) {
    if (unit == ZVC_TIME_MILLISECONDS) return 1000.0;
    if (unit == ZVC_TIME_MICROSECONDS) return 1000000.0;
    return 1.0;
}

// The frame difference e from a reference that sits `a` frames into its
// random segment of n frames.
int64_t SegmentOffset(int64_t e, int64_t a, int64_t n) {
    const int64_t d = e + a;
    int64_t q = d / n;
    if (d >= 0) ++q;
    return e - (q - 1) * n;
}

// Frames at the full rate that camera frame x stands for in a two-stage
// recording whose low-rate stretch runs m times slower.
int64_t TwoStageFrames(int64_t x, int64_t m, int64_t trigger, int64_t lowToHigh, int64_t highToLow,
                       int64_t delay) {
    int64_t y = x;
    if (highToLow != -1) {
        const int64_t h = highToLow + trigger;
        if (x >= h) y = x + (m - 1) * (x - h + 1);
    }
    if (lowToHigh != -1) {
        const int64_t l = lowToHigh + trigger;
        y += (m - 1) * (l >= x ? x : l);
        if (x >= l) y += delay - (m - 1);
    }
    if (highToLow == -1 && lowToHigh == -1) y += (m - 1) * x;
    return y;
}

int ToFrame(double value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

}  // namespace

double CZvcData::RecordRate() const { return static_cast<double>(movie_.RecordRate); }

double CZvcData::FramesToTime(int64_t frames, double rate, int unit) {
    if (rate == 0.0) return 0.0;
    return static_cast<double>(frames) / rate * UnitFactor(unit);
}

int64_t CZvcData::ModeFrameDifference(int64_t c, int64_t ref, bool useKey,
                                      int64_t twoStageBase) const {
    const int mode = header_.triggerMode;
    const int64_t n = header_.randomFrames;
    const int64_t m = header_.randomMFrames2;
    const int top = mode & kTriggerModeMask;
    // A random segment count below 1 leaves the plain difference.
    const bool random = n >= 1;

    int64_t frames = c - ref;
    if (top == TRIGGER_RANDOM_MANUAL && random) {
        frames = useKey ? SegmentOffset(c - ref, m, n) : ((c - ref) % n) - m;
    } else if ((top == TRIGGER_RANDOM || top == TRIGGER_RANDOM_RESET) && random) {
        frames = (c - ref) % n;
    } else if (top == TRIGGER_RANDOM_CENTER && random) {
        frames = useKey ? SegmentOffset(c - ref, n / 2, n) : ((c - ref) % n) - n / 2;
    } else if (mode == TRIGGER_TWO_STAGE_1_2 || mode == TRIGGER_TWO_STAGE_1_4 ||
               mode == TRIGGER_TWO_STAGE_1_8) {
        const int64_t slow = mode == TRIGGER_TWO_STAGE_1_2 ? 2 : mode == TRIGGER_TWO_STAGE_1_4 ? 4 : 8;
        auto t = [&](int64_t x) {
            return TwoStageFrames(x, slow, twoStageBase, header_.twoStageLtoH,
                                  header_.twoStageHtoL, header_.twoStageDelay);
        };
        frames = t(c) - t(ref);
    }
    return frames;
}

double CZvcData::GetDisplayCurrentTime(FRAME_PARAMS f, int unit, int) const {
    const double r = RecordRate();
    if (r == 0.0) return 0.0;
    const int64_t s = EffectiveSkipRate();
    const bool useKey = GetUseKeyFrame() != 0;
    const int64_t c = s * f.Current;
    // With the key frame in use the record's key, not the partition's.
    const int64_t ref = useKey ? s * f.Key : f.Trigger;
    // Two-stage positions count from the trigger frame here.
    return FramesToTime(ModeFrameDifference(c, ref, useKey, f.Trigger), r, unit);
}

double CZvcData::GetDisplayStartTime(FRAME_PARAMS f, int unit, int) const {
    const double r = RecordRate();
    if (r == 0.0) return 0.0;
    double frames;
    if (GetUseKeyFrame()) {
        std::lock_guard<std::mutex> lock(frameMutex_);
        frames = static_cast<double>(int64_t{f.Start} - ReferenceKey(f));
    } else {
        frames = static_cast<double>(int64_t{f.Start} - f.Trigger);
    }
    return frames / r * UnitFactor(unit);
}

double CZvcData::PlainPositionTime(int x, const FRAME_PARAMS& f, int unit) const {
    const double r = RecordRate();
    if (r == 0.0) return 0.0;
    std::lock_guard<std::mutex> lock(frameMutex_);
    // From the key, or from the trigger with the frames skipped between
    // stored frames counted in.
    const int64_t frames = useKeyFrame_
                               ? int64_t{x} - ReferenceKey(f)
                               : (int64_t{EffectiveSkipRate()} - 1) * (int64_t{x} - f.Start) +
                                     (int64_t{x} - f.Trigger);
    return static_cast<double>(frames) / r * UnitFactor(unit);
}

double CZvcData::GetDisplayEndTime(FRAME_PARAMS f, int unit, int) const {
    return PlainPositionTime(f.End, f, unit);
}

double CZvcData::GetDisplayAreaStartTime(FRAME_PARAMS f, int unit, int) const {
    return PlainPositionTime(f.AreaStart, f, unit);
}

double CZvcData::GetDisplayAreaEndTime(FRAME_PARAMS f, int unit, int) const {
    return PlainPositionTime(f.AreaEnd, f, unit);
}

double CZvcData::GetDisplayTotalTime(FRAME_PARAMS f, int unit, int) const {
    const double r = RecordRate();
    if (r == 0.0) return 0.0;
    return static_cast<double>(f.Total) / r * UnitFactor(unit);
}

double CZvcData::GetDisplayAreaTotalTime(FRAME_PARAMS f, int unit, int) const {
    const double r = RecordRate();
    if (r == 0.0) return 0.0;
    return static_cast<double>(f.AreaTotal) / r * UnitFactor(unit);
}

double CZvcData::GetDisplayTriggerTime(FRAME_PARAMS f, int unit, int) const {
    const double r = RecordRate();
    if (r == 0.0) return 0.0;
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (!useKeyFrame_) return 0.0;
    return static_cast<double>(int64_t{f.Trigger} - ReferenceKey(f)) / r * UnitFactor(unit);
}

double CZvcData::GetDisplayKeyTime(FRAME_PARAMS f, int unit, int) const {
    const double r = RecordRate();
    if (r == 0.0) return 0.0;
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (useKeyFrame_) return 0.0;
    return static_cast<double>(int64_t{ReferenceKey(f)} - f.Trigger) / r * UnitFactor(unit);
}

TIME_PARAMS CZvcData::GetDisplayTime(FRAME_PARAMS f, int unit, int flag) const {
    TIME_PARAMS t;
    t.Start = GetDisplayStartTime(f, unit, flag);
    t.End = GetDisplayEndTime(f, unit, flag);
    t.Total = GetDisplayTotalTime(f, unit, flag);
    t.AreaStart = GetDisplayAreaStartTime(f, unit, flag);
    t.AreaEnd = GetDisplayAreaEndTime(f, unit, flag);
    t.AreaTotal = GetDisplayAreaTotalTime(f, unit, flag);
    t.Current = GetDisplayCurrentTime(f, unit, flag);
    t.Trigger = GetDisplayTriggerTime(f, unit, flag);
    t.Key = GetDisplayKeyTime(f, unit, flag);
    return t;
}

FRAME_PARAMS CZvcData::DisplayTimeToInnerFrame(TIME_PARAMS t, int unit, int flag) const {
    const double r = RecordRate();
    const double u = UnitFactor(unit);
    // Without a frame 0, times after the origin count one frame less.
    auto inner = [&](double x) {
        const int frame = ToFrame((x - t.Start) * r / u);
        return flag == 0 && t.Start < 0.0 && x > 0.0 ? frame - 1 : frame;
    };
    return InnerRecordFrom(inner(t.End), inner(t.AreaStart), inner(t.AreaEnd), inner(t.Current),
                           inner(t.Trigger), inner(t.Key));
}

void CZvcData::ConvertDayOfYear(unsigned year, unsigned dayOfYear, BYTE* month, BYTE* day) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const unsigned lengths[12] = {31, leap ? 29u : 28u, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned m = 0;
    unsigned d = dayOfYear;
    while (d > lengths[m]) {
        if (m == 11) {
            // A day past the end of the year stays on its last day.
            d = lengths[m];
            break;
        }
        d -= lengths[m];
        ++m;
    }
    if (month) *month = static_cast<BYTE>(m + 1);
    if (day) *day = static_cast<BYTE>(d);
}
