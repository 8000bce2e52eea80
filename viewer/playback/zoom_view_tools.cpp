// The mouse tools of the image view: cross-hair and tool cursor (mode 0),
// linear zoom (4), the LUT tools (7 gamma, 8 contrast, 9 brightness), the
// area tools that report a rectangle to the window (10-13, 15), the moved
// safety area (14), and the multi-lock hand-over of moves and clicks to the
// window. Modes 1, 2, 3, 5 and 6 are the zoom view's own.
#include <algorithm>

#include <QMouseEvent>

#include "recording_container/zvc_data.h"
#include "viewer/camera/view_messages.h"
#include "viewer/playback/area_tool_geometry.h"
#include "viewer/playback/image_view_host.h"
#include "viewer/playback/view_cursors.h"
#include "viewer/playback/zoom_view.h"

namespace kdx::viewer {

namespace {

// Mode 14 is left out because it reports the safety area it moves, not the dragged rectangle.
bool IsAreaMode(int mode) { return mode == 10 || mode == 11 || mode == 12 || mode == 13 || mode == 15; }

// One axis of the moved safety area (lo .. hi, `size` long) on a sensor
// side of `limit`: moved by d, or stopped at the sensor's edge.
void MoveSpan(LONG& lo, LONG& hi, int d, int size, int limit) {
    // The span keeps its length at the edges. With 10..110, size 100 and limit 640, d = -20 gives
    // 0..100, and d = 600 would end at 710, so it gives 540..640.
    if (lo + d < 0) lo = 0, hi = size;
    else if (hi + d > limit) hi = limit, lo = limit - size;
    else lo += d, hi += d;
}

// The same axis centred on p, kept on the sensor.
void CentreSpan(LONG& lo, LONG& hi, int p, int size, int limit) {
    // With size 100 and limit 640, p = 300 gives 250..350, p = 30 would start at -20 and gives
    // 0..100, and p = 620 would end at 670 and gives 540..640.
    const int half = size / 2;
    if (p - half < 0) lo = 0, hi = size;
    else if (p + half > limit) lo = limit - size, hi = limit;
    else lo = p - half, hi = p + half;
}

}  // namespace

void CKDXZoomView::SetToolMode(int mode) {
    // The base runs first so that the cursors chosen below are the ones that stay; modes not
    // listed keep what the base set.
    CZoomView::SetToolMode(mode);
    switch (mode) {
        case 7: setCursor(MakeViewCursor(ViewCursor::Gamma)); break;
        case 8: setCursor(MakeViewCursor(ViewCursor::Contrast)); break;
        case 9: setCursor(MakeViewCursor(ViewCursor::Brightness)); break;
        case 10:
        case 11:
        case 12:
        case 13:
        case 15: setCursor(MakeViewCursor(ViewCursor::Cross)); break;
        case 14: setCursor(MakeViewCursor(ViewCursor::Move)); break;
        default: break;
    }
}

bool CKDXZoomView::IsBusy(CZvcData* recording) const {
    // The sync play test is asked of the class, not of this recording, so a sync play makes the
    // answer true whichever recording is passed.
    return recording->IsPlay() || CZvcData::IsSyncPlay() || recording->IsLiveThread() ||
           recording->IsMultiLiveThread();
}

void CKDXZoomView::AreaResult(const RECT& area) {
    // The message carries a pointer to this local copy. The receiver has to read it during the
    // call, and writing through it does not alter the caller's rectangle.
    RECT copy = area;
    Send(WM_KDX_ZOOM_RESULT, static_cast<WPARAM>(m_nCameraNo), reinterpret_cast<LPARAM>(&copy));
}

// The auto-exposure dialog's image; without a camera page the sensor size
// of the shot information, else the picture's size.
void CKDXZoomView::AeImageSize(int& width, int& height) const {
    if (AreaToolDialogs* dialogs = host_ ? host_->GetAreaDialogs() : nullptr) {
        dialogs->GetAeImageSize(width, height);
        return;
    }
    // Width sits in the upper 16 bits and height in the lower: 0x02800200 is 640 by 512. The
    // unsigned cast keeps a set top bar bit from being extended as a sign by the shift.
    const uint32_t resolution = static_cast<uint32_t>(m_CameraParams.Resolution);
    width = static_cast<int>(resolution >> 16);
    height = static_cast<int>(resolution & 0xFFFF);
    // One missing side is enough to replace both, so width and height come from the same source.
    if (width <= 0 || height <= 0) {
        width = GetTotalLogicalSize().cx;
        height = GetTotalLogicalSize().cy;
    }
}

// The left and top of m_ptDragRect are the fixed corner and c is the moving one. The auto-exposure
// size is looked up for mode 15 only; the other modes pass zeros.
RECT CKDXZoomView::DragRectFor(POINT c) const {
    int aeWidth = 0;
    int aeHeight = 0;
    if (m_nToolMode == 15) AeImageSize(aeWidth, aeHeight);
    return ConstrainDragRect(m_nToolMode, POINT{m_ptDragRect.left, m_ptDragRect.top}, c,
                             host_ ? host_->GetAreaDialogs() : nullptr, aeWidth, aeHeight);
}

bool CKDXZoomView::IdleAreaFrame(RECT* area) {
    AreaToolDialogs* dialogs = host_ ? host_->GetAreaDialogs() : nullptr;
    return dialogs && dialogs->GetActiveArea(area);
}

// ---- Button down ----

void CKDXZoomView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    lastMouse_ = POINT{at.x(), at.y()};
    if (event->button() == Qt::RightButton) {
        BaseRButtonDown(event);
        // In these two modes a right click ends the action and reports the safety area as it
        // stands. A rectangle being dragged in mode 13 is dropped, because m_ptDragRect is not
        // what is sent.
        if (m_nToolMode == 13 || m_nToolMode == 14) {
            m_bDragging = FALSE;
            m_bSafetyMoving = FALSE;
            AreaResult(m_rcSafetyArea);
            return;
        }
        // The window reads this as a right click: back to tool 0, or its
        // pop-up menu at the screen point.
        const QPoint screen = event->globalPosition().toPoint();
        int point[4] = {screen.x(), screen.y(), 0, 0};
        Send(WM_KDX_ZOOM_RESULT, static_cast<WPARAM>(m_nCameraNo), reinterpret_cast<LPARAM>(point));
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Under multi-lock the window gets the click and this view neither takes the focus nor starts
    // a tool. Mode 3 is exempt, here and in the move handler, so its area can still be dragged in
    // this view.
    if (m_bMultiLock && m_nToolMode != 3) {
        const ViewMouse mouse{lastMouse_, m_nCameraNo};
        Send(WM_KDX_VIEW_CLICK, KeyFlags(event), reinterpret_cast<LPARAM>(&mouse));
        return;
    }
    setFocus(Qt::MouseFocusReason);
    POINT start = lastMouse_;
    ClientToImage(&start, TRUE);
    switch (m_nToolMode) {
        case 0: LeftDownMode0(); return;
        case 4:
            setCursor(MakeViewCursor(ViewCursor::VerticalActive));
            m_ptLinearZoomLast = lastMouse_;
            BaseLButtonDown(event);
            return;
        // The LUT tools keep their reference in client pixels, so the same hand movement has the
        // same effect at every zoom rate.
        case 7: setCursor(MakeViewCursor(ViewCursor::GammaActive)); m_ptLutLast = lastMouse_; return;
        case 8: setCursor(MakeViewCursor(ViewCursor::ContrastActive)); m_ptLutLast = lastMouse_; return;
        case 9: setCursor(MakeViewCursor(ViewCursor::BrightnessActive)); m_ptLutLast = lastMouse_; return;
        case 10:
        case 13:
            m_bDragging = TRUE;
            // The rectangle starts empty at the pressed image point, so a release without a move
            // reports equal left and right, top and bottom.
            m_ptDragRect = RECT{start.x, start.y, start.x, start.y};
            setCursor(MakeViewCursor(ViewCursor::Cross));
            return;
        case 11:
        case 12:
        case 15: {
            if (m_nToolMode == 15) {
                int w = 0;
                int h = 0;
                AeImageSize(w, h);
                start = AeAreaStart(start, w, h);
            } else {
                start = VariableAreaStart(start);
            }
            m_bDragging = TRUE;
            // The anchor must be stored before DragRectFor is called below, because that method
            // reads its fixed corner from m_ptDragRect.
            m_ptDragRect = RECT{start.x, start.y, start.x, start.y};
            // The band has its corner from the press on (the smallest
            // area), so a release without a move reports that area.
            POINT c = lastMouse_;
            ClientToImage(&c, TRUE);
            m_ptDragRect = DragRectFor(c);
            BaseLButtonDown(event);
            return;
        }
        case 14:
            // The reference point is kept even for a press outside the area. Such a press does not
            // start the move; the first move step inside the sensor then picks the area up.
            m_ptSafetyLast = start;
            if (start.x >= m_rcSafetyArea.left && start.x <= m_rcSafetyArea.right && start.y >= m_rcSafetyArea.top &&
                start.y <= m_rcSafetyArea.bottom) {
                m_bSafetyMoving = TRUE;
                setCursor(MakeViewCursor(ViewCursor::MoveActive));
            }
            return;
        default: BaseLButtonDown(event); return;
    }
}

void CKDXZoomView::LeftDownMode0() {
    POINT p = lastMouse_;
    ClientToImage(&p, TRUE);
    // Each click toggles the lock. Unlocking the tool cursor brings it to the clicked point and
    // reports it, while locking leaves it where the last move put it. The cross-hair below
    // differs: it jumps to the click and reports both ways.
    if (m_bShowToolCursor && m_bToolCursorFollows && HasImage()) {
        const bool wasLocked = m_bToolCursorLocked != 0;
        m_bToolCursorLocked = wasLocked ? FALSE : TRUE;
        if (wasLocked) {
            m_ptCursor = p;
            ReportCursor();
        }
    } else if (Settings().CrossCursorView && HasImage()) {
        m_bCursorLocked = m_bCursorLocked ? FALSE : TRUE;
        m_ptCursor = p;
        ReportCursor();
    }
    update();
}

// ---- Moves ----

void CKDXZoomView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    lastMouse_ = POINT{at.x(), at.y()};
    const WPARAM keys = KeyFlags(event);
    if (m_bMultiLock && m_nToolMode != 3) {
        const ViewMouse mouse{lastMouse_, m_nCameraNo};
        Send(WM_KDX_VIEW_DRAG, keys, reinterpret_cast<LPARAM>(&mouse));
        return;
    }
    switch (m_nToolMode) {
        case 0: MoveMode0(); return;
        case 4: LinearZoomStep(keys); return;
        case 7:
        case 8:
        case 9: LutStep(keys); return;
        case 14: SafetyMoveStep(keys); return;
        default: BaseMouseMove(event); return;
    }
}

