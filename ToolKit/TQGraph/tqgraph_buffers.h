// The small accessors the data sources read through. Neither copies data:
// the owner hands them its buffers (and hands them again whenever its data
// changes) and keeps the data alive while they point at it. Each accessor
// knows how many records or samples its buffer holds and refuses indices
// outside it.
#pragma once

#include "driver_api/trva_irig_records.h"

// A recording's TRVA buffer: one TRVA_PARAMS record per inner frame.
class TQGraphTrvaBuffer {
public:
    virtual ~TQGraphTrvaBuffer();

    // records may be null (no TRVA data); count is the number of records.
    int SetBuffer(const TRVA_PARAMS* records, int count);
    bool HasBuffer() const { return records_ != nullptr; }

    // *bit = 1 when bit n (0-7) of the digital byte of that sample is set,
    // else 0. 1 for a frame, sample or bit outside the buffer.
    int GetDigital(int frame, int sample, int* bit, int n) const;
    // The analog A/B/C/D value (volts) of that sample; 1 outside the buffer.
    int GetAnalogA(int frame, int sample, float* value) const;
    int GetAnalogB(int frame, int sample, float* value) const;
    int GetAnalogC(int frame, int sample, float* value) const;
    int GetAnalogD(int frame, int sample, float* value) const;

private:
    const TRVA_PARAMS* Record(int frame, int sample) const;

    const TRVA_PARAMS* records_ = nullptr;
    int count_ = 0;
};

// An analog wave data table: channel-major, channel c's samples first to
// last, then channel c + 1's; samples per channel is the stride.
class TQGraphWaveBuffer {
public:
    virtual ~TQGraphWaveBuffer();

    // The table must hold samplesPerChannel x channels values.
    int SetBuffer(const double* data, int samplesPerChannel, int channels, int samplingRate,
                  int frameRate);
    bool HasBuffer() const { return data_ != nullptr; }

    // data[sample + channel x samples per channel]; 1 outside the table.
    int GetCell(int sample, int channel, double* value) const;

    int SamplesPerChannel() const { return samplesPerChannel_; }
    int Channels() const { return channels_; }
    int SamplingRate() const { return samplingRate_; }
    int FrameRate() const { return frameRate_; }

private:
    const double* data_ = nullptr;
    int samplesPerChannel_ = 0;
    int channels_ = 0;
    int samplingRate_ = 0;
    int frameRate_ = 0;
};
