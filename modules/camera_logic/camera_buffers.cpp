/*
 * Makes and releases one camera's buffers; those already holding entries keep their contents, and
 * `reference` is left to the open sequence.
 */
#include "modules/camera_logic/camera_buffers.h"

void CameraBuffers::AllocateMissing() {
    if (rawFrame.empty()) rawFrame.assign(kSensorEntries, 0);
    for (auto& t : toneTable10)
        if (t.empty()) t.assign(kToneTableEntries, 0);
    for (auto& t : toneTable8)
        if (t.empty()) t.assign(kToneTableEntries, 0);
    for (auto& t : cameraToneTable)
        if (t.empty()) t.assign(kToneTableEntries, 0);
    if (blackLevel.empty()) blackLevel.assign(kSensorEntries, 0);
    if (pixelGain.empty()) pixelGain.assign(kSensorEntries, 0);
}

// Move-assigning an empty object releases the vectors' storage, which clear() would keep.
void CameraBuffers::Free() { *this = CameraBuffers{}; }
