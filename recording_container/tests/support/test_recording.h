// TestRecording: a recording container for tests whose frames carry their
// number. Every row of a frame starts with the frame's inner number (32-bit,
// little-endian) and its other bytes are (frame + row) & 0xFF, so a test
// can tell from any row which frame it sees and whether rows were turned.
#pragma once

#include <cstdint>

#include "recording_container/zvc_data.h"

namespace zvctest {

class TestRecording : public CZvcData {
public:
    // camera: registers as a camera container (is-camera flag 1).
    explicit TestRecording(bool camera = false) : camera_(camera) {}
    // The threads stop while this recording's operations still exist.
    ~TestRecording() override { StopThreads(); }

    // CZvcData::Init, then the is-camera flag of the registry entry.
    int Init(HWND owner, HWND second = 0);

    // Describes frames of width x height at 8 or 24 bits, makes the image
    // and 16-bit buffers, and sets the frame record to frames 0 ... count - 1
    // with the given trigger frame; the recording then holds data.
    bool SetFrames(int count, int width, int height, int bitCount, int trigger = 0);

    // Fills a buffer laid out like the image buffer with one frame.
    static void FillFrame(BYTE* bits, int frame, int width, int height, int bitCount);
    // The frame number at the start of a row.
    static int32_t FrameNumberOfRow(const BYTE* row);

    // ---- Virtual operations ----
    int SetDisplayImageData(int frame) override;
    int SetSaveImageData(int frame) override { return SetDisplayImageData(frame); }
    int SetSave16BitImageData(int frame) override;
    int SetFrame(int) override { return 0; }  // no monitor output
    int IsLive() override { return 0; }
    int IsLiveThread() override { return 0; }
    int IsMultiLiveThread() override { return 0; }
    uint32_t IsKindOf() override { return camera_ ? 1 : 2; }
    int ExportTrvaIrigData(const char*, int, int, int, int) override { return 0; }
    int ExportTrvaIsoTypeData(const char*, int, int, int) override { return 0; }
    int LoadDataFromDevice(int frame) override { return SetDisplayImageData(frame); }
    int Load16BitDataFromDevice(int frame) override { return SetSave16BitImageData(frame); }

    // ---- Reach into the container for tests ----
    using CZvcData::ReportError;
    using CZvcData::TriggerSymbolOnAVI;
    // The play thread's id (0 when none was started).
    DWORD PlayThreadId() const { return workerThread_ ? workerThread_->Id() : 0; }
    DWORD LiveThreadId() const { return liveWorkerThread_ ? liveWorkerThread_->Id() : 0; }
    int LiveThreadPriority() const { return liveWorkerThread_ ? liveWorkerThread_->Priority() : 0; }
    using CZvcData::StorePlayParam;
    void SetAviFrames(int on) { aviFrames_ = on; }
    void SetRecordRate(int rate) { movie_.RecordRate = rate; }
    void SetSkip(int skip) { StorePlayParam(4, skip); }
    // Partitions on with `count` entries {0, unset, 0, 0, 0}, the current
    // one 0-based, and a comment text for each.
    void SetPartitions(int count, int current);
    const ZvcPartitionEntry& PartitionEntry(int index) const { return partitionTable_.at(index); }
    const char* PartitionComment(int index) const { return partitionComments_.at(index).get(); }
    CSaveProgressDlg& ProgressDialog() { return *progressDlg_; }

private:
    bool camera_;
};

}  // namespace zvctest
