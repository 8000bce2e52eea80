// CZoomView: the scroll view every image window is built on. It shows one
// device-independent bitmap (8-bit grey or 24-bit colour) at a zoom rate
// between its limits (0.1 and 30.0), keeps the scroll position in step
// with the zoomed size, converts between client and image coordinates, and
// runs the simple mouse tools: move the display area (1), zoom by click
// (2, SHIFT reverses; 5 in; 6 out) and zoom to a dragged area (3).
//
// Logical units are client pixels: the zoom and the scroll position are
// applied by the view's own resampling when it paints. The client is the
// view less the scroll bars shown while the zoomed image exceeds it. The view never owns
// the bitmap: SetDibData hands it bits and header, which the caller keeps
// valid until the next SetDibData or ClearImage.
#pragma once

#include <vector>

#include <QBasicTimer>
#include <QImage>
#include <QWidget>

#include "platform/win_types.h"
#include "viewer/playback/dib_resize.h"

class QPainter;
class QScrollBar;

namespace kdx::viewer {

class CZoomView : public QWidget {
    Q_OBJECT
public:
    explicit CZoomView(QWidget* parent = nullptr);
    ~CZoomView() override;

    // Makes the view usable for zooming (the frame calls it once the view
    // has its size): logical size = client size, the tool's cursor set.
    virtual void OnInitialUpdate();

    void SetZoomLimits(double min, double max);
    BOOL SetZoomRate(double rate);
    BOOL ZoomIn(const POINT* clientPoint, double factor);
    BOOL ZoomOut(const POINT* clientPoint, double factor);
    BOOL ZoomToFit();
    BOOL ZoomToRect(const RECT* imageRect);
    void SetImageSize(int cx, int cy);
    void SetDibData(const BYTE* bits, const BITMAPINFO* info);
    void ClearImage();
    virtual void SetToolMode(int mode);
    DWORD GetPixelValue(int x, int y) const;

    // ---- Coordinates ----
    void ClientToImage(POINT* p, BOOL truncate) const;
    void ImageToClient(POINT* p, BOOL allowNegativeScroll) const;
    void ImageRectToClient(RECT* r, BOOL allowNegativeScroll) const;
    RECT ClientRectToImageRect(int imageWidth, int imageHeight, const RECT& client, POINT scroll) const;
    void CenterOnWindowPoint(POINT imagePoint);
    void CenterImage();

    // ---- Scrolling ----
    virtual void SetLogicalSize(int cx, int cy, const SIZE& page, const SIZE& line);
    virtual void ScrollToPosition(POINT logical);
    virtual void ScrollToDevicePosition(POINT device);
    virtual void UpdateBars();
    virtual BOOL GetTrueClientSize(SIZE& client, SIZE& scrollBars) const;
    virtual void CenterOnPoint(POINT device);
    void CenterOnLogicalPoint(POINT logical);
    // Scroll by (dx, dy) device pixels; FALSE when nothing changes.
    BOOL OnScrollBy(SIZE delta, BOOL doScroll);

    POINT GetScrollPosition() const { return scroll_; }
    // The client area: the view less the scroll bars it shows.
    SIZE ClientSize() const;
    // The largest scroll position of each axis.
    POINT GetScrollLimit() const;
    SIZE GetTotalSize() const { return totalDevice_; }
    SIZE GetTotalLogicalSize() const { return totalLogical_; }
    SIZE GetBaseSize() const { return m_sizeBase; }
    SIZE GetPageSize() const { return pageDevice_; }
    SIZE GetLineSize() const { return lineDevice_; }
    bool IsInitialUpdated() const { return m_bInitialUpdated; }
    bool IsDragging() const { return m_bDragging; }
    RECT GetDragRect() const { return m_ptDragRect; }
    bool IsMoving() const { return m_bMoving; }
    bool IsZoomIn() const { return m_bZoomIn; }
    int GetInterpolation() const { return m_nInterpolation; }

    // Members the frames read and write directly.
    double m_dZoomRate = 1.0;
    BOOL m_bShowScrollBars = TRUE;
    const BITMAPINFO* m_pBitmapInfo = nullptr;

protected:
    // Hook at the end of ZoomIn, ZoomOut, ZoomToFit and ZoomToRect.
    virtual void OnZoomChanged() {}
    // The image and the rubber band (or the dialog's area frame).
    virtual void OnDraw(QPainter& painter);
    // Where the dragged rectangle's far corner lands for the cursor's image
    // point c (the image view constrains its area tools).
    virtual RECT DragRectFor(POINT c) const { return RECT{m_ptDragRect.left, m_ptDragRect.top, c.x, c.y}; }
    // The area outlined when nothing is dragged; false: none.
    virtual bool IdleAreaFrame(RECT*) { return false; }
    void DrawImage(QPainter& painter, const BYTE* bits, const BITMAPINFO* info);
    static void DrawDragRect(QPainter& painter, const RECT& clientRect, BOOL inverting);
    // Sends to the window that holds the view (the base view's drag
    // notification).
    virtual void SendToParent(UINT msg, WPARAM wParam, LPARAM lParam) { (void)msg, (void)wParam, (void)lParam; }
    static WPARAM KeyFlags(const QMouseEvent* event);
    bool HasImage() const { return m_nDrawMode == 2 && m_pBits && m_pBitmapInfo; }
    int ImageWidth() const;
    int ImageHeight() const;
    // Restarts timer 1 (300 ms after the last move step: a full repaint).
    void RestartMoveTimer();
    // The client point of the cursor now.
    POINT CursorClientPoint() const;
    // Base handlers; the image view calls them where its tools defer.
    void BaseLButtonDown(QMouseEvent* event);
    void BaseMouseMove(QMouseEvent* event);
    void BaseLButtonUp(QMouseEvent* event);
    void BaseRButtonDown(QMouseEvent* event);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    int m_nStretchMode = 3;
    double m_dMaxZoomRate = 30.0;
    double m_dMinZoomRate = 0.1;
    int m_nToolMode = 0;
    int m_nDrawMode = 0;
    BOOL m_bZoomIn = TRUE;
    BOOL m_bInitialUpdated = FALSE;
    BOOL m_bDragging = FALSE;
    RECT m_ptDragRect{};
    SIZE m_sizeBase{};
    SIZE m_sizePageLog{};
    SIZE m_sizeLineLog{};
    POINT m_ptLastMouse{};
    const BYTE* m_pBits = nullptr;
    BOOL m_bMoving = FALSE;
    POINT m_ptLinearZoomLast{};
    int m_nInterpolation = 1;
    // The last mouse point the view was given (client coordinates): the
    // cursor position of the tools.
    POINT lastMouse_{};

private:
    void UpdateScrollSizes();
    void SetCursorOfMode(int mode);
    void ClampScroll();
    // The two scroll bars (children named "horizontal scroll bar" and
    // "vertical scroll bar"), their width, and their thumbs set to the
    // scroll position.
    void CreateBars();
    int BarExtent() const;
    void SyncBarPositions();

    SIZE totalLogical_{};
    SIZE totalDevice_{};
    SIZE pageDevice_{};
    SIZE lineDevice_{};
    POINT scroll_{};
    QScrollBar* hBar_ = nullptr;  // owned by the view
    QScrollBar* vBar_ = nullptr;
    bool updatingBars_ = false;
    bool clickFocus_ = false;
    QBasicTimer moveTimer_;
    // The visible part, resized and in the screen's pixel form; kept
    // across paints and made again only when the client's size changes.
    QImage visible_;
    ResizeScratch resizeScratch_;
};

}  // namespace kdx::viewer
