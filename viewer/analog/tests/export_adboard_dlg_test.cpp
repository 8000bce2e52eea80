// The Export ADBoard dialog offscreen, driven by control id: the boards it
// lists for the viewer windows' wave data (real wave data files beside a
// recording loaded from its header) and for the camera window's CONTEC
// board over the simulated library, and the CSV sheets and ISO-type sets it
// writes, read back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "camera_control/files/cih.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_file.h"
#include "viewer/analog/export_adboard_dlg.h"
#include "viewer/analog/export_host.h"
#include "viewer/analog/graph_panels/frame_range_bar.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/analog/tests/contec_board_fixture.h"
#include "viewer/analog/tests/export_host_fixture.h"
#include "viewer/analog/wave_data_file_io.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

using Dlg = CKDXExportAdBoardDlg;

// Binary mode keeps the "\r\n" line ends, which HeadLine and the row searches depend on. A file
// that cannot be opened yields an empty string, so a missing sheet shows up as a failed
// comparison.
std::string Text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ListTexts(QListWidget& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
    return texts;
}

// Takes the first column only, where the channel names stand.
std::vector<std::string> RowTexts(DataListView& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetItemCount(); ++i) texts.push_back(list.GetItemText(i, 0).toStdString());
    return texts;
}

// The data lines after the header of a CSV sheet: its first one.
std::string HeadLine(const std::string& sheet, const char* start) {
    // The result runs from the found text up to its line end, without the "\r\n", and is empty if
    // the text is absent. Without a later line end the length is too large and substr stops at the
    // end of the sheet.
    const size_t at = sheet.find(start);
    if (at == std::string::npos) return {};
    return sheet.substr(at, sheet.find("\r\n", at) - at);
}

// Adds to the CONTEC board fixture a recording with wave data on disk, a scripted file dialog and
// the export dialog itself. A test fills exportHost_, calls Open, works the controls, and queues
// an answer in answers_ before each click on Export that should write a file. The requests, the
// message boxes and the files are then checked.
class ExportAdBoardTest : public ContecBoardTest {
protected:
    void SetUp() override {
        ContecBoardTest::SetUp();
        // Stands in for the file dialog: it logs the request and hands out the queued answers in
        // order. An empty queue counts as a cancel, so an unplanned request writes nothing.
        chooser_ = [this](const FileDialogRequest& r) -> std::optional<std::string> {
            requests_.push_back(r);
            if (answers_.empty()) return std::nullopt;
            std::optional<std::string> a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        };
    }
    void TearDown() override {
        // The dialog goes first, because its host points to recording_ and wave_, and the
        // recording must not be closed under it.
        dialog_.reset();
        if (recordingOpen_) recording_.Exit();
        ContecBoardTest::TearDown();
    }

