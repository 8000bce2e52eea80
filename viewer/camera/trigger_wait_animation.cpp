/*
 * Shows a looping hourglass in a small window that stays on top, painted in code and stepped by a
 * timer. OnInitDialog sizes, places and shows the window and starts the timer; DestroyWindow hands
 * the last place to the logic and hides it; SavePosition then writes that place to the settings if
 * the logic asks for it. TriggerWaitAnimationLogic holds the zoom rate and the playing state and
 * works out the placement, while the services supply the settings and the main window's rectangle.
 */
#include "viewer/camera/trigger_wait_animation.h"

#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>

#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

namespace {

// One hourglass picture on a 64 x 64 grid: the glass, the sand left in the
// upper bulb, the sand fallen into the lower one and the falling stream.
void DrawHourglass(QPainter& p, int frame, int frames) {
    const double t = static_cast<double>(frame) / frames;  // 0 .. just under 1
    p.fillRect(QRectF(0, 0, 64, 64), QColor(236, 236, 236));
    const QColor sand(214, 170, 60);
    // Upper bulb: a triangle of sand shrinking toward the neck.
    const double top = 10 + 20 * t;
    // Halfway through, the sand's surface is at y = 20 and reaches 9 units to each side of the
    // middle.
    const double half = 18 * (1 - t);
    QPainterPath upper;
    upper.moveTo(32 - half, top);
    upper.lineTo(32 + half, top);
    upper.lineTo(32, 31);
    upper.closeSubpath();
    p.fillPath(upper, sand);
    // Lower bulb: a heap growing from the bottom.
    const double heap = 20 * t;
    QPainterPath lower;
    lower.moveTo(14, 54);
    lower.lineTo(50, 54);
    lower.lineTo(32 + 18 * t, 54 - heap);
    lower.lineTo(32 - 18 * t, 54 - heap);
    lower.closeSubpath();
    p.fillPath(lower, sand);
    // The stream ends on top of the heap: at t = 0.5 it runs from 31 to 44. From t = 0.95 on, odd
    // frames leave it out.
    if (frame % 2 == 0 || t < 0.95) p.fillRect(QRectF(31, 31, 2, 23 - heap), sand);
    // The glass and its frame.
    QPen glass(QColor(60, 60, 80), 2);
    p.setPen(glass);
    p.setBrush(Qt::NoBrush);
    QPainterPath outline;
    outline.moveTo(12, 8);
    outline.lineTo(52, 8);
    outline.lineTo(33, 32);
    outline.lineTo(52, 56);
    outline.lineTo(12, 56);
    outline.lineTo(31, 32);
    outline.closeSubpath();
    p.drawPath(outline);
    p.fillRect(QRectF(8, 4, 48, 4), QColor(120, 80, 40));
    p.fillRect(QRectF(8, 56, 48, 4), QColor(120, 80, 40));
}

}  // namespace

CKDXAnimationDlg::CKDXAnimationDlg(Services services)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), services_(std::move(services)) {
    SetControlId(this, kTemplateId);
    // Keeps the window from taking the keyboard focus when it appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    timer_.setInterval(kFrameMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
}

CKDXAnimationDlg::~CKDXAnimationDlg() { timer_.stop(); }

void CKDXAnimationDlg::OnInitDialog() {
    const QSize size = DestinationSize();
    const RECT main = services_.mainWindowRect ? services_.mainWindowRect() : RECT{0, 0, 0, 0};
    // Without settings the centre marker stands in for a stored position.
    const POINT stored = services_.getSettings ? services_.getSettings().SignalOfTriggerWaitingPosition
                                               : POINT{TriggerWaitAnimationLogic::kCentre,
                                                       TriggerWaitAnimationLogic::kCentre};
    const POINT at = logic_.Placement(stored, main, size.width(), size.height());
    setFixedSize(size);
    move(at.x, at.y);
    show();
    frame_ = 0;
    timer_.start();
    // Set last, so move events delivered during the opening reach the logic before it counts as
    // playing.
    logic_.SetPlaying(true);
}

void CKDXAnimationDlg::SetZoomRate(int percent) {
    logic_.SetZoomRate(percent);
    // Before the window opens, the rate is only kept; OnInitDialog sizes the window from it.
    if (!logic_.Playing()) return;
    // Taken before the resize, which would keep the top left corner and shift the centre.
    const QPoint centre = geometry().center();
    const QSize size = DestinationSize();
    setFixedSize(size);
    move(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
    update();
}

int CKDXAnimationDlg::RestartIfStopped() {
    // The picture goes on from the frame it stopped at, as frame_ is not reset.
    if (logic_.Playing() && !timer_.isActive()) timer_.start();
    return 1;
}

void CKDXAnimationDlg::DestroyWindow() {
    if (logic_.Playing()) {
        logic_.OnDestroy(x(), y());
        hide();
        timer_.stop();
    }
}

void CKDXAnimationDlg::SavePosition() {
    if (!services_.getSettings || !services_.setSettings) return;
    // Changes a fresh copy, so the other settings are written back as they are now.
    KdxSettings settings = services_.getSettings();
    if (logic_.SavePosition(settings)) services_.setSettings(settings);
}

void CKDXAnimationDlg::Step() {
    // Wrapping keeps the frame below the count, which the drawing relies on for t below 1.
    frame_ = (frame_ + 1) % kFrameCount;
    update();
}

void CKDXAnimationDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Lets the drawing keep its fixed grid at any zoom rate.
    p.scale(width() / static_cast<double>(kPictureSize), height() / static_cast<double>(kPictureSize));
    DrawHourglass(p, frame_, kFrameCount);
}

void CKDXAnimationDlg::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves made by the program arrive here as well as the user's.
    logic_.OnMoved(x(), y());
}

}  // namespace kdx::viewer