void CKDXZoomView::MoveMode0() {
    if (!HasImage()) return;
    POINT p = lastMouse_;
    ClientToImage(&p, TRUE);
    // A shown tool cursor takes over the move completely: even when locked or not following, the
    // cross-hair code below is not reached.
    if (m_bShowToolCursor) {
        if (m_bToolCursorLocked || !m_bToolCursorFollows) return;
        m_ptCursor = p;
        ReportCursor();
        update();
        return;
    }
    if (!Settings().CrossCursorView) return;
    if (!m_bCursorLocked) {
        m_ptCursor = p;
        Send(WM_KDX_CURSOR_POS, static_cast<WPARAM>(p.x), static_cast<LPARAM>(p.y));
        update();
    }
    // The value is read at m_ptCursor, so with a locked cross-hair each move reports the locked
    // point's pixel and not the one under the mouse.
    Send(WM_KDX_CURSOR_VALUE, GetPixelValue(m_ptCursor.x, m_ptCursor.y), 0);
}

// Moving the mouse up zooms in by 1/30 per pixel.
void CKDXZoomView::LinearZoomStep(WPARAM keys) {
    // The flags must equal MK_LBUTTON exactly; any further flag beside it stops the step.
    if (keys != MK_LBUTTON) return;
    setCursor(MakeViewCursor(ViewCursor::VerticalActive));
    // Client y grows downwards, so upward movement gives a positive d: 15 pixels up at rate 1.0
    // give 1.5. Each step counts from the previous move, not from the press.
    const int d = m_ptLinearZoomLast.y - lastMouse_.y;
    m_ptLinearZoomLast = lastMouse_;
    double rate = m_dZoomRate + d / 30.0;
    if (d < 0) rate = std::max(rate, 0.1);
    if (d > 0) rate = std::min(rate, 30.0);
    CZoomView::SetZoomRate(rate);
    // The recording is given m_dZoomRate as it stands after SetZoomRate, not the rate computed
    // here.
    if (CZvcData* recording = Recording()) recording->SetZoomRate(m_dZoomRate);
}

