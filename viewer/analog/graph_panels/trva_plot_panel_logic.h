// The rules of the TRVA plot panel: a recording's four analog TRVA
// channels (in one plot, or one plot each) and its six digital channels
// (one plot below), over a range of frames, with the cursor at the current
// frame and sample. The panel's widget owns the windows and scroll bars and
// reaches them through TrvaPlotPanelView; the Graph Viewer dialog gets the
// mouse results through TrvaPlotPanelOwner.
#pragma once

#include <array>

#include "ToolKit/TQGraph/tqgraph_frame.h"
#include "ToolKit/TQGraph/tqgraph_trva_source.h"

class QPainter;

namespace kdx::viewer {

// Helpers shared by the graph panels.
// Tick step and label interval for n visible frames (or samples).
void GraphTicksFor(int n, int* step, int* interval);
// Tick length 10, axis colour (0, 0, 50), tick colour (0, 0, 100), widths 1.
void GraphStyleAxis(TQGraphAxis& axis);
// A vertical scale of an analog axis, in hundredths of a volt.
struct GraphVoltScale {
    int minimum, maximum, step, labelInterval;
};
// Sets the axis to the scale, labelled in volts ("[v]").
void GraphApplyVoltScale(TQGraphAxis& axis, const GraphVoltScale& scale);
// The position a scroll request (SB_... code) asks for: the thumb's, a page
// (20) or a line (3) before or after `old`; false for other requests.
bool GraphScrollRequest(int code, int old, int thumbPosition, int* next);

// Receives the mouse results of the panel.
class TrvaPlotPanelOwner {
public:
    virtual ~TrvaPlotPanelOwner() = default;
    // The left button drags over a plot.
    virtual void MoveCursor(int frame, int sample) = 0;
    // The left button is released over a plot.
    virtual void GoToFrame(int frame) = 0;
    // Asked before the panel reads the TRVA buffer again on its own (a
    // resize, a horizontal scroll, the scale dialog): the recording may have
    // replaced the buffer since, and the owner then gives the panel the
    // current one (SetTrvaData) before it is read.
    virtual void CheckTrvaData() {}
};

// The five check boxes of the scale dialog.
struct GraphScaleChoices {
    BOOL showA = 1;
    BOOL showB = 1;
    BOOL showC = 1;
    BOOL showD = 1;
    BOOL showDigital = 1;
};

// A graph panel's window as its rules need it.
class GraphPanelView {
public:
    virtual ~GraphPanelView() = default;
    // The client rectangle; false while the window does not exist.
    virtual bool GetClientRect(RECT& rect) const = 0;
    virtual void ShowHScrollBar(bool show) = 0;
    virtual void SetHScrollRange(int low, int high) = 0;
    virtual void SetHScrollPos(int position) = 0;
    virtual int GetHScrollPos() const = 0;
    virtual void ShowVScrollBar(bool show) = 0;
    virtual void SetVScrollRange(int low, int high) = 0;
    virtual void SetVScrollPos(int position) = 0;
    virtual int GetVScrollPos() const = 0;
    // Child window i: place at (x, y), size, shown.
    virtual void PlaceChild(int child, int x, int y, int width, int height, bool show) = 0;
    // Moves every child window by dy pixels.
    virtual void ScrollChildren(int dy) = 0;
    virtual void Invalidate() = 0;
};

// Moves a panel's windows for a vertical scroll request (SB_... code),
// within 0 .. overflow.
void GraphVScroll(GraphPanelView& view, int code, int thumbPosition, int overflow);

// The TRVA panel's window: child windows 0-3 analog, 4 digital.
class TrvaPlotPanelView : public GraphPanelView {
public:
    // Runs the scale dialog modally with these check boxes; they come back
    // as the dialog leaves them.
    virtual void RunScaleDialog(GraphScaleChoices& choices) = 0;
};

class TrvaPlotPanelLogic {
public:
    static constexpr int kAnalogChannels = 4;
    static constexpr int kDigitalChannels = 6;
    static constexpr int kChildWindows = 5;
    static constexpr int kDigitalChild = 4;
    static constexpr int kChildHeight = 189;
    static constexpr int kChildPitch = 190;
    static constexpr int kDefaultWidth = 600;  // child windows before the first layout
    static constexpr int kHScrollMax = 30000;

    TrvaPlotPanelLogic(TrvaPlotPanelView& view, TrvaPlotPanelOwner* owner);

