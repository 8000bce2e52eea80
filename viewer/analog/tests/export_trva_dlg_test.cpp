// The Export TRVA data dialog offscreen, driven by control id, over viewer
// windows' recordings opened from their header files with TRVA and IRIG
// side files: the list, the controls each choice enables, and the CSV
// sheets and ISO-type sets the recording writes, read back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "camera_control/files/cih.h"
#include "camera_control/files/side_files.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/scripted_container.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"
#include "viewer/analog/export_trva_dlg.h"
#include "viewer/analog/graph_panels/frame_range_bar.h"
#include "viewer/analog/tests/export_host_fixture.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

using TrvaDlg = CKDXExportTrvaDlg;
// Length of both recordings. The side files get one TRVA_PARAMS and one IRIGLIB_TIMECODE for each
// frame, so the header's totalFrame and the two array sizes must change together.
constexpr int kTrvaFrames = 20;

// Reads in binary so that the CRLF line ends, which Line searches for, survive on Windows. A file
// that can't be opened gives an empty string, so an export that wrote nothing shows up as a failed
// text comparison.
std::string TrvaFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the text from the first match of `start`, wherever it stands, up to but not including
// the next CRLF; no match gives an empty string. On a last line without CRLF, find returns npos
// and substr cuts the huge length at the end of the text.
std::string Line(const std::string& text, const char* start) {
    const size_t at = text.find(start);
    if (at == std::string::npos) return {};
    return text.substr(at, text.find("\r\n", at) - at);
}

