// A source over one channel (0-based) of an analog wave data table; its
// index is the sample. Channels -1 and -2 are built-in test signals.
#pragma once

#include "ToolKit/TQGraph/tqgraph_buffers.h"
#include "ToolKit/TQGraph/tqgraph_data_source.h"

class TQGraphWaveSource : public TQGraphDataSource {
public:
    ~TQGraphWaveSource() override;

    int SetBuffer(TQGraphWaveBuffer* buffer);
    int SetChannel(int channel);

    // The channel's value x 100, truncated toward zero; a line plot.
    int GetValue(int index, int* value) override;
    int GetPlotKind(int* kind) override;

private:
    TQGraphWaveBuffer* buffer_ = nullptr;
    int channel_ = 0;
};
