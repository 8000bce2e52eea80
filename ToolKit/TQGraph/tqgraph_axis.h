// A graph axis: range, ticks with labels every label interval, the axis
// line crossing the other axis at its origin, and a title at its end.
// TQGraphXAxis and TQGraphWaveXAxis take the horizontal range in the units
// of their panels (TRVA frames of 10 samples, wave samples).
#pragma once

#include <string>

#include "ToolKit/TQGraph/tqgraph_types.h"

class QPainter;

constexpr int TQGRAPH_HORIZONTAL = 1;
constexpr int TQGRAPH_VERTICAL = 2;

class TQGraphAxis {
public:
    TQGraphAxis() = default;
    TQGraphAxis(const TQGraphAxis&) = delete;
    TQGraphAxis& operator=(const TQGraphAxis&) = delete;
    virtual ~TQGraphAxis();

    int SetRect(int x, int y, int width, int height);
    int SetOrientation(int orientation);
    int SetMin(int minimum);
    int SetMax(int maximum);
    int SetStep(int step);
    int SetOrigin(int origin);
    int SetTickLength(int length);
    int SetLabelInterval(int interval);
    int SetAxisColor(COLORREF color);
    int SetTickColor(COLORREF color);
    int SetAxisWidth(int width);
    int SetTickWidth(int width);
    // The text is not copied: it must outlive the axis's use of it.
    int SetTitle(const char* title);
    // An invisible axis draws nothing.
    int SetVisible(BOOL visible);
    int SetScale(double scale);
    int SetOffset(double offset);

    // Pixel offset of the origin from the rectangle's left (horizontal) or
    // top (vertical).
    int GetOriginPos(int* out) const;
    // Draws line, ticks, labels and title; crossing is the other axis's
    // origin offset. 1 when the axis has no range to draw.
    int Draw(QPainter* dc, int crossing);

    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    int Step() const { return step_; }
    int Origin() const { return origin_; }
    int LabelInterval() const { return labelInterval_; }
    int Orientation() const { return orientation_; }
    double Scale() const { return scale_; }
    double Offset() const { return offset_; }
    // maximum - minimum + 1, in 64 bits so that no range overflows.
    long long Range() const { return static_cast<long long>(maximum_) - minimum_ + 1; }

    // The label text of a tick value ("" when the tick has no label), and
    // the pixel position of a tick along the axis.
    std::string LabelText(int value) const;
    int TickPos(int value) const;
    // The first tick: minimum rounded toward zero to a multiple of step.
    int FirstTick() const;

private:
    int minimum_ = 0;
    int maximum_ = 10;
    int step_ = 1;
    int origin_ = 0;
    int tickLength_ = 5;
    int labelInterval_ = 5;
    COLORREF axisColor_ = TQGraphRgb(255, 255, 255);
    COLORREF tickColor_ = TQGraphRgb(255, 255, 255);
    int axisWidth_ = 1;
    int tickWidth_ = 1;
    const char* title_ = "";
    BOOL visible_ = 1;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    int orientation_ = TQGRAPH_HORIZONTAL;
    double scale_ = 1.0;
    double offset_ = 0.0;
};

// Horizontal axis of the TRVA panel, set in frames: a frame is 10 samples.
class TQGraphXAxis : public TQGraphAxis {
public:
    ~TQGraphXAxis() override;
    int SetMin(int frame);          // frame x 10
    int SetMax(int frame);          // frame x 10 + 9, the frame's last sample
    int SetStep(int frames);        // frames x 10
    int SetLabelInterval(int frames);
    int SetOrigin(int frame);
};

// Horizontal axis of the wave panel, set in samples.
class TQGraphWaveXAxis : public TQGraphAxis {
public:
    ~TQGraphWaveXAxis() override;
    int SetMin(int sample);
    int SetMax(int sample);
    int SetStep(int samples);
    int SetLabelInterval(int samples);
    int SetOrigin(int sample);
};
