/*
 * Shows a recording's picture with cursors, marks, notices and text panes over it, and passes the
 * recording's messages on to the window around it. Messages enter through binding_ and are handled
 * in DefWindowProc; SetDibData takes a picture into the view's own buffer, and OnDraw has
 * CZoomView paint it before adding the layers above. Most state changes only store a value and ask
 * for a repaint, so what is seen is decided in OnDraw. Recordings and settings come from the host,
 * and the view does with default settings and no recording until one is set.
 */
#include "viewer/playback/zoom_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainter>

#include "driver_api/driver_proc.h"
#include "platform/window_messages.h"
#include "recording_container/zvc_data.h"
#include "recording_container/zvc_messages.h"
#include "viewer/camera/view_messages.h"
#include "viewer/playback/dib_resize.h"
#include "viewer/playback/image_view_host.h"
#include "viewer/playback/text_overlay_wnd.h"
#include "viewer/shell/pixel_readout.h"

namespace kdx::viewer {

namespace {

// The largest picture side a display image has.
constexpr int32_t kMaxSide = 16384;

// Red is in the lowest byte and blue in the third: 0x0000FF is pure red.
QColor ColourOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Rounds towards zero, so -1.5 becomes -1; DrawCrossHair uses std::floor instead where it rounds
// to the nearest pixel.
int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

CKDXZoomView::CKDXZoomView(QWidget* parent)
    : CZoomView(parent),
      m_DefectPoints(kMaxDefectPoints, 0),
      binding_([this](UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(msg, w, l); }) {
    // A live picture the window has not drawn yet needs no second
    // notification.
    binding_.SetCoalesced(WM_ZVC_NEWFRAME);
    // The grey ramp is filled once and never replaced: SetDibData changes the header alone, so an
    // 8-bit value is shown as its own grey level whatever palette came with the picture.
    dib_.header.biSize = sizeof(BITMAPINFOHEADER);
    for (int i = 0; i < 256; ++i) {
        const BYTE v = static_cast<BYTE>(i);
        dib_.colours[static_cast<size_t>(i)] = RGBQUAD{v, v, v, v};
    }
    m_pInfoPane = new CKDXTextOverlayWnd(this, 5, 5, 0);  // children of the view
    m_pTimePane = new CKDXTextOverlayWnd(this, 5, 5, 1);
    m_pLutPane = new CKDXTextOverlayWnd(this, 5, 5, 2);
    // The window's fonts until the first shot information: the time pane
    // holds two rows of sixteen columns.
    for (CKDXTextOverlayWnd* pane : {m_pInfoPane, m_pTimePane, m_pLutPane}) {
        pane->SetFontHeight(20);
        pane->SetFontWidth(12);
    }
    m_pTimePane->SetRows(2, 0);
    m_pTimePane->SetColumns(16, 0);
    OnInitialUpdate();
}

// Unbinding comes first, while the members that a late message would use in DefWindowProc still
// exist.
CKDXZoomView::~CKDXZoomView() { binding_.Unbind(); }

// The pointer is used at every paint, so the host must outlive the view or be taken away with a
// null. A null host counts as a normal screen.
void CKDXZoomView::SetHost(ImageViewHost* host) {
    host_ = host;
    const bool small = host_ && host_->IsSmallScreen();
    for (CKDXTextOverlayWnd* pane : {m_pInfoPane, m_pTimePane, m_pLutPane}) {
        pane->SetFontHeight(small ? 16 : 20);
        pane->SetFontWidth(small ? 8 : 12);
    }
}

// Camera number 0, a file view, is passed on as well; callers that want cameras only test the
// number themselves.
CZvcData* CKDXZoomView::Recording() const { return host_ ? host_->GetRecording(m_nCameraNo) : nullptr; }

KdxSettings CKDXZoomView::Settings() const { return host_ ? host_->GetSettings() : KdxSettings(); }

void CKDXZoomView::SendToParent(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A file view's parent is its window; a camera pane's parent is the
    // splitter, which takes no drag notification.
    if (m_nCameraNo == 0) Send(msg, wParam, lParam);
}

// Numbers run from 1 to the host's camera count. Without a host the count is 0 and every number is
// refused, leaving the current camera in place.
BOOL CKDXZoomView::SetCameraNo(int camera) {
    const int count = host_ ? host_->GetCameraCount() : 0;
    if (camera < 1 || camera > count) return FALSE;
    if (camera != m_nCameraNo) {
        // What the previous camera's recording posted and the view has not
        // handled yet is not the new camera's: its pictures, sizes and
        // losses would be taken for the new camera's.
        for (UINT msg : {WM_ZVC_NEWFRAME, WM_ZVC_PLAYPAUSED, WM_ZVC_ERROR, WM_ZVC_IMAGESIZE})
            RemovePostedMessages(Hwnd(), msg);
        // The notice belonged to the camera being left; kept on, it would also make the new
        // camera's first timeout look already reported.
        SetNoAnswerNotice(false);
    }
    m_nCameraNo = camera;
    return TRUE;
}

void CKDXZoomView::SetNoAnswerNotice(bool on) {
    // DefWindowProc calls this for each picture that arrives, so an unchanged state must not cause
    // a repaint.
    if (noAnswerNotice_ == on) return;
    noAnswerNotice_ = on;
    update();
}

// The two flags are always opposite: either each picture is forwarded, or only that of the last
// camera still answering.
void CKDXZoomView::SetMultiDisplayMark(bool on) {
    m_bForwardIfLast = on ? TRUE : FALSE;
    m_bForwardAlways = on ? FALSE : TRUE;
}

// ---- The recording's notifications ----

LRESULT CKDXZoomView::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ZVC_PLAYPAUSED:
        case WM_ZVC_NEWFRAME: {
            // A view without a camera number gets -1 here, as does one whose host has no recording
            // for it.
            CZvcData* recording = m_nCameraNo >= 1 ? Recording() : nullptr;
            if (!recording) return -1;
            // All cameras: the last camera that still answers has the
            // window draw every pane.
            const bool lastAnswering = m_bForwardIfLast && host_ && host_->IsLastAnsweringCamera(m_nCameraNo);
            // With four answering cameras shown together, only the last one forwards by the second
            // condition, so the window is asked to draw once instead of four times. The third
            // condition also lets through a recording with neither live thread running and play
            // mode 0.
            const bool forward = m_bForwardAlways || lastAnswering ||
                                 (!recording->IsLiveThread() && !recording->IsMultiLiveThread() &&
                                  recording->GetPlayMode() == 0);
            if (forward) Send(msg, wParam, lParam);
            // The camera answers (again).
            SetNoAnswerNotice(false);
            if (host_ && m_nCameraNo >= 1) host_->OnCameraAnswers(m_nCameraNo);
            // Compared with the state last shown, so that a run of pictures repaints for the
            // notice only when it comes or goes.
            const bool notice = recording->GetPlayOnMonitor() && !recording->IsLive();
            if (notice != monitorNotice_) {
                monitorNotice_ = notice;
                update();
            }
            // The cursor may stand still while the picture under it changes, so its value is
            // reported again.
            if (m_bShowToolCursor) ReportCursor();
            return 1;
        }
        case WM_ZVC_ERROR: {
            // A camera that did not answer for the whole of the camera-control
            // library's busy wait: its picture stays as it was. The pane says
            // so until the camera delivers a picture again, and the camera
            // window hears of it once per loss (camera number in lParam).
            if (m_nCameraNo < 1 || static_cast<intptr_t>(wParam) != ZVC_TIMEOUT) return 0;
            // The notice flag also serves as the once-per-loss latch: it is set below before the
            // message goes out, and cleared by the next picture or a change of camera.
            if (noAnswerNotice_) return 1;
            SetNoAnswerNotice(true);
            Send(WM_ZVC_ERROR, wParam, m_nCameraNo);
            return 1;
        }
        case WM_ZVC_IMAGESIZE:
            // The values are compared as signed numbers, so a negative size is refused instead of
            // passing as a huge one. Sizes outside 1 to 16384 are ignored, yet the message counts
            // as handled.
            if (static_cast<intptr_t>(wParam) >= 1 && lParam >= 1 && static_cast<intptr_t>(wParam) <= kMaxSide &&
                lParam <= kMaxSide) {
                // Read before the size changes and put back afterwards, so the user's zoom
                // survives a new picture size.
                const double rate = m_dZoomRate;
                SetImageSize(static_cast<int>(wParam), static_cast<int>(lParam));
                CZoomView::SetZoomRate(rate);
            }
            return 1;
        default:
            return 0;
    }
}

