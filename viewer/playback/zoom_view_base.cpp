/*
 * Shows a bitmap held by someone else, zoomed and scrolled, and turns mouse and key input into
 * panning, zooming and a drag rectangle. The zoomed size totalDevice_ is m_sizeBase times
 * m_dZoomRate, and scroll_ is an offset in zoomed pixels, so a client point plus scroll_, divided
 * by the rate, gives an image pixel. A zoom step sets the rate and zoomed size first, then updates
 * the bars, which pulls scroll_ back into range, and scrolls last. Zooming is refused until
 * OnInitialUpdate has run. The mouse handlers record lastMouse_ before the Base functions read it,
 * and painting works from the pointers stored by SetDibData.
 */
#include "viewer/playback/zoom_view_base.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "viewer/camera/view_messages.h"
#include "viewer/playback/dib_resize.h"
#include "viewer/playback/view_cursors.h"

namespace kdx::viewer {

namespace {

// The time m_bMoving stays set after the last pan step, unless the button is released sooner.
constexpr int kMoveTimerMs = 300;

// Drops the fraction toward zero, so 2.9 gives 2 and -0.9 gives 0.
int Trunc(double v) { return static_cast<int>(v); }

// Keeps v within 0 .. high, with high below 0 read as 0.
int ClampToLimit(int v, int high) { return std::max(0, std::min(v, high)); }

}  // namespace

CZoomView::CZoomView(QWidget* parent) : QWidget(parent) {
    SetZoomLimits(0.1, 30.0);
    // Qt does not erase the background for such a widget, so paintEvent has to cover the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt delivers moves only while a button is down, and the parent would miss
    // plain cursor movement.
    setMouseTracking(true);
    // ClientSize and UpdateBars dereference the bars, so they must exist before anything asks for
    // the client size.
    CreateBars();
}

CZoomView::~CZoomView() = default;

// Starts with a logical size equal to the client, as a base for the zoom until SetImageSize
// supplies another. The flag set at the end is what lets the zoom methods work.
void CZoomView::OnInitialUpdate() {
    const SIZE client = ClientSize();
    SetLogicalSize(client.cx, client.cy, SIZE{}, SIZE{});
    SetToolMode(m_nToolMode);
    m_bInitialUpdated = TRUE;
}

// Stores the limits without touching the current rate, which meets them at the next zoom.
void CZoomView::SetZoomLimits(double min, double max) {
    m_dMinZoomRate = min;
    m_dMaxZoomRate = max;
}

int CZoomView::ImageWidth() const { return m_pBitmapInfo ? static_cast<int>(m_pBitmapInfo->bmiHeader.biWidth) : 0; }
// A negative biHeight marks a top-down bitmap, hence the absolute value.
int CZoomView::ImageHeight() const {
    return m_pBitmapInfo ? std::abs(static_cast<int>(m_pBitmapInfo->bmiHeader.biHeight)) : 0;
}

// ---- Sizes and scrolling ----

void CZoomView::SetLogicalSize(int cx, int cy, const SIZE& page, const SIZE& line) {
    totalLogical_ = SIZE{cx, cy};
    totalDevice_ = totalLogical_;
    m_sizeBase = totalDevice_;
    m_sizePageLog = page;
    m_sizeLineLog = line;
    UpdateScrollSizes();
}

// A page or line size of 0 gets a default: a tenth of the zoomed size for the page, a tenth of the
// page for the line. A width of 2000 gives 200 and 20. UpdateBars comes after this because it
// reads the line size and clamps the scroll position against the new total.
void CZoomView::UpdateScrollSizes() {
    pageDevice_ = SIZE{std::abs(m_sizePageLog.cx), std::abs(m_sizePageLog.cy)};
    lineDevice_ = SIZE{std::abs(m_sizeLineLog.cx), std::abs(m_sizeLineLog.cy)};
    if (pageDevice_.cx == 0) pageDevice_.cx = totalDevice_.cx / 10;
    if (pageDevice_.cy == 0) pageDevice_.cy = totalDevice_.cy / 10;
    if (lineDevice_.cx == 0) lineDevice_.cx = pageDevice_.cx / 10;
    if (lineDevice_.cy == 0) lineDevice_.cy = pageDevice_.cy / 10;
    update();
    UpdateBars();
}

// The furthest scroll position on each axis: 2000 zoomed pixels in a client of 800 give 1200. An
// image smaller than the client gives 0 and so stays at the top left.
POINT CZoomView::GetScrollLimit() const {
    const SIZE client = ClientSize();
    return POINT{std::max(0, static_cast<int>(totalDevice_.cx - client.cx)),
                 std::max(0, static_cast<int>(totalDevice_.cy - client.cy))};
}

void CZoomView::ClampScroll() {
    const POINT limit = GetScrollLimit();
    scroll_ = POINT{ClampToLimit(scroll_.x, limit.x), ClampToLimit(scroll_.y, limit.y)};
}

void CZoomView::ScrollToPosition(POINT p) {
    const POINT limit = GetScrollLimit();
    ScrollToDevicePosition(POINT{ClampToLimit(p.x, limit.x), ClampToLimit(p.y, limit.y)});
}

void CZoomView::ScrollToDevicePosition(POINT p) {
    scroll_ = p;
    // Clamped before the bars are synchronised, so they take the final position. SyncBarPositions
    // blocks their signals, otherwise the change would come back through OnScrollBy.
    ClampScroll();
    SyncBarPositions();
    update();
}

// Takes a point in zoomed pixels, measured from the image's top left corner, and scrolls it to the
// middle of the client as far as the limits allow.
void CZoomView::CenterOnPoint(POINT p) {
    const POINT limit = GetScrollLimit();
    const SIZE client = ClientSize();
    ScrollToPosition(
        POINT{ClampToLimit(p.x - client.cx / 2, limit.x), ClampToLimit(p.y - client.cy / 2, limit.y)});
}

// Takes a client point; adding the scroll position turns it into the zoomed pixels CenterOnPoint
// expects.
void CZoomView::CenterOnLogicalPoint(POINT p) { CenterOnPoint(POINT{p.x + scroll_.x, p.y + scroll_.y}); }

void CZoomView::CenterImage() {
    const SIZE client = ClientSize();
    ScrollToPosition(POINT{totalLogical_.cx / 2 - client.cx / 2, totalLogical_.cy / 2 - client.cy / 2});
    update();
}

// Takes a point in image pixels and scales it by the current rate, so the rate must already be the
// new one when this follows a zoom.
void CZoomView::CenterOnWindowPoint(POINT p) {
    const SIZE client = ClientSize();
    ScrollToPosition(POINT{Trunc(p.x * m_dZoomRate) - client.cx / 2, Trunc(p.y * m_dZoomRate) - client.cy / 2});
}

// Returns whether the position would change after clamping. With doScroll FALSE it only tests and
// leaves the view where it is.
BOOL CZoomView::OnScrollBy(SIZE delta, BOOL doScroll) {
    const POINT limit = GetScrollLimit();
    const POINT next{ClampToLimit(scroll_.x + delta.cx, limit.x), ClampToLimit(scroll_.y + delta.cy, limit.y)};
    if (next.x == scroll_.x && next.y == scroll_.y) return FALSE;
    if (doScroll) ScrollToDevicePosition(next);
    return TRUE;
}

void CZoomView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scroll limit depends on the client size, so a resize can show or hide bars and shift the
    // position.
    UpdateBars();
}

