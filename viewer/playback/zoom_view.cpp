#include "viewer/playback/zoom_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "recording_container/zvc_data.h"
#include "recording_container/zvc_messages.h"
#include "viewer/camera/view_messages.h"

namespace kdx::viewer {

namespace {

// The largest picture side a display image has.
constexpr int32_t kMaxSide = 16384;

// Bytes of one bitmap row: padded to four bytes.
size_t DibRowBytes(uint32_t width, int bitCount) { return ((size_t{width} * bitCount + 31) / 32) * 4; }

}  // namespace

CKDXZoomView::CKDXZoomView(QWidget* parent)
    : QWidget(parent), binding_([this](UINT msg, WPARAM w, LPARAM l) { return OnMessage(msg, w, l); }) {
    // A live picture the window has not drawn yet needs no second
    // notification.
    binding_.SetCoalesced(WM_ZVC_NEWFRAME);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CKDXZoomView::~CKDXZoomView() { binding_.Unbind(); }

LRESULT CKDXZoomView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ZVC_IMAGESIZE:
            SetImageSize(static_cast<int>(wParam), static_cast<int>(lParam));
            return 1;
        case WM_ZVC_NEWFRAME:
        case WM_ZVC_PLAYPAUSED:
            return forward_ ? forward_(msg, wParam, lParam) : 0;
        default:
            return forward_ ? forward_(msg, wParam, lParam) : 0;
    }
}

void CKDXZoomView::SetInfoText(int mode, const CAMERA_PARAMS& params, const CAMERA_PARAMS_EX& paramsEx,
                               const FRAME_PARAMS& frame, int showInfo, int multiDisplay) {
    (void)paramsEx;
    infoMode_ = mode;
    showInfo_ = showInfo;
    char name[sizeof params.DeviceName + 1] = {};
    std::memcpy(name, params.DeviceName, sizeof params.DeviceName);
    char text[256];
    const int width = static_cast<int>(static_cast<uint32_t>(params.Resolution) >> 16);
    const int height = params.Resolution & 0xFFFF;
    if (mode == 1)
        std::snprintf(text, sizeof text, "%s  %d fps  %d x %d  frames %d..%d", name, params.RecordRate, width, height,
                      frame.Start, frame.End);
    else
        std::snprintf(text, sizeof text, "%s  %d fps  %d x %d%s", name, params.RecordRate, width, height,
                      multiDisplay ? "" : "  live");
    infoText_ = text;
    update();
}

void CKDXZoomView::SetCurrentTime(int frame, double seconds) {
    currentFrame_ = frame;
    currentSeconds_ = seconds;
    char text[64];
    std::snprintf(text, sizeof text, "%d  %.6f s", frame, seconds);
    timeText_ = text;
}

void CKDXZoomView::SetIrigTimeCode(const IRIGLIB_TIMECODE& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%03d %02u:%02u:%02u.%06d", t.dayOfYear, t.hour, t.minute, t.second,
                  t.microseconds);
    timeText_ = text;
}

void CKDXZoomView::UpdateLutText() {
    CZvcData* recording = recordingOf_ ? recordingOf_(cameraNo_) : nullptr;
    if (!recording) {
        lutText_.clear();
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "LUT  gamma %.2f  contrast %d  brightness %d", recording->GetLutGamma(lutPlane_),
                  recording->GetLutContrast(lutPlane_), recording->GetLutBrightness(lutPlane_));
    lutText_ = text;
    update();
}

void CKDXZoomView::SetZoomRate(double rate) {
    if (!std::isfinite(rate)) return;
    zoomRate_ = std::clamp(rate, kMinZoom, kMaxZoom);
    ClampScroll();
    update();
}

void CKDXZoomView::ZoomToFit() {
    const double w = std::max(imageSize_.width(), 1);
    const double h = std::max(imageSize_.height(), 1);
    const double fit = std::min(std::max(width(), 1) / w, std::max(height(), 1) / h);
    SetZoomRate(fit);
    scroll_ = {};
}

