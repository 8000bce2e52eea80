// The control bar's timeline control (1071): paints the timeline logic with
// the bar's pens and brushes and passes the mouse to the bar.
#pragma once

#include <QWidget>

class CKDXControlBar;

class ControlBarTimelineView : public QWidget {
    Q_OBJECT
public:
    ControlBarTimelineView(CKDXControlBar& bar, QWidget* parent);
    void SetHighlight(int highlight) { highlight_ = highlight; }
    int Highlight() const { return highlight_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CKDXControlBar& bar_;
    int highlight_ = 0;
};