// ---- Zoom ----

BOOL CZoomView::SetZoomRate(double r) {
    // The comparisons are negated so that a NaN rate, which fails each of them, is refused too.
    if (!m_bInitialUpdated || !(r <= m_dMaxZoomRate) || !(r >= m_dMinZoomRate)) return FALSE;
    // A zero-width base (a view sized from an empty client) has no rate.
    if (m_sizeBase.cx <= 0 || m_sizeBase.cy <= 0) return FALSE;
    // The image pixel at the centre is taken with the old rate and scroll position, before either
    // changes, and is brought back to the centre at the end.
    POINT centre{ClientSize().cx / 2, ClientSize().cy / 2};
    ClientToImage(&centre, FALSE);
    // The width is cut to whole pixels and the rate derived back from it, so the two agree: base
    // 1000 at 0.3337 gives 333 pixels and a rate of 0.333. The clamp catches a rate that this
    // pushes under the minimum: base 1005 at 0.1 gives 100 pixels, or 0.0995, which becomes 0.1
    // again.
    const int deviceWidth = Trunc(m_sizeBase.cx * r);
    m_dZoomRate = std::clamp(static_cast<double>(deviceWidth) / m_sizeBase.cx, m_dMinZoomRate, m_dMaxZoomRate);
    totalDevice_ = SIZE{deviceWidth, Trunc(m_sizeBase.cy * m_dZoomRate)};
    UpdateScrollSizes();
    CenterOnWindowPoint(centre);
    return TRUE;
}