    // Viewer 1's recording of 100 frames at 500 fps with two boards' wave
    // data: the first of four channels (board id 0, two samples a frame),
    // the second without samples. Viewer 2 has no wave data.
    void OpenViewers() {
        ASSERT_EQ(recording_.Init(owner_.Hwnd(), 0), 1);
        // Set straight after Init succeeds, so that TearDown calls Exit even if a later ASSERT
        // ends this helper early, and does not call it when Init failed.
        recordingOpen_ = true;
        CAMERAINFOHEADER h;
        CihClear(&h);
        h.fileFormat = CIH_FORMAT_BMP;
        h.totalFrame = 100;
        h.recordRate = 500;
        h.saveStep = 1;
        h.shutterSpeed = 1000;
        h.imageWidth = 64;
        h.imageHeight = 32;
        h.analogBoardMode = CIH_ANALOG_AD12_16U;
        std::strcpy(h.analogBoardFile, "rec.wvd");
        h.analogBoardNum = 2;
        ASSERT_EQ(CihFileSave((dir_ / "rec.cih").c_str(), &h), 1);
        const std::string base = (dir_ / "rec").string();
        AnalogSampleRecord r{};
        // 1000 samples a second at 500 frames a second make two samples a frame.
        r.rate = 1000.0f;
        r.channels = 4;
        for (int c = 0; c < 4; ++c) r.channelNumbers[c] = 10 + c;
        std::strcpy(r.maker, "CONTEC");
        r.boardId = 0;
        // Samples for each channel: 100 frames of two. With four channels the buffer holds 800
        // values.
        const int held = 200;
        std::vector<float> data(static_cast<size_t>(held) * 4);
        // Samples are interleaved by channel, and each value tells where it came from: the channel
        // position plus a thousandth of the sample index. Sample 20 at position 3 is index 83 and
        // holds 3.020.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i % 4) + static_cast<float>(i / 4) * 0.001f;
        ASSERT_TRUE(WriteWaveDataFile(WaveDataFileName(base, 1), r, data, held, 1, 0, held - 1, 1));
        // The second board (id 5) recorded nothing.
        r.boardId = 5;
        ASSERT_TRUE(WriteWaveDataFile(WaveDataFileName(base, 2), r, {}, 0, 1, 0, 0, 1));
        // A recording of board samples alone: its frames are those the
        // board files beside the header hold samples for.
        ASSERT_EQ(recording_.LoadCihFile((dir_ / "rec.cih").c_str(), 0), 1);
        ASSERT_EQ(recording_.GetNumberOfFiles(), 100);
        wave_.SetBasePath(base);
        wave_.SetOwner(&recording_);
        wave_.SetFileCount(2);
        // Both viewers show the same recording. The null wave data alone makes viewer 2 a viewer
        // without boards.
        exportHost_.viewers = {{&recording_, &wave_}, {&recording_, nullptr}};
    }

    Dlg& Open(int fromCamera) {
        dialog_ = std::make_unique<Dlg>(nullptr, exportHost_, boxes_, chooser_);
        // Must be set before OnInitDialog, which chooses the boards to list by it: 0 for the
        // viewers, 1 for the camera window.
        dialog_->fromCamera = fromCamera;
        dialog_->OnInitDialog();
        dialog_->show();
        return *dialog_;
    }
    template <class T>
    T& Control(int id) {
        T* control = FindControl<T>(dialog_.get(), id);
        EXPECT_NE(control, nullptr) << id;
        return *control;
    }
    void Range(int first, int last) {
        // Sets the start before the end and emits editingFinished after each, because setText
        // alone does not send it. The numbers are display frames counted from 1, so 11 becomes
        // inner frame 10.
        for (auto [id, value] : {std::pair{CKDXFrameRangeBar::IDC_START_EDIT, first},
                                 std::pair{CKDXFrameRangeBar::IDC_END_EDIT, last}}) {
            auto& edit = Control<QLineEdit>(id);
            edit.setText(QString::number(value));
            emit edit.editingFinished();
        }
    }
    void Check(const std::vector<bool>& rows) {
        auto& list = Control<DataListView>(Dlg::IDC_CHANNEL_LIST);
        // Demands one flag for each row, so a test that expects another channel list stops here.
        // The flags go by row position and not by channel number.
        ASSERT_EQ(static_cast<size_t>(list.GetItemCount()), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            list.topLevelItem(static_cast<int>(i))->setCheckState(0, rows[i] ? Qt::Checked : Qt::Unchecked);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : boxes_.Boxes()) texts.push_back(b.text);
        return texts;
    }

    FakeExportHost exportHost_;
    ScriptedMessageBox boxes_;
    ExportFileChooser chooser_;
    std::vector<FileDialogRequest> requests_;
    // Taken from the front, one for each time the file dialog is asked for. A nullopt entry is a
    // deliberate cancel.
    std::vector<std::optional<std::string>> answers_;
    std::unique_ptr<Dlg> dialog_;
    zvctest::OwnerWindow owner_;
    CZvcDataFromFile recording_;
    bool recordingOpen_ = false;
    CKDXWaveDataFile wave_;
    kdx::test::TempFolder dir_{"export-adboard"};
};

