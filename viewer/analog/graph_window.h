// The Graph Window's widget (template 283): the main window puts it into an
// MDI sub-window. Everything in it is drawn by the window's rules
// (GraphWindowLogic) into an off-screen image that is then copied to the
// screen; mouse presses, moves and releases go to the rules as they come.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "viewer/analog/graph_window_logic.h"
#include "viewer/shell/child_frames.h"

class CMainFrame;
class QPainter;

namespace kdx::viewer {

class MessageBoxService;

// GraphWindowHost over the viewer's main window.
class MainFrameGraphWindowHost : public GraphWindowHost {
public:
    explicit MainFrameGraphWindowHost(CMainFrame& frame) : frame_(frame) {}
    bool HasMainWindow() const override { return true; }
    CZvcDataFromCamera* GetCamera(int n) override;
    CZvcDataFromFile* GetViewerRecording(int n) override;
    CKDXWaveDataFile* GetViewerWaveData(int n) override;
    std::string GetViewerRecordingBase(int n) override;
    ::CKDXAnalogBoard* GetAnalogBoard() override;
    void ShowMessage(const std::string& text) override;
    int GetGraphSource() const override;
    int GetCameraWindowCameras() override;
    int GetViewerBoardCount(int n) override;
    void DispatchToCameraFrame(int code, int a) override;
    void DispatchToActiveViewer(int code, int a) override;
    void CloseGraphWindow(int n) override;

private:
    CMainFrame& frame_;
};

// The series' and window's drawing over a QPainter.
class QtGraphCanvas : public GraphWindowCanvas {
public:
    QtGraphCanvas(QPainter& painter, std::function<void(const std::string&)> showError);
    void SelectLegendFont() override;
    void RestoreFont() override;
    void Line(const GraphPen& pen, int x0, int y0, int x1, int y1) override;
    void Text(int x, int y, const std::string& text) override;
    bool Polyline(const GraphPen& pen, const POINT* points, int count, std::string* error) override;
    void SetClip(const RECT& rect) override;
    void ResetClip() override;
    void ShowError(const std::string& text) override;
    void FillWhite(const RECT& rect) override;
    void XorLine(const GraphPen& pen, int x0, int y0, int x1, int y1) override;

private:
    QPainter& painter_;
    std::function<void(const std::string&)> showError_;
};

class GraphWindowDlg : public QWidget, public CKDXGraphWindowDlg, private GraphWindowView {
public:
    // Runs the setup dialog over the window's rules: IDOK or IDCANCEL.
    using SetupRunner = std::function<int(GraphWindowLogic&)>;

    GraphWindowDlg(std::unique_ptr<GraphWindowHost> host, SetupRunner setup, MessageBoxService* boxes = nullptr);
    ~GraphWindowDlg() override;

    // The main window's factory of Graph Windows.
    static std::function<std::unique_ptr<CKDXGraphWindowDlg>()> Factory(CMainFrame& frame);

    // CKDXGraphWindowDlg
    QWidget* Widget() override { return this; }
    void SetWindow(int windowNo, BOOL camera, int number) override { logic_.SetWindow(windowNo, camera, number); }
    int CreateSeries() override { return logic_.CreateSeries(); }
    void ApplySeriesSettings() override { logic_.ApplySeriesSettings(); }
    void UpdateLayout() override { logic_.UpdateLayout(); }
    int RunGraphSetup() override { return logic_.RunGraphSetup(); }
    void SetCurrentFrame(int frame) override { logic_.SetCurrentFrame(frame); }
    void Reload() override { logic_.Reload(); }
    void SetViewerNumber(int number) override { logic_.SetViewerNumber(number); }
    BOOL IsCameraSource() const override { return logic_.CameraSource(); }
    int GetSourceNumber() const override { return logic_.SourceNumber(); }
    CKDXGraphSeries* GetSeries(int n) override { return logic_.GetSeries(n); }
    CKDXGraphSeries* GetBoardSeries(int b) override { return logic_.GetBoardSeries(b); }
    std::string GetUserYUnit() const override { return logic_.GetUserYUnit(); }

    GraphWindowLogic& Logic() { return logic_; }
    GraphWindowHost& Host() { return *host_; }
    // The picture last put on the screen.
    const QImage& Picture() const { return buffer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // GraphWindowView
    RECT ClientRect() const override;
    void SetTitle(const std::string& title) override;
    void Invalidate(bool erase) override;
    void PaintNow() override;
    int RunSetup() override;
    void CaptureMouse(bool on) override;

    std::unique_ptr<GraphWindowHost> host_;
    SetupRunner setup_;
    MessageBoxService* boxes_;
    GraphWindowLogic logic_;
    QImage buffer_;
};

}  // namespace kdx::viewer
