// Camera-memory partitions (one table entry and one comment text per
// partition, so that each partition's area, trigger and key survive
// switching), the camera's event markers in the recording header, the
// geometric conversion and the Bayer-save option.
#include <algorithm>
#include <cstring>
#include <new>

#include "recording_container/camera_busy_guard.h"
#include "recording_container/camera_kind_rules.h"
#include "recording_container/zvc_data_from_camera.h"

// The three outputs are meaningful only when the result reports success; the container keeps none
// of them.
int CZvcDataFromCamera::GetPartitionInfo(int& first, int& second, int& third) {
    return Forward(WithCamera([&](CCameraControl& c) { return c.GetPartitionInfo(first, second, third); }));
}

int CZvcDataFromCamera::GetPartition() {
    int number = 0;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetPartition(number); }))) return -1;
    // The camera numbers partitions from 1 and the table from 0, so number 3 selects entry 2. With
    // partitions off, the index stays as it is.
    if (partitionsOn_) {
        std::lock_guard<std::mutex> lock(frameMutex_);
        currentPartition_ = number - 1;
    }
    return number;
}

int CZvcDataFromCamera::SetPartition(int number) {
    CameraBusyGuard busy;
    // A refused switch returns here, before the header, the frame model or the side-data flags
    // have been touched.
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetPartition(number); }))) return 0;
    // The frame model, event list and trigger data describe a recording, so a live container skips
    // them and only moves the index, the comment text and the side-data flags.
    if (!IsLive()) {
        FRAME_PARAMS f{};
        int frames = 0, mode = 0;
        if (!FitFrameModel(f, frames, mode)) return 0;
        header_.triggerMode = mode;
        int value = 0;
        // For the random modes the trigger frame stays as FitFrameModel set it, and the header's
        // frame counts are read instead. Those reads bypass Forward: a failure posts nothing and
        // keeps the old header value.
        switch (TriggerCode(mode)) {
        case TRIGGER_RANDOM:
        case TRIGGER_RANDOM_RESET:
        case TRIGGER_RANDOM_CENTER:
            if (WithCamera([&](CCameraControl& c) { return c.GetRandomTriggerNumber(value); }) == ZVC_SUCCESS)
                header_.randomFrames = value;
            break;
        case TRIGGER_RANDOM_MANUAL:
            if (WithCamera([&](CCameraControl& c) { return c.GetRandomTriggerNumber(value); }) == ZVC_SUCCESS)
                header_.randomFrames = value;
            if (WithCamera([&](CCameraControl& c) { return c.GetRandomManualPosition(value); }) == ZVC_SUCCESS)
                header_.randomMFrames2 = value;
            break;
        default:
            f.Trigger = TriggerFrameOf(mode, frames);
            break;
        }
        f.Current = f.Trigger;
        {
            // The partition switch may leave the index outside the table for
            // a moment: the frame model goes in without touching an entry.
            std::lock_guard<std::mutex> lock(frameMutex_);
            currentPartition_ = -1;
        }
        SetInnerFrame(f);
        // Needs the trigger mode and random frame counts stored above, because it computes the
        // marker positions from them.
        UpdateEventFrameList();
        int rate = 0;
        if (WithCamera([&](CCameraControl& c) { return c.GetRecordRate(rate); }) == ZVC_SUCCESS)
            movie_.RecordRate = rate;
        SizeStep();
        int l = -1, h = -1, d = -1;
        if (WithCamera([&](CCameraControl& c) { return c.GetTwoStageTriggerInfo(l, h, d); }) == ZVC_SUCCESS) {
            header_.twoStageLtoH = l;
            header_.twoStageHtoL = h;
            header_.twoStageDelay = d;
        }
    }
    {
        const CAMERA_PARAMS_EX x = CopyCameraParamsEx();
        std::lock_guard<std::mutex> lock(frameMutex_);
        // With partitions off, index 0 is used. The index must be final before the comment refresh
        // below, which selects the text by it.
        currentPartition_ = partitionsOn_ ? x.Partition - 1 : 0;
    }
    RefreshPartitionCommentText();
    // The side data held belong to the previous partition.
    std::fill(trvaLoaded_.begin(), trvaLoaded_.end(), 0);
    std::fill(irigLoaded_.begin(), irigLoaded_.end(), 0);
    return 1;
}

int CZvcDataFromCamera::GetPartitionBlockList(int* buffer, int max) {
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetPartitionBlockList(buffer, max); }))) return 0;
    if (partitionsOn_) {
        // A successful list read also brings the current index back into line with the camera's
        // parameters.
        const CAMERA_PARAMS_EX x = CopyCameraParamsEx();
        std::lock_guard<std::mutex> lock(frameMutex_);
        currentPartition_ = x.Partition - 1;
    }
    return 1;
}