    // The window exists: styles, sources, layout and scroll bars.
    void OnInitDialog();
    // The window goes: display settings back to their defaults.
    void OnDestroy();
    void OnSize();
    // Scroll requests of the panel's own bars (SB_... codes).
    void OnVScroll(int code, int thumbPosition);
    void OnHScroll(int code, int thumbPosition);
    // Mouse over the panel, in the panel's client coordinates. Answers
    // whether the message is consumed.
    bool OnRightButtonUp(bool overChildWindow);
    void OnMouseMove(bool leftButtonOnly, int x, int y);
    void OnLeftButtonUp(int x, int y);
    // Paints child window i (its client area) with the plot it shows.
    void DrawChild(int child, QPainter* dc);

    // The owner's calls.
    void SetTrvaData(const TRVA_PARAMS* buffer, int dataFirst, int dataLast, int recordRate);
    void SetVisibleRange(int first, int last);
    void GetVisibleRange(int* first, int* last) const;
    void SetDisplayMode(BOOL combined);
    void SetVScale(int index);
    void SetHUnit(int index);
    void SetHideHScroll(BOOL hide) { hideHScroll_ = hide; }
    void SetTriggerFrame(int frame) { triggerFrame_ = frame; }
    void SetCurrentFrame(int frame);
    void SetCurrentSample(int frame, int sample);

    // State, for the widget and for tests.
    bool Created() const { return created_; }
    BOOL Combined() const { return combined_; }
    const GraphScaleChoices& Shown() const { return shown_; }
    int VerticalOverflow() const { return verticalOverflow_; }
    int ScrollLimit() const { return scrollLimit_; }
    double ScrollScale() const { return scrollScale_; }
    int VisibleCount() const { return visibleCount_; }
    int CurrentFrame() const { return currentFrame_; }
    int CurrentSample() const { return currentSample_; }
    bool ChildShown(int child) const;
    TQGraphPlotFrame& AnalogFrame(int i) { return analogFrames_[static_cast<size_t>(i)]; }
    TQGraphPlotFrame& DigitalFrame() { return digitalFrame_; }
    TQGraphXAxis& AnalogXAxis(int i) { return analogX_[static_cast<size_t>(i)]; }
    TQGraphAxis& AnalogYAxis(int i) { return analogY_[static_cast<size_t>(i)]; }
    TQGraphXAxis& DigitalXAxis() { return digitalX_; }
    TQGraphAxis& DigitalYAxis() { return digitalY_; }
    TQGraphTrvaAnalogSource& AnalogSource(int i) { return analog_[static_cast<size_t>(i)]; }
    TQGraphTrvaDigitalSource& DigitalSource(int i) { return digital_[static_cast<size_t>(i)]; }

private:
    void StyleAxes(TQGraphAxis& x, TQGraphAxis& y);
    void UpdateLayout();
    void UpdateHScrollRange();
    int HScrollPosOf(int first) const;
    int FirstOfHScrollPos(int position) const;
    void UpdateFrames();
    void RemoveAnalogSources();
    void BindFrame(TQGraphPlotFrame& frame, TQGraphXAxis& x, TQGraphAxis& y);
    void ApplyAnalogVisibility();
    void HitAndReport(int x, int y, bool release);

    TrvaPlotPanelView& view_;
    TrvaPlotPanelOwner* owner_;

    bool created_ = false;
    BOOL combined_ = 1;
    GraphScaleChoices shown_;
    int verticalOverflow_ = 0;
    int visibleFirst_ = 0;
    int visibleLast_ = 0;
    int visibleCount_ = 0;
    double scrollScale_ = 1.0;
    int scrollLimit_ = 1;
    long long scrollSpan_ = 0;  // data count - visible count, when scaled
    const TRVA_PARAMS* trva_ = nullptr;
    int dataFirst_ = 0;
    int dataLast_ = 0;
    int dataCount_ = 0;
    int recordRate_ = 60;
    BOOL hideHScroll_ = 0;
    int vScaleIndex_ = 0;
    int hUnitIndex_ = 0;
    int triggerFrame_ = 0;
    int currentFrame_ = 0;
    int currentSample_ = 0;
    int frameMode_ = TQGRAPH_MODE_FIXED;

    TQGraphTrvaBuffer accessor_;
    std::array<TQGraphTrvaAnalogSource, kAnalogChannels> analog_;
    std::array<TQGraphTrvaDigitalSource, kDigitalChannels> digital_;
    std::array<TQGraphPlotFrame, kAnalogChannels> analogFrames_;
    TQGraphPlotFrame digitalFrame_;
    std::array<TQGraphXAxis, kAnalogChannels> analogX_;
    std::array<TQGraphAxis, kAnalogChannels> analogY_;
    TQGraphXAxis digitalX_;
    TQGraphAxis digitalY_;
};

}  // namespace kdx::viewer
