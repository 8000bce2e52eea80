// The Graph Window offscreen over recordings on disk: the series it makes
// for each source, its time and Y layout with the frame-0 skip, its axis
// labels and cursor, the mouse drags, the TRVA Graph Setup dialog driven by
// control id, and the window opened in the running viewer.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera_control/files/cih.h"
#include "camera_control/camera/camera_control.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/scripted_container.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"
#include "viewer/analog/graph_window.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/analog/tests/trva_test_recording.h"
#include "viewer/analog/trva_graph_setup_dlg.h"
#include "viewer/analog/wave_data_file_io.h"
#include "viewer/analog/wave_series.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

using S = TrvaGraphSetupLogic;

// The main window as a Graph Window sees it: recordings of viewers by
// number, the chosen source, and the play commands it is sent.
class Host : public GraphWindowHost {
public:
    bool HasMainWindow() const override { return true; }
    CZvcDataFromCamera* GetCamera(int n) override { return cameras.count(n) ? cameras[n] : nullptr; }
    CZvcDataFromFile* GetViewerRecording(int n) override { return viewers.count(n) ? viewers[n] : nullptr; }
    CKDXWaveDataFile* GetViewerWaveData(int n) override { return waves.count(n) ? waves[n] : nullptr; }
    std::string GetViewerRecordingBase(int n) override { return bases.count(n) ? bases[n] : std::string(); }
    ::CKDXAnalogBoard* GetAnalogBoard() override { return nullptr; }
    void ShowMessage(const std::string& text) override { calls.push_back("message " + text); }
    int GetGraphSource() const override { return source; }
    int GetCameraWindowCameras() override { return cameraWindow; }
    int GetViewerBoardCount(int n) override { return waves.count(n) ? waves[n]->GetFileCount() : 0; }
    void DispatchToCameraFrame(int code, int a) override { calls.push_back(Call("camera", code, a)); }
    void DispatchToActiveViewer(int code, int a) override { calls.push_back(Call("viewer", code, a)); }
    void CloseGraphWindow(int n) override { calls.push_back("close " + std::to_string(n)); }

    static std::string Call(const char* to, int code, int a) {
        return std::string(to) + " " + std::to_string(code) + " " + std::to_string(a);
    }

    int source = 1;
    int cameraWindow = -1;
    std::map<int, CZvcDataFromCamera*> cameras;
    std::map<int, CZvcDataFromFile*> viewers;
    std::map<int, CKDXWaveDataFile*> waves;
    std::map<int, std::string> bases;
    std::vector<std::string> calls;
};

// What the window draws: texts with their places, lines, cursor lines.
class WindowCanvas : public GraphWindowCanvas {
public:
    struct Placed {
        int x, y;
        std::string text;
    };
    void SelectLegendFont() override {}
    void RestoreFont() override {}
    void Line(const GraphPen& pen, int x0, int y0, int x1, int y1) override {
        if (pen.color == 0x969696 && x0 == x1) gridX.push_back(x0);
        (void)y0;
        (void)y1;
        (void)x1;
    }
    void Text(int x, int y, const std::string& text) override { texts.push_back({x, y, text}); }
    bool Polyline(const GraphPen&, const POINT*, int, std::string*) override {
        ++polylines;
        return true;
    }
    void SetClip(const RECT&) override {}
    void ResetClip() override {}
    void ShowError(const std::string&) override {}
    void FillWhite(const RECT&) override { ++fills; }
    void XorLine(const GraphPen& pen, int x0, int, int, int) override {
        EXPECT_EQ(pen.color, 0x00FFFFu);  // yellow
        cursorX.push_back(x0);
    }
    // Texts drawn at y, left to right.
    std::vector<std::string> Row(int y) const {
        std::vector<std::pair<int, std::string>> row;
        for (const Placed& p : texts)
            if (p.y == y) row.emplace_back(p.x, p.text);
        std::sort(row.begin(), row.end());
        std::vector<std::string> out;
        for (auto& [x, t] : row) out.push_back(t);
        return out;
    }
    bool Shows(const std::string& text) const {
        return std::any_of(texts.begin(), texts.end(), [&](const Placed& p) { return p.text == text; });
    }
    std::vector<Placed> texts;
    std::vector<int> gridX, cursorX;
    int polylines = 0, fills = 0;
};

constexpr int kFrames = 60;

// A recording with TRVA data saved to disk and loaded back from its
// header, as a viewer window holds it, and a Graph Window over it.
struct WindowFixture {
    explicit WindowFixture(int trigger = 0) {
        EXPECT_TRUE(SaveTrvaRecording(dir.Path(), kFrames, trigger));
        EXPECT_EQ(recording.Init(owner.Hwnd(), 0), 1);
        EXPECT_EQ(recording.LoadCihFile((dir / "rec.cih").c_str(), 0), 1);
        auto made = std::make_unique<Host>();
        host = made.get();
        host->viewers[1] = &recording;
        host->bases[1] = (dir / "rec").string();
        GraphSetupSettings store{[this] { return settings; }, [this](const KdxSettings& s) { settings = s; }};
        window = std::make_unique<GraphWindowDlg>(std::move(made), [this, store](GraphWindowLogic& w) {
            return RunTrvaGraphSetup(w, *host, store, modal, nullptr);
        });
        window->SetWindow(1, FALSE, 1);
    }
    ~WindowFixture() {
        window.reset();
        recording.Exit();
    }
    GraphWindowLogic& Logic() { return window->Logic(); }
    // Makes the series and lays the window out, as the main window does
    // before the setup.
    void Open() {
        ASSERT_EQ(window->CreateSeries(), 1);
        window->ApplySeriesSettings();
        window->UpdateLayout();
        Logic().LayoutSeries();
        Logic().ComputeScales();
    }
    WindowCanvas Draw() {
        WindowCanvas canvas;
        Logic().DrawGraph(canvas);
        return canvas;
    }

    zvctest::OwnerWindow owner;
    kdx::test::TempFolder dir{"graph-window"};
    CZvcDataFromFile recording;
    KdxSettings settings;
    ScriptedModalRunner modal;
    Host* host = nullptr;
    std::unique_ptr<GraphWindowDlg> window;
};

// ---- Series and layout ----