// A null point means the client centre. Unlike SetZoomRate, a step beyond the maximum is cut to
// the maximum instead of refused.
BOOL CZoomView::ZoomIn(const POINT* clientPoint, double factor) {
    if (!m_bInitialUpdated) return FALSE;
    const POINT point = clientPoint ? *clientPoint : POINT{ClientSize().cx / 2, ClientSize().cy / 2};
    m_dZoomRate = std::min(m_dZoomRate * factor, m_dMaxZoomRate);
    totalDevice_ = SIZE{Trunc(m_sizeBase.cx * m_dZoomRate), Trunc(m_sizeBase.cy * m_dZoomRate)};
    UpdateScrollSizes();
    CenterOnLogicalPoint(point);
    OnZoomChanged();
    return TRUE;
}

BOOL CZoomView::ZoomOut(const POINT* clientPoint, double factor) {
    // A factor of 0 is refused because the rate is divided by it.
    if (!m_bInitialUpdated || factor == 0) return FALSE;
    const POINT point = clientPoint ? *clientPoint : POINT{ClientSize().cx / 2, ClientSize().cy / 2};
    m_dZoomRate = std::max(m_dZoomRate / factor, m_dMinZoomRate);
    totalDevice_ = SIZE{Trunc(m_sizeBase.cx * m_dZoomRate), Trunc(m_sizeBase.cy * m_dZoomRate)};
    UpdateScrollSizes();
    CenterOnLogicalPoint(point);
    OnZoomChanged();
    return TRUE;
}

// Fits the image into the client as it would be without bars, keeping its aspect. An image of 1600
// x 1200 in 1000 x 500 has aspect 1.33 against 2, so the height decides: the width becomes 666 and
// the rate 666 / 1600 = 0.41625. UpdateBars then finds no bar needed and the scroll position falls
// to 0, 0.
BOOL CZoomView::ZoomToFit() {
    if (!m_bInitialUpdated || m_sizeBase.cx <= 0 || totalLogical_.cy <= 0) return FALSE;
    SIZE client{};
    SIZE bars{};
    GetTrueClientSize(client, bars);
    if (client.cx <= 0 || client.cy <= 0) return FALSE;
    SIZE fitted = client;
    const double aspect = static_cast<double>(totalLogical_.cx) / totalLogical_.cy;
    const double clientAspect = static_cast<double>(client.cx) / client.cy;
    if (aspect > clientAspect) fitted.cy = Trunc(client.cx / aspect);
    else if (aspect < clientAspect) fitted.cx = Trunc(aspect * client.cy);
    totalDevice_ = fitted;
    m_dZoomRate = std::max(static_cast<double>(fitted.cx) / m_sizeBase.cx, m_dMinZoomRate);
    UpdateBars();
    update();
    OnZoomChanged();
    return TRUE;
}

