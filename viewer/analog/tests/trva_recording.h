// A recording in memory with TRVA data on every frame: analog A a quarter
// of the frame number plus a hundredth of the sample, analog B its
// negative, digital the frame number's low six bits.
#pragma once

#include "camera_control/files/cih.h"
#include "recording_container/tests/support/test_recording.h"

class TrvaRecording : public zvctest::TestRecording {
public:
    bool Make(int frames, int trigger = 0) {
        if (!SetFrames(frames, 8, 4, 8, trigger)) return false;
        trvaRecords_.assign(static_cast<size_t>(frames), TRVA_PARAMS{});
        trvaLoaded_.assign(static_cast<size_t>(frames), 1);
        for (int f = 0; f < frames; ++f) {
            TRVA_PARAMS& r = trvaRecords_[static_cast<size_t>(f)];
            for (int s = 0; s < TRVA_SAMPLES; ++s) {
                r.analogA[s] = static_cast<float>(f) / 4.0f + static_cast<float>(s) / 100.0f;
                r.analogB[s] = -r.analogA[s];
                r.digital[s] = static_cast<uint8_t>(f & 0x3F);
            }
        }
        header_.trvaMode = CIH_TRVA_FILE;
        return true;
    }
};