TEST(GraphWindow, TrvaViewerWindowTakesTheRecordingsAreaAndDataRange) {
    WindowFixture f;
    f.Open();
    GraphWindowLogic& w = f.Logic();
    ASSERT_EQ(w.SeriesCount(), 1);
    EXPECT_STREQ(w.GetSeries(0)->GetSeriesName(), "File001");
    EXPECT_EQ(f.window->windowTitle().toStdString(), "Graph Window No. 01 (" + (f.dir / "rec").string() + ".trv)");
    EXPECT_TRUE(w.LayoutReady());
    // Display frames 1..60 at ten samples a frame.
    EXPECT_EQ(w.SamplesPerFrame(), 10);
    EXPECT_EQ(w.TMin(), 10);
    EXPECT_EQ(w.TMax(), 600);
    EXPECT_EQ(w.TSpan(), 600);
    // A runs up to 59 / 4 + 0.09, B down to its negative: one unit of
    // margin on each side.
    EXPECT_EQ(w.YMin(), -1485);
    EXPECT_EQ(w.YMax(), 1485);
    // Four visible channels; one legend column fits the 564-pixel plot.
    EXPECT_EQ(w.LegendRows(), 4);
    EXPECT_EQ(w.LegendBand(), 120);
    EXPECT_EQ(w.PlotRect().left, 60);
    EXPECT_EQ(w.PlotRect().top, 120);
    // 60 frames over 564 pixels: the first step with a half-step wider than
    // 25 pixels is 10 frames.
    EXPECT_EQ(w.TLabelStep(), 10);
    EXPECT_DOUBLE_EQ(w.GridPitchX(), 47.0);
    EXPECT_EQ(w.YLabelStep(), 500);
    // Every Y label stands at the height of its value.
    const WindowCanvas drawn = f.Draw();
    int yLabels = 0;
    for (const WindowCanvas::Placed& p : drawn.texts) {
        if (p.x >= w.PlotRect().left || p.y >= w.PlotRect().bottom || p.y < w.PlotRect().top - 7) continue;
        const double value = std::stod(p.text) * 100;
        EXPECT_NEAR(p.y + 7, w.PlotRect().bottom - (value - w.YMin()) * w.PixelsPerYUnit(), 1.0) << p.text;
        ++yLabels;
    }
    EXPECT_EQ(yLabels, 5);  // -10 to 10 by 5

    // GetSeries of a viewer window: only the index matching its number.
    EXPECT_EQ(w.GetSeries(1), nullptr);
    // Renumbered when an earlier viewer closes.
    f.host->viewers[2] = &f.recording;
    f.window->SetViewerNumber(2);
    EXPECT_STREQ(w.GetSeries(1)->GetSeriesName(), "File002");
}

TEST(GraphWindow, SeriesForEachSourceAndMissingSources) {
    WindowFixture f;
    // A viewer that is not there.
    f.window->SetWindow(1, FALSE, 2);
    EXPECT_EQ(f.window->CreateSeries(), 0);
    // Camera TRVA without a camera window.
    f.window->SetWindow(1, TRUE, 1);
    EXPECT_EQ(f.window->CreateSeries(), 0);
    // The camera window shows its three cameras: one series each, but no
    // camera data to convert frames with.
    f.host->cameraWindow = 3;
    f.window->SetWindow(1, TRUE, 0);
    EXPECT_EQ(f.window->CreateSeries(), 0);
    EXPECT_EQ(f.Logic().SeriesCount(), 3);
    EXPECT_EQ(f.Logic().GetSeries(2)->GetSourceNumber(), 3);
    EXPECT_EQ(f.Logic().GetSeries(3), nullptr);
    // A series made before a failure stays with the window (the opener
    // closes it).
    f.window->SetWindow(1, FALSE, 2);
    EXPECT_EQ(f.window->CreateSeries(), 0);
    EXPECT_EQ(f.Logic().SeriesCount(), 1);

    // Without series the window neither lays out nor runs its setup, and
    // paints only white.
    WindowFixture empty;
    empty.window->UpdateLayout();
    EXPECT_FALSE(empty.Logic().LayoutReady());
    EXPECT_EQ(empty.window->RunGraphSetup(), 0);
    EXPECT_TRUE(empty.modal.Runs().empty());
    WindowCanvas canvas;
    empty.Logic().OnPaint(canvas);
    EXPECT_EQ(canvas.fills, 1);
    EXPECT_TRUE(canvas.texts.empty());
}

TEST(GraphWindow, WaveWindowHasOneSeriesPerRecordedBoard) {
    WindowFixture f;
    // The recording's two boards sampled at 5 kHz beside 500 frames/s.
    CAMERAINFOHEADER h = f.recording.GetCameraInfoHeader();
    h.recordRate = 500;
    h.analogBoardMode = CIH_ANALOG_AD12_16U;
    std::strcpy(h.analogBoardFile, "rec.wvd");
    h.analogBoardNum = 2;
    ASSERT_EQ(CihFileSave((f.dir / "rec.cih").c_str(), &h), 1);
    ASSERT_EQ(f.recording.LoadCihFile((f.dir / "rec.cih").c_str(), 0), 1);
    const std::string base = (f.dir / "rec").string();
    for (int board = 1; board <= 2; ++board)
        ASSERT_TRUE(WriteTestBoard(base, board, 5000.0f, kFrames * 10, [board](int t, int c) {
            return c == 0 ? static_cast<float>(board) * t / 100.0f : 0.0f;
        }));
    CKDXWaveDataFile wave;
    wave.SetBasePath(base);
    wave.SetOwner(&f.recording);
    wave.SetFileCount(2);
    f.host->waves[1] = &wave;
    f.host->source = 4;
    f.Open();
    GraphWindowLogic& w = f.Logic();
    ASSERT_EQ(w.SeriesCount(), 2);
    EXPECT_STREQ(w.SeriesArray()[0]->GetSeriesName(), "CONTEC ID:1");
    EXPECT_STREQ(w.SeriesArray()[1]->GetSeriesName(), "CONTEC ID:2");
    EXPECT_EQ(w.SamplesPerFrame(), 10);
    // The Y range covers both boards: board 2 rises to 2 x 599 / 100.
    EXPECT_EQ(w.YMax(), 1199);
    // Two boards of two visible channels: four legend rows.
    EXPECT_EQ(w.LegendRows(), 4);
    // Board samples time their samples with the recording's skip rate.
    w.SetTUnit(2);
    WindowCanvas canvas;
    w.DrawCursorLabel(canvas, 1, 5);
    EXPECT_TRUE(canvas.Shows("T = 1[msec]")) << canvas.texts.back().text;
    f.window.reset();
}

TEST(GraphWindow, TimeSpanSkipsFrameZeroAndTheCursorFollows) {
    WindowFixture f(20);  // frames -20..-1, 1..40
    f.Open();
    GraphWindowLogic& w = f.Logic();
    EXPECT_EQ(w.TMin(), -200);
    EXPECT_EQ(w.TMax(), 400);
    EXPECT_EQ(w.TSpan(), 600);
    struct Case {
        int tMin, tMax, span;
    };
    for (const Case c : {Case{-20, 30, 50}, Case{20, 70, 60}, Case{-30, -10, 30}}) {
        w.SetTMin(c.tMin);
        w.SetTMax(c.tMax);
        EXPECT_EQ(w.TSpan(), c.span) << c.tMin << ".." << c.tMax;
    }
    w.SetTMin(-200);
    w.SetTMax(400);
    w.ComputeScales();
    // Frame 1 stands one frame (9.4 pixels) right of frame -1.
    WindowCanvas canvas;
    w.DrawCursor(canvas, -1, 0);
    w.DrawCursor(canvas, 1, 0);
    ASSERT_EQ(canvas.cursorX.size(), 2u);
    EXPECT_EQ(canvas.cursorX[0], 60 + 178);
    EXPECT_EQ(canvas.cursorX[1], 60 + 188);
    // A cursor left of the plot is not drawn.
    w.DrawCursor(canvas, -25, 0);
    EXPECT_EQ(canvas.cursorX.size(), 2u);

    // Time labels every 10 frames: frame 0 is shown as 1.
    const WindowCanvas drawn = f.Draw();
    const int below = w.PlotRect().bottom + 5;
    EXPECT_EQ(drawn.Row(below), (std::vector<std::string>{"-20", "-10", "1", "11", "21", "31", "41"}));
    EXPECT_TRUE(drawn.Shows("[frame]"));
    EXPECT_TRUE(drawn.Shows("[V]"));
    EXPECT_TRUE(drawn.Shows("T = 1[frame] 0[index]"));
    EXPECT_EQ(drawn.polylines, 4);
    // Vertical grid lines every 5 frames, none outside the plot.
    ASSERT_FALSE(drawn.gridX.empty());
    for (int x : drawn.gridX) {
        EXPECT_GE(x, w.PlotRect().left);
        EXPECT_LT(x, w.PlotRect().right);
    }
}