// Takes a rectangle in image pixels. With a client of 799 x 599 and the rectangle 100, 100 to 300,
// 250, both axes give a rate of 4; the centre 200, 175 lies at 800, 700 in zoomed pixels, and
// taking off half of 798 x 598 gives the scroll target 401, 401.
BOOL CZoomView::ZoomToRect(const RECT* r) {
    if (!m_bInitialUpdated || !r) return FALSE;
    const int left = std::min(r->left, r->right);
    const int right = std::max(r->left, r->right);
    const int top = std::min(r->top, r->bottom);
    const int bottom = std::max(r->top, r->bottom);
    const POINT c{(left + right) / 2, (top + bottom) / 2};
    // An empty rectangle counts as one pixel, which keeps the divisions below from dividing by
    // zero.
    const int w = std::max(right - left, 1);
    const int h = std::max(bottom - top, 1);
    const SIZE client = ClientSize();
    const double z = std::min(
        std::min(static_cast<double>(client.cx + 1) / w, static_cast<double>(client.cy + 1) / h), m_dMaxZoomRate);
    const int tw = Trunc(std::max((r->right - r->left - 1) * z, client.cx - 1.0));
    const int th = Trunc(std::max((r->bottom - r->top - 1) * z, client.cy - 1.0));
    const POINT target{Trunc(c.x * z - tw / 2), Trunc(c.y * z - th / 2)};
    SetZoomRate(z);  // a rate below the minimum is refused silently
    // Must follow SetZoomRate, which itself scrolls back to the old centre.
    ScrollToPosition(target);
    OnZoomChanged();
    return TRUE;
}

void CZoomView::SetImageSize(int cx, int cy) {
    // A repeated call with the same size leaves zoom and scroll position as they are.
    if (cx == totalLogical_.cx && cy == totalLogical_.cy) return;
    SetLogicalSize(cx, cy, SIZE{}, SIZE{});
    CenterImage();
}

// Keeps only the pointers, so both buffers must stay valid until they are replaced or ClearImage
// is called. Draw mode 2 makes OnDraw paint them; no repaint is requested here.
void CZoomView::SetDibData(const BYTE* bits, const BITMAPINFO* info) {
    m_pBits = bits;
    m_pBitmapInfo = info;
    m_nDrawMode = 2;
}

void CZoomView::ClearImage() {
    m_nDrawMode = 0;
    m_pBits = nullptr;
    m_pBitmapInfo = nullptr;
}

// Returns the pixel as 0xRRGGBB. An 8-bit value is repeated in the three channels without
// consulting the palette, so 0x80 gives 0x808080. Points outside the image and other bit depths
// give 0, the same as a black pixel.
DWORD CZoomView::GetPixelValue(int x, int y) const {
    if (!HasImage()) return 0;
    const int w = ImageWidth();
    const int h = ImageHeight();
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const int bitCount = m_pBitmapInfo->bmiHeader.biBitCount;
    if (bitCount != 8 && bitCount != 24) return 0;
    const size_t stride = DibStride(w, bitCount);
    // Rows are stored bottom-up when biHeight is positive: with 480 rows, y 0 is stored row 479.
    const int row = m_pBitmapInfo->bmiHeader.biHeight > 0 ? h - 1 - y : y;
    const BYTE* p = m_pBits + static_cast<size_t>(row) * stride + static_cast<size_t>(x) * (bitCount / 8);
    if (bitCount == 8) return static_cast<DWORD>(p[0]) * 0x10101u;
    return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
}

// ---- Coordinates ----

void CZoomView::ClientToImage(POINT* p, BOOL truncate) const {
    if (!p || m_dZoomRate <= 0) return;
    const double sx = p->x + scroll_.x;
    const double sy = p->y + scroll_.y;
    int x = Trunc(sx / m_dZoomRate);
    int y = Trunc(sy / m_dZoomRate);
    if (!truncate) {
        if (std::fmod(sx, m_dZoomRate) > 0) ++x;
        if (std::fmod(sy, m_dZoomRate) > 0) ++y;
    }
    if (HasImage()) {
        x = ClampToLimit(x, ImageWidth() - 1);
        y = ClampToLimit(y, ImageHeight() - 1);
    }
    *p = POINT{x, y};
}