void CKDXZoomView::SetImageSize(int width, int height) {
    imageSize_ = QSize(std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide));
    ClampScroll();
    update();
}

void CKDXZoomView::SetScrollPosition(QPoint position) {
    scroll_ = position;
    ClampScroll();
    update();
}

void CKDXZoomView::ClampScroll() {
    const int maxX = std::max(0, static_cast<int>(imageSize_.width() * zoomRate_) - width());
    const int maxY = std::max(0, static_cast<int>(imageSize_.height() * zoomRate_) - height());
    scroll_ = QPoint(std::clamp(scroll_.x(), 0, maxX), std::clamp(scroll_.y(), 0, maxY));
}

void CKDXZoomView::SetDibData(const BYTE* bits, const BITMAPINFO* info) {
    const BITMAPINFOHEADER* h = info ? &info->bmiHeader : nullptr;
    const bool usable = bits && h && (h->biBitCount == 8 || h->biBitCount == 24) && h->biWidth > 0 &&
                        h->biWidth <= kMaxSide && h->biHeight != 0 && h->biHeight >= -kMaxSide &&
                        h->biHeight <= kMaxSide;
    if (!usable) {
        image_ = QImage();
        update();
        return;
    }
    const int width = h->biWidth;
    const int height = std::abs(h->biHeight);
    const bool bottomUp = h->biHeight > 0;
    const size_t stride = DibRowBytes(static_cast<uint32_t>(width), h->biBitCount);
    const QImage::Format format = h->biBitCount == 8 ? QImage::Format_Indexed8 : QImage::Format_BGR888;
    if (image_.width() != width || image_.height() != height || image_.format() != format)
        image_ = QImage(width, height, format);
    if (image_.isNull()) return;
    if (format == QImage::Format_Indexed8) {
        // The bitmap's palette (a grey ramp when it names no colours).
        const uint32_t used = h->biClrUsed ? std::min<uint32_t>(h->biClrUsed, 256) : 256;
        QList<QRgb> table(256, qRgb(0, 0, 0));
        for (uint32_t i = 0; i < 256; ++i) {
            if (i < used) {
                const RGBQUAD& q = info->bmiColors[i];
                table[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
            }
        }
        if (image_.colorTable() != table) image_.setColorTable(table);
    }
    const size_t rowBytes = size_t(width) * (h->biBitCount / 8);
    for (int y = 0; y < height; ++y) {
        const BYTE* src = bits + size_t(bottomUp ? height - 1 - y : y) * stride;
        std::memcpy(image_.scanLine(y), src, rowBytes);
    }
    if (imageSize_ != image_.size()) SetImageSize(width, height);
}

void CKDXZoomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (image_.isNull()) return;
    const QRectF target(-scroll_.x(), -scroll_.y(), image_.width() * zoomRate_, image_.height() * zoomRate_);
    painter.drawImage(target, image_);
    if (safetyAreaShown && !safetyArea.isEmpty()) {
        painter.setPen(Qt::red);
        painter.drawRect(QRectF(safetyArea.x() * zoomRate_ - scroll_.x(), safetyArea.y() * zoomRate_ - scroll_.y(),
                                safetyArea.width() * zoomRate_, safetyArea.height() * zoomRate_));
    }
    if (band_) {
        const QRect band = RubberBand();
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.drawRect(QRectF(band.x() * zoomRate_ - scroll_.x(), band.y() * zoomRate_ - scroll_.y(),
                                band.width() * zoomRate_, band.height() * zoomRate_));
    }
    if (cursor_.x() >= 0 && cursor_.y() >= 0) {
        const double x = (cursor_.x() + 0.5) * zoomRate_ - scroll_.x();
        const double y = (cursor_.y() + 0.5) * zoomRate_ - scroll_.y();
        painter.setPen(cursorLocked ? Qt::yellow : Qt::green);
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
}

// ---- Mouse ----

void CKDXZoomView::SetToolMode(int mode) {
    toolMode_ = mode;
    band_ = false;
    switch (mode) {
        case 1: setCursor(Qt::OpenHandCursor); break;
        case 4: case 7: case 8: case 9: setCursor(Qt::SizeVerCursor); break;
        case 3: case 10: case 11: case 12: case 13: case 14: case 15: setCursor(Qt::CrossCursor); break;
        default: setCursor(Qt::ArrowCursor); break;
    }
}

QPoint CKDXZoomView::ImagePointOf(QPoint client) const {
    const double zoom = zoomRate_ > 0 ? zoomRate_ : 1.0;
    const int x = static_cast<int>((client.x() + scroll_.x()) / zoom);
    const int y = static_cast<int>((client.y() + scroll_.y()) / zoom);
    return QPoint(std::clamp(x, 0, imageSize_.width() - 1), std::clamp(y, 0, imageSize_.height() - 1));
}

WPARAM CKDXZoomView::KeyState(const QMouseEvent* event) {
    WPARAM keys = 0;
    if (event->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
    if (event->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

void CKDXZoomView::mousePressEvent(QMouseEvent* event) {
    const QPoint client = event->position().toPoint();
    if (event->button() == Qt::RightButton && toolMode_ == 0) {
        // The window opens its pop-up menu at this screen point.
        const QPoint screen = event->globalPosition().toPoint();
        int point[4] = {screen.x(), screen.y(), 0, 0};
        Send(WM_KDX_ZOOM_RESULT, static_cast<WPARAM>(cameraNo_), reinterpret_cast<LPARAM>(point));
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (toolMode_ >= 10 && toolMode_ <= 15) {
        band_ = true;
        bandStart_ = bandEnd_ = ImagePointOf(client);
        update();
    }
    const ViewMouse mouse{POINT{client.x(), client.y()}, cameraNo_};
    Send(WM_KDX_VIEW_CLICK, KeyState(event), reinterpret_cast<LPARAM>(&mouse));
}

void CKDXZoomView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint client = event->position().toPoint();
    if (band_) {
        bandEnd_ = ImagePointOf(client);
        update();
    }
    const ViewMouse mouse{POINT{client.x(), client.y()}, cameraNo_};
    Send(WM_KDX_VIEW_DRAG, KeyState(event), reinterpret_cast<LPARAM>(&mouse));
}

void CKDXZoomView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !band_) return;
    band_ = false;
    bandEnd_ = ImagePointOf(event->position().toPoint());
    update();
    int area[4] = {bandStart_.x(), bandStart_.y(), bandEnd_.x(), bandEnd_.y()};
    Send(WM_KDX_ZOOM_RESULT, static_cast<WPARAM>(cameraNo_), reinterpret_cast<LPARAM>(area));
}

void CKDXZoomView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Send(WM_KDX_VIEW_DBLCLK, static_cast<WPARAM>(cameraNo_), 0);
}

void CKDXZoomView::SetCursorPos(int x, int y) {
    if (image_.isNull()) return;
    x = std::clamp(x, 0, image_.width() - 1);
    y = std::clamp(y, 0, image_.height() - 1);
    cursor_ = QPoint(x, y);
    Send(WM_KDX_CURSOR_POS, static_cast<WPARAM>(x), static_cast<LPARAM>(y));
    LPARAM value = 0;
    if (image_.format() == QImage::Format_Indexed8) {
        value = image_.constScanLine(y)[x];
    } else {
        const QRgb rgb = image_.pixel(x, y);
        value = (qRed(rgb) << 16) | (qGreen(rgb) << 8) | qBlue(rgb);
    }
    Send(WM_KDX_CURSOR_VALUE, static_cast<WPARAM>(value), 0);
    update();
}

void CKDXZoomView::MarkForRedraw() {
    redrawPending = true;
    if (redrawTimer_) killTimer(redrawTimer_);
    redrawTimer_ = startTimer(300);
}

void CKDXZoomView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != redrawTimer_) {
        QWidget::timerEvent(event);
        return;
    }
    killTimer(redrawTimer_);
    redrawTimer_ = 0;
    redrawPending = false;
    update();
}

}  // namespace kdx::viewer
