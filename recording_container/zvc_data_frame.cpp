// The frame record of a recording (buffer-index numbering) and its display
// numbers: frames counted from the trigger frame, or from the key frame the
// user chose, with or without a frame 0.
#include "recording_container/zvc_data.h"

#include "recording_container/display_frame_numbers.h"

namespace {

// Keeps one recording's frame positions under frameMutex_ and turns them into the numbers shown to
// the user. The frame setters write the shared record and, when a partition is current, mirror
// area, trigger, key and key use into its entry; GetInnerFrame hands out a copy with that entry's
// key laid over it. The display getters take such a record, find the reference frame through
// DisplayReference and number a position from it, while DisplayFrameToInnerFrame converts back
// from the displayed start. The mutexes are plain std::mutex, so a method holding one must not
// call another that takes the same one.
int Numbered(int x, int reference, int flag) { return zvc::DisplayFrameNumber(x, reference, flag); }

}  // namespace

void CZvcData::InitFrame() {
    std::lock_guard<std::mutex> lock(frameMutex_);
    innerFrame_ = FRAME_PARAMS{};
    // With the table empty, CurrentPartitionEntry returns null, so the setters touch only the
    // container's own members until the table is filled again.
    partitionTable_.clear();
}

// The caller must hold frameMutex_ while it uses the pointer, which points into partitionTable_
// and dies when the table is cleared or refilled. Null means that no partition is current.
ZvcPartitionEntry* CZvcData::CurrentPartitionEntry() {
    // Only an index within the camera's partition count names an entry.
    if (!partitionsOn_ || currentPartition_ < 0 || currentPartition_ >= partitionCount_ ||
        currentPartition_ >= static_cast<int>(partitionTable_.size()))
        return nullptr;
    return &partitionTable_[static_cast<size_t>(currentPartition_)];
}

const ZvcPartitionEntry* CZvcData::CurrentPartitionEntry() const {
    // The cast lets both overloads share one set of checks; the non-const one changes nothing
    // itself.
    return const_cast<CZvcData*>(this)->CurrentPartitionEntry();
}

void CZvcData::SetInnerFrame(FRAME_PARAMS frame, int) {
    std::lock_guard<std::mutex> lock(frameMutex_);
    FRAME_PARAMS& f = innerFrame_;
    f.Current = frame.Current;
    f.End = frame.End;
    f.Start = frame.Start;
    f.AreaStart = frame.AreaStart;
    f.AreaEnd = frame.AreaEnd;
    f.Trigger = frame.Trigger;
    f.Key = frame.Key;
    // The totals follow from the positions; the record's own are not used.
    f.Total = f.End - f.Start + 1;
    // Both ends count, hence the + 1: an area from 10 to 19 holds 10 frames. The order of the ends
    // is not checked, so an end just below the start gives 0.
    f.AreaTotal = f.AreaEnd - f.AreaStart + 1;
    if (ZvcPartitionEntry* entry = CurrentPartitionEntry()) {
        entry->AreaStart = f.AreaStart;
        entry->AreaEnd = f.AreaEnd;
        entry->Trigger = f.Trigger;
        entry->Key = f.Key;
    }
}

void CZvcData::SetInnerCurrentFrame(int frame, int) {
    std::lock_guard<std::mutex> lock(frameMutex_);
    // The position is neither held inside Start and End nor mirrored into the partition entry.
    innerFrame_.Current = frame;
}

void CZvcData::SetInnerAreaStartFrame(int frame, int) {
    std::lock_guard<std::mutex> lock(frameMutex_);
    innerFrame_.AreaStart = frame;
    // AreaTotal has to follow a change of either end: with AreaEnd 99, a new start of 20 gives 80
    // frames.
    innerFrame_.AreaTotal = innerFrame_.AreaEnd - frame + 1;
    if (ZvcPartitionEntry* entry = CurrentPartitionEntry()) entry->AreaStart = frame;
}

