// The Data Save page's rules over camera recordings of the scripted camera
// module: the camera list, the checks of the typed entries, and the format
// and Bayer rules, without widgets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording_container/tests/support/scripted_container.h"
#include "viewer/playback/file_save_page_logic.h"
#include "viewer/playback/tests/page_host.h"

namespace {

using namespace kdx::viewer;
using namespace kdx::viewer::file_save;
using zvctest::ScriptedContainer;
using kdx::viewer::test::PageHost;

// Tests FileSavePageLogic directly, with a PageHost in place of the widget page. Every test first
// calls OpenCameras, which creates the recordings and initialises the logic, then changes settings
// or calls a handler and reads the outcome from the controls, the host's settings and its recorded
// calls and messages. The host holds bare pointers to recordings owned by the fixture, so both
// lists have to be filled and emptied together. A setting changed after OpenCameras is brought to
// the controls with UpdateCameraSettings before they are checked.
class FileSavePageTest : public zvctest::ScriptedContainerTest {
protected:
    // Camera numbers start at 1. The module is reset with at least one camera even for a count of
    // 0, so the no-camera case comes from the host's empty list, not from an empty module.
    void OpenCameras(int count) {
        scripted::Reset(std::max(count, 1));
        for (int n = 1; n <= count; ++n) {
            auto r = std::make_unique<ScriptedContainer>();
            ASSERT_EQ(r->Init(owner_.Hwnd(), 0), 1);
            ASSERT_EQ(r->InitCamera(n), 1);
            // The raw pointer has to be taken before the move below, which leaves r null.
            host_.cameras.push_back(r.get());
            recordings_.push_back(std::move(r));
        }
        // These values go in before OnInitDialog, so the page starts from a known state.
        host_.settings.CrossCursorView = 1;
        host_.settings.RawBayerSave = 0;
        logic_.OnInitDialog();
    }
    void TearDown() override {
        // The recordings go while the base fixture is still set up. The pointers in host_.cameras
        // dangle from here on and must not be used.
        recordings_.clear();
        zvctest::ScriptedContainerTest::TearDown();
    }
    // Takes the camera number, so camera 1 is element 0. The zeroed buffer gives an empty string
    // if no name is written.
    std::string Scene(int n) {
        char text[300] = {};
        recordings_.at(static_cast<size_t>(n - 1))->GetSceneName(text);
        return text;
    }

