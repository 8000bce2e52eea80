// The open analog board in the saves of the running viewer: the Data Save
// page writes the board's samples of exactly the frames it saves (its range,
// its Skip Save step, each part of a divided AVI) beside the images, names
// them and their count in the header so the reopened recording finds them,
// and its Show TRVA button opens a Graph Window over the source the user
// picks. The camera window's Wave data export waits for an open board. A
// Graph Window over the open board's samples follows the board as it takes
// a longer run and as it closes.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/clock.h"
#include "platform/module_loader.h"
#include "simulated/da_board/h781_sim_controls.h"
#include "recording_container/zvc_data_from_camera.h"
#include "camera_control/files/cih.h"
#include "viewer/analog/analog_board.h"
#include "viewer/analog/analog_open_dlg.h"
#include "viewer/analog/export_commands.h"
#include "viewer/analog/graph_window.h"
#include "viewer/analog/graph_panels/select_device_dlg.h"
#include "viewer/analog/trva_download_dlg.h"
#include "viewer/analog/tests/fbiad_sim_fixture.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/analog/wave_data_file_io.h"
#include "viewer/analog/wave_series.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/playback/file_save_page.h"
#include "viewer/playback/file_save_viewer_host.h"
#include "viewer/playback/save_engine_download.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/setup/piezo_bar.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scoped_env.h"
#include "viewer/shell/tests/scripted_app.h"
#include "tests/support/temp_folder.h"

