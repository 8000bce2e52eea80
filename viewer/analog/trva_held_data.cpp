/*
 * Takes a snapshot of a recording's TRVA state and compares two snapshots field by field, so a
 * reader can tell when its borrowed record pointer must be fetched again.
 */
#include "viewer/analog/trva_held_data.h"

#include "recording_container/zvc_data.h"

TrvaHeldData HeldTrvaData(CZvcData* recording, bool camera) {
    TrvaHeldData held;
    if (!recording) return held;
    held.recording = recording;
    held.records = recording->GetTrvaBuffer();
    // Without a buffer the count is zero whatever the recording reports, so a nonzero count
    // implies a records pointer.
    held.count = held.records ? recording->GetTrvaFrameCount() : 0;
    held.frames = camera ? recording->GetTrvaIrigDownloadedFrame() : recording->GetInnerFrame();
    held.generation = recording->GetTrvaGeneration();
    return held;
}

bool SameTrvaData(const TrvaHeldData& now, const TrvaHeldData& before) {
    return now.recording == before.recording && now.records == before.records && now.count == before.count &&
           now.generation == before.generation &&
           now.frames.Start == before.frames.Start && now.frames.End == before.frames.End &&
           now.frames.Total == before.frames.Total && now.frames.Trigger == before.frames.Trigger;
}