// Two recordings stand behind a fake host: viewer 1 with TRVA and IRIG side files, viewer 2 with
// neither. A test calls Open first, then works the controls by id; file names for the export come
// from the answers_ queue, and what the dialog asked and said is kept in requests_ and boxes_.
class ExportTrvaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(withTrva_.Init(owner_.Hwnd(), 0), 1);
        ASSERT_EQ(without_.Init(owner_.Hwnd(), 0), 1);
        std::vector<TRVA_PARAMS> trva(kTrvaFrames);
        for (int f = 0; f < kTrvaFrames; ++f)
            for (int i = 0; i < TRVA_SAMPLES; ++i) {
                // The digital value is the sample's index, analog A rises by 0.1 a frame and
                // analog B is constant, so the channels can be told apart. Frame 4, for example,
                // holds A = 0.4 in all its samples.
                trva[f].digital[i] = static_cast<uint8_t>(i);
                trva[f].analogA[i] = static_cast<float>(f) * 0.1f;
                trva[f].analogB[i] = -1.0f;
            }
        std::vector<IRIGLIB_TIMECODE> irig(kTrvaFrames);
        ASSERT_EQ(CihTrvaFileSave((dir_ / "rec.trv").c_str(), trva.data(),
                                  static_cast<int>(trva.size() * sizeof(TRVA_PARAMS))), 1);
        ASSERT_EQ(CihIrigFileSave((dir_ / "rec.irg").c_str(), irig.data(),
                                  static_cast<int>(irig.size() * sizeof(IRIGLIB_TIMECODE))), 1);
        CAMERAINFOHEADER h;
        CihClear(&h);
        h.fileFormat = CIH_FORMAT_BMP;
        h.totalFrame = kTrvaFrames;
        h.recordRate = 1000;
        h.shutterSpeed = 2000;
        h.imageWidth = 64;
        h.imageHeight = 32;
        // Saved while the header names no side files yet. The same struct is then extended for
        // rec.cih, so moving this save below the TRVA fields would give the plain recording TRVA
        // data too.
        ASSERT_EQ(CihFileSave((dir_ / "plain.cih").c_str(), &h), 1);
        // The plain recording has its frames (the export reads none of them).
        std::ofstream(dir_ / "plain000001.bmp", std::ios::binary) << "BM";
        h.trvaMode = CIH_TRVA_FILE;
        // A bare file name: the side file lies in the same folder as rec.cih.
        std::strcpy(h.trvaFileName, "rec.trv");
        h.irigMode = CIH_IRIG_FILE;
        std::strcpy(h.irigFileName, "rec.irg");
        ASSERT_EQ(CihFileSave((dir_ / "rec.cih").c_str(), &h), 1);
        ASSERT_EQ(withTrva_.LoadCihFile((dir_ / "rec.cih").c_str(), 0), 1);
        ASSERT_EQ(without_.LoadCihFile((dir_ / "plain.cih").c_str(), 0), 1);
        // The order gives the viewer numbers the tests rely on: number 1 exports, number 2 has no
        // data. The host holds plain pointers; the fixture owns the recordings.
        host_.viewers = {{&withTrva_, nullptr}, {&without_, nullptr}};
        // Stands in for the file dialog. Each request is recorded before the queue is looked at,
        // so cancelled ones count too. An empty queue answers like a cancel.
        chooser_ = [this](const FileDialogRequest& r) -> std::optional<std::string> {
            requests_.push_back(r);
            if (answers_.empty()) return std::nullopt;
            std::optional<std::string> a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        };
    }
    // The dialog goes first because it reaches the recordings through the host's pointers; they
    // are closed after it.
    void TearDown() override {
        dialog_.reset();
        withTrva_.Exit();
        without_.Exit();
    }

    // Replaces the dialog of an earlier call, so control references taken before are dead
    // afterwards. cameraMode has to be set before OnInitDialog, which fills the list from viewers
    // (0) or the camera (1).
    TrvaDlg& Open(int cameraMode) {
        dialog_ = std::make_unique<TrvaDlg>(nullptr, host_, boxes_, chooser_);
        dialog_->cameraMode = cameraMode;
        dialog_->OnInitDialog();
        dialog_->show();
        return *dialog_;
    }
    // Looks the control up in the current dialog_, so Open must have run. The id in the message
    // tells which control is absent.
    template <class T>
    T& Control(int id) {
        T* control = FindControl<T>(dialog_.get(), id);
        EXPECT_NE(control, nullptr) << id;
        return *control;
    }
    bool Enabled(int id) { return Control<QWidget>(id).isEnabled(); }
    // Exports to `name` in the output folder; its text.
    std::string Export(const char* name) {
        // Queued before the click, because click() runs the export at once and the chooser is
        // asked inside it. For the same reason the file can be read on the next line.
        answers_.push_back((out_ / name).string());
        Control<QPushButton>(TrvaDlg::IDC_EXPORT).click();
        return TrvaFileText(out_ / name);
    }

    std::shared_ptr<kdx::testing::ScriptedUiServices> ui_ = std::make_shared<kdx::testing::ScriptedUiServices>();
    // Declared after ui_, which it needs, and before the recordings, so the scripted services stay
    // installed until those are destroyed.
    kdx::ScopedUiServices installed_{ui_};
    zvctest::OwnerWindow owner_;
    CZvcDataFromFile withTrva_, without_;
    kdx::test::TempFolder dir_{"export-trva"};
    kdx::test::TempFolder out_{"export-trva-out"};
    FakeExportHost host_;
    ScriptedMessageBox boxes_;
    ExportFileChooser chooser_;
    std::vector<FileDialogRequest> requests_;
    // Used from the front, one for each request; a nullopt entry plays a user who cancels.
    std::vector<std::optional<std::string>> answers_;
    std::unique_ptr<TrvaDlg> dialog_;
};