TEST_F(ExportAdBoardTest, ViewerListNamesEachBoardAndOnlyBoardsWithSamplesExport) {
    OpenViewers();
    Open(0);
    // The empty board appears as ID:1, its position among the viewer's boards, although its record
    // holds board id 5. A viewer without wave data still gets one line of its own.
    EXPECT_EQ(ListTexts(Control<QListWidget>(Dlg::IDC_BOARD_LIST)),
              (std::vector<std::string>{"view001 ID:00 export OK", "view001 ID:1 Nodata", "view002 Nodata"}));
    EXPECT_EQ(RowTexts(Control<DataListView>(Dlg::IDC_CHANNEL_LIST)),
              (std::vector<std::string>{"view001 ID:00 Channel10", "view001 ID:00 Channel11",
                                        "view001 ID:00 Channel12", "view001 ID:00 Channel13"}));
    EXPECT_TRUE(Control<QPushButton>(Dlg::IDC_EXPORT).isEnabled());
    EXPECT_TRUE(Control<QRadioButton>(Dlg::IDC_TYPE_A).isChecked());

    // An entry without samples: "No Data" and every export control off.
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        Control<QListWidget>(Dlg::IDC_BOARD_LIST).setCurrentRow(row);
        EXPECT_EQ(RowTexts(Control<DataListView>(Dlg::IDC_CHANNEL_LIST)), std::vector<std::string>{"No Data"});
        for (int id : {Dlg::IDC_EXPORT, Dlg::IDC_TYPE_A, Dlg::IDC_TYPE_B, Dlg::IDC_TYPE_ISO,
                       CKDXFrameRangeBar::IDC_START_EDIT, Dlg::IDC_CHANNEL_LIST})
            EXPECT_FALSE(Control<QWidget>(id).isEnabled()) << id;
        EXPECT_FALSE(Control<QRadioButton>(Dlg::IDC_TYPE_A).isChecked());
        // The button is disabled, so the click must have no effect; the empty request list after
        // the loop confirms it.
        Control<QPushButton>(Dlg::IDC_EXPORT).click();
    }
    EXPECT_TRUE(requests_.empty());
}