namespace kdx::viewer {
namespace {

namespace fs = std::filesystem;
using namespace file_save;

std::string ModulePath() {
    const char* path = std::getenv("KDX_MODULE_PATH");
    return std::string(path ? path : "") + ":" KDX_ANALOG_BOARD_DIR ":" KDX_DA_BOARD_DIR;
}

class BoardSaveInViewer : public camtest::ScriptedModuleTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fbiad_.module);
        fbiad_.reset();
        scripted::Reset(1);
        scripted::Camera(1).Property(CP_RECORD_RATE, 500).Property(CP_MAX_FRAME, 100);
    }
    // The viewer ends before the camera modules are let go.
    void TearDown() override {
        running_.reset();
        camtest::ScriptedModuleTest::TearDown();
    }

    void Start() {
        running_ = std::make_unique<kdx::test::ScriptedApp>();
        ASSERT_TRUE(running_->started);
        frame_ = running_->frame;
        ASSERT_TRUE(kdx::test::ProcessEventsUntil(
            [this] { return frame_->GetCameraFrame() && frame_->GetCameraFrame()->IsReady(); }));
        page_ = frame_->GetControlBar()->GetFileSavePage();
        ASSERT_NE(page_, nullptr);
    }

    // Opens `boards` Interface boards through the Open command (the Open
    // dialog and the setup dialog answered with OK) and lets them take a
    // recording's samples, kept per board.
    void OpenBoardAndSample(int boards) {
        running_->runner->Then([boards](QDialog& shown) {
            FindControl<QComboBox>(&shown, CKDXAnalogBoardOpenDlg::IDC_BOARD_KIND)->setCurrentIndex(0);
            for (int i = 1; i < boards; ++i)
                FindControl<QPushButton>(&shown, CKDXAnalogBoardOpenDlg::IDC_ADD_BOARD)->click();
            FindControl<QPushButton>(&shown, 1)->click();
            return shown.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        running_->runner->Then([](QDialog& shown) {
            FindControl<QPushButton>(&shown, 1)->click();
            return shown.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        ASSERT_TRUE(frame_->Router().Execute(cmd::kBoardOpen));
        ASSERT_NE(frame_->GetAnalogBoard(), nullptr);
        ::CKDXAnalogBoard* board = frame_->GetAnalogBoard()->Board();
        ASSERT_NE(board, nullptr);
        ASSERT_EQ(board->GetBoardCount(), boards);
        board->PrepareSampling();
        board->StartSampling();
        kdx::Clock::Instance().AdvanceMs(2000);
        fbiad_.deliverEvents();
        board->StopSampling();
        samples_.clear();
        for (int i = 0; i < boards; ++i) {
            board->SelectBoard(i);
            const float* data = nullptr;
            int held = 0;
            ASSERT_TRUE(board->ReadSamplingData(&data, &held));
            ASSERT_EQ(board->CurrentRecord().channels, 1);
            ASSERT_EQ(board->CurrentRecord().rate, 1000.0f);
            ASSERT_GE(held, 200);
            samples_.emplace_back(data, data + held);
        }
    }

    // Saves go to `dir` with plain names, every `step`-th frame, in the
    // format of the page's format list entry.
    static constexpr int kBmpEntry = 0;
    static constexpr int kAviEntry = 6;
    void SaveInto(const fs::path& dir, int step, int formatEntry) {
        running_->Store([&](KdxSettings& st) {
            st.SavePath = dir.string();
            st.CreateSubfolder = 0;
            st.CaptionAddOnFilename = 0;
            st.SaveStepOnOff = step > 1 ? 1 : 0;
            st.SaveStep = step;
        });
        page_->UpdateCameraSettings();
        page_->findChild<DataComboBox*>(QString::number(kFormatList))->setCurrentIndex(formatEntry);
    }

    void Click(int id) { page_->findChild<QPushButton*>(QString::number(id))->click(); }

    // The menu bar's item of command `id`, its state updated as when its
    // menu opens (null when the menu has none).
    QAction* MenuItem(UINT id) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QAction* item : frame_->menuBar()->findChildren<QAction*>(QString::number(id))) {
            auto* menu = qobject_cast<QMenu*>(item->parent());
            if (!menu) continue;
            emit menu->aboutToShow();
            return item;
        }
        return nullptr;
    }
    bool MenuItemEnabled(UINT id) {
        QAction* item = MenuItem(id);
        EXPECT_NE(item, nullptr) << id;
        return item && item->isEnabled();
    }

    camtest::VirtualClockDriver clock_;
    kdx::test::AppEnvironment env_;
    kdx::test::ScopedEnv modules_{"KDX_MODULE_PATH", ModulePath()};
    FbiadControls fbiad_;
    std::unique_ptr<kdx::test::ScriptedApp> running_;
    CMainFrame* frame_ = nullptr;
    CKDXPropFileSave* page_ = nullptr;
    std::vector<std::vector<float>> samples_;
};

// A wave data file beside a save holds, for each of the frames first,
// first + step, ... up to last, the board's two samples of that frame
// (1000 samples/s over a 500 frames/s recording) out of `held`.
void ExpectWaveFrames(const fs::path& file, const std::vector<float>& held, int first, int last, int step) {
    SCOPED_TRACE(file.string());
    AnalogSampleRecord record{};
    std::vector<float> data;
    ASSERT_TRUE(ReadWaveDataFile(file.string(), record, data));
    ASSERT_EQ(record.channels, 1);
    const int frames = (last - first) / step + 1;
    ASSERT_EQ(record.samples, 2 * frames);
    for (int k = 0; k < frames; ++k) {
        const size_t at = 2 * static_cast<size_t>(first + k * step);
        ASSERT_LT(at + 1, held.size());
        EXPECT_EQ(data[2 * static_cast<size_t>(k)], held[at]) << k;
        EXPECT_EQ(data[2 * static_cast<size_t>(k) + 1], held[at + 1]) << k;
    }
}

TEST_F(BoardSaveInViewer, SaveWritesTheBoardsSamplesOfTheSavedFramesAndTheReopenedRecordingFindsThem) {
    fbiad_.setDevices(2);
    Start();
    OpenBoardAndSample(2);
    CZvcDataFromCamera* camera = running_->app.GetCamera(1);
    camera->SetInnerAreaStartFrame(10);
    camera->SetInnerAreaEndFrame(59);
    kdx::test::TempFolder dir{"board-save"};
    SaveInto(dir.Path(), 3, kBmpEntry);  // Skip Save 2
    Click(kSave);
    ASSERT_FALSE(running_->boxes->Boxes().empty());
    EXPECT_EQ(running_->boxes->Boxes().back().text, "File save completed.   ");

    // Frames 10, 13, ... 58 of both boards.
    ExpectWaveFrames(dir / "C001S0001_01.wvd", samples_[0], 10, 58, 3);
    ExpectWaveFrames(dir / "C001S0001_02.wvd", samples_[1], 10, 58, 3);
    EXPECT_FALSE(fs::exists(dir / "C001S0001_03.wvd"));

    // The header names the board, its wave file and the number of boards.
    CAMERAINFOHEADER header{};
    ASSERT_EQ(CihFileLoad((dir / "C001S0001.cih").c_str(), &header), 1);
    EXPECT_EQ(header.analogBoardMode, kInterfaceBoard);
    EXPECT_STREQ(header.analogBoardFile, "C001S0001.wvd");
    EXPECT_EQ(header.analogBoardNum, 2);

    // Reopened, the recording comes with both boards' wave data.
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running_->app.SetFileDialogs(dialogs);
    dialogs->Answer((dir / "C001S0001.cih").string());
    ASSERT_TRUE(frame_->Router().Execute(cmd::kViewerOpen));
    QCoreApplication::processEvents();
    ASSERT_EQ(frame_->GetViewerCount(), 1);
    auto* viewer = dynamic_cast<CKDXViewerFrameWnd*>(frame_->GetViewerFrame(1));
    ASSERT_NE(viewer, nullptr);
    CKDXWaveDataFile* wave = viewer->GetWaveData();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->GetFileCount(), 2);
    wave->SelectBoard(1);
    const float* data = nullptr;
    ASSERT_TRUE(wave->ReadWaveData("", &data));
    AnalogSampleRecord record{};
    wave->GetSampleRecord(record);
    EXPECT_EQ(record.samples, 34);
    EXPECT_EQ(data[0], samples_[1][20]);
}