void CZvcData::SetInnerAreaEndFrame(int frame, int) {
    std::lock_guard<std::mutex> lock(frameMutex_);
    innerFrame_.AreaEnd = frame;
    innerFrame_.AreaTotal = frame - innerFrame_.AreaStart + 1;
    if (ZvcPartitionEntry* entry = CurrentPartitionEntry()) entry->AreaEnd = frame;
}

void CZvcData::SetInnerKeyFrame(int frame, int) {
    std::lock_guard<std::mutex> lock(frameMutex_);
    innerFrame_.Key = frame;
    if (ZvcPartitionEntry* entry = CurrentPartitionEntry()) entry->Key = frame;
}

void CZvcData::SetUseKeyFrame(int on) {
    std::lock_guard<std::mutex> lock(frameMutex_);
    useKeyFrame_ = on;
    // The display numbering reads useKeyFrame_; the entry only receives the partition's copy of
    // the choice.
    if (ZvcPartitionEntry* entry = CurrentPartitionEntry()) entry->UseKeyFrame = on;
}

int CZvcData::GetUseKeyFrame() const {
    std::lock_guard<std::mutex> lock(frameMutex_);
    return useKeyFrame_;
}

void CZvcData::SetDisplayMode(int mode) {
    std::lock_guard<std::mutex> lock(movieMutex_);
    movie_.DisplayMode = mode;
}

int CZvcData::GetDisplayMode() const {
    std::lock_guard<std::mutex> lock(movieMutex_);
    return movie_.DisplayMode;
}

FRAME_PARAMS CZvcData::GetInnerFrame() const {
    std::lock_guard<std::mutex> lock(frameMutex_);
    FRAME_PARAMS f = innerFrame_;
    // The partition's key wins over the one in innerFrame_, so readers see the key of the
    // partition that is current now.
    if (const ZvcPartitionEntry* entry = CurrentPartitionEntry()) f.Key = entry->Key;
    return f;
}

// Each of these getters copies the record under its own lock. Code that needs several values from
// the same moment should call GetInnerFrame once and read them from the copy.
int CZvcData::GetInnerCurrentFrame() const { return GetInnerFrame().Current; }
int CZvcData::GetInnerStartFrame() const { return GetInnerFrame().Start; }
int CZvcData::GetInnerEndFrame() const { return GetInnerFrame().End; }
int CZvcData::GetInnerTotalFrame() const { return GetInnerFrame().Total; }
int CZvcData::GetInnerAreaStartFrame() const { return GetInnerFrame().AreaStart; }
int CZvcData::GetInnerAreaEndFrame() const { return GetInnerFrame().AreaEnd; }
int CZvcData::GetInnerAreaTotalFrame() const { return GetInnerFrame().AreaTotal; }
int CZvcData::GetInnerTriggerFrame() const { return GetInnerFrame().Trigger; }
int CZvcData::GetInnerKeyFrame() const { return GetInnerFrame().Key; }

int CZvcData::EffectiveSkipRate() const {
    // A recording saved with a step below 1 has stored every frame.
    std::lock_guard<std::mutex> lock(movieMutex_);
    return movie_.SkipRate < 1 ? 1 : movie_.SkipRate;
}

// Takes no lock itself: the caller must hold frameMutex_. A current partition's key replaces the
// key of the record passed in.
int CZvcData::ReferenceKey(const FRAME_PARAMS& f) const {
    const ZvcPartitionEntry* entry = CurrentPartitionEntry();
    return entry ? entry->Key : f.Key;
}

// EffectiveSkipRate takes movieMutex_ while frameMutex_ is still held here, so the lock order is
// frame, then movie. Code that holds movieMutex_ must not go on to take frameMutex_, or the two
// can deadlock.
int CZvcData::DisplayReference(const FRAME_PARAMS& f) const {
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (useKeyFrame_) return ReferenceKey(f);
    // The trigger counts camera frames: round it up to a stored frame.
    return zvc::SkipAdjustedTrigger(f.Trigger, EffectiveSkipRate());
}