TEST_F(ExportAdBoardTest, ViewerExportsTheCheckedChannelsOfTheRangeInEachFormat) {
    OpenViewers();
    Open(0);
    Range(11, 20);  // display frames from the trigger: inner 10..19
    EXPECT_EQ(dialog_->RangeBar().Logic().Frames().AreaStart, 10);
    EXPECT_EQ(dialog_->RangeBar().Logic().Frames().AreaEnd, 19);
    // Rows 1 and 3 are channels 11 and 13.
    Check({false, true, false, true});

    // Type A: the second and fourth channels, two samples a frame, with the
    // scaling of the Graph Window showing viewer 1.
    GraphExportScaling s;
    // Two slopes for four channels. Position 1, channel 11, takes 3.0; position 3, channel 13,
    // lies beyond the count and is written with slope 1.0.
    s.count = 2;
    s.slopes[0] = 2.0f;
    s.slopes[1] = 3.0f;
    std::strcpy(s.unit, "kPa");
    exportHost_.scaling = s;
    answers_.push_back((dir_ / "a.csv").string());
    Control<QPushButton>(Dlg::IDC_EXPORT).click();
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].initialName, "wvd_000_WaveData.csv");
    EXPECT_EQ(requests_[0].defaultExtension, "csv");
    EXPECT_EQ(requests_[0].filter, "CSV File (*.csv, *.CSV)|*.csv;*.CSV|");
    EXPECT_TRUE(requests_[0].save);
    EXPECT_TRUE(requests_[0].overwritePrompt);
    // The first element tells the camera window from the viewers: false here, true in
    // CameraExportWritesTheOpenBoardsSamples.
    EXPECT_EQ(exportHost_.asked.back(), std::make_tuple(false, 1, 0));
    // The first row works out as follows: inner frame 10 is display frame 11, and its first sample
    // is 10 x 2 = 20. Channel 11 holds 1.020 there, times 3.0 gives 3.060; channel 13 holds 3.020
    // and keeps it with slope 1.0.
    const std::string a = Text(dir_ / "a.csv");
    EXPECT_EQ(HeadLine(a, "DataNo"), "DataNo,FrameNo,SampleNo,Channel 11,Channel 13");
    // Slopes go by channel position.
    EXPECT_NE(a.find("#Sloap,,,3.000000,1.000000"), std::string::npos) << a;
    // Inner frame 10, sample 0 is sample 20: channel positions 1 and 3.
    EXPECT_NE(a.find("\r\n0,11,0,3.060000,3.020000\r\n"), std::string::npos) << a;
    // The graph's scaling serves the export only and must not stay behind in the viewer's wave
    // data.
    EXPECT_EQ(wave_.Scaling().scalingSet, 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File save completed.   "});

    // Type B, then TEMA: an ISO-type set under the viewer's name.
    exportHost_.scaling.reset();
    Control<QRadioButton>(Dlg::IDC_TYPE_B).click();
    Control<QRadioButton>(Dlg::IDC_TYPE_ISO).click();
    // The ISO button clicked after Type B decides the sheet type; clicking Type B again further
    // down leads back to a CSV sheet.
    EXPECT_EQ(dialog_->SheetType(), 4);
    answers_.push_back((dir_ / "set").string());
    Control<QPushButton>(Dlg::IDC_EXPORT).click();
    EXPECT_EQ(requests_.back().initialName, "view_001_WaveData.ISO");
    EXPECT_EQ(requests_.back().defaultExtension, "ISO");
    EXPECT_EQ(requests_.back().filter, "ISO File (*.iso, *.ISO)|*.iso;*.ISO|");
    for (const char* name : {"set.001", "set.002", "set.003", "set.ISO"})
        EXPECT_TRUE(std::filesystem::exists(dir_ / name)) << name;
    // Two checked channels give three numbered files, so the absence of a fourth shows that the
    // unchecked channels add none.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "set.004"));

    // Type B again: a CSV sheet of type 1.
    Control<QRadioButton>(Dlg::IDC_TYPE_B).click();
    answers_.push_back((dir_ / "b.csv").string());
    Control<QPushButton>(Dlg::IDC_EXPORT).click();
    // Type B has no SampleNo column. The samples of a frame stand side by side instead, so two
    // channels of two samples make four columns named channel-sample.
    EXPECT_EQ(HeadLine(Text(dir_ / "b.csv"), "DataNo"), "DataNo,FrameNo,Channel11-0,Channel11-1,Channel13-0,Channel13-1");

    // Cancelled: nothing written, nothing said. A file that cannot be
    // written: the error message.
    const size_t shown = boxes_.Boxes().size();
    answers_.push_back(std::nullopt);
    Control<QPushButton>(Dlg::IDC_EXPORT).click();
    EXPECT_EQ(boxes_.Boxes().size(), shown);
    // The folder is never created, so the file cannot be opened for writing.
    answers_.push_back((dir_ / "missing" / "c.csv").string());
    Control<QPushButton>(Dlg::IDC_EXPORT).click();
    EXPECT_EQ(BoxTexts().back(), "File save error !");
    EXPECT_EQ(boxes_.Boxes().back().style, MB_OK | MB_ICONEXCLAMATION);
    // A failed export must also end the busy state, or the dialog could neither export again nor
    // close.
    EXPECT_FALSE(dialog_->IsBusy());
    EXPECT_TRUE(Control<QPushButton>(Dlg::IDC_EXPORT).isEnabled());
}

