/*
 * Ties GraphWindowLogic to Qt: a host over the main frame, a canvas over QPainter, and the widget
 * that turns Qt events into calls on the logic. The logic draws into an off-screen image that
 * keeps its contents between paints, and paintEvent then copies that image to the screen. Because
 * the old picture stays, a new size, a move or a focus change asks the logic for a full redraw.
 * Host methods that look up a camera window or viewer give null, empty or neutral values when
 * there is none.
 */
#include "viewer/analog/graph_window.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <vector>

#include "recording_container/zvc_data_from_file.h"
#include "viewer/analog/analog_board.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/analog/trva_graph_setup_dlg.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

// ---- Main window ----

CZvcDataFromCamera* MainFrameGraphWindowHost::GetCamera(int n) { return frame_.GetCamera(n); }

namespace {

// Checks the 1-based number before asking the frame. The cast gives null for a viewer frame of
// another class too, so callers have one null test for all these cases.
CKDXViewerFrameWnd* ViewerWindow(CMainFrame& frame, int n) {
    if (n < 1 || n > frame.GetViewerCount()) return nullptr;
    return dynamic_cast<CKDXViewerFrameWnd*>(frame.GetViewerFrame(n));
}

}  // namespace

// Recording() gives a reference, so the result is null only when the viewer window itself is not
// found.
CZvcDataFromFile* MainFrameGraphWindowHost::GetViewerRecording(int n) {
    CKDXViewerFrameWnd* viewer = ViewerWindow(frame_, n);
    return viewer ? &viewer->Recording() : nullptr;
}

CKDXWaveDataFile* MainFrameGraphWindowHost::GetViewerWaveData(int n) {
    CKDXViewerFrameWnd* viewer = ViewerWindow(frame_, n);
    return viewer ? viewer->GetWaveData() : nullptr;
}

std::string MainFrameGraphWindowHost::GetViewerRecordingBase(int n) {
    CKDXViewerFrameWnd* viewer = ViewerWindow(frame_, n);
    return viewer ? viewer->Folder() + "/" + viewer->Title() : std::string();
}

// The board object behind the board the main window holds.
::CKDXAnalogBoard* MainFrameGraphWindowHost::GetAnalogBoard() {
    // Two classes share this name. Inside kdx::viewer the plain name finds the main window's
    // holder, so the global board class in the return type needs its leading ::.
    kdx::viewer::CKDXAnalogBoard* open = frame_.GetAnalogBoard();
    return open ? open->Board() : nullptr;
}

void MainFrameGraphWindowHost::ShowMessage(const std::string& text) {
    frame_.MessageBoxes().Show(text, "KDX", MB_ICONEXCLAMATION);
}

int MainFrameGraphWindowHost::GetGraphSource() const { return frame_.graphSource; }

// Three answers: -1 without a camera window, 0 when it shows a single camera, otherwise the number
// of cameras in its layout.
int MainFrameGraphWindowHost::GetCameraWindowCameras() {
    CKDXCameraFrame* camera = frame_.GetCameraFrame();
    if (!camera) return -1;
    return camera->IsMultiDisplay() ? camera->GetLayoutCameraCount() : 0;
}

// A missing viewer and a viewer without wave data both count as zero.
int MainFrameGraphWindowHost::GetViewerBoardCount(int n) {
    CKDXWaveDataFile* wave = GetViewerWaveData(n);
    return wave ? wave->GetFileCount() : 0;
}

void MainFrameGraphWindowHost::DispatchToCameraFrame(int code, int a) {
    if (CKDXCameraFrame* camera = frame_.GetCameraFrame()) camera->DispatchPlayCommand(static_cast<unsigned>(code), a, 0, 0);
}

void MainFrameGraphWindowHost::DispatchToActiveViewer(int code, int a) {
    if (CKDXViewerFrame* viewer = frame_.GetActiveViewerFrame()) viewer->DispatchPlayCommand(code, a, 0, 0);
}

void MainFrameGraphWindowHost::CloseGraphWindow(int n) { frame_.CloseGraphWindows(TRUE, n); }

// ---- Drawing ----

