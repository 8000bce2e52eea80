/*
 * Reads one channel of a TRVA buffer as plot integers. GetValue answers the test channels first,
 * since they need no buffer, then splits the index into frame and sample and asks the buffer for
 * the reading. The setters just store their arguments, so an unknown channel or absent buffer
 * shows up as a failure of GetValue.
 */
#include "ToolKit/TQGraph/tqgraph_trva_source.h"

#include <cmath>

#include "ToolKit/TQGraph/tqgraph_value.h"

int TQGraphTrvaSource::SetBuffer(TQGraphTrvaBuffer* buffer) {
    // The source does not own the buffer, which must stay alive while values are read.
    buffer_ = buffer;
    return TQGRAPH_OK;
}

int TQGraphTrvaSource::SetChannel(int channel) {
    channel_ = channel;
    return TQGRAPH_OK;
}

TQGraphTrvaAnalogSource::~TQGraphTrvaAnalogSource() = default;

int TQGraphTrvaAnalogSource::GetValue(int index, int* value) {
    if (!value) return TQGRAPH_FAILED;
    // The test signals step 0.1 (single precision) per index.
    const double angle = static_cast<double>(static_cast<float>(index) * 0.1f) *
                         kTQGraphTestSignalFactor;
    // Index 10 gives the angle 1 / 3.14, about 0.318; its sine 0.313 becomes 31.
    if (Channel() == -1) return TQGraphHundredths(std::sin(angle), value);
    if (Channel() == -2) return TQGraphHundredths(std::cos(angle), value);

    const TQGraphTrvaBuffer* buffer = Buffer();
    if (!buffer) return TQGRAPH_FAILED;
    int frame = 0;
    int sample = 0;
    SplitIndex(index, &frame, &sample);
    float volts = 0.0f;
    int result = TQGRAPH_FAILED;
    switch (Channel()) {
    case 1: result = buffer->GetAnalogA(frame, sample, &volts); break;
    case 2: result = buffer->GetAnalogB(frame, sample, &volts); break;
    case 3: result = buffer->GetAnalogC(frame, sample, &volts); break;
    case 4: result = buffer->GetAnalogD(frame, sample, &volts); break;
    default: return TQGRAPH_FAILED;
    }
    if (result != TQGRAPH_OK) return result;
    // Truncation is toward zero: -1.239 V becomes -123.
    return TQGraphHundredths(volts, value);
}

int TQGraphTrvaAnalogSource::GetPlotKind(int* kind) {
    if (!kind) return TQGRAPH_FAILED;
    *kind = TQGRAPH_LINE_PLOT;
    return TQGRAPH_OK;
}

// The inherited default, channel 0, is one that GetValue rejects.
TQGraphTrvaDigitalSource::TQGraphTrvaDigitalSource() { SetChannel(1); }

TQGraphTrvaDigitalSource::~TQGraphTrvaDigitalSource() = default;

int TQGraphTrvaDigitalSource::GetValue(int index, int* value) {
    if (!value) return TQGRAPH_FAILED;
    if (Channel() == -1) {
        const double angle = static_cast<double>(static_cast<float>(index) * 0.01f) *
                             kTQGraphTestSignalFactor;
        return TQGraphHundredths(std::sin(angle), value);
    }
    if (Channel() == -2) {
        *value = 0;
        return TQGRAPH_OK;
    }
    const TQGraphTrvaBuffer* buffer = Buffer();
    if (!buffer || Channel() < 1 || Channel() > 6) return TQGRAPH_FAILED;
    int frame = 0;
    int sample = 0;
    SplitIndex(index, &frame, &sample);
    int bit = 0;
    // Channels count from 1 and bits from 0, so channel 6 reads bit 5.
    const int result = buffer->GetDigital(frame, sample, &bit, Channel() - 1);
    if (result != TQGRAPH_OK) return result;
    *value = 10 * bit;
    return TQGRAPH_OK;
}

// The answer follows the current channel, so ask again after SetChannel. The sine of channel -1
// runs from -100 to 100 instead of switching between two levels.
int TQGraphTrvaDigitalSource::GetPlotKind(int* kind) {
    if (!kind) return TQGRAPH_FAILED;
    *kind = Channel() == -1 ? TQGRAPH_LINE_PLOT : TQGRAPH_STEP_PLOT;
    return TQGRAPH_OK;
}