TEST(GraphWindow, DigitalModeAndNarrowLegends) {
    WindowFixture f;
    f.Open();
    GraphWindowLogic& w = f.Logic();
    w.analogMode = 0;
    w.ComputeScales();
    const WindowCanvas drawn = f.Draw();
    for (const char* label : {"D1", "D2", "D3", "D4", "D5", "D6"}) EXPECT_TRUE(drawn.Shows(label)) << label;
    EXPECT_FALSE(drawn.Shows("D7"));
    EXPECT_FALSE(drawn.Shows("[V]"));
    EXPECT_DOUBLE_EQ(w.GridPitchY(), (w.PlotRect().bottom - w.PlotRect().top) / 6.0);

    // A plot narrower than two legend columns gives every visible channel
    // its own row; a wide one shares the rows between the columns.
    w.showTMax = w.showTMin = 1;  // 601-pixel columns
    w.LayoutSeries();
    EXPECT_EQ(w.LegendRows(), 4);
    EXPECT_EQ(w.LegendBand(), 120);
    f.window->resize(1400, 538);  // 1300 pixels: two columns
    w.LayoutSeries();
    EXPECT_EQ(w.LegendRows(), 2);
    EXPECT_EQ(w.PlotRect().top, 80);
    w.legendsOn = 0;
    w.LayoutSeries();
    EXPECT_EQ(w.LegendBand(), 40);
    // A client smaller than the margins leaves a one-pixel plot.
    f.window->resize(50, 50);
    w.LayoutSeries();
    w.ComputeScales();
    EXPECT_EQ(w.PlotRect().right - w.PlotRect().left, 1);
    EXPECT_EQ(w.PlotRect().bottom - w.PlotRect().top, 1);
    f.Draw();
}

// ---- Mouse and frames ----

TEST(GraphWindow, DragsScrollTheRangesAndTheCursorDrivesTheViewer) {
    WindowFixture f(20);
    f.Open();
    GraphWindowLogic& w = f.Logic();
    const RECT plot = w.PlotRect();
    // Time drag to the left by 20 frames would put the minimum on 0: it
    // goes to +1 frame, as it came from below.
    w.OnLButtonDown(POINT{300, plot.bottom + 10});
    w.OnMouseMove(POINT{110, plot.bottom + 10}, true);
    EXPECT_EQ(w.TMin(), 10);
    EXPECT_EQ(w.TMax(), 600);
    EXPECT_FALSE(w.tAuto);
    w.OnLButtonUp(POINT{110, plot.bottom + 10});
    // And back from above: -1 frame.
    w.OnLButtonDown(POINT{110, plot.bottom + 10});
    w.OnMouseMove(POINT{120, plot.bottom + 10}, true);
    EXPECT_EQ(w.TMin(), -10);
    EXPECT_EQ(w.TMax(), 590);
    w.OnLButtonUp(POINT{120, plot.bottom + 10});

    // Y drag upward by 10 pixels moves the range down by whole units.
    const int yMin = w.YMin(), ySpan = w.YSpan();
    const int n = static_cast<int>(10 / w.PixelsPerYUnit());
    w.OnLButtonDown(POINT{20, 300});
    w.OnMouseMove(POINT{20, 290}, true);
    w.OnMouseMove(POINT{20, 290}, false);  // another button held: nothing
    EXPECT_EQ(w.YMin(), yMin - n);
    EXPECT_EQ(w.YSpan(), ySpan);
    EXPECT_FALSE(w.yAuto);
    w.OnLButtonUp(POINT{20, 290});

    // The cursor dragged inside the plot pauses the viewer; released, the
    // viewer goes to the frame under it. tMin -10: frame -1 is the first.
    w.SetTMin(10);
    w.SetTMax(600);
    w.ComputeScales();
    f.host->calls.clear();
    w.OnLButtonDown(POINT{100, 300});
    w.OnMouseMove(POINT{60 + 99, 300}, true);  // sample 105: frame 11, index 5
    EXPECT_EQ(w.CursorFrame(), 11);
    EXPECT_EQ(w.CursorSample(), 5);
    EXPECT_FALSE(w.FullRedrawPending());
    w.OnLButtonUp(POINT{60 + 99, 300});
    // Display frame 11 is inner frame 30 with the trigger at 20.
    EXPECT_EQ(f.host->calls, (std::vector<std::string>{"viewer 2 10", "viewer 8 30"}));
    // A press and release without a move goes nowhere.
    f.host->calls.clear();
    w.OnLButtonDown(POINT{100, 300});
    w.OnLButtonUp(POINT{100, 300});
    EXPECT_TRUE(f.host->calls.empty());
}

TEST(GraphWindow, NewFramesMoveTheCursorOrCentreTheRange) {
    WindowFixture f;
    f.Open();
    GraphWindowLogic& w = f.Logic();
    f.window->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.DrawnOnce());
    // Only the cursor is repainted: erased at 1, drawn at 21, label and
    // legend again; the picture on the screen shows the XOR cursor.
    w.SetCurrentFrame(21);
    EXPECT_FALSE(w.FullRedrawPending());
    WindowCanvas canvas;
    w.OnPaint(canvas);
    EXPECT_EQ(canvas.cursorX.size(), 2u);
    EXPECT_TRUE(canvas.Shows("T = 21[frame] 0[index]"));
    EXPECT_TRUE(w.FullRedrawPending());
    w.SetCurrentFrame(32);
    f.window->repaint();
    const int x = 60 + static_cast<int>(10 * 31 * w.PixelsPerSample());
    const QImage& picture = f.window->Picture();
    // Yellow over white through XOR is blue.
    EXPECT_EQ(picture.pixelColor(x, (w.PlotRect().top + w.PlotRect().bottom) / 2 + 3), QColor(0, 0, 255));

    // Following the cursor centres the range on the new frame.
    w.followCursor = 1;
    w.SetCurrentFrame(30);
    EXPECT_EQ(w.TMin(), -10);
    EXPECT_EQ(w.TMax(), 590);
    EXPECT_EQ(w.TSpan(), 600);
    // Closing asks the main window to close window 1.
    f.window->close();
    EXPECT_EQ(f.host->calls.back(), "close 1");
}