namespace {

// Red is in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ColourOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QPen PenOf(const GraphPen& pen) {
    QPen q(ColourOf(pen.color));
    // Win32 draws a pen of width 0 one pixel wide, so smaller widths are raised to 1.
    q.setWidth(std::max(pen.width, 1));
    // The cases are the Win32 styles PS_DASH to PS_DASHDOTDOT; PS_SOLID (0) and other values give
    // a solid line.
    switch (pen.style) {
        case 1: q.setStyle(Qt::DashLine); break;
        case 2: q.setStyle(Qt::DotLine); break;
        case 3: q.setStyle(Qt::DashDotLine); break;
        case 4: q.setStyle(Qt::DashDotDotLine); break;
        default: q.setStyle(Qt::SolidLine); break;
    }
    return q;
}

}  // namespace

QtGraphCanvas::QtGraphCanvas(QPainter& painter, std::function<void(const std::string&)> showError)
    : painter_(painter), showError_(std::move(showError)) {}

void QtGraphCanvas::SelectLegendFont() {
    // A fixed-pitch face 14 pixels high: labels are placed 7 pixels a character.
    QFont font(QStringLiteral("Monospace"));
    // If the named face is missing, the hint makes Qt look for another fixed-pitch one, which the
    // 7-pixel label spacing depends on.
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    painter_.setFont(font);
}

// Nothing to put back: the font is part of the QPainter's state, and paintEvent makes a new
// painter for each paint. Until then later text keeps the legend font.
void QtGraphCanvas::RestoreFont() {}

void QtGraphCanvas::Line(const GraphPen& pen, int x0, int y0, int x1, int y1) {
    painter_.setPen(PenOf(pen));
    painter_.drawLine(x0, y0, x1, y1);
}

void QtGraphCanvas::Text(int x, int y, const std::string& text) {
    painter_.setPen(Qt::black);
    // Qt places text by its baseline, but y is the top of the text as in GDI. With an ascent of
    // 11, y = 20 draws on baseline 31.
    painter_.drawText(x, y + painter_.fontMetrics().ascent(), QString::fromStdString(text));
}

bool QtGraphCanvas::Polyline(const GraphPen& pen, const POINT* points, int count, std::string* /*error*/) {
    // Fewer than two points make no line and count as success, so a series without data raises no
    // error message. No path here returns false, and the error text is not written.
    if (!points || count < 2) return true;
    std::vector<QPoint> q;
    q.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) q.emplace_back(points[i].x, points[i].y);
    painter_.setPen(PenOf(pen));
    painter_.drawPolyline(q.data(), count);
    return true;
}

void QtGraphCanvas::SetClip(const RECT& r) {
    // A Win32 rectangle leaves out its right and bottom edges, while a QRect made of two corners
    // includes both, hence the - 1: left 0 and right 100 cover pixels 0 to 99.
    painter_.setClipRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

void QtGraphCanvas::ResetClip() { painter_.setClipping(false); }

void QtGraphCanvas::ShowError(const std::string& text) {
    if (showError_) showError_(text);
}

void QtGraphCanvas::FillWhite(const RECT& r) {
    // Same edge conversion as in SetClip, so that the filled and clipped areas of one rectangle
    // match.
    painter_.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)), Qt::white);
}

// Drawing the same line twice with XOR brings back the pixels beneath it, so a line can be removed
// without redrawing the traces. This needs the same pen and end points both times.
void QtGraphCanvas::XorLine(const GraphPen& pen, int x0, int y0, int x1, int y1) {
    const QPainter::CompositionMode mode = painter_.compositionMode();
    painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen q = PenOf(pen);
    // Qt's default square cap would lengthen the line by half the pen width at each end.
    q.setCapStyle(Qt::FlatCap);
    painter_.setPen(q);
    painter_.drawLine(x0, y0, x1, y1);
    // Later drawing with this painter must replace pixels, not XOR them.
    painter_.setCompositionMode(mode);
}

// ---- The window ----

GraphWindowDlg::GraphWindowDlg(std::unique_ptr<GraphWindowHost> host, SetupRunner setup, MessageBoxService* boxes)
    : host_(std::move(host)), setup_(std::move(setup)), boxes_(boxes), logic_(*this, *host_) {
    setObjectName(QString::number(GraphWindowLogic::kTemplateId));
    setWindowTitle(QStringLiteral("Graph Window"));
    // paintEvent covers the widget with the buffer, so Qt need not clear the background first,
    // which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    resize(664, 538);  // 332 x 269 dialog units
    // Comes last so that view calls the logic makes from it, such as ClientRect, already find the
    // size set above.
    logic_.OnInitDialog();
}