void CKDXZoomView::LutStep(WPARAM keys) {
    if (keys != MK_LBUTTON) return;
    const int mode = m_nToolMode;
    setCursor(MakeViewCursor(mode == 7   ? ViewCursor::GammaActive
                             : mode == 8 ? ViewCursor::ContrastActive
                                         : ViewCursor::BrightnessActive));
    const int d = m_ptLutLast.y - lastMouse_.y;
    m_ptLutLast = lastMouse_;
    if (d == 0) return;
    CZvcData* recording = Recording();
    if (!recording) return;
    const int plane = m_nLutPlane;
    if (mode == 7) {
        // 20 pixels up raise gamma by 0.1. The range is 0.1 to 2.0, and only the limit in the
        // direction of the move is applied.
        double g = recording->GetLutGamma(plane) + d / 200.0;
        if (d < 0) g = std::max(g, 0.1);
        if (d > 0) g = std::min(g, 2.0);
        recording->SetUseLut(1);
        recording->SetLutGamma(g, plane);
    } else {
        // Two pixels make one unit: 10 pixels up from contrast 98 give 103, which is held to 100.
        int v = d / 2 + (mode == 8 ? recording->GetLutContrast(plane) : recording->GetLutBrightness(plane));
        if (d > 0) v = std::min(v, 100);
        if (d < 0) v = std::max(v, -100);
        recording->SetUseLut(1);
        if (mode == 8) recording->SetLutContrast(v, plane);
        else recording->SetLutBrightness(v, plane);
    }
    // The text is refreshed before the busy test, so the row shows the new value at once even when
    // the redraw is left to the running loop.
    UpdateLutText();
    // A running live or play loop shows the change with its next frame.
    if (IsBusy(recording)) return;
    if (host_) host_->RedrawImage(m_nCameraNo);
}

