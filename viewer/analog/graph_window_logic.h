// The rules of the Graph Window: one window plots the TRVA channels of the
// cameras or the samples of an analog board, for a camera or for a
// recording open in a viewer window, over time. It creates and owns its
// graph series, lays out the plot and legend band, chooses the grid and
// label steps, draws axes, grid, labels, the series and a yellow cursor
// with its time readout, and turns mouse drags into scrolling and cursor
// moves. The window's widget is reached through GraphWindowView, the main
// window through GraphWindowHost, and everything is drawn through a
// GraphWindowCanvas.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "viewer/analog/graph_series.h"
#include "viewer/analog/graph_series_host.h"

class CZvcData;

namespace kdx::viewer {

// What the Graph Window needs of the main window beyond its series' needs.
class GraphWindowHost : public GraphSeriesHost {
public:
    // The graph source the opener chose (1 TRVA, 2 Interface board, 4
    // CONTEC board).
    virtual int GetGraphSource() const = 0;
    // The cameras the camera window shows: -1 without a camera window, 0
    // when it shows one camera, n when it shows all its n cameras.
    virtual int GetCameraWindowCameras() = 0;
    // The analog boards recorded with viewer n's recording.
    virtual int GetViewerBoardCount(int n) = 0;
    // A play command to the camera window, or to the active viewer window
    // (when the active window is a viewer).
    virtual void DispatchToCameraFrame(int code, int a) = 0;
    virtual void DispatchToActiveViewer(int code, int a) = 0;
    // Closes Graph Window n and frees its slot.
    virtual void CloseGraphWindow(int n) = 0;
};

// The drawing surface of the window: the series' canvas plus filling and
// the cursor's exclusive-or line.
class GraphWindowCanvas : public GraphSeriesCanvas {
public:
    virtual void FillWhite(const RECT& rect) = 0;
    virtual void XorLine(const GraphPen& pen, int x0, int y0, int x1, int y1) = 0;
};

class GraphWindowView {
public:
    virtual ~GraphWindowView() = default;
    virtual RECT ClientRect() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // Asks for a paint of the client area (with erase: the background too).
    virtual void Invalidate(bool erase) = 0;
    // Paints the client area at once.
    virtual void PaintNow() = 0;
    // Runs the setup dialog over this window modally: IDOK or IDCANCEL.
    virtual int RunSetup() = 0;
    virtual void CaptureMouse(bool on) = 0;
};

inline constexpr int kGraphWindowMaxSeries = 65;
inline constexpr int kGraphSourceTrva = 1;

// Duration of one frame in time unit `unit` (0 frame, 1 sec, 2 msec, 3
// microsec) at `rate` frames a second; another unit becomes 0 with 1.0.
// False without a usable rate (nothing is to change then).
bool GraphTimeFactor(int unit, int rate, int* tUnit, double* tFactor);
// The record rate of a camera (number 0 means camera 1) or of a viewer
// window's recording; 0 when it cannot be found.
int GraphSourceRecordRate(GraphSeriesHost& host, BOOL camera, int number);
// The recording of a camera (0: camera 1) or viewer window; null when none.
CZvcData* GraphSourceData(GraphSeriesHost& host, BOOL camera, int number);

class GraphWindowLogic {
public:
    static constexpr int kTemplateId = 283;
    static constexpr int kPlayPause = 2;
    static constexpr int kPlayGoFrame = 8;

    GraphWindowLogic(GraphWindowView& view, GraphWindowHost& host);
    ~GraphWindowLogic();
    GraphWindowLogic(const GraphWindowLogic&) = delete;
    GraphWindowLogic& operator=(const GraphWindowLogic&) = delete;

    // Set by the opener before the series are made.
    void SetWindow(int windowNumber, BOOL cameraSource, int sourceNumber);

    // ---- Opening ----
    void OnInitDialog();
    int CreateSeries();
    void ApplySeriesSettings();
    void UpdateLayout();
    int RunGraphSetup();

    // ---- Called by the main window ----
    void SetCurrentFrame(int frame);
    void Reload();
    void SetViewerNumber(int number);
    CKDXGraphSeries* GetSeries(int index);
    // The wave series of analog board `board` (0-based); null in a TRVA
    // window or when the window has no such board.
    CKDXGraphSeries* GetBoardSeries(int board);
    std::string GetUserYUnit() const { return userYUnit_; }
    void SetUserYUnit(const std::string& text);
    void SetTMin(int samples);
    void SetTMax(int samples);
    void SetYMin(int value);
    void SetYMax(int value);
    void SetTUnit(int unit);
    void SetYUnit(int unit) { yUnit = unit; }

    // ---- Messages ----
    // Paints the client area into `dc`: the whole graph, or only the
    // cursor, its label and the legend band after a cursor move.
    void OnPaint(GraphWindowCanvas& dc);
    void OnSize();
    void OnClose();
    void OnDestroy();
    void OnLButtonDown(POINT p);
    void OnMouseMove(POINT p, bool onlyLeftButton);
    void OnLButtonUp(POINT p);
    void OnRButtonUp() { RunGraphSetup(); }
    // Focus, moves and frame paints: the next paint redraws everything.
    void ForceFullRedraw() { forceFullRedraw_ = 1; }