// ---- A camera's TRVA data ----

// A camera of the scripted module with TRVA data downloaded for inner
// frames 20-59 of its memory (all samples 0), recorded at 500 frames/s.
class GraphWindowCamera : public zvctest::ScriptedContainerTest {
protected:
    void SetUp() override {
        scripted::Camera(1).Property(CP_DEVICE_TYPE, 20).Property(CP_MAX_FRAME, 100).Property(CP_RECORD_RATE, 500);
        camera_ = &Open();
        CAMERA_PARAMS& p = camera_->Camera().Params();
        CAMERA_PARAMS_EX& x = camera_->Camera().ParamsEx();
        p.HaveTRVA = p.HaveIRIG = p.EnableTRVA = p.EnableIRIG = 1;
        x.HaveTRVA = x.HaveIRIG = x.EnableTRVA = x.EnableIRIG = 1;
        scripted::Camera(1).FrameData(
            [](int, int, int count) { return std::vector<uint8_t>(static_cast<size_t>(std::max(count, 1)) * 400, 0); });
        ASSERT_EQ(camera_->DownloadTrvaIrigData(20, 59), 1);
        auto made = std::make_unique<Host>();
        host_ = made.get();
        host_->cameras[1] = camera_;
        host_->cameraWindow = 0;
        window_ = std::make_unique<GraphWindowDlg>(std::move(made), nullptr);
    }
    void TearDown() override {
        window_.reset();
        zvctest::ScriptedContainerTest::TearDown();
    }

    zvctest::ScriptedContainer* camera_ = nullptr;
    Host* host_ = nullptr;
    std::unique_ptr<GraphWindowDlg> window_;
};

TEST_F(GraphWindowCamera, PlotsTheDownloadedFramesAndDrivesTheCameraWindow) {
    window_->SetWindow(2, TRUE, 0);  // all cameras, camera 1 where one is needed
    ASSERT_EQ(window_->CreateSeries(), 1);
    window_->ApplySeriesSettings();
    window_->UpdateLayout();
    GraphWindowLogic& w = window_->Logic();
    EXPECT_STREQ(w.GetSeries(0)->GetSeriesName(), "Camera001");
    EXPECT_EQ(window_->windowTitle().toStdString(), "Graph Window No. 02");
    // Flat data: one unit either side of 0.
    EXPECT_EQ(w.YMin(), -1);
    EXPECT_EQ(w.YMax(), 1);
    EXPECT_EQ(w.TMin(), camera_->GetDisplayAreaStartFrame(camera_->GetInnerFrame(), 0) * 10);

    // Time units come from the camera's record rate.
    struct Case {
        int unit;
        double factor;
    };
    for (const Case c : {Case{1, 1.0 / 500}, Case{2, 2.0}, Case{3, 2000.0}, Case{0, 1.0}, Case{7, 1.0}}) {
        w.SetTUnit(c.unit);
        EXPECT_DOUBLE_EQ(w.TFactor(), c.factor) << c.unit;
        EXPECT_EQ(w.TUnit(), c.unit == 7 ? 0 : c.unit);
    }
    // Without the camera nothing changes.
    w.SetTUnit(2);
    host_->cameras.clear();
    w.SetTUnit(1);
    EXPECT_EQ(w.TUnit(), 2);
    host_->cameras[1] = camera_;

    // Going to a frame sends the camera window its inner frame.
    w.GoToFrame(5);
    FRAME_PARAMS display = camera_->GetDisplayFrame(camera_->GetInnerFrame(), 0);
    display.Current = 5;
    EXPECT_EQ(host_->calls, (std::vector<std::string>{
                                Host::Call("camera", 8, camera_->DisplayFrameToInnerFrame(display, 0).Current)}));
    // A window over a camera keeps its number when viewers are renumbered,
    // and hands out its series by index.
    window_->SetViewerNumber(5);
    EXPECT_EQ(w.SourceNumber(), 0);
    EXPECT_EQ(w.GetSeries(0), w.SeriesArray()[0]);
    // Without a setup runner the setup counts as cancelled.
    EXPECT_EQ(window_->RunGraphSetup(), 0);
}

// ---- The setup dialog ----