void CZoomView::ImageToClient(POINT* p, BOOL allowNegativeScroll) const {
    if (!p) return;
    const int sx = allowNegativeScroll ? scroll_.x : std::max(0, static_cast<int>(scroll_.x));
    const int sy = allowNegativeScroll ? scroll_.y : std::max(0, static_cast<int>(scroll_.y));
    // Rounds halves up for positive values, 2.5 to 3, while a negative value only loses its
    // fraction.
    const auto round = [](double v) {
        const int t = Trunc(v);
        return v - t >= 0.5 ? t + 1 : t;
    };
    *p = POINT{round(p->x * m_dZoomRate - sx), round(p->y * m_dZoomRate - sy)};
}

void CZoomView::ImageRectToClient(RECT* r, BOOL allowNegativeScroll) const {
    if (!r) return;
    const int sx = allowNegativeScroll ? scroll_.x : std::max(0, static_cast<int>(scroll_.x));
    const int sy = allowNegativeScroll ? scroll_.y : std::max(0, static_cast<int>(scroll_.y));
    // A positive fraction moves an edge to the next pixel, 10.1 to 11, unlike the nearest rounding
    // in ImageToClient.
    const auto up = [](double v) {
        const int t = Trunc(v);
        return v - t > 0 ? t + 1 : t;
    };
    *r = RECT{up(r->left * m_dZoomRate - sx), up(r->top * m_dZoomRate - sy), up(r->right * m_dZoomRate - sx),
              up(r->bottom * m_dZoomRate - sy)};
}

// Gives the image area behind a client rectangle, widened by 2 pixels per side and cut to the
// image. At rate 2 and scroll 20, a left edge of 100 gives 60, then 58.
RECT CZoomView::ClientRectToImageRect(int imageWidth, int imageHeight, const RECT& c, POINT s) const {
    const double rate = m_dZoomRate > 0 ? m_dZoomRate : 1.0;
    return RECT{std::max(Trunc((c.left + s.x) / rate) - 2, 0), std::max(Trunc((c.top + s.y) / rate) - 2, 0),
                std::min(Trunc((c.right + s.x) / rate) + 2, imageWidth),
                std::min(Trunc((c.bottom + s.y) / rate) + 2, imageHeight)};
}

// ---- Drawing ----

void CZoomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.fillRect(rect(), Qt::black);
    OnDraw(painter);
}

void CZoomView::OnDraw(QPainter& painter) {
    if (m_nDrawMode == 2) DrawImage(painter, m_pBits, m_pBitmapInfo);
    RECT band{};
    if (m_bDragging) {
        band = m_ptDragRect;
    } else if (IdleAreaFrame(&band)) {
        // Stored in image pixels, before the conversion below, so the frame stays on the same
        // picture area through zooming and scrolling.
        m_ptDragRect = band;
    } else {
        return;
    }
    ImageRectToClient(&band, FALSE);
    DrawDragRect(painter, band, TRUE);
}

// Resizes just the part that fits the client, so the cost follows the window rather than the
// zoomed size. A width of 2000 at rate 0.25 needs 500 pixels even in a client of 800. The target
// image is kept between paints and reallocated when its size changes.
void CZoomView::DrawImage(QPainter& painter, const BYTE* bits, const BITMAPINFO* info) {
    if (!bits || !info) return;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if ((h.biBitCount != 8 && h.biBitCount != 24) || h.biWidth <= 0 || h.biHeight == 0) return;
    const int w = h.biWidth;
    const int ih = std::abs(static_cast<int>(h.biHeight));
    const SIZE client = ClientSize();
    const int dw = Trunc(std::min(static_cast<double>(client.cx), w * m_dZoomRate));
    const int dh = Trunc(std::min(static_cast<double>(client.cy), ih * m_dZoomRate));
    if (dw <= 0 || dh <= 0) return;
    if (visible_.width() != dw || visible_.height() != dh) visible_ = QImage(dw, dh, QImage::Format_RGB32);
    if (visible_.isNull()) return;
    const DibView source{bits, w, ih, h.biBitCount / 8, DibStride(w, h.biBitCount), h.biHeight > 0};
    // Opaque 32-bit pixels: the painter copies them without converting.
    ResizeVisibleRgb32(source, m_dZoomRate, scroll_.x, scroll_.y, m_nInterpolation,
                       reinterpret_cast<uint32_t*>(visible_.bits()), static_cast<size_t>(visible_.bytesPerLine()) / 4,
                       dw, dh, resizeScratch_);
    painter.drawImage(QPoint(0, 0), visible_);
}