TEST_F(BoardSaveInViewer, DividedAviGetsTheWaveDataOfEachPart) {
    Start();
    OpenBoardAndSample(1);
    CZvcDataFromCamera* camera = running_->app.GetCamera(1);
    camera->SetInnerAreaStartFrame(4);
    camera->SetInnerAreaEndFrame(79);
    camera->SetAviDivide(1);
    kdx::test::TempFolder dir{"board-save-avi"};
    SaveInto(dir.Path(), 2, kAviEntry);
    ASSERT_EQ(running_->app.StoredValues().FileFormat, 9);
    // A part holds about ten frames beside its header room.
    const CAMERAINFOHEADER& info = camera->GetCameraInfoHeader();
    camera->SetAviDivideBorder(0x100000 + int64_t{10} * info.imageWidth * info.imageHeight * info.colorBit / 8);
    Click(kSave);
    ASSERT_FALSE(running_->boxes->Boxes().empty());
    EXPECT_EQ(running_->boxes->Boxes().back().text, "File save completed.   ");

    const int parts = camera->GetNumberOfAviDivide();
    ASSERT_GT(parts, 2);
    EXPECT_EQ(camera->GetDivideAviSaveStartFrame(0), 4);
    int next = 4;  // each part starts where the one before ended
    for (int k = 0; k < parts; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "C001S0001-%02d_01.wvd", k);
        const int first = camera->GetDivideAviSaveStartFrame(k);
        const int last = camera->GetDivideAviSaveEndFrame(k);
        EXPECT_EQ(first, next);
        ExpectWaveFrames(dir / name, samples_[0], first, last, 2);
        next = last + 2;
    }
    EXPECT_GE(next, 80);
    EXPECT_FALSE(fs::exists(dir / "C001S0001_01.wvd"));
}

// The automatic download after a recording saves through the same engine:
// the frames it chose around the new trigger, for each camera its own.
TEST_F(BoardSaveInViewer, AutomaticDownloadWritesTheDownloadsFrames) {
    scripted::Reset(2);
    for (int n : {1, 2}) scripted::Camera(n).Property(CP_RECORD_RATE, 500).Property(CP_MAX_FRAME, 100);
    Start();
    OpenBoardAndSample(1);
    kdx::test::TempFolder dir{"board-download"};
    SaveInto(dir.Path(), 1, kBmpEntry);
    // The download follows a recording: the cameras are out of live.
    running_->app.GetCamera(1)->OnMultiLiveThread(0, -1);
    for (int n : {1, 2}) running_->app.GetCamera(n)->OnLive(0);
    FileSaveViewerHost host(running_->app, *frame_, *page_);
    SaveEngineDownloadSaver saver(host);
    saver.Begin(running_->app.GetCamera(1));
    const int r1 = saver.Save({running_->app.GetCamera(1), 1, 20, 39});
    ASSERT_EQ(r1, 1);
    ASSERT_EQ(saver.Save({running_->app.GetCamera(2), 2, 50, 54}), 1);
    ExpectWaveFrames(dir / "C001S0001_01.wvd", samples_[0], 20, 39, 1);
    ExpectWaveFrames(dir / "C002S0001_01.wvd", samples_[0], 50, 54, 1);
    CAMERAINFOHEADER header{};
    ASSERT_EQ(CihFileLoad((dir / "C002S0001.cih").c_str(), &header), 1);
    EXPECT_EQ(header.analogBoardNum, 1);
    // The download writes no piezo block.
    EXPECT_EQ(header.piezoEnabled, 0);
}

