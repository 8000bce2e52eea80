/*
 * Translates between the single running index that positions a frame and the frame and sample
 * numbers its callers use. The setters fold their arguments into one index for SetPosition. The
 * hit tests let TQGraphFrame::HitTest fill in index and value, then derive the remaining fields,
 * and a failed base test returns before that.
 */
#include "ToolKit/TQGraph/tqgraph_frame.h"
#include "ToolKit/TQGraph/tqgraph_value.h"

TQGraphPlotFrame::~TQGraphPlotFrame() = default;

int TQGraphPlotFrame::SetCurrentFrame(int frame) {
    return SetPosition(
        TQGraphClampToInt(static_cast<long long>(frame) * TQGRAPH_SAMPLES_PER_FRAME));
}

int TQGraphPlotFrame::SetCurrentSample(int frame, int sample) {
    return SetPosition(TQGraphClampToInt(
        static_cast<long long>(frame) * TQGRAPH_SAMPLES_PER_FRAME + sample));
}

int TQGraphPlotFrame::HitTest(int x, int y, TQGraphTrvaHitInfo* info) {
    if (!info) return TQGRAPH_FAILED;
    *info = TQGraphTrvaHitInfo{};
    const int result = TQGraphFrame::HitTest(x, y, info);
    if (result != TQGRAPH_OK) return result;
    // Index 37 gives frame 3, sample 7.
    info->frame = info->index / TQGRAPH_SAMPLES_PER_FRAME;
    info->sample = info->index % TQGRAPH_SAMPLES_PER_FRAME;
    info->sampleValue = info->value;
    return result;
}

TQGraphWaveFrame::~TQGraphWaveFrame() = default;

int TQGraphWaveFrame::SetCurrentSample(int sample) { return SetPosition(sample); }

int TQGraphWaveFrame::HitTest(int x, int y, TQGraphWaveHitInfo* info) {
    if (!info) return TQGRAPH_FAILED;
    *info = TQGraphWaveHitInfo{};
    const int result = TQGraphFrame::HitTest(x, y, info);
    if (result != TQGRAPH_OK) return result;
    info->sample = info->index;
    // Multiplying before dividing keeps the precision: index 150 with frameRate_ 30 and
    // samplingRate_ 1000 gives 4500 / 1000, so frame 4.
    info->frame = TQGraphClampToInt(static_cast<long long>(info->index) * frameRate_ / samplingRate_);
    info->sampleValue = info->value;
    return result;
}