TEST_F(ExportTrvaTest, ListsViewersAndEnablesWhatTheChoiceAllows) {
    Open(0);
    auto& list = Control<QListWidget>(TrvaDlg::IDC_LIST);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text().toStdString(), "view_001TRVA export OK");
    EXPECT_EQ(list.item(1)->text().toStdString(), "view_002No data");
    // Opened on Type A, 6-bit digital values, analog A-D and digital.
    EXPECT_TRUE(Control<QRadioButton>(TrvaDlg::IDC_TYPE_A).isChecked());
    EXPECT_TRUE(Control<QRadioButton>(TrvaDlg::IDC_SIX_BIT).isChecked());
    for (int id : {TrvaDlg::IDC_ANALOG_A, TrvaDlg::IDC_ANALOG_B, TrvaDlg::IDC_ANALOG_C, TrvaDlg::IDC_ANALOG_D, TrvaDlg::IDC_DIGITAL})
        EXPECT_TRUE(Control<QCheckBox>(id).isChecked()) << id;
    EXPECT_FALSE(Control<QCheckBox>(TrvaDlg::IDC_IRIG).isChecked());
    for (int id : {TrvaDlg::IDC_EXPORT, TrvaDlg::IDC_IRIG, TrvaDlg::IDC_ONE_BIT, TrvaDlg::IDC_SIX_BIT, TrvaDlg::IDC_TYPE_ISO})
        EXPECT_TRUE(Enabled(id)) << id;

    // TEMA: no IRIG and no digital mode.
    Control<QRadioButton>(TrvaDlg::IDC_TYPE_ISO).click();
    for (int id : {TrvaDlg::IDC_IRIG, TrvaDlg::IDC_ONE_BIT, TrvaDlg::IDC_SIX_BIT}) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(TrvaDlg::IDC_ANALOG_A));
    // Digital off: no digital mode either.
    Control<QRadioButton>(TrvaDlg::IDC_TYPE_A).click();
    // A click toggles the box, so the second click below restores the opening state.
    Control<QCheckBox>(TrvaDlg::IDC_DIGITAL).click();
    EXPECT_FALSE(Enabled(TrvaDlg::IDC_ONE_BIT));
    Control<QCheckBox>(TrvaDlg::IDC_DIGITAL).click();
    EXPECT_TRUE(Enabled(TrvaDlg::IDC_ONE_BIT));

    // An entry marked "No data": every export control off.
    list.setCurrentRow(1);
    // Selection counts from 1 as the viewer numbers do: list row 1 is viewer 2.
    EXPECT_EQ(dialog_->Selection(), 2);
    for (int id : {TrvaDlg::IDC_EXPORT, TrvaDlg::IDC_TYPE_A, TrvaDlg::IDC_TYPE_B, TrvaDlg::IDC_TYPE_ISO, TrvaDlg::IDC_ANALOG_A,
                   TrvaDlg::IDC_DIGITAL, TrvaDlg::IDC_IRIG, TrvaDlg::IDC_ONE_BIT, CKDXFrameRangeBar::IDC_START_EDIT})
        EXPECT_FALSE(Enabled(id)) << id;
    // The list stays on so that the user can go back to an entry that has data.
    EXPECT_TRUE(list.isEnabled());

    // Without viewers the list is off and nothing can be exported.
    host_.viewers.clear();
    Open(0);
    EXPECT_FALSE(Enabled(TrvaDlg::IDC_LIST));
    EXPECT_FALSE(Enabled(TrvaDlg::IDC_LIST_LABEL));
    EXPECT_FALSE(Enabled(TrvaDlg::IDC_EXPORT));
}