void CZoomView::DrawDragRect(QPainter& painter, const RECT& r, BOOL inverting) {
    painter.save();
    if (inverting) {
        // This raster operation combines pen and picture, so the line varies with what lies below:
        // the pen 200, 0, 50 shows as 55, 255, 205 on black and as black on white. The save and
        // restore keep the mode from leaking into later drawing.
        painter.setCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination);
        painter.setPen(QPen(QColor(200, 0, 50), 0, Qt::DotLine));
    } else {
        painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    }
    const QPoint points[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                              {r.left, r.top}};
    painter.drawPolyline(points, 5);
    painter.restore();
}

// ---- Tools ----

void CZoomView::SetCursorOfMode(int mode) {
    switch (mode) {
        case 1: setCursor(MakeViewCursor(ViewCursor::Move)); break;
        case 2:
        case 5: setCursor(MakeViewCursor(ViewCursor::ZoomIn)); break;
        case 3: setCursor(MakeViewCursor(ViewCursor::Cross)); break;
        case 4: setCursor(MakeViewCursor(ViewCursor::Vertical)); break;
        case 6: setCursor(MakeViewCursor(ViewCursor::ZoomOut)); break;
        // Mode 0 and unlisted numbers get the arrow.
        default: setCursor(MakeViewCursor(ViewCursor::Arrow)); break;
    }
}

void CZoomView::SetToolMode(int mode) {
    m_nToolMode = mode;
    SetCursorOfMode(mode);
    // With the bars switched off, UpdateBars hides both and keeps the position within the zoomed
    // size.
    if (!m_bShowScrollBars) UpdateBars();
}

WPARAM CZoomView::KeyFlags(const QMouseEvent* event) {
    WPARAM keys = 0;
    if (event->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
    if (event->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

POINT CZoomView::CursorClientPoint() const { return lastMouse_; }

// Starting the running timer again replaces its countdown, so it fires only after a pause in the
// panning.
void CZoomView::RestartMoveTimer() { moveTimer_.start(kMoveTimerMs, this); }

void CZoomView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    lastMouse_ = POINT{at.x(), at.y()};
    if (event->button() == Qt::LeftButton) BaseLButtonDown(event);
    else if (event->button() == Qt::RightButton) BaseRButtonDown(event);
}

void CZoomView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    lastMouse_ = POINT{at.x(), at.y()};
    BaseMouseMove(event);
}

void CZoomView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    lastMouse_ = POINT{at.x(), at.y()};
    if (event->button() == Qt::LeftButton) BaseLButtonUp(event);
}

void CZoomView::BaseLButtonDown(QMouseEvent*) {
    // A click gives the view the keyboard focus, as a click on a window does.
    clickFocus_ = true;
    setFocus(Qt::MouseFocusReason);
    if (m_nToolMode == 1) {
        m_bMoving = TRUE;
        update();
        RestartMoveTimer();
        setCursor(MakeViewCursor(ViewCursor::MoveActive));
        m_ptLastMouse = lastMouse_;
    } else if (m_nToolMode == 3 && m_bZoomIn) {
        m_bDragging = TRUE;
        POINT start = lastMouse_;
        ClientToImage(&start, TRUE);
        // The rectangle starts empty at the pressed image pixel; moves then extend it through
        // DragRectFor, which a derived view can override.
        m_ptDragRect = RECT{start.x, start.y, start.x, start.y};
        setCursor(MakeViewCursor(ViewCursor::Cross));
    }
}