// With the piezo bar's D/A board open, the Data Save page puts the bar's
// record of the selected camera and partition into the header; without it
// the header has no piezo block.
TEST_F(BoardSaveInViewer, SaveCarriesThePiezoRecordWhilePiezoControlRuns) {
    HMODULE da = LoadLibraryA("H781_2K.dll");
    ASSERT_NE(da, nullptr);
    reinterpret_cast<H781SimResetFn>(GetProcAddress(da, "H781SimReset"))();
    Start();
    kdx::test::TempFolder dir{"board-save-piezo"};
    SaveInto(dir.Path(), 1, kBmpEntry);
    const auto save = [&](const char* cih, CAMERAINFOHEADER& header) {
        Click(kSave);
        ASSERT_FALSE(running_->boxes->Boxes().empty());
        ASSERT_EQ(running_->boxes->Boxes().back().text, "File save completed.   ");
        ASSERT_EQ(CihFileLoad((dir / cih).c_str(), &header), 1);
    };

    CAMERAINFOHEADER off{};
    save("C001S0001.cih", off);
    EXPECT_EQ(off.piezoEnabled, 0);

    CKDXPiezoBar* bar = frame_->GetPiezoBar();
    ASSERT_NE(bar, nullptr);
    bar->SetState(1);
    FindControl<QPushButton>(bar, kIdPiezoOnOff)->click();
    ASSERT_TRUE(bar->Logic().BoardOpen());
    auto* slice = FindControl<ApplyEdit>(bar, kIdPiezoSlice);
    slice->setText("16");  // 2 x 16 x 2 captures fit the camera's 100 frames
    emit slice->applied(slice->text());
    // A recording stores the bar's values as the camera's record.
    ASSERT_TRUE(bar->CheckSettings()) << FindControl<QLineEdit>(bar, kIdPiezoStatus)->text().toStdString();
    bar->ResetDaBoard();
    const PiezoParams slot = bar->Logic().SelectedSlot();
    ASSERT_EQ(slot[0], 16);

    CAMERAINFOHEADER on{};
    save("C001S0002.cih", on);
    EXPECT_EQ(on.piezoEnabled, 1);
    EXPECT_EQ(on.piezoSlice, 16);
    EXPECT_EQ(on.piezoZStroke, slot[1]);
    EXPECT_EQ(on.piezoTimePerCapture, slot[2]);
    EXPECT_EQ(on.piezoRepeat, slot[3]);
    // Time-lapse off: the header has no interval or repeat entries.
    EXPECT_EQ(slot[4], 0);
    EXPECT_EQ(on.piezoTimelapse, 0);
    EXPECT_EQ(on.piezoAdAutoSetup, slot[7]);
    EXPECT_EQ(on.piezoTriggerTimes, slot[9]);
    EXPECT_EQ(on.piezoDataDropTimes, slot[10]);
    // Stored defaults: 10 um stroke, 128 ms per capture, 2 repeats.
    EXPECT_EQ(on.piezoZStroke, 10);
    EXPECT_EQ(on.piezoTimePerCapture, 128);
    EXPECT_EQ(on.piezoRepeat, 2);
}

