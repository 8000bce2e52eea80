#include "viewer/shell/control_bar.h"

#include <QWidget>

CKDXControlBar::CKDXControlBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("119"));
    setWindowTitle(QStringLiteral("Control Tab"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setWidget(new QWidget(this));
}

void CKDXControlBar::InitControls() { initialised_ = true; }

void CKDXControlBar::SetActivePage(int page) {
    if (page >= 0 && page <= 2) activePage_ = page;
    // 3: the active page again.
}

int CKDXControlBar::SetData(CZvcData* data, int flag) {
    data_ = data;
    dataFlag_ = flag;
    if (!data) mode_ = 0;
    return 1;
}

void CKDXControlBar::SetMode(int mode) { mode_ = mode; }

void CKDXControlBar::SetCurrentFrame(int frame) { currentFrame_ = frame; }

int CKDXControlBar::SetPlayArea(int start, int end, int current) {
    areaStart_ = start;
    areaEnd_ = end;
    if (current != -1) areaCurrent_ = current;
    return mode_ == 2 ? 1 : 0;
}

void CKDXControlBar::GetPlayArea(int* start, int* end, int* current) const {
    if (start) *start = areaStart_;
    if (end) *end = areaEnd_;
    if (current) *current = areaCurrent_;
}

CKDXControlBar::FrameBox* CKDXControlBar::Box(int id) {
    switch (id) {
    case kCurrentFrameBox: return &boxes_[0];
    case kFirstFrameBox: return &boxes_[1];
    case kLastFrameBox: return &boxes_[2];
    default: return nullptr;
    }
}

const CKDXControlBar::FrameBox* CKDXControlBar::Box(int id) const {
    return const_cast<CKDXControlBar*>(this)->Box(id);
}

void CKDXControlBar::SetEditNumber(int id, int value) {
    if (FrameBox* box = Box(id)) box->value = value;
}

int CKDXControlBar::GetEditNumber(int id) const {
    const FrameBox* box = Box(id);
    return box ? box->value : 0;
}

void CKDXControlBar::SetEditRange(int id, int upper, int lower) {
    if (FrameBox* box = Box(id)) {
        box->lower = lower;
        box->upper = upper;
    }
}