    // ---- Internal operations (public for the widget and tests) ----
    void ComputePlotRect(const RECT& client);
    void LayoutSeries();
    void UpdateRanges();
    void ComputeScales();
    void DrawGraph(GraphWindowCanvas& dc);
    void DrawGrid(GraphWindowCanvas& dc);
    void DrawAxisLabels(GraphWindowCanvas& dc);
    void DrawCursor(GraphWindowCanvas& dc, int frame, int sample);
    void DrawCursorLabel(GraphWindowCanvas& dc, int frame, int sample);
    void SetCursorPosition(int frame, int sample);
    void GoToFrame(int frame);
    void CenterOnFrame(int frame);
    double GetFrameTime(int frame, int unit);

    // ---- State read by the setup dialog and tests ----
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    CKDXGraphSeries* const* SeriesArray() const { return seriesPtrs_.data(); }
    int WindowNumber() const { return windowNumber_; }
    BOOL CameraSource() const { return cameraSource_; }
    int SourceNumber() const { return sourceNumber_; }
    int SourceKind() const { return sourceKind_; }
    bool Initialised() const { return initialised_; }
    bool LayoutReady() const { return layoutReady_; }
    int TMin() const { return tMin_; }
    int TMax() const { return tMax_; }
    int TSpan() const { return tSpan_; }
    int YMin() const { return yMin_; }
    int YMax() const { return yMax_; }
    int YSpan() const { return ySpan_; }
    int CursorFrame() const { return cursorFrame_; }
    int CursorSample() const { return cursorSample_; }
    int TLabelStep() const { return tLabelStep_; }
    int YLabelStep() const { return yLabelStep_; }
    double GridPitchX() const { return gridPitchX_; }
    double GridPitchY() const { return gridPitchY_; }
    int GridOffsetX() const { return gridOffsetX_; }
    int GridOffsetY() const { return gridOffsetY_; }
    double PixelsPerSample() const { return pixelsPerSample_; }
    double PixelsPerYUnit() const { return pixelsPerYUnit_; }
    const RECT& PlotRect() const { return plotRect_; }
    int LegendRows() const { return legendRows_; }
    int LegendBand() const { return legendBand_; }
    int SamplesPerFrame() const { return samplesPerFrame_; }
    int YScale() const { return yScale_; }
    bool FullRedrawPending() const { return fullRedraw_; }
    bool DrawnOnce() const { return drawnOnce_; }
    int TUnit() const { return tUnit; }
    double TFactor() const { return tFactor; }
    int YUnit() const { return yUnit; }

    // Written directly by the setup dialog.
    BOOL analogMode = 1;
    BOOL tAuto = 1;
    BOOL yAuto = 1;
    double tFactor = 1.0;
    BOOL followCursor = 0;
    BOOL legendsOn = 1;
    BOOL showTMin = 0, showTMax = 0, showYMin = 0, showYMax = 0, showYCurrent = 1;
    int tUnit = 0;
    int yUnit = 0;

private:
    bool IsBoardSource() const { return sourceKind_ == 2 || sourceKind_ == 4; }
    CZvcData* SourceData();
    void RecomputeTSpan();
    // Frame under client x inside the plot (cursor drags).
    void FrameUnder(int x, int* frame, int* sample) const;
    void AddSeries(std::unique_ptr<CKDXGraphSeries> series);
    void RedrawAll();
    // The series' recordings may have made their data anew since the series
    // loaded it (a longer recording, another download, a viewer opening
    // another file): the series load it again, and the window then lays
    // itself out over the new data and draws it whole at the next paint.
    // Done before the window draws, lays out or moves over the data.
    void CheckSeriesData();
    // "Graph Window No. nn", with the side file of a viewer's recording.
    void ShowTitle();

    GraphWindowView& view_;
    GraphWindowHost& host_;
    std::vector<std::unique_ptr<CKDXGraphSeries>> series_;
    std::vector<CKDXGraphSeries*> seriesPtrs_;

    bool initialised_ = false;
    bool layoutReady_ = false;
    int windowNumber_ = 0;
    BOOL cameraSource_ = 1;
    int sourceNumber_ = 0;
    int sourceKind_ = 0;
    int tMin_ = 10, tMax_ = 10000, tSpan_ = 10000;
    int yMin_ = -1000, yMax_ = 1000, ySpan_ = 2000;
    int cursorFrame_ = 1, cursorSample_ = 0;
    int prevCursorFrame_ = 1, prevCursorSample_ = 0;
    int tLabelStep_ = 1, yLabelStep_ = 1;
    int gridOffsetX_ = 0, gridOffsetY_ = 0;
    double gridPitchX_ = 0.0, gridPitchY_ = 0.0;
    double pixelsPerSample_ = 10.0, pixelsPerYUnit_ = 10.0;
    RECT clientRect_{}, plotRect_{};
    int legendRows_ = 0, legendBand_ = 40;
    std::string userYUnit_ = "V";
    int samplesPerFrame_ = 10;
    int yScale_ = 100;
    POINT dragStart_{};
    bool dragCursor_ = false, dragMoved_ = false, dragY_ = false, dragT_ = false;
    int dragTMin0_ = 0, dragTMax0_ = 0, dragLastTMin_ = 0, dragLastTMax_ = 0;
    bool fullRedraw_ = true;
    bool drawnOnce_ = false;
    bool forceFullRedraw_ = false;
};

}  // namespace kdx::viewer
