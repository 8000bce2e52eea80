// Trigger navigation of a camera recording. The camera counts positions in
// stored frames: no skip-rate factor and no save-step division; the
// two-stage change frames are absolute positions; RandomC and RandomM go to
// the first trigger frame strictly after the current one, and on the
// segmented kinds their segments have the lengths the camera reports.
#include "recording_container/camera_kind_rules.h"
#include "recording_container/trigger_search.h"
#include "recording_container/zvc_data_from_camera.h"

int CZvcDataFromCamera::CameraKind() {
    return CopyCameraParams().DeviceType;
}

void CZvcDataFromCamera::VisitRandomSegments(
    const std::function<bool(int j, int64_t count, int64_t sum)>& visit) {
    if (!camera_) return;
    int times = 0;
    WithCamera([&](CCameraControl& c) { return c.GetRandomTriggerTimes(times); });
    int64_t sum = 0;
    for (int j = 1; j <= times; ++j) {
        int segment = j, count = 0;
        WithCamera([&](CCameraControl& c) { return c.GetRandCenterManualFrames(segment, count); });
        sum += count;
        if (!visit(j, count, sum)) return;
    }
}

int64_t CZvcDataFromCamera::SegmentTriggerTarget(const FRAME_PARAMS& f, const CAMERAINFOHEADER& h, int code) {
    const int64_t n = h.randomFrames;
    const int64_t m = h.randomMFrames2;
    // A segment's trigger frame from a frame count: M frames before its end
    // (RandomM), or its middle (RandomC).
    auto triggerOf = [&](int64_t frames) { return code == TRIGGER_RANDOM_MANUAL ? frames + m - n : frames - n / 2; };
    bool found = false;
    int64_t target = 0;
    VisitRandomSegments([&](int, int64_t, int64_t sum) {
        const int64_t trigger = triggerOf(sum);
        if (trigger <= f.Current) return true;
        found = true;
        target = trigger;
        return false;
    });
    if (found && target <= f.End) return target;
    // Past the last segment or the end: again from the start.
    const int64_t from = static_cast<int64_t>(f.Start) - 1;
    target = from;
    VisitRandomSegments([&](int, int64_t count, int64_t) {
        if (triggerOf(count) < from) return true;
        target = triggerOf(count);
        return false;
    });
    return target;
}

int64_t CZvcDataFromCamera::CameraTriggerTarget(const FRAME_PARAMS& f, const CAMERAINFOHEADER& h, int kind) {
    const int code = TriggerCode(h.triggerMode);
    const int64_t p = f.Current;
    const int64_t n = h.randomFrames;
    if (zvc::IsCentreOrManualRandom(code) && IsSegmentedRandomKind(kind)) return SegmentTriggerTarget(f, h, code);
    if ((code == TRIGGER_RANDOM || code == TRIGGER_RANDOM_RESET) && n <= 1) return p + 1;
    // RandomC and RandomM with N below 1 have no series: the trigger frame.
    if (zvc::IsRandomTrigger(code) && n >= 1)
        return zvc::RandomSeriesTarget(code, p + 1, f.Trigger, n, h.randomMFrames2, f.Start, f.End);
    if (zvc::IsTwoStageTrigger(code))
        return zvc::TwoStageTarget(p, f.Trigger, h.twoStageLtoH, h.twoStageHtoL, f.Total, true);
    return f.Trigger;
}

int CZvcDataFromCamera::GoTrigger() {
    const int paused = Pause();
    if (paused != 1) return paused;
    return ShowFrame(static_cast<int>(CameraTriggerTarget(GetInnerFrame(), header_, CameraKind())));
}

int CZvcDataFromCamera::SyncGoTrigger() {
    const int kind = CameraKind();
    return MoveMembers([this, kind](CZvcData* m, int* target) {
        const FRAME_PARAMS f = m->GetInnerFrame();
        const CAMERAINFOHEADER h = m->GetCameraInfoHeader();
        const int code = TriggerCode(h.triggerMode);
        int64_t frame = f.Trigger;
        if (zvc::IsCentreOrManualRandom(code) && IsSegmentedRandomKind(kind)) {
            frame = SegmentTriggerTarget(f, h, code);
        } else if (zvc::IsRandomTrigger(code)) {
            // Without segments (N below 1) the trigger frame.
            if (h.randomFrames >= 1) frame = zvc::NextSegmentStart(f.Current, h.randomFrames, f.Start, f.End);
        } else if (zvc::IsTwoStageTrigger(code) && IsAbsoluteTriggerKind(kind)) {
            frame = zvc::TwoStageTarget(f.Current, f.Trigger, h.twoStageLtoH, h.twoStageHtoL, f.Total, true);
        }
        *target = static_cast<int>(frame);
        return 1;
    });
}