// ---- The picture ----

void CKDXZoomView::SetImageSize(int width, int height) {
    CZoomView::SetImageSize(std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide));
}

void CKDXZoomView::SetDibData(const BYTE* bits, const BITMAPINFO* info) {
    const BITMAPINFOHEADER* h = info ? &info->bmiHeader : nullptr;
    // Only 8 and 24 bits per pixel are taken. A negative height is valid, as it marks rows stored
    // from the top down.
    const bool usable = bits && h && (h->biBitCount == 8 || h->biBitCount == 24) && h->biWidth > 0 &&
                        h->biWidth <= kMaxSide && h->biHeight != 0 && h->biHeight >= -kMaxSide &&
                        h->biHeight <= kMaxSide;
    if (!usable) {
        // The base view was given a pointer into bits_, so it lets go of the picture before the
        // buffer is emptied.
        ClearImage();
        bits_.clear();
        update();
        return;
    }
    const int width = h->biWidth;
    const int height = std::abs(static_cast<int>(h->biHeight));
    // The caller's buffer must hold at least this many bytes, row padding included, since all of
    // them are copied.
    const size_t size = DibStride(width, h->biBitCount) * static_cast<size_t>(height);
    // Resizing may move the buffer, which is why the base view is given the pointer again below
    // for each picture.
    bits_.resize(size);
    std::memcpy(bits_.data(), bits, size);
    dib_.header = *h;
    // The source may carry a longer header; what is kept is a plain BITMAPINFOHEADER, and the size
    // field has to say so.
    dib_.header.biSize = sizeof(BITMAPINFOHEADER);
    dib_.header.biSizeImage = static_cast<DWORD>(size);
    CZoomView::SetDibData(bits_.data(), reinterpret_cast<const BITMAPINFO*>(&dib_));
    // An unchanged size skips this step, so ordinary pictures of a running recording do not set
    // size and zoom again.
    if (GetTotalLogicalSize().cx != width || GetTotalLogicalSize().cy != height) {
        const double rate = m_dZoomRate;
        SetImageSize(width, height);
        CZoomView::SetZoomRate(rate);
    }
}