TrvaGraphSetupDlg& Dialog(QDialog& d) { return dynamic_cast<TrvaGraphSetupDlg&>(d); }
QLineEdit* Edit(QDialog& d, int id) { return FindControl<QLineEdit>(&d, id); }
void Type(QDialog& d, int id, const char* text) {
    QLineEdit* e = Edit(d, id);
    e->setText(QString::fromLatin1(text));
    emit e->textEdited(e->text());
    emit e->editingFinished();
}
void Select(QDialog& d, std::initializer_list<int> rows) {
    auto* list = FindControl<QTableWidget>(&d, S::IDC_LIST);
    list->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
void Ok(QDialog& d) { FindControl<QPushButton>(&d, IDOK)->click(); }

TEST(TrvaGraphSetup, ShowsTheWindowsSettingsAndRangeEditsKeepOrder) {
    WindowFixture f;
    f.Open();
    std::strcpy(f.settings.YUnitCharUser1, "m/s");
    f.modal.Then([](QDialog& d) {
        EXPECT_EQ(d.objectName().toStdString(), "1306");
        EXPECT_EQ(d.windowTitle().toStdString(), "Graph Setup (Window No. 01)");
        auto* list = FindControl<QTableWidget>(&d, S::IDC_LIST);
        EXPECT_EQ(list->rowCount(), 4);
        EXPECT_EQ(list->item(0, S::kDevice)->text().toStdString(), "File001");
        EXPECT_EQ(list->item(2, S::kChannel)->text().toStdString(), "Analog C");
        EXPECT_EQ(list->item(0, S::kYUnit)->text().toStdString(), "[V]");
        EXPECT_EQ(list->item(0, S::kSlope)->text().toStdString(), "1.000000");
        EXPECT_EQ(list->item(1, S::kSelect)->checkState(), Qt::Checked);
        EXPECT_TRUE(FindControl<QRadioButton>(&d, S::IDC_ANALOG)->isChecked());
        EXPECT_TRUE(FindControl<QCheckBox>(&d, S::IDC_T_AUTO)->isChecked());
        EXPECT_TRUE(FindControl<QCheckBox>(&d, S::IDC_Y_CURRENT)->isChecked());
        EXPECT_FALSE(FindControl<QLineEdit>(&d, S::IDC_T_MIN)->isEnabled());
        EXPECT_FALSE(FindControl<QPushButton>(&d, S::IDC_LINE_STYLE)->isEnabled());
        EXPECT_EQ(Edit(d, S::IDC_T_MIN)->text().toStdString(), "1");
        EXPECT_EQ(Edit(d, S::IDC_T_MAX)->text().toStdString(), "60");
        EXPECT_EQ(Edit(d, S::IDC_Y_MIN)->text().toStdString(), "-14.85");
        EXPECT_EQ(Dialog(d).Logic().Units().userUnitText[0], "m/s");

        // Manual ranges: a minimum between -1 and 1 frame becomes 1; a
        // minimum past the maximum comes down to it, a maximum below the
        // minimum up to it.
        FindControl<QCheckBox>(&d, S::IDC_T_AUTO)->click();
        EXPECT_TRUE(Edit(d, S::IDC_T_MIN)->isEnabled());
        struct Case {
            int id;
            const char* typed;
            const char* shown;
        };
        const Case cases[] = {
            {S::IDC_T_MIN, "0.5", "1"},     {S::IDC_T_MAX, "20", "20"},    {S::IDC_T_MIN, "30", "20"},
            {S::IDC_T_MIN, "5", "5"},       {S::IDC_T_MAX, "2", "5"},      {S::IDC_T_MAX, "25", "25"},
            {S::IDC_Y_MIN, "-3", "-3"},     {S::IDC_Y_MAX, "-7", "-2.99"}, {S::IDC_Y_MAX, "4.5", "4.5"},
            {S::IDC_Y_MIN, "9", "4.49"},    {S::IDC_Y_MIN, "-2", "-2"},
        };
        FindControl<QCheckBox>(&d, S::IDC_Y_AUTO)->click();
        for (const Case& c : cases) {
            Type(d, c.id, c.typed);
            EXPECT_EQ(Edit(d, c.id)->text().toStdString(), c.shown) << c.id << " " << c.typed;
        }
        // Seconds at 1000 frames/s (the header's default rate).
        FindControl<QComboBox>(&d, S::IDC_T_UNIT)->setCurrentIndex(2);
        EXPECT_EQ(Dialog(d).Logic().TUnit(), 2);
        FindControl<QComboBox>(&d, S::IDC_T_UNIT)->setCurrentIndex(0);
        FindControl<QCheckBox>(&d, S::IDC_CENTER)->click();
        FindControl<QCheckBox>(&d, S::IDC_T_AXIS_MAX)->click();
        Ok(d);
        return IDOK;
    });
    ASSERT_EQ(f.window->RunGraphSetup(), 1);
    GraphWindowLogic& w = f.Logic();
    EXPECT_EQ(w.TMin(), 50);
    EXPECT_EQ(w.TMax(), 250);
    EXPECT_EQ(w.YMin(), -200);
    EXPECT_EQ(w.YMax(), 450);
    EXPECT_FALSE(w.tAuto);
    EXPECT_FALSE(w.yAuto);
    EXPECT_TRUE(w.followCursor);
    EXPECT_TRUE(w.showTMax);
    // The wider legend column reached the layout: 662 pixels, one column.
    EXPECT_EQ(w.LegendRows(), 4);
    EXPECT_EQ(w.GetSeries(0)->GetTMin(), 50);

    // Cancel changes nothing.
    f.modal.Then([](QDialog& d) {
        Type(d, S::IDC_T_MIN, "2");
        FindControl<QRadioButton>(&d, S::IDC_DIGITAL)->click();
        return IDCANCEL;
    });
    EXPECT_EQ(f.window->RunGraphSetup(), 0);
    EXPECT_EQ(w.TMin(), 50);
    EXPECT_TRUE(w.analogMode);
}

TEST(TrvaGraphSetup, DigitalModeRowsAndEnabling) {
    WindowFixture f;
    f.Open();
    f.modal.Then([](QDialog& d) {
        FindControl<QCheckBox>(&d, S::IDC_Y_AXIS_MIN)->click();
        FindControl<QRadioButton>(&d, S::IDC_DIGITAL)->click();
        auto* list = FindControl<QTableWidget>(&d, S::IDC_LIST);
        EXPECT_EQ(list->rowCount(), 1);
        EXPECT_EQ(list->item(0, S::kChannel)->text().toStdString(), "Digital");
        EXPECT_EQ(list->item(0, S::kSelect)->checkState(), Qt::Checked);
        EXPECT_TRUE(list->isColumnHidden(S::kYUnit));
        EXPECT_EQ(Edit(d, S::IDC_Y_MIN)->text().toStdString(), "0");
        EXPECT_EQ(Edit(d, S::IDC_Y_MAX)->text().toStdString(), "1");
        for (int id : {S::IDC_Y_MIN, S::IDC_Y_MAX, S::IDC_Y_AUTO, S::IDC_CONVERSION, S::IDC_Y_AXIS_MIN,
                       S::IDC_Y_AXIS_MAX})
            EXPECT_FALSE(FindControl<QWidget>(&d, id)->isEnabled()) << id;
        EXPECT_FALSE(FindControl<QCheckBox>(&d, S::IDC_Y_AXIS_MIN)->isChecked());
        // Legends off disables their columns.
        FindControl<QCheckBox>(&d, S::IDC_LEGENDS)->click();
        for (int id : {S::IDC_Y_CURRENT, S::IDC_T_AXIS_MIN, S::IDC_T_AXIS_MAX})
            EXPECT_FALSE(FindControl<QWidget>(&d, id)->isEnabled()) << id;
        // A style for the selected digital row.
        FindControl<QPushButton>(&d, S::IDC_SELECT_ALL)->click();
        EXPECT_TRUE(FindControl<QPushButton>(&d, S::IDC_LINE_STYLE)->isEnabled());
        EXPECT_TRUE(Dialog(d).Logic().OnCommand(S::kWidthCommand + 2));
        EXPECT_TRUE(Dialog(d).Logic().OnCommand(S::kColourCommand + 9));
        Ok(d);
        return IDOK;
    });
    ASSERT_EQ(f.window->RunGraphSetup(), 1);
    CKDXGraphSeries* s = f.Logic().GetSeries(0);
    EXPECT_FALSE(f.Logic().analogMode);
    EXPECT_TRUE(s->IsDigitalVisible());
    EXPECT_EQ(s->GetLineWidth(4), 3);
    EXPECT_EQ(s->GetChannelColor(4), 0u);
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(s->IsChannelVisible(c)) << c;
    EXPECT_FALSE(f.Logic().legendsOn);
    EXPECT_FALSE(f.Logic().showYMin);
}

TEST(TrvaGraphSetup, ChecksPropagateAndConversionReachesTheRows) {
    WindowFixture f;
    f.Open();
    f.modal.Then([&f](QDialog& d) {
        auto* list = FindControl<QTableWidget>(&d, S::IDC_LIST);
        const TrvaGraphSetupLogic& logic = Dialog(d).Logic();
        // Unchecking one of two selected rows unchecks both; a row outside
        // the selection alone.
        Select(d, {0, 2});
        list->item(0, S::kSelect)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(logic.Rows()[0].checked);
        EXPECT_FALSE(logic.Rows()[2].checked);
        EXPECT_TRUE(logic.Rows()[1].checked);
        list->item(3, S::kSelect)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(logic.Rows()[3].checked);
        EXPECT_TRUE(logic.Rows()[1].checked);

        // A user unit goes to the selected row only.
        Select(d, {1});
        f.modal.Then([](QDialog& c) {
            EXPECT_EQ(c.objectName().toStdString(), "286");
            FindControl<QComboBox>(&c, UnitConvertLogic::IDC_UNIT)->setCurrentIndex(2);
            EXPECT_TRUE(FindControl<QLineEdit>(&c, UnitConvertLogic::IDC_SLOPE)->isEnabled());
            Type(dynamic_cast<QDialog&>(c), UnitConvertLogic::IDC_TEXT, "kPa-and-a-long-unit-name");
            Type(dynamic_cast<QDialog&>(c), UnitConvertLogic::IDC_SLOPE, "2.5");
            Type(dynamic_cast<QDialog&>(c), UnitConvertLogic::IDC_INTERCEPT, "-1");
            FindControl<QPushButton>(&c, IDOK)->click();
            return IDOK;
        });
        FindControl<QPushButton>(&d, S::IDC_CONVERSION)->click();
        EXPECT_EQ(logic.YUnit(), 2);
        EXPECT_EQ(logic.CurrentUserUnit(), "kPa-and-a-long-unit");  // 19 characters kept
        EXPECT_FLOAT_EQ(logic.Rows()[1].slope, 2.5f);
        EXPECT_FLOAT_EQ(logic.Rows()[0].slope, 1.0f);
        EXPECT_EQ(list->item(0, S::kYUnit)->text().toStdString(), "[kPa-and-a-long-unit]");
        EXPECT_EQ(list->item(1, S::kIntercept)->text().toStdString(), "-1.000000");

        // [mV] sets slope 1000 and intercept 0 on every row.
        f.modal.Then([](QDialog& c) {
            FindControl<QComboBox>(&c, UnitConvertLogic::IDC_UNIT)->setCurrentIndex(1);
            EXPECT_FALSE(FindControl<QLineEdit>(&c, UnitConvertLogic::IDC_SLOPE)->isEnabled());
            FindControl<QPushButton>(&c, IDOK)->click();
            return IDOK;
        });
        FindControl<QPushButton>(&d, S::IDC_CONVERSION)->click();
        for (const SetupRow& r : logic.Rows()) {
            EXPECT_FLOAT_EQ(r.slope, 1000.0f);
            EXPECT_FLOAT_EQ(r.intercept, 0.0f);
        }
        // A cancelled conversion changes nothing.
        f.modal.Then([](QDialog& c) {
            FindControl<QComboBox>(&c, UnitConvertLogic::IDC_UNIT)->setCurrentIndex(0);
            return IDCANCEL;
        });
        FindControl<QPushButton>(&d, S::IDC_CONVERSION)->click();
        EXPECT_EQ(logic.YUnit(), 1);
        // Colour of the selected row.
        EXPECT_TRUE(Dialog(d).Logic().OnCommand(S::kColourCommand + 2));
        EXPECT_FALSE(Dialog(d).Logic().OnCommand(0x1234));
        Ok(d);
        return IDOK;
    });
    ASSERT_EQ(f.window->RunGraphSetup(), 1);
    CKDXGraphSeries* s = f.Logic().GetSeries(0);
    EXPECT_FALSE(s->IsChannelVisible(0));
    EXPECT_TRUE(s->IsChannelVisible(1));
    EXPECT_FALSE(s->IsChannelVisible(2));
    EXPECT_FLOAT_EQ(s->GetSlope(1), 1000.0f);
    EXPECT_EQ(s->GetChannelColor(1), 0x00C800u);  // green
    EXPECT_EQ(s->GetYUnit(), 1);
    EXPECT_EQ(f.Logic().YUnit(), 1);
    EXPECT_EQ(f.Logic().GetUserYUnit(), "mV");
    // The user unit edited on the way is stored in the settings record.
    EXPECT_STREQ(f.settings.YUnitCharUser1, "kPa-and-a-long-unit");
    EXPECT_FLOAT_EQ(f.settings.YCoefficientUser1, 2.5f);
    EXPECT_FLOAT_EQ(f.settings.YInterceptUser1, -1.0f);
    EXPECT_STREQ(f.settings.YUnitCharUser2, "V");
}

TEST(TrvaGraphSetup, ConversionDialogStaysOnTheDesktop) {
    const RECT desktop{0, 0, 1000, 800};
    struct Case {
        POINT anchor, at;
    };
    const Case cases[] = {
        {{500, 100}, {400, 100}},  // centred below the anchor
        {{500, 700}, {400, 550}},  // 50 pixels clear of the bottom
        {{50, 100}, {0, 100}},     // not past the left edge
        {{980, 100}, {790, 100}},  // 10 pixels inside the right edge
    };
    for (const Case& c : cases) {
        const POINT at = UnitConvertLogic::Place(c.anchor, 200, 200, desktop);
        EXPECT_EQ(at.x, c.at.x) << c.anchor.x;
        EXPECT_EQ(at.y, c.at.y) << c.anchor.y;
    }
}

// ---- In the running viewer ----

TEST(GraphWindowInViewer, OpensForAViewerFollowsItAndGoesWithIt) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.frame;
    main->resize(1000, 800);
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);

    const std::filesystem::path dir = env / "rec";
    ASSERT_TRUE(SaveTrvaRecording(dir, kFrames));
    dialogs->Answer((dir / "rec.cih").string());
    ASSERT_TRUE(main->Router().Execute(cmd::kViewerOpen));
    QCoreApplication::processEvents();
    ASSERT_EQ(main->GetViewerCount(), 1);
    CKDXViewerFrame* viewer = main->GetViewerFrame(1);

    // The setup is cancelled: no window stays.
    main->graphSource = 1;
    EXPECT_FALSE(main->OpenGraphWindow(1, FALSE, 1));
    EXPECT_FALSE(main->HasGraphWindows());
    EXPECT_EQ(running.runner->Runs().back(), "1306");

    running.runner->Then([](QDialog& d) {
        FindControl<QCheckBox>(&d, S::IDC_CENTER)->click();
        FindControl<QPushButton>(&d, IDOK)->click();
        return IDOK;
    });
    ASSERT_TRUE(main->OpenGraphWindow(1, FALSE, 1));
    auto* window = dynamic_cast<GraphWindowDlg*>(main->GetGraphWindow(1));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Logic().SeriesCount(), 1);
    EXPECT_TRUE(window->Logic().followCursor);
    EXPECT_NE(window->windowTitle().toStdString().find("rec.trv"), std::string::npos);
    EXPECT_EQ(window->parentWidget()->windowTitle(), window->windowTitle());

    // Played frames reach the window's cursor, centred.
    viewer->DispatchPlayCommand(8, 20, 0, 0);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return window->Logic().CursorFrame() == 21; }));
    EXPECT_EQ(window->Logic().TMin(), 10 * (21 - 30 - 1));

    // A cursor release in the window makes the active viewer show the frame.
    main->MdiArea()->setActiveSubWindow(main->MdiArea()->subWindowList().front());
    GraphWindowLogic& w = window->Logic();
    w.followCursor = 0;
    const int x = w.PlotRect().left + static_cast<int>(10 * 5.5 * w.PixelsPerSample());
    const int y = (w.PlotRect().top + w.PlotRect().bottom) / 2;
    w.OnLButtonDown(POINT{x - 20, y});
    w.OnMouseMove(POINT{x, y}, true);
    w.OnLButtonUp(POINT{x, y});
    int expected = 0, sample = 0;
    (void)sample;
    expected = w.CursorFrame();
    ASSERT_TRUE(kdx::test::ProcessEventsUntil(
        [&] { return viewer->GetRecording()->GetInnerCurrentFrame() == expected - 1; }));

    // Closing the viewer closes its Graph Window.
    main->RemoveViewerFrame(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main->HasGraphWindows());
}

