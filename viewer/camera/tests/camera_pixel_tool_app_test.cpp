// The pixel-defects tool fed by the camera window, in the viewer started the
// way main() starts it over one simulated camera: the mouse moved over the
// live picture shows its point and pixel in the tool, read from the shown
// picture or, for the cameras that read their sensor, from the camera's own
// read-out; a point chosen in the tool's list moves the view's cursor and
// comes back through the window the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "camera_control/camera/camera_control.h"
#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/setup/pixel_defect_csv.h"
#include "viewer/setup/pixel_defects_dlg.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"
#include "viewer/shell/tests/app_test_support.h"

namespace {

using namespace kdx::viewer;

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

constexpr int kWidth = 64;
constexpr int kHeight = 32;

struct CameraCase {
    const char* name;
    const char* entry;  // the camera's hardware-file entry, without its size
    int deviceType;
    bool colour;
    int rawLimit;  // the last column and row of the sensor's own read-out; 0: the shown picture
};

void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

class CameraPixelToolTest : public testing::TestWithParam<CameraCase> {
protected:
    void SetUp() override {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        const std::string camera = std::string("{ ") + GetParam().entry +
                                   R"(, "width": 64, "height": 32, "memory_frames": 100 })";
        env_.Write("hardware.json", R"({ "ieee1394": [ )" + camera + " ] }");
        setenv("KDX_HARDWARE", (env_ / "hardware.json").c_str(), 1);
    }
    void TearDown() override {
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }
    static bool RunUntil(const std::function<bool()>& done) { return kdx::test::RunVirtualTimeUntil(done); }
    // Starts the viewer with its message boxes scripted and waits for the
    // camera window's live picture; the camera window's single view.
    CKDXZoomView* StartViewer(CKDXApp& app) {
        {
            camtest::VirtualClockDriver clock;
            if (!app.Start()) return nullptr;
        }
        app.SetMessageBoxes(boxes_);
        CMainFrame* main = app.GetMainFrame();
        if (!RunUntil([main] { return main->GetCameraFrame() != nullptr; })) return nullptr;
        auto* view = dynamic_cast<CKDXZoomView*>(main->GetCameraFrame()->GetPane(0, 0));
        if (!view || !RunUntil([view] { return !view->Image().isNull(); })) return nullptr;
        return view;
    }
    static CKDXPixelDefectsDlg* Tool() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* tool = dynamic_cast<CKDXPixelDefectsDlg*>(w); tool && tool->isVisible()) return tool;
        return nullptr;
    }
    static std::string Text(int id) {
        auto* label = FindControl<QLabel>(Tool(), id);
        return label ? label->text().toStdString() : std::string("(no control)");
    }
    // The mouse moved over the view to image point (x, y).
    static void MoveMouseTo(CKDXZoomView* view, int x, int y) {
        POINT p{x, y};
        view->ImageToClient(&p, TRUE);
        QMouseEvent move(QEvent::MouseMove, QPointF(p.x, p.y), view->mapToGlobal(QPointF(p.x, p.y)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    // What the tool should show for pixel (x, y), read through the camera
    // library: the camera's display picture, or its raw read-out.
    static std::string ExpectedValue(CZvcDataFromCamera* camera, int x, int y) {
        if (GetParam().rawLimit) {
            uint32_t value = 0;
            camera->LockCamera()->SendCommand(static_cast<uint32_t>(DP_PIXEL_ACCESS), nullptr,
                                                    reinterpret_cast<void*>(static_cast<intptr_t>(x)),
                                                    reinterpret_cast<void*>(static_cast<intptr_t>(y)), value);
            const RawLevels v = SplitRawPixel(value, GetParam().colour);
            return PixelDefectsLogic::Value16Text(v.r, v.g, v.b);
        }
        const BITMAPINFOHEADER h = camera->GetBmpInfo()->bmiHeader;
        DisplayPicture picture;
        const uint8_t* bits = camera->GetWindowsImage(nullptr, nullptr);
        const size_t bytes = DisplayPicture::Stride(h.biWidth, h.biBitCount) * static_cast<size_t>(h.biHeight);
        if (!DisplayPicture::Describe(bits, bytes, h.biWidth, h.biHeight, h.biBitCount, picture)) return "(no picture)";
        return PixelDefectsLogic::ValueText(picture.Pixel(x, y));
    }

    kdx::test::AppEnvironment env_;
    std::shared_ptr<ScriptedMessageBox> boxes_ = std::make_shared<ScriptedMessageBox>();
};

TEST_P(CameraPixelToolTest, CursorOverTheLivePictureShowsItsPointAndPixelInTheTool) {
    CKDXApp app(g_argc, g_argv);
    CKDXZoomView* view = StartViewer(app);
    ASSERT_TRUE(view) << "a live picture";
    CMainFrame* main = app.GetMainFrame();
    CKDXCameraFrame* frame = main->GetCameraFrame();
    CZvcDataFromCamera* camera = app.GetCamera(1);
    ASSERT_EQ(camera->GetDeviceType(), GetParam().deviceType);
    ASSERT_EQ(camera->IsColor() != 0, GetParam().colour);

    // Until the tool is open, the cursor feeds nothing.
    MoveMouseTo(view, 3, 3);
    ASSERT_TRUE(main->Router().Execute(cmd::kPixelDefects));
    ASSERT_TRUE(Tool());
    EXPECT_EQ(Text(kIdPdCursorPoint), "");

    // The picture held: the last live frame stays in the camera and in the
    // view, so the library reads what the tool was shown.
    camera->OnLiveThread(0, -1);
    frame->RedrawCameraImage(1);
    view->SetZoomRate(1.0);
    struct Point {
        int x, y;
    };
    for (const Point p : {Point{0, 0}, Point{17, 9}, Point{kWidth - 1, kHeight - 1}, Point{kWidth / 2, 5}}) {
        SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y);
        MoveMouseTo(view, p.x, p.y);
        EXPECT_EQ(Text(kIdPdCursorPoint), PixelDefectsLogic::PointText(p.x, p.y));
        EXPECT_EQ(Text(kIdPdCursorValue), ExpectedValue(camera, p.x, p.y));
    }
    // The centre readout comes with it, from the same source.
    EXPECT_EQ(Text(kIdPdCenterPoint), PixelDefectsLogic::PointText(kWidth / 2, kHeight / 2));
    EXPECT_EQ(Text(kIdPdCenterValue), ExpectedValue(camera, kWidth / 2, kHeight / 2));

    // A point added and chosen again in the list: the view's cursor moves
    // there and is reported back to the tool through the window.
    MoveMouseTo(view, 11, 6);
    FindControl<QPushButton>(Tool(), kIdPdAdd)->click();
    MoveMouseTo(view, 40, 20);
    EXPECT_EQ(view->GetDefectCount(), 1) << "the view marks the collected point";
    auto* list = FindControl<QTreeWidget>(Tool(), kIdPdList);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->setCurrentItem(nullptr);
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(Text(kIdPdCursorPoint), PixelDefectsLogic::PointText(11, 6));
    EXPECT_EQ(Text(kIdPdCursorValue), ExpectedValue(camera, 11, 6));
    // The chosen point holds the cursor: the mouse no longer moves it.
    MoveMouseTo(view, 30, 30);
    EXPECT_EQ(Text(kIdPdCursorPoint), PixelDefectsLogic::PointText(11, 6));

    // Closed: the view's tool cursor goes and the cursor feeds nothing.
    ASSERT_TRUE(main->Router().Execute(cmd::kPixelDefects));
    EXPECT_FALSE(main->IsPixelToolActive());
    EXPECT_FALSE(view->m_bShowToolCursor);
    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// A point far outside the picture, loaded from a list file, goes to the
// camera's read-out kept on the sensor's range; the picture's own readout
// shows the point as it is and nothing for its pixel.
TEST_P(CameraPixelToolTest, PointFromAFileOutsideThePictureIsKeptOffTheCamerasMemory) {
    const std::filesystem::path file = env_ / "far.csv";
    std::tm now{};
    ASSERT_TRUE(SaveInspectionCsv(file, {PackDefectPoint(5000, 1500)}, now));
    CKDXApp app(g_argc, g_argv);
    ASSERT_TRUE(StartViewer(app));
    CMainFrame* main = app.GetMainFrame();
    ASSERT_TRUE(main->Router().Execute(cmd::kPixelDefects));
    CKDXPixelDefectsDlg* tool = Tool();
    ASSERT_TRUE(tool);
    tool->chooseFile = [file](bool) { return file.string(); };
    FindControl<QPushButton>(tool, kIdPdCsvOpen)->click();
    auto* list = FindControl<QTreeWidget>(tool, kIdPdList);
    ASSERT_EQ(list->topLevelItemCount(), 1);

    list->setCurrentItem(list->topLevelItem(0));
    if (const int limit = GetParam().rawLimit) {
        EXPECT_EQ(Text(kIdPdCursorPoint), PixelDefectsLogic::PointText(limit, limit));
        EXPECT_EQ(Text(kIdPdCursorValue), PixelDefectsLogic::Value16Text(0, 0, 0));
    } else {
        EXPECT_EQ(Text(kIdPdCursorPoint), PixelDefectsLogic::PointText(5000, 1500));
        EXPECT_EQ(Text(kIdPdCursorValue), PixelDefectsLogic::ValueText(0));
    }
    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraPixelToolTest,
                         testing::Values(CameraCase{"MonochromeRaw", R"("identity": "0x5036", "kind": 21, "color": false)", 21,
                                                    false, 1023},
                                         CameraCase{"ColourRaw", R"("identity": "0x5036", "kind": 20, "color": true)", 20,
                                                    true, 1023},
                                         CameraCase{"SmallSensorRaw", R"("identity": "0x5036", "kind": 23, "color": false)",
                                                    23, false, 511},
                                         CameraCase{"ShownPicture", R"("identity": 10, "legacy_firmware": 114)", 10,
                                                    false, 0}),
                         [](const testing::TestParamInfo<CameraCase>& info) { return info.param.name; });

}  // namespace