void CZoomView::BaseMouseMove(QMouseEvent* event) {
    // Moves are ignored until the view has the focus or has been clicked since it last lost it.
    if (!hasFocus() && !clickFocus_) return;
    const WPARAM keys = KeyFlags(event);
    POINT point = lastMouse_;
    // The message carries the address of a local variable, so the receiver must use the point
    // during the call and not keep it.
    SendToParent(WM_KDX_VIEW_DRAG, keys, reinterpret_cast<LPARAM>(&point));
    if (m_nToolMode == 1) {
        // An exact comparison: panning stops while Shift, Control or the right button is held as
        // well.
        if (keys != MK_LBUTTON) return;
        setCursor(MakeViewCursor(ViewCursor::MoveActive));
        const POINT limit = GetScrollLimit();
        // The picture follows the cursor: moving from x 300 to 280 adds 20 to the scroll position.
        // Where nothing can scroll, the limit of 0 becomes -1, which ClampToLimit reads as 0.
        const POINT target{ClampToLimit(scroll_.x + (m_ptLastMouse.x - lastMouse_.x), limit.x - 1),
                           ClampToLimit(scroll_.y + (m_ptLastMouse.y - lastMouse_.y), limit.y - 1)};
        m_ptLastMouse = lastMouse_;
        ScrollToPosition(target);
        RestartMoveTimer();
        m_bMoving = TRUE;
        update();
        return;
    }
    if (m_nToolMode == 4) return;
    if (m_bDragging) {
        // The far corner follows the cursor (the paint outlines it).
        POINT c = lastMouse_;
        ClientToImage(&c, TRUE);
        m_ptDragRect = DragRectFor(c);
        update();
    }
}

// The zoom tools act on release, at the cursor. Mode 2 takes its direction from m_bZoomIn, which
// the key handlers set; 5 and 6 have a fixed one.
void CZoomView::BaseLButtonUp(QMouseEvent*) {
    POINT point = lastMouse_;
    switch (m_nToolMode) {
        case 2:
            if (m_bZoomIn) ZoomIn(&point, 1.25);
            else ZoomOut(&point, 1.25);
            break;
        case 5: ZoomIn(&point, 1.25); break;
        case 6: ZoomOut(&point, 1.25); break;
        default: break;
    }
    if (m_bMoving) {
        m_bMoving = FALSE;
        moveTimer_.stop();
        update();
    }
}

// The right button cancels a rectangle being dragged.
void CZoomView::BaseRButtonDown(QMouseEvent*) {
    if (m_nToolMode != 0 && m_nToolMode != 1 && m_bDragging) {
        m_bDragging = FALSE;
        update();  // the band goes with the repaint
    }
}

void CZoomView::keyPressEvent(QKeyEvent* event) {
    if (m_nToolMode == 2 && underMouse()) {
        // Tests the key as well as the modifiers, so that pressing Shift itself counts whatever
        // the modifiers report for that event.
        const bool shift = event->key() == Qt::Key_Shift || (event->modifiers() & Qt::ShiftModifier);
        m_bZoomIn = shift ? FALSE : TRUE;
        setCursor(MakeViewCursor(m_bZoomIn ? ViewCursor::ZoomIn : ViewCursor::ZoomOut));
    }
    QWidget::keyPressEvent(event);
}

void CZoomView::keyReleaseEvent(QKeyEvent* event) {
    if (m_nToolMode == 2 && underMouse()) {
        m_bZoomIn = TRUE;
        setCursor(MakeViewCursor(ViewCursor::ZoomIn));
    }
    QWidget::keyReleaseEvent(event);
}

void CZoomView::focusOutEvent(QFocusEvent* event) {
    // Ends the permission a click gave, so BaseMouseMove needs the real focus or a new click.
    clickFocus_ = false;
    QWidget::focusOutEvent(event);
}

void CZoomView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != moveTimer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_bMoving = FALSE;
    // The timer would otherwise repeat; stopping it makes each start fire once.
    moveTimer_.stop();
    update();
}

}  // namespace kdx::viewer
