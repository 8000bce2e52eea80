// Sources over one channel of a recording's TRVA data. Their index is
// inner frame x 10 + sample. Channels -1 and -2 are built-in test signals.
#pragma once

#include "ToolKit/TQGraph/tqgraph_buffers.h"
#include "ToolKit/TQGraph/tqgraph_data_source.h"

class TQGraphTrvaSource : public TQGraphDataSource {
public:
    int SetBuffer(TQGraphTrvaBuffer* buffer);
    int SetChannel(int channel);

protected:
    // The accessor when it holds a buffer, else null.
    const TQGraphTrvaBuffer* Buffer() const {
        return (buffer_ && buffer_->HasBuffer()) ? buffer_ : nullptr;
    }
    int Channel() const { return channel_; }
    void SplitIndex(int index, int* frame, int* sample) const {
        *frame = index / TRVA_SAMPLES;
        *sample = index % TRVA_SAMPLES;
    }

private:
    TQGraphTrvaBuffer* buffer_ = nullptr;
    int channel_ = 0;
};

// Analog channel 1-4 = A-D, values in hundredths of a volt; a line plot.
class TQGraphTrvaAnalogSource : public TQGraphTrvaSource {
public:
    ~TQGraphTrvaAnalogSource() override;
    int GetValue(int index, int* value) override;
    int GetPlotKind(int* kind) override;
};

// Digital channel 1-6, values 0 or 10; a step plot (the sine test signal,
// channel -1, a line plot).
class TQGraphTrvaDigitalSource : public TQGraphTrvaSource {
public:
    TQGraphTrvaDigitalSource();
    ~TQGraphTrvaDigitalSource() override;
    int GetValue(int index, int* value) override;
    int GetPlotKind(int* kind) override;
};