// Show TRVA: with the camera's TRVA data and an open board the user picks
// the source; the TRVA source first asks for the frames to download, for
// the camera of the page's list; a Graph Window then opens over the
// chosen source.
// The camera window's File > Export > Wave data is enabled only while an
// analog board is open and, as TRVA data, only while the window plays
// camera memory and no save or download has it busy; the board's Close and
// Setup wait while the window is busy too. Enabled, Wave data runs the
// board's export dialog.
TEST_F(BoardSaveInViewer, CameraWindowExportsFollowTheOpenBoard) {
    Start();
    CKDXCameraFrame* camera = frame_->GetCameraFrame();
    camera->SetViewMode(kViewMemory);
    EXPECT_TRUE(MenuItemEnabled(cmd::kExportTrva));
    EXPECT_FALSE(MenuItemEnabled(cmd::kExportWave));

    OpenBoardAndSample(1);
    struct Case {
        int viewMode;
        bool busy;
        bool exports;
    } cases[] = {
        {kViewMemory, false, true},
        {kViewSnapshot, false, false},
        {kViewMemory, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "view mode " << c.viewMode << (c.busy ? " busy" : ""));
        if (camera->GetViewMode() != c.viewMode) camera->SetViewMode(c.viewMode);
        camera->SetBusy(c.busy);
        EXPECT_EQ(MenuItemEnabled(cmd::kExportTrva), c.exports);
        EXPECT_EQ(MenuItemEnabled(cmd::kExportWave), c.exports);
        EXPECT_EQ(MenuItemEnabled(cmd::kBoardClose), !c.busy);
        EXPECT_EQ(MenuItemEnabled(cmd::kBoardSetup), !c.busy);
    }
    camera->SetBusy(0);
    camera->SetViewMode(kViewMemory);

    const size_t before = running_->runner->Runs().size();
    running_->runner->Then([](QDialog&) { return IDCANCEL; });
    QAction* wave = MenuItem(cmd::kExportWave);
    ASSERT_NE(wave, nullptr);
    wave->trigger();
    ASSERT_EQ(running_->runner->Runs().size(), before + 1);
    EXPECT_EQ(running_->runner->Runs().back(), "297");
}

TEST_F(BoardSaveInViewer, ShowTrvaOpensAGraphWindowOverTheChosenSource) {
    scripted::Camera(1).Property(CP_ENABLE_TRVA, 1);
    Start();
    ScriptedModalRunner& runner = *running_->runner;
    auto* show = page_->findChild<QPushButton*>(QString::number(kShowTrva));
    page_->UpdateCameraSettings();
    ASSERT_TRUE(show->isEnabled());
    const auto runs = [&runner](size_t from) {
        return std::vector<std::string>(runner.Runs().begin() + static_cast<std::ptrdiff_t>(from), runner.Runs().end());
    };

    // Only TRVA data: no choice, straight to the download, here cancelled.
    size_t before = runner.Runs().size();
    int downloadCamera = -1;
    runner.Then([&](QDialog& shown) {
        downloadCamera = dynamic_cast<CKDXTrvaDownloadDlg&>(shown).cameraNumber;
        return IDCANCEL;
    });
    frame_->graphSource = 0;
    show->click();
    EXPECT_EQ(runs(before), std::vector<std::string>{"243"});
    EXPECT_EQ(downloadCamera, 1);
    EXPECT_EQ(frame_->graphSource, 0);
    EXPECT_FALSE(frame_->HasGraphWindows());

    OpenBoardAndSample(1);
    const auto choose = [&runner](const char* text, std::vector<std::string>* offered) {
        runner.Then([text, offered](QDialog& shown) {
            auto* list = FindControl<QComboBox>(&shown, CKDXSelectDeviceDlg::IDC_DEVICE_LIST);
            for (int i = 0; i < list->count(); ++i) offered->push_back(list->itemText(i).toStdString());
            const int at = list->findText(QString::fromLatin1(text));
            if (at < 0) return IDCANCEL;
            list->setCurrentIndex(at);
            FindControl<QPushButton>(&shown, 1)->click();
            return IDOK;
        });
    };

    // Both sources: the choice cancelled does nothing.
    before = runner.Runs().size();
    std::vector<std::string> offered;
    runner.Then([](QDialog&) { return IDCANCEL; });
    show->click();
    EXPECT_EQ(runs(before), std::vector<std::string>{"294"});
    EXPECT_EQ(frame_->graphSource, 0);

    // TRVA chosen: the download dialog for the listed camera.
    before = runner.Runs().size();
    choose("TRVA", &offered);
    runner.Then([](QDialog&) { return IDCANCEL; });
    show->click();
    EXPECT_EQ(offered, (std::vector<std::string>{"TRVA", "Interface"}));
    EXPECT_EQ(runs(before), (std::vector<std::string>{"294", "243"}));
    EXPECT_EQ(frame_->graphSource, 0);

    // The board chosen: no download; the source is set and the Graph Window
    // opens over it with its setup dialog (cancelled here, so it closes).
    before = runner.Runs().size();
    offered.clear();
    choose("Interface", &offered);
    show->click();
    const std::vector<std::string> shown = runs(before);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "294");
    EXPECT_NE(shown[1], "243");  // the Graph Window's setup
    EXPECT_EQ(frame_->graphSource, kInterfaceBoard);
}