TEST_F(ExportAdBoardTest, WhileTheFileDialogRunsTheDialogIsBusyAndWillNotClose) {
    OpenViewers();
    Open(0);
    bool checked = false;
    // The checks run inside the file dialog's callback, the one moment at which the export is
    // under way. Returning nullopt then cancels, so the test also covers leaving the busy state on
    // that path.
    chooser_ = [this, &checked](const FileDialogRequest&) -> std::optional<std::string> {
        EXPECT_TRUE(dialog_->IsBusy());
        EXPECT_FALSE(Control<QPushButton>(1).isEnabled());
        EXPECT_FALSE(Control<QPushButton>(Dlg::IDC_EXPORT).isEnabled());
        EXPECT_FALSE(dialog_->RangeBar().Logic().DataAvailable());
        dialog_->close();
        EXPECT_TRUE(dialog_->isVisible());
        checked = true;
        return std::nullopt;
    };
    // Builds a new dialog instead of using the one from Open, because the chooser is passed to the
    // constructor and has just been replaced.
    dialog_ = std::make_unique<Dlg>(nullptr, exportHost_, boxes_, chooser_);
    dialog_->fromCamera = 0;
    dialog_->OnInitDialog();
    dialog_->show();
    Control<QPushButton>(Dlg::IDC_EXPORT).click();
    // Without this flag the test would pass even if the callback, and with it every check inside,
    // had never run.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(dialog_->IsBusy());
    EXPECT_TRUE(dialog_->RangeBar().Logic().DataAvailable());
    // The same call was refused while busy; here it works, so the refusal came from the busy
    // state.
    dialog_->close();
    EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(ExportAdBoardTest, CameraExportWritesTheOpenBoardsSamples) {
    CKDXContecBoard& board = MakeBoard({3, 5, 6, 7}, 100, 1000.0f);  // two samples a frame at 500 fps
    ASSERT_TRUE(board.Open({"AIO000"}));
    ASSERT_TRUE(board.Setup());
    // 200 samples at two a frame cover 100 frames. The board has to be opened and set up before it
    // can record.
    Record(board, 200);
    exportHost_.camera = host_.camera;
    exportHost_.board = &board;
    Open(1);
    auto& boards = Control<QListWidget>(Dlg::IDC_BOARD_LIST);
    ASSERT_EQ(boards.count(), 1);
    // rfind with position 0 finds a match only at the very start, so this tests the prefix and
    // leaves the rest of the name open.
    EXPECT_EQ(boards.item(0)->text().toStdString().rfind("CONTEC ", 0), 0u);
    EXPECT_EQ(RowTexts(Control<DataListView>(Dlg::IDC_CHANNEL_LIST)),
              (std::vector<std::string>{"ID:00 Channel3", "ID:00 Channel5", "ID:00 Channel6", "ID:00 Channel7"}));
    Check({false, true, false, true});
    Range(1, 2);
    // The first inner frame is read from the range bar instead of being assumed, because the
    // expected row below is worked out from it. The reference belongs to this dialog and must not
    // be used after the next Open replaces it.
    const FRAME_PARAMS& area = dialog_->RangeBar().Logic().Frames();
    // Given without an extension, yet the sheet is read back as cam.csv, so the export adds it.
    answers_.push_back((dir_ / "cam").string());
    Control<QPushButton>(Dlg::IDC_EXPORT).click();
    EXPECT_EQ(exportHost_.asked.back(), std::make_tuple(true, 1, 0));
    const std::string sheet = Text(dir_ / "cam.csv");
    EXPECT_EQ(HeadLine(sheet, "DataNo"), "DataNo,FrameNo,SampleNo,Channel 5,Channel 7");
    char row[96];
    // The expected text starts at the comma before the first value, which leaves the row's data,
    // frame and sample numbers unchecked. sampleValue gives what the simulation produced for a
    // channel number at a sample index, and two samples a frame make that index AreaStart x 2.
    std::snprintf(row, sizeof row, ",%f,%f\r\n", sim_->sampleValue(5, area.AreaStart * 2),
                  sim_->sampleValue(7, area.AreaStart * 2));
    EXPECT_NE(sheet.find(row), std::string::npos) << row << sheet;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File save completed.   "});

    // Without boards: nothing to list or export.
    exportHost_.board = nullptr;
    // The camera is still set; taking away the board alone must be enough to disable both lists
    // and the export button.
    Open(1);
    EXPECT_FALSE(Control<QListWidget>(Dlg::IDC_BOARD_LIST).isEnabled());
    EXPECT_FALSE(Control<DataListView>(Dlg::IDC_CHANNEL_LIST).isEnabled());
    EXPECT_FALSE(Control<QPushButton>(Dlg::IDC_EXPORT).isEnabled());
}

}  // namespace
}  // namespace kdx::viewer