// Returns a copy that no longer depends on bits_. It is a null image without a picture or when Qt
// cannot allocate one, so callers should test it.
QImage CKDXZoomView::Image() const {
    if (!HasImage()) return QImage();
    const BITMAPINFOHEADER& h = dib_.header;
    const int width = h.biWidth;
    const int height = std::abs(static_cast<int>(h.biHeight));
    // The 24-bit rows of a DIB are stored blue first, which this format matches, so they can be
    // copied without swapping bytes.
    QImage image(width, height, h.biBitCount == 8 ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (image.isNull()) return image;
    if (h.biBitCount == 8) {
        QList<QRgb> grey(256);
        for (int i = 0; i < 256; ++i) grey[i] = qRgb(i, i, i);
        image.setColorTable(grey);
    }
    // Source rows are a stride apart, but only the pixel bytes are copied, since the padding at
    // the end of a row belongs to each format.
    const size_t stride = DibStride(width, h.biBitCount);
    const size_t rowBytes = static_cast<size_t>(width) * (h.biBitCount / 8);
    // A positive height means that the bottom row is stored first: with 3 rows, image row 0 is
    // read from stored row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bits_.data() + static_cast<size_t>(h.biHeight > 0 ? height - 1 - y : y) * stride,
                    rowBytes);
    return image;
}

