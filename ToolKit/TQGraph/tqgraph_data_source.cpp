/*
 * Holds the drawing settings that data sources have in common, with plain setters that store
 * without checking. The getters go through one helper, so a null output pointer is answered with
 * TQGRAPH_FAILED. Values and plot kind are left to derived classes.
 */
#include "ToolKit/TQGraph/tqgraph_data_source.h"

TQGraphDataSource::~TQGraphDataSource() = default;

namespace {

// The value is passed by copy and written only when there is somewhere to put it.
template <typename T>
int Give(T* out, T value) {
    if (!out) return TQGRAPH_FAILED;
    *out = value;
    return TQGRAPH_OK;
}

}  // namespace

int TQGraphDataSource::GetOffset(int* offset) { return Give(offset, offset_); }
int TQGraphDataSource::SetOffset(int offset) {
    offset_ = offset;
    return TQGRAPH_OK;
}
int TQGraphDataSource::GetColor(COLORREF* color) { return Give(color, color_); }
int TQGraphDataSource::SetColor(COLORREF color) {
    color_ = color;
    return TQGRAPH_OK;
}
int TQGraphDataSource::GetWidth(int* width) { return Give(width, width_); }
int TQGraphDataSource::SetWidth(int width) {
    width_ = width;
    return TQGRAPH_OK;
}
int TQGraphDataSource::GetVisible(BOOL* visible) { return Give(visible, visible_); }
int TQGraphDataSource::SetVisible(BOOL visible) {
    visible_ = visible;
    return TQGRAPH_OK;
}
int TQGraphDataSource::SetId(int id) {
    id_ = id;
    return TQGRAPH_OK;
}
int TQGraphDataSource::GetId(int* id) { return Give(id, id_); }