// Opens the recording whose header is `cih` through the main window's Open...
// as viewer window 1; null unless it is the one viewer window.
CKDXViewerFrameWnd* OpenViewer1(kdx::test::ScriptedApp& running, ScriptedFileDialogs& dialogs,
                                const std::filesystem::path& cih) {
    dialogs.Answer(cih.string());
    if (!running.frame->Router().Execute(cmd::kViewerOpen)) return nullptr;
    QCoreApplication::processEvents();
    if (running.frame->GetViewerCount() != 1) return nullptr;
    return dynamic_cast<CKDXViewerFrameWnd*>(running.frame->GetViewerFrame(1));
}

// Graph Window 1 over viewer window 1's data of `source` (1 TRVA, 4 board
// samples), its setup taken as offered, with room to draw in; null when it
// did not open.
GraphWindowDlg* OpenGraphWindowOverViewer1(kdx::test::ScriptedApp& running, int source) {
    CMainFrame* main = running.frame;
    main->graphSource = source;
    running.runner->Then([](QDialog& d) {
        FindControl<QPushButton>(&d, IDOK)->click();
        return IDOK;
    });
    if (!main->OpenGraphWindow(1, FALSE, 1)) return nullptr;
    auto* window = dynamic_cast<GraphWindowDlg*>(main->GetGraphWindow(1));
    if (!window) return nullptr;
    window->parentWidget()->resize(700, 500);
    QCoreApplication::processEvents();
    return window;
}

