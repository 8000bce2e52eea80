// The shared blocks of the setup pages on a page in a sheet, applying
// through the camera window to scripted cameras, driven by control id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/setup/external_port_block.h"
#include "viewer/setup/pixel_gain_block.h"
#include "viewer/setup/pixel_gain_table.h"
#include "viewer/setup/sync_output_block.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kit_combo.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace kdx::viewer;
using kdx::viewer::test::SetupSheetTest;

// A page holding both blocks (the PCI cameras' pages hold one or the other;
// both have a hint 1088, so tests look for it inside its block).
class BlockPage : public CKDXPropCameraSetup {
public:
    // The blocks get a reference to a page that is still being built, and the layout makes them
    // its child widgets. Qt deletes them with the page, so the raw pointers need no cleanup.
    explicit BlockPage(const SetupContext& ctx)
        : CKDXPropCameraSetup(1, ctx), sync(new SyncOutputBlock(*this, true, this)),
          ports(new ExternalPortBlock(*this, true, "( Cannot choose\nin the simultaneous mode )", this)),
          gain(new PixelGainBlock(*this, this)) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(sync);
        layout->addWidget(ports);
        layout->addWidget(gain);
    }
    // A refused BeginInit() returns 0 before a block has been touched. Otherwise the blocks read
    // the camera in turn; the sync block is not told the camera number, while the other two are,
    // since they behave differently for number 0.
    int Init(CZvcDataFromCamera* camera, int cameraNo) override {
        if (!BeginInit(camera, cameraNo)) return 0;
        sync->Init(camera);
        ports->Init(camera, cameraNo);
        gain->Init(camera, cameraNo);
        return 1;
    }
    SyncOutputBlock* sync;
    ExternalPortBlock* ports;
    PixelGainBlock* gain;
};

// A test scripts its cameras through OpenCameras(), puts a BlockPage in a sheet with OpenPage(),
// works the controls by id and then compares what the scripted cameras hold or were sent.
class SetupBlocksTest : public SetupSheetTest {
protected:
    // The controls are filled from camera 1 even when cameraNo is 0, the number for all cameras.
    // Replacing sheet_ deletes an earlier sheet together with its page.
    BlockPage& OpenPage(int cameraNo) {
        sheet_ = std::make_unique<PropertySheet>(true);
        page_ = new BlockPage(SetupContext{&Frame(), host_.get(), &files_});  // owned by the sheet
        sheet_->AddPage(page_, "Blocks");
        sheet_->show();
        EXPECT_EQ(page_->Init(host_->GetCamera(1), cameraNo), 1);
        // Opening the page may talk to the camera, so the call log is emptied here. What Sets(),
        // Values() and CallsOf() report afterwards comes from the test's own actions.
        scripted::ClearCalls();
        return *page_;
    }
    // Entries are found by their item data, not by position or text. The signal is emitted by hand
    // because setCurrentIndex() alone does not count as a user's choice in Qt.
    void Choose(int id, int64_t data) {
        auto* combo = Control<DataComboBox>(sheet_.get(), id);
        const int item = combo->FindItemData(data);
        ASSERT_GE(item, 0);
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    int64_t Shown(int id) {
        auto* combo = Control<DataComboBox>(sheet_.get(), id);
        return combo->GetItemData(combo->GetCurSel());
    }
    // The page was given pointers to the frame, the host and the file dialogs, so the sheet that
    // owns it goes first, while the base fixture still has them.
    void TearDown() override {
        sheet_.reset();
        SetupSheetTest::TearDown();
    }
    // Output port 0 holds mode 7 and port 1 mode 1, two different values, so that a mix-up of the
    // ports would show in the tests.
    static void TwoPortCamera(int n) {
        scripted::Camera(n).Property(CP_DEVICE_TYPE, 17).Property(CP_EXTERNAL_SYNC_MODE, 1)
            .IndexedProperty(CP_EXTERNAL_OUT_MODE, 0, 7).IndexedProperty(CP_EXTERNAL_OUT_MODE, 1, 1)
            .Property(CP_EXTERNAL_SYNC_OUT_MODE, 0).Property(CP_RANDOM_RESET_TRIGGER, 1);
    }

    std::unique_ptr<PropertySheet> sheet_;
    // Points into sheet_, which owns the page, so it is usable only between OpenPage() and the
    // reset of sheet_.
    BlockPage* page_ = nullptr;
    ScriptedFileDialogs files_;
    kdx::test::TempFolder files_dir_;
};

TEST_F(SetupBlocksTest, SyncBlockShowsTheCameraAndAppliesEachChoice) {
    OpenCameras(1, [] { TwoPortCamera(1); });
    BlockPage& page = OpenPage(1);
    EXPECT_EQ(Shown(SyncOutputBlock::kSyncIn), 1);
    EXPECT_EQ(Shown(SyncOutputBlock::kSyncOut), 1);
    EXPECT_EQ(Shown(SyncOutputBlock::kGeneralOut), 7);
    auto* reset = Control<QCheckBox>(sheet_.get(), SyncOutputBlock::kRandomReset);
    EXPECT_TRUE(reset->isChecked());
    EXPECT_TRUE(reset->isEnabled());

    // Following another device leaves no random reset; Disable gives it back.
    Choose(SyncOutputBlock::kSyncIn, 3);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_SYNC_MODE), 3);
    EXPECT_FALSE(reset->isEnabled());
    Choose(SyncOutputBlock::kSyncIn, 0);
    EXPECT_TRUE(reset->isEnabled());

    Choose(SyncOutputBlock::kGeneralOut, 3);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 3);
    Choose(SyncOutputBlock::kSyncOut, 0);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_SYNC_OUT_MODE), 0);
    // The box was ticked from the scripted value 1, so this click removes the tick and the camera
    // receives 0.
    reset->click();
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_RANDOM_RESET_TRIGGER), 0);
    // Two marks are checked: the page's own changed flag and its modified state. They are
    // separate, since other controls can set one without the other.
    EXPECT_EQ(page.IsChanged(), 1);
    EXPECT_TRUE(page.IsModified());
}