// OnDestroy runs here, while the host and the other members still exist.
GraphWindowDlg::~GraphWindowDlg() { logic_.OnDestroy(); }

std::function<std::unique_ptr<CKDXGraphWindowDlg>()> GraphWindowDlg::Factory(CMainFrame& frame) {
    return [&frame]() -> std::unique_ptr<CKDXGraphWindowDlg> {
        auto host = std::make_unique<MainFrameGraphWindowHost>(frame);
        // Taken before host is moved away. The move changes the owner, not the object, and the
        // window owns both the host and the setup function that uses this pointer.
        GraphWindowHost* seriesHost = host.get();
        SetupRunner setup = [&frame, seriesHost](GraphWindowLogic& window) {
            GraphSetupSettings settings{[&frame] { return frame.GetSettings(); },
                                        [&frame](const KdxSettings& s) { frame.SetSettings(s); }};
            return RunTrvaGraphSetup(window, *seriesHost, std::move(settings), frame.Modal(), &frame);
        };
        return std::make_unique<GraphWindowDlg>(std::move(host), std::move(setup), &frame.MessageBoxes());
    };
}

RECT GraphWindowDlg::ClientRect() const { return RECT{0, 0, width(), height()}; }

// The MDI sub-window the main window put the window in shows the title.
void GraphWindowDlg::SetTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
    // Before the window is placed in an MDI sub-window the cast gives null and only its own title
    // is set.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setWindowTitle(windowTitle());
}

// The erase flag has no use here, as every paint copies the whole buffer. update() only asks for a
// paint, and Qt may join several requests into one.
void GraphWindowDlg::Invalidate(bool /*erase*/) { update(); }

// Paints before it returns, for callers that cannot wait for the event loop.
void GraphWindowDlg::PaintNow() { repaint(); }

// Without a setup function the result is the same as a cancelled dialog.
int GraphWindowDlg::RunSetup() { return setup_ ? setup_(logic_) : IDCANCEL; }

// Qt keeps the mouse with the widget from press to release by itself.
void GraphWindowDlg::CaptureMouse(bool /*on*/) {}

void GraphWindowDlg::paintEvent(QPaintEvent* /*event*/) {
    // The image is replaced only when the size changes, otherwise the last picture is drawn over.
    // It is at least 1 x 1 because a QPainter cannot work on an empty image.
    if (buffer_.size() != size()) {
        buffer_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        buffer_.fill(Qt::white);
        // A new picture holds nothing to draw the cursor over.
        logic_.ForceFullRedraw();
    }
    {
        // The block ends this painter before the buffer is copied to the screen, so the drawing is
        // finished and the image is no longer in use.
        QPainter painter(&buffer_);
        QtGraphCanvas canvas(painter, [this](const std::string& text) {
            if (boxes_) boxes_->Show(text, "Error", MB_ICONINFORMATION);
        });
        logic_.OnPaint(canvas);
    }
    QPainter screen(this);
    screen.drawImage(0, 0, buffer_);
}

void GraphWindowDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    logic_.OnSize();
}

void GraphWindowDlg::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    logic_.ForceFullRedraw();
}

void GraphWindowDlg::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    logic_.ForceFullRedraw();
}

namespace {

POINT PointOf(const QMouseEvent* event) {
    // Qt gives fractional positions relative to the widget; they are rounded to the whole pixels
    // the logic works in.
    const QPoint p = event->position().toPoint();
    return POINT{p.x(), p.y()};
}

}  // namespace

void GraphWindowDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) logic_.OnLButtonDown(PointOf(event));
    event->accept();
}

void GraphWindowDlg::mouseMoveEvent(QMouseEvent* event) {
    // True only while the left button alone is held; with the right button down as well the logic
    // sees no drag.
    logic_.OnMouseMove(PointOf(event), event->buttons() == Qt::LeftButton);
    event->accept();
}

void GraphWindowDlg::mouseReleaseEvent(QMouseEvent* event) {
    // The right button acts on release only; its press is accepted without reaching the logic.
    if (event->button() == Qt::LeftButton) logic_.OnLButtonUp(PointOf(event));
    else if (event->button() == Qt::RightButton) logic_.OnRButtonUp();
    event->accept();
}

void GraphWindowDlg::closeEvent(QCloseEvent* event) {
    logic_.OnClose();
    event->accept();
}

}  // namespace kdx::viewer