// A viewer that opens another recording through its own Open... command
// keeps its Graph Window, while the recording it held makes its TRVA records
// anew: the window never reads the records that went, and once it draws,
// resizes or follows a frame it plots the recording the viewer now shows.
TEST(GraphWindowInViewer, PlotsTheRecordingItsViewerOpensInstead) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.frame;
    main->resize(1000, 800);
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);
    constexpr int kLonger = 3 * kFrames;
    ASSERT_TRUE(SaveTrvaRecording(env / "short", kFrames));
    ASSERT_TRUE(SaveTrvaRecording(env / "long", kLonger));
    CKDXViewerFrameWnd* viewer = OpenViewer1(running, *dialogs, env / "short" / "rec.cih");
    ASSERT_NE(viewer, nullptr);

    GraphWindowDlg* window = OpenGraphWindowOverViewer1(running, 1);
    ASSERT_NE(window, nullptr);
    GraphWindowLogic& w = window->Logic();
    CKDXGraphSeries* series = w.GetSeries(0);
    ASSERT_NE(series, nullptr);
    // The frames whose records the series holds.
    const auto held = [series] {
        FRAME_PARAMS f{};
        series->GetFrameParams(&f);
        return f;
    };
    // The cursor on a frame that both recordings hold.
    viewer->DispatchPlayCommand(8, 20, 0, 0);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return w.CursorFrame() == 21; }));
    window->grab();
    ASSERT_TRUE(w.DrawnOnce());
    ASSERT_EQ(held().Total, kFrames);
    const int shortPoints = series->GetPointCount(0);
    const TRVA_PARAMS* before = viewer->Recording().GetTrvaBuffer();

    // The viewer's own Open... opens the longer recording in its place.
    dialogs->Answer((env / "long" / "rec.cih").string());
    ASSERT_TRUE(viewer->Commands().Execute(kViewerOpenCommand));
    QCoreApplication::processEvents();
    ASSERT_EQ(main->GetViewerCount(), 1);
    ASSERT_EQ(viewer->Recording().GetTrvaFrameCount(), kLonger);
    EXPECT_NE(viewer->Recording().GetTrvaBuffer(), before) << "the records were made anew";
    ASSERT_EQ(main->GetGraphWindow(1), window) << "the Graph Window stayed open";

    // Drawing, the cursor's own repaint, a new size and a new frame: each
    // reads the records the viewer holds now. The first paint lays the
    // window out over them.
    window->grab();
    EXPECT_EQ(held().Total, kLonger);
    EXPECT_EQ(w.TMax(), series->GetAreaEndSample());
    EXPECT_GT(w.TMax(), 10 * kFrames);
    EXPECT_EQ(w.YMax(), series->GetDataMax() + 1);
    EXPECT_NE(window->windowTitle().toStdString().find("long/rec.trv"), std::string::npos);
    // Analog A of the last frame's last sample is the largest value.
    EXPECT_FLOAT_EQ(series->GetMaximum(0), static_cast<float>(kLonger - 1) / 4.0f + 0.09f);
    EXPECT_GT(series->GetPointCount(0), shortPoints);
    w.SetCurrentFrame(w.CursorFrame());
    window->grab();
    window->resize(window->width() - 40, window->height() - 20);
    QCoreApplication::processEvents();
    window->grab();
    viewer->DispatchPlayCommand(8, kLonger - 10, 0, 0);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return w.CursorFrame() == kLonger - 9; }));
    window->grab();
    EXPECT_TRUE(w.DrawnOnce());
    // The window's time range now reaches the longer recording's end.
    viewer->DispatchPlayCommand(15, 0, kLonger - 1, 0);
    QCoreApplication::processEvents();
    window->grab();
    EXPECT_EQ(w.TMax(), series->GetAreaEndSample());
    EXPECT_GT(w.TMax(), 10 * kFrames);

    main->RemoveViewerFrame(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main->HasGraphWindows());
}