void CKDXZoomView::DrawOverlays() { update(); }

// The corners are in picture pixels; DrawSafetyArea converts them at each paint, so the frame
// follows zoom and scroll.
void CKDXZoomView::SetSafetyArea(const RECT& area, bool shown) {
    m_rcSafetyArea = area;
    m_bShowSafetyArea = shown ? TRUE : FALSE;
    update();
}

void CKDXZoomView::MarkForRedraw() {
    // While this flag is set OnDraw leaves out the three text panes. Each call restarts the timer,
    // so a continuing drag keeps postponing its end.
    m_bMoving = TRUE;
    RestartMoveTimer();
    update();
}

// ---- Cursor and defects ----

void CKDXZoomView::ReportCursor() {
    // Position first, then the value there; both read m_ptCursor, so callers store the new
    // position before they call this.
    Send(WM_KDX_CURSOR_POS, static_cast<WPARAM>(m_ptCursor.x), static_cast<LPARAM>(m_ptCursor.y));
    Send(WM_KDX_CURSOR_VALUE, GetPixelValue(m_ptCursor.x, m_ptCursor.y), 0);
}

void CKDXZoomView::SetCursorPos(int x, int y) {
    // Ignored unless the tool cursor is shown and follows. A position that is taken also locks the
    // cursor, unlike in NotifyCursorPos.
    if (!m_bShowToolCursor || !m_bToolCursorFollows) return;
    m_ptCursor = POINT{x, y};
    ReportCursor();
    m_bToolCursorLocked = TRUE;
    update();
}

// Moves the cursor in any state and asks for no repaint; OnViewDrag redraws each viewer itself
// after this call.
void CKDXZoomView::NotifyCursorPos(int x, int y) {
    m_ptCursor = POINT{x, y};
    ReportCursor();
}

void CKDXZoomView::SetDefectPoints(int count, const DWORD* points) {
    // A negative count or a null list clears the marks; a list that is too long is cut to the
    // buffer allocated in the constructor. The change is seen at the next paint, as none is
    // requested here.
    if (count < 0 || !points) {
        m_nDefectCount = 0;
        return;
    }
    count = std::min(count, kMaxDefectPoints);
    std::copy(points, points + count, m_DefectPoints.begin());
    m_nDefectCount = count;
}

// ---- Painting ----

void CKDXZoomView::OnDraw(QPainter& painter) {
    // A fresh picture under the text panes: their rows are written again
    // below, over it, and nothing an incremental update blanked stays.
    for (CKDXTextOverlayWnd* pane : {m_pInfoPane, m_pTimePane, m_pLutPane})
        if (pane) pane->PictureRepainted();
    const KdxSettings settings = Settings();
    const int interpolation = settings.ResizeInterpolation;
    // Any setting other than 2 or 4 falls back to 1. It is set before the base class paints, so
    // that a changed setting counts for this same picture.
    m_nInterpolation = interpolation == 2 || interpolation == 4 ? interpolation : 1;
    CZoomView::OnDraw(painter);
    if (HasImage()) {
        if (m_bShowToolCursor) DrawToolCursor(painter);
        if (m_bShowDefects) DrawDefectMarks(painter);
        if (settings.CrossCursorView) DrawCrossHair(painter);
        const int viewMode = host_ ? host_->GetFrameViewMode() : 0;
        if (m_bShowSafetyArea && viewMode != 2) DrawSafetyArea(painter);
    }
    // Only one notice fits the centre, and a camera that does not answer goes before the monitor
    // notice.
    if (noAnswerNotice_) DrawNotice(painter, kNoAnswerNotice);
    else if (monitorNotice_) DrawNotice(painter, "Display to Another Monitor");
    if (!m_bMoving) {
        DrawInfoText();
        DrawTimeText();
        DrawLutText();
    }
}