    PageHost host_;
    // Initialised from host_, which therefore has to be declared first.
    FileSavePageLogic logic_{host_};
    std::vector<std::unique_ptr<ScriptedContainer>> recordings_;
};

TEST_F(FileSavePageTest, CameraListFollowsTheCameraCount) {
    OpenCameras(0);
    ASSERT_EQ(logic_.CameraEntries().size(), 1u);
    EXPECT_EQ(logic_.CameraEntries()[0].label, " No Camera");
    for (int id : {kCameraList, kSave, kSavePath, kFormatList, kSceneName, kOption, kInfoSave, kCursorSave})
        EXPECT_FALSE(logic_.Control(id).enabled) << id;

    // OpenCameras appends to both lists, so a second call within one test needs them empty.
    recordings_.clear();
    host_.cameras.clear();
    OpenCameras(3);
    FileSavePageLogic page(host_);
    page.OnInitDialog();
    // Three cameras give four entries. "All Cameras" takes index 0, so index n is camera n, with
    // its number padded to three digits in the label.
    ASSERT_EQ(page.CameraEntries().size(), 4u);
    EXPECT_EQ(page.CameraEntries()[0].label, " All Cameras");
    EXPECT_EQ(page.CameraEntries()[3].label, " Camera No. 003");
    EXPECT_EQ(page.CameraEntries()[3].camera, 3);
    EXPECT_TRUE(page.Control(kSave).enabled);
    page.OnCameraSelect(2);
    EXPECT_EQ(host_.calls.back(), "single 2");
    EXPECT_EQ(page.CameraSelection(), 2);
    // Entry 0 selects all cameras, and the caption and subfolder boxes are then disabled.
    page.OnCameraSelect(0);
    EXPECT_EQ(host_.calls.back(), "all");
    EXPECT_FALSE(page.Control(kSceneName).enabled);
    EXPECT_FALSE(page.Control(kSubfolder).enabled);
}

TEST_F(FileSavePageTest, RefusedEntriesPutBackTheWholePreviousText) {
    OpenCameras(1);
    host_.settings.SavePath = "/data";
    host_.settings.CaptionAddOnFilename = 1;
    host_.settings.CreateSubfolder = 1;
    host_.settings.SubfolderSameAsFilename = 0;
    // The settings above were written after OnInitDialog, so they are applied here. The subfolder
    // box needs CreateSubfolder on and SubfolderSameAsFilename off.
    logic_.UpdateCameraSettings();
    EXPECT_TRUE(logic_.Control(kSceneName).enabled);
    EXPECT_TRUE(logic_.Control(kSubfolder).enabled);

    // A refusal restores the earlier text as a whole and doesn't just drop the bad character:
    // "/data;x" goes back to "/data", not to "/datax".
    for (const char* bad : {"/data;x", "/da|ta", "/d*"}) {
        logic_.OnSavePathChange(bad);
        EXPECT_EQ(logic_.Control(kSavePath).text, "/data");
    }
    logic_.OnSavePathChange("/data/run");
    EXPECT_EQ(host_.settings.SavePath, "/data/run");
    // One message for each of the three refused paths; the accepted "/data/run" adds none.
    EXPECT_EQ(host_.messages.size(), 3u);

    logic_.OnSceneNameChange("shot");
    EXPECT_EQ(Scene(1), "shot");
    // Unlike the save path, a caption refuses the slash too, as in "a/b".
    for (const char* bad : {"shot|2", "sh;ot", "a/b", "a\\b", "a:b", "q\""}) {
        logic_.OnSceneNameChange(bad);
        EXPECT_EQ(logic_.Control(kSceneName).text, "shot") << bad;
    }
    EXPECT_EQ(Scene(1), "shot");
    EXPECT_EQ(host_.messages.back(),
              "A caption can't contain any of the following characters:\n       \\/:*?\"<>|");

    // The subfolder text is kept in the host's captions, whereas the scene name is read back from
    // the recording.
    logic_.OnSubfolderChange("left");
    EXPECT_EQ(host_.captions[0], "left");
    logic_.OnSubfolderChange("le|ft");
    EXPECT_EQ(logic_.Control(kSubfolder).text, "left");
    EXPECT_EQ(host_.captions[0], "left");
}

TEST_F(FileSavePageTest, SkipFramesAcceptsZeroUpToTheFrameCount) {
    OpenCameras(1);
    host_.settings.SaveStep = 1;
    const int total = recordings_[0]->GetInnerTotalFrame();
    // Makes sure that the 5 typed below lies inside the accepted range.
    ASSERT_GT(total, 5);
    logic_.OnSkipFramesDone("5");
    // SaveStep is the number of skipped frames plus one: skipping 5 stores 6, and skipping 0
    // stores 1, which saves each frame.
    EXPECT_EQ(host_.settings.SaveStep, 6);
    logic_.OnSkipFramesDone("0");
    EXPECT_EQ(host_.settings.SaveStep, 1);
    // Refused are an empty entry, trailing letters, a negative number, one more than the frame
    // count, and a number too long for a 64-bit integer.
    for (const std::string& bad : {std::string(), std::string("3a"), std::string("-1"), std::to_string(total + 1),
                                  std::string("99999999999999999999999")}) {
        // Cleared on each pass, so the comparison below proves exactly one message per refused
        // entry.
        host_.messages.clear();
        logic_.OnSkipFramesDone(bad);
        EXPECT_EQ(host_.messages, std::vector<std::string>{"Skip Save error !"}) << bad;
        EXPECT_EQ(logic_.Control(kSkipFrames).text, "0");
        EXPECT_EQ(host_.settings.SaveStep, 1);
    }
    // The upper limit is inclusive: the frame count itself is accepted and stored as total + 1.
    logic_.OnSkipFramesDone(std::to_string(total));
    EXPECT_EQ(host_.settings.SaveStep, total + 1);
}

TEST_F(FileSavePageTest, QtifLocksBayerSaveAndAnotherFormatClearsIt) {
    OpenCameras(2);
    host_.settings.TextEmbedding = 1;
    logic_.UpdateCameraSettings();
    EXPECT_TRUE(logic_.Control(kInfoSave).enabled);
    EXPECT_TRUE(logic_.Control(kEditInfo).enabled);
    EXPECT_TRUE(logic_.Control(kCursorSave).enabled);
    EXPECT_FALSE(logic_.Control(kOption).enabled);  // BMP has no options

    // The handler takes the position in the format list, while the host receives the format's own
    // number: position 7 becomes 13, and position 1 further down becomes 2.
    logic_.OnFormatSelect(7);  // QTIF
    EXPECT_EQ(host_.format, 13);
    EXPECT_TRUE(logic_.Control(kBayerSave).checked);
    EXPECT_FALSE(logic_.Control(kBayerSave).enabled);
    EXPECT_FALSE(logic_.Control(kInfoSave).enabled);
    EXPECT_FALSE(logic_.Control(kEditInfo).enabled);
    EXPECT_FALSE(logic_.Control(kCursorSave).enabled);
    EXPECT_EQ(host_.settings.RawBayerSave, 1);
    EXPECT_EQ(host_.settings.TextEmbedding, 0);
    // The forced Bayer value must also reach the host as an applied parameter, not just the check
    // box and the setting.
    EXPECT_EQ(host_.applied.back(), (std::pair<int, int>{kParamBayerSave, 1}));

    // Leaving QTIF both unlocks the Bayer box and turns it off, so the value forced by QTIF
    // doesn't carry over to TIFF.
    logic_.OnFormatSelect(1);  // TIFF
    EXPECT_EQ(host_.format, 2);
    EXPECT_FALSE(logic_.Control(kBayerSave).checked);
    EXPECT_TRUE(logic_.Control(kBayerSave).enabled);
    EXPECT_TRUE(logic_.Control(kOption).enabled);
    EXPECT_EQ(host_.settings.RawBayerSave, 0);
    EXPECT_EQ(host_.applied.back(), (std::pair<int, int>{kParamBayerSave, 0}));

    // RAW: no text embedding, Bayer save free.
    logic_.OnFormatSelect(4);
    EXPECT_FALSE(logic_.Control(kInfoSave).enabled);
    EXPECT_TRUE(logic_.Control(kBayerSave).enabled);
}

TEST_F(FileSavePageTest, SubfolderControlsFollowTheSwitches) {
    OpenCameras(1);
    struct Case {
        int cs, ss;
        bool visible, sameEnabled, seqEnabled, editEnabled;
    };
    // With creation off, the subfolder box is hidden and the others are disabled. With creation
    // on, "same as filename" decides: 0 enables the sequence switch and the edit box, 1 disables
    // both but leaves the box visible.
    for (const Case c : {Case{0, 0, false, false, false, false}, Case{1, 0, true, true, true, true},
                         Case{1, 1, true, true, false, false}}) {
        logic_.OnCheck(kCreateSubfolder, c.cs);
        logic_.OnCheck(kSameAsFilename, c.ss);
        EXPECT_EQ(host_.settings.CreateSubfolder, c.cs);
        EXPECT_EQ(logic_.Control(kSubfolder).visible, c.visible);
        EXPECT_EQ(logic_.Control(kSameAsFilename).enabled, c.sameEnabled);
        EXPECT_EQ(logic_.Control(kSubfolderSequence).enabled, c.seqEnabled);
        EXPECT_EQ(logic_.Control(kSubfolder).enabled, c.editEnabled);
    }
}

TEST_F(FileSavePageTest, BrowseKeepsTheOldFolderWhenTheChosenOneIsGone) {
    OpenCameras(1);
    host_.settings.SavePath = "/old";
    logic_.OnBrowse(std::string("/new/"));
    // The trailing slash is dropped before the path is stored.
    EXPECT_EQ(host_.settings.SavePath, "/new");
    // From here the host reports folders as missing, so "/gone" is refused and "/new" stays.
    host_.exists = false;
    logic_.OnBrowse(std::string("/gone"));
    EXPECT_EQ(host_.settings.SavePath, "/new");
    EXPECT_EQ(host_.messages.back(), "Folder doesn't exist !");
    // An empty optional stands for a browser closed without a choice. The count below covers the
    // messages of the whole test, not just this call.
    logic_.OnBrowse(std::nullopt);
    EXPECT_EQ(host_.messages.size(), 2u);
}

}  // namespace