// The later Property() call replaces the mode 1 set by TwoPortCamera() with 2, and ReadOnly()
// makes the camera refuse a new one. After choosing 4 the combo must be back at 2, the mode the
// camera still reports.
TEST_F(SetupBlocksTest, SyncInRefusedByTheCameraShowsTheModeItReports) {
    OpenCameras(1, [] {
        TwoPortCamera(1);
        scripted::Camera(1).Property(CP_EXTERNAL_SYNC_MODE, 2).ReadOnly(CP_EXTERNAL_SYNC_MODE);
    });
    OpenPage(1);
    Choose(SyncOutputBlock::kSyncIn, 4);
    EXPECT_EQ(Shown(SyncOutputBlock::kSyncIn), 2);
    // Random reset is judged by the mode in force, 2, and not by the refused choice.
    EXPECT_TRUE(Control<QCheckBox>(sheet_.get(), SyncOutputBlock::kRandomReset)->isEnabled());
}

TEST_F(SetupBlocksTest, SyncBlockWithoutTheFeaturesStaysDisabled) {
    // No sync, output or reset property is scripted, which is how a camera without these features
    // looks to the block.
    OpenCameras(1, [] { scripted::Camera(1).Property(CP_DEVICE_TYPE, 17); });
    OpenPage(1);
    for (int id : {SyncOutputBlock::kSyncIn, SyncOutputBlock::kSyncOut, SyncOutputBlock::kGeneralOut,
                   SyncOutputBlock::kRandomReset})
        EXPECT_FALSE(Control<QWidget>(sheet_.get(), id)->isEnabled()) << id;
}