TEST_F(ExportTrvaTest, ExportsTheChosenSheetThroughTheRecording) {
    Open(0);
    for (auto [id, value] : {std::pair{CKDXFrameRangeBar::IDC_START_EDIT, 3},
                             std::pair{CKDXFrameRangeBar::IDC_END_EDIT, 5}}) {
        auto& edit = Control<QLineEdit>(id);
        edit.setText(QString::number(value));
        // setText does not emit editingFinished, the signal that makes the range bar take the
        // number, so it is sent by hand.
        emit edit.editingFinished();
    }
    // The edits show frames from 1, the logic counts from 0: 3 to 5 becomes 2 to 4. Both ends
    // belong to the range, so the sheet below reports 4 - 2 + 1 = 3 frames.
    EXPECT_EQ(dialog_->RangeBar().Logic().Frames().AreaStart, 2);
    EXPECT_EQ(dialog_->RangeBar().Logic().Frames().AreaEnd, 4);

    // Type B with separate digital bits is sheet code 3, with the Graph
    // Window's factors on analog A.
    GraphExportScaling s;
    s.count = 4;
    s.slopes = {2.0f, 1.0f, 1.0f, 1.0f};
    s.intercepts = {0.5f, 0.0f, 0.0f, 0.0f};
    std::strcpy(s.unit, "mV");
    host_.scaling = s;
    Control<QRadioButton>(TrvaDlg::IDC_TYPE_B).click();
    Control<QRadioButton>(TrvaDlg::IDC_ONE_BIT).click();
    const std::string b = Export("b.csv");
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].initialName, "view_001_TrvaData.csv");
    EXPECT_EQ(requests_[0].defaultExtension, "csv");
    EXPECT_EQ(requests_[0].filter, "CSV File (*.csv, *.CSV)|*.csv;*.CSV|");
    EXPECT_TRUE(requests_[0].save);
    EXPECT_TRUE(requests_[0].overwritePrompt);
    // The dialog asked for the scaling of a viewer, not a camera, with number 1, and passed the
    // TRVA constant in place of a board number.
    EXPECT_EQ(host_.asked.back(), std::make_tuple(false, 1, kGraphScalingTrva));
    EXPECT_EQ(Line(b, "#SheetType"), "#SheetType,,D");
    EXPECT_EQ(Line(b, "#NumberOfFrames"), "#NumberOfFrames,,3");
    EXPECT_NE(Line(b, "#Sloap").find("2.0"), std::string::npos) << b;
    EXPECT_EQ(boxes_.Boxes().back().text, "File save completed.   ");

    // Type A with IRIG: sheet 0, the IRIG columns.
    host_.scaling.reset();
    Control<QRadioButton>(TrvaDlg::IDC_TYPE_A).click();
    Control<QRadioButton>(TrvaDlg::IDC_SIX_BIT).click();
    // The box was off at opening, so this click turns IRIG on; it stays on for the steps below.
    Control<QCheckBox>(TrvaDlg::IDC_IRIG).click();
    const std::string a = Export("a.csv");
    EXPECT_EQ(Line(a, "#SheetType"), "#SheetType,,A");
    EXPECT_NE(a.find("IRIG_Doy"), std::string::npos);

    // TEMA: an ISO-type set.
    Control<QRadioButton>(TrvaDlg::IDC_TYPE_ISO).click();
    // The name is given without an extension, and the set's files get .ISO and .001 added.
    // Export() would look for a file called just "set", so the steps are written out here.
    answers_.push_back((out_ / "set").string());
    Control<QPushButton>(TrvaDlg::IDC_EXPORT).click();
    EXPECT_EQ(requests_.back().initialName, "view_001_TrvaData.ISO");
    EXPECT_EQ(requests_.back().filter, "ISO File (*.iso, *.ISO)|*.iso;*.ISO|");
    EXPECT_TRUE(std::filesystem::exists(out_ / "set.ISO"));
    EXPECT_TRUE(std::filesystem::exists(out_ / "set.001"));

    // No source checked: nothing is asked. Cancelled: nothing said. A file
    // that cannot be written: the error message.
    const size_t asked = requests_.size(), shown = boxes_.Boxes().size();
    // Back to Type A first: under TEMA the IRIG box is disabled, and a click on a disabled box
    // does nothing. All six boxes are on at this point, so one click each turns them off.
    Control<QRadioButton>(TrvaDlg::IDC_TYPE_A).click();
    for (int id : {TrvaDlg::IDC_ANALOG_A, TrvaDlg::IDC_ANALOG_B, TrvaDlg::IDC_ANALOG_C, TrvaDlg::IDC_ANALOG_D, TrvaDlg::IDC_DIGITAL,
                   TrvaDlg::IDC_IRIG})
        Control<QCheckBox>(id).click();
    Control<QPushButton>(TrvaDlg::IDC_EXPORT).click();
    EXPECT_EQ(requests_.size(), asked);
    Control<QCheckBox>(TrvaDlg::IDC_ANALOG_A).click();
    answers_.push_back(std::nullopt);
    Control<QPushButton>(TrvaDlg::IDC_EXPORT).click();
    // `shown` was taken before both attempts, so this covers the export without a source as well
    // as the cancelled one.
    EXPECT_EQ(boxes_.Boxes().size(), shown);
    // The folder "missing" is never created, so the file can't be opened for writing. The returned
    // empty text is of no interest here.
    Export("missing/c.csv");
    EXPECT_EQ(boxes_.Boxes().back().text, "File save error !");
    EXPECT_EQ(boxes_.Boxes().back().style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_FALSE(dialog_->IsBusy());
    EXPECT_TRUE(Enabled(TrvaDlg::IDC_EXPORT));
}

