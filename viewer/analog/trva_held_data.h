// What a recording holds of TRVA data for a graph that reads it: the buffer
// of records (owned by the recording and valid only until it makes the
// buffer anew, as a longer recording or a viewer opening another file does),
// the records in it and the frames holding data. A reader keeps what it took
// and, before it reads the records again, compares it with what the
// recording holds now.
#pragma once

#include "camera_control/camera/camera_params.h"
#include "driver_api/trva_irig_records.h"

class CZvcData;

struct TrvaHeldData {
    CZvcData* recording = nullptr;
    const TRVA_PARAMS* records = nullptr;
    int count = 0;           // records the buffer holds
    FRAME_PARAMS frames{};   // inner frames holding data
    unsigned generation = 0;  // the recording's count of new records
};

// What `recording` holds now: a camera's frames holding data are those whose
// TRVA data was downloaded, a recording from disk has them in every frame.
// Nothing without a recording.
TrvaHeldData HeldTrvaData(CZvcData* recording, bool camera);

// True when data taken as `before` is still what `now` says: the same
// recording, buffer and record count, the same frames holding data, and no
// records made or filled anew since (a new buffer may take the old one's
// address and size).
bool SameTrvaData(const TrvaHeldData& now, const TrvaHeldData& before);