TEST_F(SetupBlocksTest, PortBlockAppliesOutputsAndAsksBeforeSyncIn) {
    OpenCameras(1, [] {
        TwoPortCamera(1);
        scripted::Camera(1).Property(CP_EXTERNAL_SYNC_MODE, 0);
    });
    BlockPage& page = OpenPage(1);
    EXPECT_EQ(Shown(ExternalPortBlock::kOut1), 2) << "7 is not an Ext Out 1 entry";
    EXPECT_EQ(Shown(ExternalPortBlock::kOut2), 1);
    EXPECT_FALSE(Control<QLabel>(page_->ports, ExternalPortBlock::kHint)->isVisibleTo(sheet_.get()));

    Choose(ExternalPortBlock::kOut1, 5);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 5);
    Choose(ExternalPortBlock::kOut2, 0);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 1), 0) << "port 1 from the second byte";

    auto* sync = Control<QCheckBox>(sheet_.get(), ExternalPortBlock::kSyncIn);
    // click() does nothing on a disabled button, so without this assert the steps below could fail
    // for a misleading reason.
    ASSERT_TRUE(sync->isEnabled());
    // The answer is queued before the click because the question is asked, and answered, while
    // click() is still running.
    host_->boxes.Answer(kdx::viewer::IDNO);
    sync->click();
    // Qt ticks the box before its click handler runs, so after a No the block has to take the tick
    // back as well as send nothing.
    EXPECT_FALSE(sync->isChecked());
    EXPECT_TRUE(Sets(CP_EXTERNAL_SYNC_MODE).empty());
    ASSERT_EQ(host_->boxes.Boxes().size(), 1u);
    EXPECT_EQ(host_->boxes.Boxes()[0].caption, "Caution!");
    EXPECT_EQ(host_->boxes.Boxes()[0].style, kdx::viewer::MB_YESNO | kdx::viewer::MB_ICONEXCLAMATION);

    host_->boxes.Answer(kdx::viewer::IDYES);
    sync->click();
    EXPECT_TRUE(sync->isChecked());
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_SYNC_MODE), 1);
    // Removing the tick asks nothing.
    sync->click();
    // Still two boxes: one for the refused tick and one for the accepted tick. The click that
    // removed the tick added none.
    EXPECT_EQ(host_->boxes.Boxes().size(), 2u);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_SYNC_MODE), 0);
    EXPECT_EQ(page.IsChanged(), 1);
}

TEST_F(SetupBlocksTest, AllCamerasPortBlockShowsTheHintAndAppliesToEveryCamera) {
    OpenCameras(2, [] {
        TwoPortCamera(1);
        TwoPortCamera(2);
    });
    // Number 0 opens the page for all cameras. The hint is then shown and sync-in is disabled,
    // while the output choice still works and takes both cameras from 7 to 4.
    OpenPage(0);
    EXPECT_TRUE(Control<QLabel>(page_->ports, ExternalPortBlock::kHint)->isVisibleTo(sheet_.get()));
    EXPECT_FALSE(Control<QCheckBox>(sheet_.get(), ExternalPortBlock::kSyncIn)->isEnabled());
    Choose(ExternalPortBlock::kOut1, 4);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 4);
    EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 4);
}

TEST_F(SetupBlocksTest, PixelGainSwitchGoesStraightToTheCamera) {
    OpenCameras(1, [] { scripted::Camera(1).Property(CP_PIXEL_GAIN, 1); });
    BlockPage& page = OpenPage(1);
    auto* enable = Control<QCheckBox>(sheet_.get(), PixelGainBlock::kEnable);
    EXPECT_TRUE(enable->isChecked());
    enable->click();
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_PIXEL_GAIN), 0);
    EXPECT_FALSE(page.IsModified()) << "the switch leaves Apply alone";
}

TEST_F(SetupBlocksTest, AllCamerasPixelGainIsDisabled) {
    OpenCameras(2, [] {
        // Both cameras have the pixel gain, so the disabled controls follow from the camera number
        // 0 and not from a lacking feature.
        for (int n : {1, 2}) scripted::Camera(n).Property(CP_PIXEL_GAIN, 1);
    });
    OpenPage(0);
    for (int id : {PixelGainBlock::kEnable, PixelGainBlock::kCalibration, PixelGainBlock::kDataSave,
                   PixelGainBlock::kDataLoad})
        EXPECT_FALSE(Control<QWidget>(sheet_.get(), id)->isEnabled()) << id;
}

TEST_F(SetupBlocksTest, CalibrationTakesTenFramesWithTheGainOff) {
    OpenCameras(1, [] {
        scripted::Camera(1).Property(CP_PIXEL_GAIN, 1).Fill(DP_TRANSFER_FRAME_USE_GAIN, 0, {10, 0, 20, 0})
            .Answer(DP_CREATE_PIXEL_GAIN, 1);
    });
    OpenPage(1);
    const int viewMode = Frame().GetViewMode();
    // Cancel is queued for the first click alone. The second click finds no queued answer, and the
    // default reply lets the calibration go ahead.
    host_->boxes.Answer(kdx::viewer::IDCANCEL);
    Click(sheet_.get(), PixelGainBlock::kCalibration);
    EXPECT_TRUE(scripted::CallsOf(DP_TRANSFER_FRAME_USE_GAIN).empty()) << "cancelled at the question";

    Click(sheet_.get(), PixelGainBlock::kCalibration);
    // The first question belongs to the cancelled run; the second question and the closing message
    // belong to the run that was carried out.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"O.K.?", "O.K.?", "Finish"}));
    EXPECT_EQ(scripted::CallsOf(DP_TRANSFER_FRAME_USE_GAIN).size(), 10u);
    EXPECT_EQ(scripted::CallsOf(DP_CREATE_PIXEL_GAIN).size(), 1u);
    // Two sends in this order: 0 before the ten frames, so that they come without the gain, then
    // the scripted value 1 again.
    EXPECT_EQ(Values(CP_PIXEL_GAIN), (std::vector<int>{0, 1})) << "off while capturing, then as it was";
    EXPECT_EQ(Frame().GetViewMode(), viewMode) << "the view mode as it was";
}