// A viewer that opens a recording of the same size in place of its own
// makes the TRVA records anew, maybe where the last ones were: the open
// Graph Window sees the recording's records as new all the same and plots
// the new values, extremes and legend alike.
TEST(GraphWindowInViewer, PlotsTheSameSizedRecordingItsViewerOpensInstead) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.frame;
    main->resize(1000, 800);
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);
    constexpr float kOffset = 100.0f;
    ASSERT_TRUE(SaveTrvaRecording(env / "first", kFrames));
    ASSERT_TRUE(SaveTrvaRecording(env / "second", kFrames, 0, kOffset));
    CKDXViewerFrameWnd* viewer = OpenViewer1(running, *dialogs, env / "first" / "rec.cih");
    ASSERT_NE(viewer, nullptr);

    GraphWindowDlg* window = OpenGraphWindowOverViewer1(running, 1);
    ASSERT_NE(window, nullptr);
    GraphWindowLogic& w = window->Logic();
    CKDXGraphSeries* series = w.GetSeries(0);
    ASSERT_NE(series, nullptr);
    window->grab();
    ASSERT_TRUE(w.DrawnOnce());
    const float last = static_cast<float>(kFrames - 1) / 4.0f + 0.09f;
    ASSERT_FLOAT_EQ(series->GetMaximum(0), last);
    const unsigned generation = viewer->Recording().GetTrvaGeneration();

    dialogs->Answer((env / "second" / "rec.cih").string());
    ASSERT_TRUE(viewer->Commands().Execute(kViewerOpenCommand));
    QCoreApplication::processEvents();
    ASSERT_EQ(main->GetGraphWindow(1), window) << "the Graph Window stayed open";
    ASSERT_EQ(viewer->Recording().GetTrvaFrameCount(), kFrames);
    EXPECT_NE(viewer->Recording().GetTrvaGeneration(), generation);

    window->grab();
    EXPECT_FLOAT_EQ(series->GetMaximum(0), last + kOffset);
    EXPECT_FLOAT_EQ(series->GetMinimum(0), kOffset);
    EXPECT_EQ(w.YMax(), series->GetDataMax() + 1);
    EXPECT_NE(window->windowTitle().toStdString().find("second/rec.trv"), std::string::npos);

    main->RemoveViewerFrame(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main->HasGraphWindows());
}

// Saves a recording of `frames` frames in `dir` whose header names one
// analog board, with that board's wave data file beside it: channel 0 of
// sample t is `scale` * t / 100, channel 1 is 0. False on failure.
bool SaveWaveRecording(const std::filesystem::path& dir, int frames, float scale) {
    if (!SaveTrvaRecording(dir, frames)) return false;
    const std::string cih = (dir / "rec.cih").string();
    CAMERAINFOHEADER h{};
    if (CihFileLoad(cih.c_str(), &h) != 1) return false;
    h.analogBoardMode = CIH_ANALOG_AD12_16U;
    std::strcpy(h.analogBoardFile, "rec.wvd");
    h.analogBoardNum = 1;
    const bool saved = CihFileSave(cih.c_str(), &h) == 1;
    CihDeleteTRVABuffer(&h);
    CihDeleteIRIGBuffer(&h);
    if (!saved) return false;
    const float rate = static_cast<float>(h.recordRate) * 10.0f;
    return WriteTestBoard((dir / "rec").string(), 1, rate, frames * 10,
                          [scale](int t, int c) { return c == 0 ? scale * static_cast<float>(t) / 100.0f : 0.0f; });
}

// A viewer that opens another recording with wave data through its own
// Open... command keeps its board Graph Window: the window never reads the
// samples that went, and once it draws, resizes or follows a frame it plots
// the board samples of the recording the viewer now shows.
TEST(GraphWindowInViewer, PlotsTheWaveDataItsViewerOpensInstead) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.frame;
    main->resize(1000, 800);
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);
    constexpr int kLonger = 3 * kFrames;
    ASSERT_TRUE(SaveWaveRecording(env / "short", kFrames, 1.0f));
    ASSERT_TRUE(SaveWaveRecording(env / "long", kLonger, 2.0f));
    CKDXViewerFrameWnd* viewer = OpenViewer1(running, *dialogs, env / "short" / "rec.cih");
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->GetWaveData(), nullptr);

    GraphWindowDlg* window = OpenGraphWindowOverViewer1(running, 4);  // the viewer's board samples
    ASSERT_NE(window, nullptr);
    GraphWindowLogic& w = window->Logic();
    ASSERT_EQ(w.SeriesCount(), 1);
    auto* series = dynamic_cast<CKDXWaveSeries*>(w.GetSeries(0));
    ASSERT_NE(series, nullptr);
    viewer->DispatchPlayCommand(8, 20, 0, 0);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return w.CursorFrame() == 21; }));
    window->grab();
    ASSERT_TRUE(w.DrawnOnce());
    ASSERT_EQ(series->GetSampleCount(), kFrames * 10);
    EXPECT_FLOAT_EQ(series->GetMaximum(0), static_cast<float>(kFrames * 10 - 1) / 100.0f);
    const int shortPoints = series->GetPointCount(0);

    // The viewer's own Open... opens the longer recording in its place.
    dialogs->Answer((env / "long" / "rec.cih").string());
    ASSERT_TRUE(viewer->Commands().Execute(kViewerOpenCommand));
    QCoreApplication::processEvents();
    ASSERT_EQ(main->GetViewerCount(), 1);
    ASSERT_EQ(main->GetGraphWindow(1), window) << "the Graph Window stayed open";
    const float* now = nullptr;
    CKDXWaveDataFile* wave = viewer->GetWaveData();
    ASSERT_NE(wave, nullptr);
    wave->SelectBoard(0);
    ASSERT_TRUE(wave->ReadWaveData(std::string(), &now));
    ASSERT_EQ(wave->CurrentSamples().size(), static_cast<size_t>(kLonger * 10 * 2)) << "the viewer reads the new file";

    // Drawing, a new frame, a new size: each reads the samples the viewer
    // holds now, and the window lays itself out over them.
    window->grab();
    EXPECT_EQ(series->GetSampleCount(), kLonger * 10);
    EXPECT_FLOAT_EQ(series->GetMaximum(0), 2.0f * static_cast<float>(kLonger * 10 - 1) / 100.0f);
    EXPECT_EQ(w.TMax(), series->GetAreaEndSample());
    EXPECT_GT(w.TMax(), 10 * kFrames);
    EXPECT_NE(window->windowTitle().toStdString().find("long/rec.wvd"), std::string::npos);
    EXPECT_GT(series->GetPointCount(0), shortPoints);
    viewer->DispatchPlayCommand(8, kLonger - 10, 0, 0);
    ASSERT_TRUE(kdx::test::ProcessEventsUntil([&] { return w.CursorFrame() == kLonger - 9; }));
    window->grab();
    window->resize(window->width() - 40, window->height() - 20);
    QCoreApplication::processEvents();
    window->grab();
    EXPECT_TRUE(w.DrawnOnce());

    // A recording without board samples in its place: the viewer offers
    // none, and the window reads none of the samples that went.
    ASSERT_TRUE(SaveTrvaRecording(env / "plain", kFrames));
    dialogs->Answer((env / "plain" / "rec.cih").string());
    ASSERT_TRUE(viewer->Commands().Execute(kViewerOpenCommand));
    QCoreApplication::processEvents();
    ASSERT_EQ(main->GetGraphWindow(1), window);
    EXPECT_EQ(viewer->GetWaveData(), nullptr);
    window->grab();
    EXPECT_EQ(series->GetSampleCount(), 0);
    EXPECT_EQ(series->BuildPolyline(0, 0, 100, 100, 0), nullptr);

    main->RemoveViewerFrame(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(main->HasGraphWindows());
}

}  // namespace
}  // namespace kdx::viewer
