// A data source gives a graph frame one integer value per index and says
// how it is drawn: plot kind, pen colour and width, visibility and the
// vertical offset added to its values (which stacks digital traces).
#pragma once

#include "ToolKit/TQGraph/tqgraph_types.h"

class TQGraphDataSource {
public:
    TQGraphDataSource() = default;
    TQGraphDataSource(const TQGraphDataSource&) = delete;
    TQGraphDataSource& operator=(const TQGraphDataSource&) = delete;
    virtual ~TQGraphDataSource();

    // 0 with the value at the index, 1 (value untouched) when the source
    // cannot give one.
    virtual int GetValue(int index, int* value) = 0;
    // TQGRAPH_LINE_PLOT or TQGRAPH_STEP_PLOT.
    virtual int GetPlotKind(int* kind) = 0;

    virtual int GetOffset(int* offset);
    virtual int SetOffset(int offset);
    virtual int GetColor(COLORREF* color);
    virtual int SetColor(COLORREF color);
    virtual int GetWidth(int* width);
    virtual int SetWidth(int width);
    virtual int GetVisible(BOOL* visible);
    virtual int SetVisible(BOOL visible);
    virtual int SetId(int id);
    virtual int GetId(int* id);

private:
    int id_ = -1;
    int offset_ = 0;
    COLORREF color_ = TQGraphRgb(255, 0, 0);
    int width_ = 1;
    BOOL visible_ = 1;
};