int CZvcData::GetDisplayCurrentFrame(FRAME_PARAMS f, int flag) const {
    return Numbered(f.Current, DisplayReference(f), flag);
}

int CZvcData::GetDisplayStartFrame(FRAME_PARAMS f, int flag) const {
    return Numbered(f.Start, DisplayReference(f), flag);
}

int CZvcData::GetDisplayEndFrame(FRAME_PARAMS f, int flag) const {
    return Numbered(f.End, DisplayReference(f), flag);
}

int CZvcData::GetDisplayAreaStartFrame(FRAME_PARAMS f, int flag) const {
    return Numbered(f.AreaStart, DisplayReference(f), flag);
}

int CZvcData::GetDisplayAreaEndFrame(FRAME_PARAMS f, int flag) const {
    return Numbered(f.AreaEnd, DisplayReference(f), flag);
}

// A total is a count and not a position, so it needs no reference frame and passes through
// unchanged.
int CZvcData::GetDisplayTotalFrame(FRAME_PARAMS f, int) const { return f.Total; }

int CZvcData::GetDisplayAreaTotalFrame(FRAME_PARAMS f, int) const { return f.AreaTotal; }

int CZvcData::GetDisplayTriggerFrame(FRAME_PARAMS f, int flag) const {
    // Counted from the record's key, without the skip rate.
    if (GetUseKeyFrame()) return Numbered(f.Trigger, f.Key, flag);
    // Without a key frame the trigger is itself the reference, and the reference frame is shown as
    // 1 for flag 0 and as 0 for any other flag.
    return flag == 0 ? 1 : 0;
}

int CZvcData::GetDisplayKeyFrame(FRAME_PARAMS f, int flag) const {
    if (GetUseKeyFrame()) return flag == 0 ? 1 : 0;
    int key;
    {
        // Taken only now because GetUseKeyFrame above locks the same non-recursive mutex and has
        // released it by this point.
        std::lock_guard<std::mutex> lock(frameMutex_);
        key = ReferenceKey(f);
    }
    return Numbered(key, f.Trigger, flag);
}

FRAME_PARAMS CZvcData::GetDisplayFrame(FRAME_PARAMS f, int flag) const {
    FRAME_PARAMS d;
    d.Start = GetDisplayStartFrame(f, flag);
    d.End = GetDisplayEndFrame(f, flag);
    d.Total = GetDisplayTotalFrame(f, flag);
    d.AreaStart = GetDisplayAreaStartFrame(f, flag);
    d.AreaEnd = GetDisplayAreaEndFrame(f, flag);
    d.AreaTotal = GetDisplayAreaTotalFrame(f, flag);
    d.Current = GetDisplayCurrentFrame(f, flag);
    d.Trigger = GetDisplayTriggerFrame(f, flag);
    d.Key = GetDisplayKeyFrame(f, flag);
    return d;
}

FRAME_PARAMS CZvcData::DisplayFrameToInnerFrame(FRAME_PARAMS display, int flag) const {
    // The displayed start serves as the reference for every position, so the resulting inner
    // numbers count from the start of the record.
    auto inner = [&](int x) { return zvc::InnerFromDisplayNumber(x, display.Start, flag); };
    return InnerRecordFrom(inner(display.End), inner(display.AreaStart), inner(display.AreaEnd),
                           inner(display.Current), inner(display.Trigger), inner(display.Key));
}

FRAME_PARAMS CZvcData::InnerRecordFrom(int end, int areaStart, int areaEnd, int current,
                                       int trigger, int key) {
    FRAME_PARAMS f;
    f.Start = 0;
    f.End = end;
    // Start is fixed at 0, so the count is one more than the last index: an end of 99 gives 100
    // frames.
    f.Total = end + 1;
    f.AreaStart = areaStart;
    f.AreaEnd = areaEnd;
    f.AreaTotal = areaEnd - areaStart + 1;
    f.Current = current;
    f.Trigger = trigger;
    f.Key = key;
    return f;
}