TEST_F(SetupBlocksTest, GainDataSaveAndLoadThroughFiles) {
    OpenCameras(1, [] {
        scripted::Camera(1).Property(CP_PIXEL_GAIN, 0).Fill(DP_GET_PIXEL_GAIN_PARAM, 0, {1, 2, 3, 4})
            .Answer(DP_SET_PIXEL_GAIN_PARAM, 1);
    });
    OpenPage(1);
    const auto saved = files_dir_.Path() / "gaindata.gdf";
    files_.Answer(saved.string());
    Click(sheet_.get(), PixelGainBlock::kDataSave);
    ASSERT_EQ(files_.Requests().size(), 1u);
    EXPECT_TRUE(files_.Requests()[0].save);
    EXPECT_EQ(files_.Requests()[0].defaultExtension, "gdf");
    EXPECT_EQ(files_.Requests()[0].initialName, "gaindata.gdf");
    EXPECT_EQ(files_.Requests()[0].filter, "Gain Data File (*.gdf, *.GDF)|*.gdf;*.GDF|");
    // The file holds the bare table and nothing else. The assert comes first because the table is
    // read back from this file next.
    ASSERT_EQ(std::filesystem::file_size(saved), kPixelGainBytes);
    std::vector<uint16_t> table(kPixelGainWords);
    ASSERT_EQ(ReadGainFile(saved.string(), table), GainFileRead::Read);
    // The camera's bytes 1, 2, 3, 4 are read as 16-bit words with the low byte first: 1 and 2 give
    // 0x0201, 3 and 4 give 0x0403.
    EXPECT_EQ(table[0], 0x0201);
    EXPECT_EQ(table[1], 0x0403);

    // A file larger than the table loads the table's worth; a missing file
    // and a cancelled chooser send nothing.
    const auto large = files_dir_.Path() / "large.gdf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the load opens it.
    std::ofstream(large, std::ios::binary) << std::string(kPixelGainBytes + 100, 'x');
    files_.Answer(large.string());
    Click(sheet_.get(), PixelGainBlock::kDataLoad);
    files_.Answer((files_dir_.Path() / "missing.gdf").string());
    Click(sheet_.get(), PixelGainBlock::kDataLoad);
    files_.Cancel();
    Click(sheet_.get(), PixelGainBlock::kDataLoad);
    // Three loads were tried and one table was sent, from the large file. The missing file and the
    // cancelled chooser also pass without a message.
    EXPECT_EQ(scripted::CallsOf(DP_SET_PIXEL_GAIN_PARAM).size(), 1u);
    EXPECT_TRUE(BoxTexts().empty());

    // A short file is reported and sends nothing.
    const auto shortFile = files_dir_.Path() / "short.gdf";
    std::ofstream(shortFile, std::ios::binary) << std::string(100, 'y');
    files_.Answer(shortFile.string());
    Click(sheet_.get(), PixelGainBlock::kDataLoad);
    EXPECT_EQ(scripted::CallsOf(DP_SET_PIXEL_GAIN_PARAM).size(), 1u);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Data Read Error!."}));

    // A file that cannot be written (a folder stands in its place) is
    // reported too.
    const auto blocked = files_dir_.Path() / "blocked.gdf";
    // A folder cannot be opened as a file for writing, which makes the save fail without depending
    // on access rights.
    std::filesystem::create_directory(blocked);
    files_.Answer(blocked.string());
    Click(sheet_.get(), PixelGainBlock::kDataSave);
    // The list of texts accumulates over the test, so the read error from the short file still
    // stands before the save error.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Data Read Error!.", "File save error !"}));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
}

}  // namespace