TEST_F(ExportTrvaTest, WhileTheFileDialogRunsTheDialogIsBusyAndWillNotClose) {
    bool checked = false;
    // Set before Open, which hands chooser_ to the dialog. The checks run inside the callback
    // because the busy state lasts just as long as the file dialog; `checked` proves that the
    // callback was reached.
    chooser_ = [this, &checked](const FileDialogRequest&) -> std::optional<std::string> {
        EXPECT_TRUE(dialog_->IsBusy());
        EXPECT_FALSE(Enabled(1));
        EXPECT_FALSE(Enabled(TrvaDlg::IDC_LIST));
        // close() asks the dialog at once, so the visibility on the next line already shows
        // whether it refused.
        dialog_->close();
        EXPECT_TRUE(dialog_->isVisible());
        checked = true;
        return std::nullopt;
    };
    Open(0);
    Control<QPushButton>(TrvaDlg::IDC_EXPORT).click();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(Enabled(1));
    EXPECT_TRUE(dialog_->RangeBar().Logic().DataAvailable());
}

// Camera mode over a camera of the scripted camera module: the list names
// the camera with its id and whether it records TRVA data; IRIG follows the
// camera's IRIG recording.
class ExportTrvaCameraTest : public zvctest::ScriptedContainerTest {};

// Each case scripts the camera's properties before opening it and builds a dialog of its own. The
// third case shows that IRIG stays off without TRVA data, even when the camera records IRIG.
TEST_F(ExportTrvaCameraTest, ListsTheCameraWithItsIdAndItsRecordings) {
    struct Case {
        int trva, irig;
        const char* text;
        bool exportOn, irigOn;
    };
    const Case cases[] = {
        {1, 0, "cam_001  ID:07  TRVA export OK", true, false},
        {1, 1, "cam_001  ID:07  TRVA export OK", true, true},
        {0, 1, "cam_001  ID:07  No data", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Camera id 7 appears in the list with two digits, as "ID:07".
        scripted::Camera(1).Property(CP_ENABLE_TRVA, c.trva).Property(CP_ENABLE_IRIG, c.irig).Property(CP_CAMERA_ID, 7);
        CZvcDataFromCamera& camera = Open();
        CAMERA_PARAMS_EX& x = container_->Camera().ParamsEx();
        x.HaveTRVA = x.HaveIRIG = x.HaveCameraId = 1;
        FakeExportHost host;
        host.camera = &camera;
        ScriptedMessageBox boxes;
        // An empty chooser is enough, since this test never clicks Export.
        TrvaDlg dialog(nullptr, host, boxes, {});
        dialog.cameraMode = 1;
        dialog.OnInitDialog();
        auto* list = FindControl<QListWidget>(&dialog, TrvaDlg::IDC_LIST);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text().toStdString(), c.text);
        EXPECT_EQ(FindControl<QWidget>(&dialog, TrvaDlg::IDC_EXPORT)->isEnabled(), c.exportOn);
        EXPECT_EQ(FindControl<QWidget>(&dialog, TrvaDlg::IDC_IRIG)->isEnabled(), c.irigOn);
        camera.Exit();
        // Drops the container so that the next case opens the camera afresh with its own
        // properties.
        container_.reset();
    }
}

}  // namespace
}  // namespace kdx::viewer