int CZvcDataFromCamera::SetPartitionBlockList(const int* list, int count) {
    CameraBusyGuard busy;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetPartitionBlockList(list, count); }))) return 0;
    FRAME_PARAMS f{};
    int frames = 0, mode = 0;
    if (!FitFrameModel(f, frames, mode)) return 0;
    f.Trigger = TriggerFrameOf(mode, frames);
    f.Current = f.Trigger;
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        // As in SetPartition, -1 keeps SetInnerFrame from writing the new frame model into an
        // entry. The real index is set further down, if partitions are on.
        currentPartition_ = -1;
    }
    SetInnerFrame(f);
    SizeStep();
    if (partitionsOn_) {
        const CAMERA_PARAMS_EX x = CopyCameraParamsEx();
        std::lock_guard<std::mutex> lock(frameMutex_);
        currentPartition_ = x.Partition - 1;
        // The count bounds the loops over the partition table and comment slots, so it is held
        // between 0 and kMaxPartitions whatever the camera reports.
        partitionCount_ = std::clamp(x.PartitionBlockCount, 0, kMaxPartitions);
    }
    return 1;
}

int CZvcDataFromCamera::SetGeometricConvert(int mode) {
    CameraBusyGuard busy;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.SetGeometricConvert(mode); }))) return 0;
    // The conversion can change the image size, so the sizes are worked out again and that step
    // decides the result.
    return SizeStep();
}

int CZvcDataFromCamera::GetGeometricConvert() {
    int mode = 0;
    if (!Forward(WithCamera([&](CCameraControl& c) { return c.GetGeometricConvert(mode); }))) return 0;
    SizeStep();
    return mode;
}

void CZvcDataFromCamera::SetBayerSave(int on) {
    bayerSave_ = on;
    // The option keeps the integer as given, while the header gets a plain yes or no: 2 is stored
    // as 2 and as true.
    header_.isRawBayer = on != 0;
}

void CZvcDataFromCamera::InitPartitionInnerFrame() {
    // This takes frameMutex_ itself, and a std::mutex can't be locked twice by one thread, so
    // callers must not hold it.
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (!partitionsOn_) return;
    // The table may be shorter than the partition count, so the smaller of the two limits the
    // loop. An unset area end marks an entry whose length isn't known yet.
    const int count = std::min(partitionCount_, static_cast<int>(partitionTable_.size()));
    for (int i = 0; i < count; ++i)
        partitionTable_[static_cast<size_t>(i)] = ZvcPartitionEntry{0, kPartitionAreaEndUnset, 0, 0, 0};
}

void CZvcDataFromCamera::RefreshPartitionInnerFrame() {
    if (!partitionsOn_ || !camera_) return;
    int frames = 0;
    WithCamera([&](CCameraControl& c) { return c.GetMaxFrame(frames); });
    // At least one frame is assumed, which keeps the last frame index, frames - 1, from going
    // negative when the read yields 0.
    frames = std::max(frames, 1);
    ZvcPartitionEntry e{};
    {
        std::lock_guard<std::mutex> lock(frameMutex_);
        const ZvcPartitionEntry* current = CurrentPartitionEntry();
        if (!current) return;
        // The entry is copied so that the lock is released before the camera calls and
        // SetInnerFrame.
        e = *current;
    }
    const int a = std::max(e.AreaStart, 0);
    const int z = std::min(e.AreaEnd, frames - 1);
    int mode = 0;
    WithCamera([&](CCameraControl& c) { return c.GetTriggerMode(mode); });
    const int t = std::max(TriggerFrameOf(mode, frames), 0);
    // Starts on the trigger, moved into the area: with 1000 frames, area 200 to 999 and trigger 0,
    // it gives 200. The min/max form also copes with a start beyond the end, giving the end, where
    // std::clamp would be undefined.
    const int c = std::min(std::max(a, t), z);
    FRAME_PARAMS f{};
    f.End = frames - 1;
    f.Total = frames;
    f.AreaStart = a;
    f.AreaEnd = z;
    f.Current = c;
    f.Trigger = t;
    f.Key = e.Key;
    SetInnerFrame(f);
    SetUseKeyFrame(e.UseKeyFrame);
}

void CZvcDataFromCamera::UpdatePartitionInnerFrame(int number) {
    if (!camera_ || number < 1 || number > partitionCount_) return;
    // Partition data can be read only for the selected partition, so the camera is switched to it
    // and then back. Both switches go through SetPartition with all its effects, including the
    // cleared side-data flags.
    int previous = 0;
    WithCamera([&](CCameraControl& c) { return c.GetPartition(previous); });
    SetPartition(number);
    int frames = 0;
    WithCamera([&](CCameraControl& c) { return c.GetMaxFrame(frames); });
    frames = std::max(frames, 1);
    int mode = 0;
    WithCamera([&](CCameraControl& c) { return c.GetTriggerMode(mode); });
    const int t = TriggerFrameOf(mode, frames);
    SetPartition(previous);
    // Locked only after switching back, since SetPartition locks the same mutex and would
    // deadlock.
    std::lock_guard<std::mutex> lock(frameMutex_);
    if (number - 1 >= static_cast<int>(partitionTable_.size())) return;
    ZvcPartitionEntry& e = partitionTable_[static_cast<size_t>(number - 1)];
    // Only an unset end is filled in, so an area chosen earlier survives; the trigger is replaced
    // each time.
    if (e.AreaEnd == kPartitionAreaEndUnset) e.AreaEnd = frames - 1;
    e.Trigger = t;
}