void CKDXZoomView::SafetyMoveStep(WPARAM keys) {
    if (keys != MK_LBUTTON) return;
    setCursor(MakeViewCursor(ViewCursor::MoveActive));
    POINT p = lastMouse_;
    ClientToImage(&p, TRUE);
    const uint32_t resolution = static_cast<uint32_t>(m_CameraParams.Resolution);
    const int W = static_cast<int>(resolution >> 16);
    const int H = static_cast<int>(resolution & 0xFFFF);
    RECT& a = m_rcSafetyArea;
    const int w = a.right - a.left;
    const int h = a.bottom - a.top;
    // Axis 0 allows both directions, 1 only horizontal and 2 only vertical movement.
    const bool horizontal = m_nSafetyAxis == 0 || m_nSafetyAxis == 1;
    const bool vertical = m_nSafetyAxis == 0 || m_nSafetyAxis == 2;
    const bool insideX = p.x >= 0 && p.x <= W;
    const bool insideY = p.y >= 0 && p.y <= H;
    if (m_bSafetyMoving) {
        // Each axis moves only while the cursor is within the sensor on that axis, and only then
        // does its reference advance. At an edge the span stops but the reference goes on
        // following the cursor, so the area moves back as soon as the mouse turns.
        if (horizontal && insideX) {
            MoveSpan(a.left, a.right, p.x - m_ptSafetyLast.x, w, W);
            m_ptSafetyLast.x = p.x;
        }
        if (vertical && insideY) {
            MoveSpan(a.top, a.bottom, p.y - m_ptSafetyLast.y, h, H);
            m_ptSafetyLast.y = p.y;
        }
    } else if (insideX && insideY) {
        // A move with the button held inside the sensor picks the area up,
        // centred on the cursor.
        m_bSafetyMoving = TRUE;
        if (horizontal) {
            CentreSpan(a.left, a.right, p.x, w, W);
            m_ptSafetyLast.x = p.x;
        }
        if (vertical) {
            CentreSpan(a.top, a.bottom, p.y, h, H);
            m_ptSafetyLast.y = p.y;
        }
    }
}

// ---- Button up and double click ----

void CKDXZoomView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    lastMouse_ = POINT{at.x(), at.y()};
    if (event->button() != Qt::LeftButton) return;
    if (m_nToolMode == 3 && m_bDragging) {
        // The flag is dropped before the zoom, and likewise before the reports below, so code run
        // by them no longer sees a drag in progress.
        m_bDragging = FALSE;
        update();
        ZoomToRect(&m_ptDragRect);
        if (CZvcData* recording = Recording()) recording->SetZoomRate(m_dZoomRate);
    } else if (IsAreaMode(m_nToolMode) && m_bDragging) {
        m_bDragging = FALSE;
        update();
        AreaResult(m_ptDragRect);
    } else if (m_nToolMode == 14 && m_bSafetyMoving) {
        m_bSafetyMoving = FALSE;
        update();
        AreaResult(m_rcSafetyArea);
    }
    BaseLButtonUp(event);
}

void CKDXZoomView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    lastMouse_ = POINT{at.x(), at.y()};
    const ViewMouse mouse{lastMouse_, m_nCameraNo};
    // The first parameter is the camera number from 1 on and the key flags otherwise; the camera
    // number in the ViewMouse tells the two apart.
    const WPARAM w = m_nCameraNo >= 1 ? static_cast<WPARAM>(m_nCameraNo) : KeyFlags(event);
    Send(WM_KDX_VIEW_DBLCLK, w, reinterpret_cast<LPARAM>(&mouse));
}

}  // namespace kdx::viewer
