/*
 * Gives bounds-checked reads from recording memory that belongs to someone else. SetBuffer stores
 * a pointer together with its extent, and the getters test their indices against that extent
 * before touching memory. A failed read answers TQGRAPH_FAILED and leaves the output as it was.
 */
#include "ToolKit/TQGraph/tqgraph_buffers.h"

#include "ToolKit/TQGraph/tqgraph_types.h"

TQGraphTrvaBuffer::~TQGraphTrvaBuffer() = default;

int TQGraphTrvaBuffer::SetBuffer(const TRVA_PARAMS* records, int count) {
    records_ = records;
    // A count of 0 makes Record() refuse every frame. HasBuffer() looks at the pointer alone, so
    // it can be true while there is nothing to read.
    count_ = (records && count > 0) ? count : 0;
    return TQGRAPH_OK;
}

// The one bounds check behind the digital and analog getters. It returns the whole record; the
// sample is only validated here, and the caller then uses it as an array index.
const TRVA_PARAMS* TQGraphTrvaBuffer::Record(int frame, int sample) const {
    if (!records_ || frame < 0 || frame >= count_ || sample < 0 || sample >= TRVA_SAMPLES)
        return nullptr;
    return &records_[frame];
}

// For a digital byte of 5, bit 2 gives (5 >> 2) & 1 = 1 and bit 1 gives 0.
int TQGraphTrvaBuffer::GetDigital(int frame, int sample, int* bit, int n) const {
    const TRVA_PARAMS* record = Record(frame, sample);
    if (!record || !bit || n < 0 || n > 7) return TQGRAPH_FAILED;
    *bit = (record->digital[sample] >> n) & 1;
    return TQGRAPH_OK;
}

namespace {

// The member pointer picks the channel array, so the four getters share one body. A null record is
// how an out-of-range index arrives here.
int ReadAnalog(const TRVA_PARAMS* record, const float (TRVA_PARAMS::*channel)[TRVA_SAMPLES],
               int sample, float* value) {
    if (!record || !value) return TQGRAPH_FAILED;
    *value = (record->*channel)[sample];
    return TQGRAPH_OK;
}

}  // namespace

int TQGraphTrvaBuffer::GetAnalogA(int frame, int sample, float* value) const {
    return ReadAnalog(Record(frame, sample), &TRVA_PARAMS::analogA, sample, value);
}
int TQGraphTrvaBuffer::GetAnalogB(int frame, int sample, float* value) const {
    return ReadAnalog(Record(frame, sample), &TRVA_PARAMS::analogB, sample, value);
}
int TQGraphTrvaBuffer::GetAnalogC(int frame, int sample, float* value) const {
    return ReadAnalog(Record(frame, sample), &TRVA_PARAMS::analogC, sample, value);
}
int TQGraphTrvaBuffer::GetAnalogD(int frame, int sample, float* value) const {
    return ReadAnalog(Record(frame, sample), &TRVA_PARAMS::analogD, sample, value);
}

TQGraphWaveBuffer::~TQGraphWaveBuffer() = default;

int TQGraphWaveBuffer::SetBuffer(const double* data, int samplesPerChannel, int channels,
                                 int samplingRate, int frameRate) {
    // An unusable table clears pointer and extents together, so GetCell refuses everything. The
    // two rates are stored either way.
    const bool usable = data && samplesPerChannel > 0 && channels > 0;
    data_ = usable ? data : nullptr;
    samplesPerChannel_ = usable ? samplesPerChannel : 0;
    channels_ = usable ? channels : 0;
    samplingRate_ = samplingRate;
    frameRate_ = frameRate;
    return TQGRAPH_OK;
}

int TQGraphWaveBuffer::GetCell(int sample, int channel, double* value) const {
    // A sample past the end must be refused even where memory exists, since it would read the next
    // channel's first values.
    if (!data_ || !value || sample < 0 || sample >= samplesPerChannel_ || channel < 0 ||
        channel >= channels_)
        return TQGRAPH_FAILED;
    // The product is formed in size_t because a large table can exceed int. With 1000 samples per
    // channel, sample 5 of channel 2 is at 2005.
    const size_t at = static_cast<size_t>(sample) +
                      static_cast<size_t>(channel) * static_cast<size_t>(samplesPerChannel_);
    *value = data_[at];
    return TQGRAPH_OK;
}
