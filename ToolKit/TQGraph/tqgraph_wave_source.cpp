/*
 * Reads one channel of a wave table as plot integers, the index being the sample. Test channels
 * are answered before the buffer check and so work with no buffer set. The buffer is not owned and
 * must outlive its use here.
 */
#include "ToolKit/TQGraph/tqgraph_wave_source.h"

#include <cmath>

#include "ToolKit/TQGraph/tqgraph_value.h"

TQGraphWaveSource::~TQGraphWaveSource() = default;

int TQGraphWaveSource::SetBuffer(TQGraphWaveBuffer* buffer) {
    buffer_ = buffer;
    return TQGRAPH_OK;
}

int TQGraphWaveSource::SetChannel(int channel) {
    channel_ = channel;
    return TQGRAPH_OK;
}

int TQGraphWaveSource::GetValue(int index, int* value) {
    if (!value) return TQGRAPH_FAILED;
    const double angle = index * kTQGraphTestSignalFactor;
    // Index 1 gives sin(0.318), about 0.313, so 31.
    if (channel_ == -1) return TQGraphHundredths(std::sin(angle), value);
    if (channel_ == -2) return TQGraphHundredths(std::cos(angle), value);
    if (!buffer_) return TQGRAPH_FAILED;
    double cell = 0.0;
    const int result = buffer_->GetCell(index, channel_, &cell);
    // A failed read passes on GetCell's code and leaves value untouched.
    if (result != TQGRAPH_OK) return result;
    return TQGraphHundredths(cell, value);
}

int TQGraphWaveSource::GetPlotKind(int* kind) {
    if (!kind) return TQGRAPH_FAILED;
    *kind = TQGRAPH_LINE_PLOT;
    return TQGRAPH_OK;
}