// A Graph Window over the camera's board samples stays open while the board
// takes a longer run, whose samples it keeps in a buffer made anew, and
// while the board closes: drawing, a new size and a new frame never read
// the samples that went, and the window plots the ones the board holds now.
TEST_F(BoardSaveInViewer, GraphWindowPlotsTheSamplesTheBoardHoldsNow) {
    Start();
    OpenBoardAndSample(1);
    ::CKDXAnalogBoard* board = frame_->GetAnalogBoard()->Board();
    frame_->graphSource = kInterfaceBoard;
    running_->runner->Then([](QDialog& d) {
        FindControl<QPushButton>(&d, IDOK)->click();
        return IDOK;
    });
    ASSERT_TRUE(frame_->OpenGraphWindow(kInterfaceBoard, TRUE, 1));
    auto* window = dynamic_cast<GraphWindowDlg*>(frame_->GetGraphWindow(1));
    ASSERT_NE(window, nullptr);
    window->parentWidget()->resize(700, 500);
    QCoreApplication::processEvents();
    GraphWindowLogic& w = window->Logic();
    ASSERT_EQ(w.SeriesCount(), 1);
    auto* series = dynamic_cast<CKDXWaveSeries*>(w.GetSeries(0));
    ASSERT_NE(series, nullptr);
    w.SetCurrentFrame(20);
    window->grab();
    ASSERT_TRUE(w.DrawnOnce());
    const int firstRun = static_cast<int>(samples_[0].size());
    ASSERT_EQ(series->GetSampleCount(), firstRun);
    const float firstMaximum = series->GetMaximum(0);

    // A longer run of another channel: the board keeps it in a larger
    // buffer, the first run's samples are freed.
    using SetConfigFn = int32_t (*)(FbiadHandle, const FbiadSamplingConfig*);
    const auto setConfig = fbiad_.Get<SetConfigFn>("AdBmSetSamplingConfig");
    ASSERT_NE(setConfig, nullptr);
    const FbiadSamplingConfig longer = Config({{2, 0x40000}}, 3 * static_cast<uint32_t>(firstRun), 1000.0f);
    ASSERT_EQ(setConfig(1, &longer), 0);
    board->PrepareSampling();
    board->StartSampling();
    kdx::Clock::Instance().AdvanceMs(4000);
    fbiad_.deliverEvents();
    board->StopSampling();
    board->SelectBoard(0);
    const float* now = nullptr;
    int held = 0;
    ASSERT_TRUE(board->ReadSamplingData(&now, &held));
    ASSERT_EQ(held, 3 * firstRun);

    // Drawing, a new frame and a new size: each reads the samples the board
    // holds now (two a frame, the extremes over the camera's frames).
    window->grab();
    EXPECT_EQ(series->GetSampleCount(), held);
    FRAME_PARAMS f{};
    series->GetFrameParams(&f);
    const int covered = std::min(held, 2 * f.Total);
    ASSERT_GT(covered, 0);
    EXPECT_FLOAT_EQ(series->GetMaximum(0), *std::max_element(now, now + covered));
    EXPECT_NE(series->GetMaximum(0), firstMaximum);
    EXPECT_GT(series->GetPointCount(0), 1);
    w.SetCurrentFrame(40);
    window->grab();
    window->parentWidget()->resize(660, 480);
    QCoreApplication::processEvents();
    window->grab();
    EXPECT_TRUE(w.DrawnOnce());

    // The board closes: the window stays and reads none of its samples.
    ASSERT_TRUE(frame_->Router().Execute(cmd::kBoardClose));
    ASSERT_EQ(frame_->GetAnalogBoard(), nullptr);
    ASSERT_EQ(frame_->GetGraphWindow(1), window);
    window->grab();
    w.SetCurrentFrame(30);
    window->grab();
    window->parentWidget()->resize(700, 500);
    QCoreApplication::processEvents();
    window->grab();
    EXPECT_EQ(series->GetSampleCount(), 0);
    EXPECT_EQ(series->BuildPolyline(0, 0, 100, 100, 0), nullptr);

    frame_->CloseGraphWindows(TRUE, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace kdx::viewer