void CZvcDataFromCamera::GetPartitionDisplayFrame(int* starts, int* ends, int count) {
    if (!starts || !ends) return;
    std::lock_guard<std::mutex> lock(frameMutex_);
    const int n = std::min({count, partitionCount_, static_cast<int>(partitionTable_.size())});
    for (int i = 0; i < n; ++i) {
        const ZvcPartitionEntry& e = partitionTable_[static_cast<size_t>(i)];
        if (e.AreaEnd == kPartitionAreaEndUnset) {
            starts[i] = 0;
            ends[i] = kPartitionAreaEndUnset;
            continue;
        }
        // Frames are shown relative to the key or trigger frame, which counts as 1, with no frame
        // 0. With base 100, an area of 0 to 299 becomes -100 to 200. The 64-bit type keeps the
        // subtraction from overflowing.
        const int64_t base = e.UseKeyFrame ? e.Key : e.Trigger;
        const int64_t a = e.AreaStart < 1 ? 0 : e.AreaStart;
        starts[i] = static_cast<int>(a - base + (a >= base ? 1 : 0));
        ends[i] = static_cast<int>(e.AreaEnd - base + (e.AreaEnd >= base ? 1 : 0));
    }
}

int CZvcDataFromCamera::UpdateEventFrameList() {
    if (!camera_ || !CopyCameraParamsEx().HaveEventFrame) return 0;
    // Cleared before reading, so after a failure midway the count covers only the markers read so
    // far.
    header_.eventMarkerCount = 0;
    const int code = TriggerCode(header_.triggerMode);
    const int n = header_.randomFrames;
    for (int i = 0; i < kCihMaxEventMarkers; ++i) {
        int f = 0, k = 0;
        const int status = WithCamera([&](CCameraControl& c) {
            return c.ExtraCommand(84, static_cast<uintptr_t>(i), reinterpret_cast<uintptr_t>(&f),
                                  reinterpret_cast<uintptr_t>(&k));
        });
        if (!Forward(status)) return 0;
        int frame = f;
        if (f != 0 && k >= 1) {
            // In a frame within a later random block, k is the block number from 1 and f the
            // offset. With n = 100, k = 3 and f = 5, TRIGGER_RANDOM gives 205. For
            // TRIGGER_RANDOM_CENTER, k = 2 and f = -10 give 50 - 10 + 100 + 1 = 141.
            const bool back = f < 0 && k >= 2;
            switch (code) {
            case TRIGGER_RANDOM:
            case TRIGGER_RANDOM_RESET:
                frame = n * (k - 1) + f;
                break;
            case TRIGGER_RANDOM_CENTER:
                frame = n / 2 + f + n * (k - 1) + (back ? 1 : 0);
                break;
            case TRIGGER_RANDOM_MANUAL:
                frame = n * (k - 1) + header_.randomMFrames2 + f + (back ? 1 : 0);
                break;
            default:
                break;
            }
        }
        header_.eventFrames[i] = frame;
        // The count reaches to the last non-zero marker, so zeros may lie inside it: 12, 0, 40 and
        // then zeros give 3.
        if (f != 0) header_.eventMarkerCount = i + 1;
    }
    return 1;
}

// Matches the slots to partitionCount_: surplus ones are freed, missing ones created, and existing
// texts kept. If memory runs out the slot stays null, which the readers below allow for.
void CZvcDataFromCamera::ReAllocPartitionCommentTextBuffer() {
    if (!partitionsOn_) return;
    for (int i = 0; i < kMaxPartitions; ++i) {
        auto& slot = partitionComments_[static_cast<size_t>(i)];
        if (i >= partitionCount_) {
            slot.reset();
        } else if (!slot) {
            try {
                slot = std::make_unique<char[]>(kTextBytes);  // the empty text
            } catch (const std::bad_alloc&) {
                slot.reset();
            }
        }
    }
}

void CZvcDataFromCamera::FreePartitionCommentTextBuffer() {
    if (!partitionsOn_) return;
    for (auto& slot : partitionComments_) slot.reset();
}

void CZvcDataFromCamera::RefreshPartitionCommentText() {
    if (!partitionsOn_ || currentPartition_ < 0 || currentPartition_ >= partitionCount_ ||
        currentPartition_ >= kMaxPartitions)
        return;
    if (const auto& text = partitionComments_[static_cast<size_t>(currentPartition_)]) {
        // Copies at most kTextBytes - 1 characters to leave room for the terminator, so the
        // header's field must hold kTextBytes. A null slot leaves the header text unchanged.
        const size_t n = strnlen(text.get(), kTextBytes - 1);
        std::memcpy(header_.commentText, text.get(), n);
        header_.commentText[n] = '\0';
    }
}

char* CZvcDataFromCamera::GetPartitionCommentBuffer(int index) {
    if (index < 0 || index >= kMaxPartitions) return nullptr;
    // The slot keeps ownership: the pointer ends with the slot when the count shrinks or the
    // buffers are freed. It is null for a slot without a buffer.
    return partitionComments_[static_cast<size_t>(index)].get();
}