void CKDXZoomView::DrawNotice(QPainter& painter, const char* text) {
    painter.save();
    QFont font("MS UI Gothic");
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    const QRect box = rect();
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.setPen(QColor(220, 0, 50));
    // The box is 2 pixels smaller at the right and bottom, which moves the centred text 1 pixel up
    // and left. The black text drawn first stays visible as a shadow.
    painter.drawText(box.adjusted(0, 0, -2, -2), Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void CKDXZoomView::DrawToolCursor(QPainter& painter) {
    const int w = ImageWidth();
    const int h = ImageHeight();
    const double r = m_dZoomRate;
    const POINT s = GetScrollPosition();
    // The clamp needs a picture of at least one pixel each way; OnDraw calls this only when there
    // is an image.
    const int y = std::clamp(static_cast<int>(m_ptCursor.y), 0, h - 1);
    const int x = std::clamp(static_cast<int>(m_ptCursor.x), 0, w - 1);
    painter.save();
    // This operation combines the inverted pen with the inverted picture: the pen (0, 150, 200)
    // gives (255, 105, 55) over black, and black over white.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination);
    painter.setPen(QPen(m_bToolCursorLocked ? QColor(0, 30, 200) : QColor(0, 150, 200), 0));
    const SIZE client = ClientSize();
    POINT h0{std::max(Trunc(s.x / r), 0), y};
    POINT h1{std::min(Trunc((client.cx - 1) / std::min(r, 1.0)) + s.x, w - 1), y};
    POINT v0{x, std::max(Trunc(s.y / r), 0)};
    POINT v1{x, std::min(Trunc((client.cy - 1) / std::min(r, 1.0)) + s.y, h - 1)};
    for (POINT* p : {&h0, &h1, &v0, &v1}) ImageToClient(p, FALSE);
    painter.drawLine(h0.x, h0.y, h1.x, h1.y);
    painter.drawLine(v0.x, v0.y, v1.x, v1.y);
    // From zoom 2 on, a picture pixel covers several screen pixels, so a second pair of lines
    // marks its far edge. At zoom 4 a line at 40 gets its partner at 44.
    if (r >= 2) {
        const int y2 = std::min(Trunc(h0.y + r), static_cast<int>(client.cy));
        const int x2 = std::min(Trunc(v0.x + r), static_cast<int>(client.cx));
        if (y2 != h0.y) painter.drawLine(h0.x, y2, h1.x, y2);
        if (x2 != v0.x) painter.drawLine(x2, v0.y, x2, v1.y);
    }
    // The image-centre mark.
    painter.setPen(QPen(QColor(180, 100, 0), 0));
    const int cx = w / 2;
    const int cy = h / 2;
    POINT a{cx - 7, cy};
    POINT b{cx + 8, cy};
    POINT c{cx, cy - 7};
    POINT d{cx, cy + 8};
    for (POINT* p : {&a, &b, &c, &d}) ImageToClient(p, FALSE);
    // Gives the far edge of the centre pixel: at zoom 3 a line at 100 is paired with 103, and
    // below zoom 2 with the neighbouring 101.
    const auto next = [r](int v) { return r >= 2 ? Trunc(v - 1 + r) + 1 : v + 1; };
    painter.drawLine(a.x, a.y, b.x, b.y);
    painter.drawLine(a.x, next(a.y), b.x, next(b.y));
    painter.drawLine(c.x, c.y, d.x, d.y);
    painter.drawLine(next(c.x), c.y, next(d.x), d.y);
    painter.restore();
}

void CKDXZoomView::DrawDefectMarks(QPainter& painter) {
    const double r = m_dZoomRate;
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination);
    painter.setPen(QPen(QColor(0, 150, 200), r >= 2 ? Trunc(2 * r) : 2));
    const int count = std::clamp(m_nDefectCount, 0, kMaxDefectPoints);
    for (int i = 0; i < count; ++i) {
        // A point holds x in the low 16 bits and y in the high 16: 0x00140005 is x 5, y 20.
        const DWORD packed = m_DefectPoints[static_cast<size_t>(i)];
        POINT p{static_cast<LONG>(packed & 0xFFFF), static_cast<LONG>(packed >> 16)};
        ImageToClient(&p, FALSE);
        // The arms are 4 picture pixels long but not under 4 on the screen, and the shift moves
        // the cross to the middle of an enlarged pixel. At zoom 4 the arms are 16 and the shift is
        // 2.
        const double a = r <= 1 ? 4 : 4 * r;
        const double shift = r <= 1 ? 0 : r / 2;
        const double px = p.x + shift;
        const double py = p.y + shift;
        painter.drawLine(Trunc(px), Trunc(py - a), Trunc(px), Trunc(py + a));
        painter.drawLine(Trunc(px - a), Trunc(py), Trunc(px + a), Trunc(py));
    }
    painter.restore();
}

void CKDXZoomView::DrawCrossHair(QPainter& painter) {
    const KdxSettings settings = Settings();
    const double r = m_dZoomRate;
    const POINT s = GetScrollPosition();
    const SIZE total = GetTotalSize();
    // Adding 0.5 before the floor rounds to the nearest pixel. A cursor at 100 with zoom 2 and
    // scroll 50 lands at 150.
    const int y = std::min(static_cast<int>(std::floor(m_ptCursor.y * r - s.y + 0.5)), total.cy - 1);
    const int x = std::min(static_cast<int>(std::floor(m_ptCursor.x * r - s.x + 0.5)), total.cx - 1);
    painter.save();
    painter.setPen(QPen(ColourOf(static_cast<uint32_t>(m_bCursorLocked ? settings.CursorColorLock
                                                                       : settings.CursorColorNormal)),
                        0));
    painter.drawLine(0, y, total.cx, y);
    painter.drawLine(x, 0, x, total.cy);
    if (r >= 2) {
        const int y2 = std::min(Trunc(y + r), total.cy - 1);
        const int x2 = std::min(Trunc(x + r), total.cx - 1);
        if (y2 != y) painter.drawLine(0, y2, total.cx, y2);
        if (x2 != x) painter.drawLine(x2, 0, x2, total.cy);
    }
    painter.restore();
    if (host_) {
        // The readout is renewed at each paint, so it follows the picture as well as the cursor.
        // The three bytes are passed from the highest to the lowest.
        const DWORD v = GetPixelValue(m_ptCursor.x, m_ptCursor.y);
        host_->SetStatusText(PixelReadoutText(static_cast<int>(m_ptCursor.x), static_cast<int>(m_ptCursor.y),
                                              static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                                              static_cast<int>(v & 0xFF)));
    }
}

void CKDXZoomView::DrawSafetyArea(QPainter& painter) {
    // The first corner is repeated at the end because a polyline does not close itself.
    POINT corners[5] = {{m_rcSafetyArea.left, m_rcSafetyArea.top},
                        {m_rcSafetyArea.right, m_rcSafetyArea.top},
                        {m_rcSafetyArea.right, m_rcSafetyArea.bottom},
                        {m_rcSafetyArea.left, m_rcSafetyArea.bottom},
                        {m_rcSafetyArea.left, m_rcSafetyArea.top}};
    QPoint points[5];
    for (int i = 0; i < 5; ++i) {
        ImageToClient(&corners[i], FALSE);
        points[i] = QPoint(corners[i].x, corners[i].y);
    }
    painter.save();
    painter.setPen(QPen(QColor(100, 100, 255), 0, Qt::DashLine));
    painter.drawPolyline(points, 5);
    painter.restore();
}

}  // namespace kdx::viewer
