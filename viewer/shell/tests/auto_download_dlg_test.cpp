// The automatic-download dialogs' rules, driven by control id over a
// scripted application and camera window.
#include "viewer/shell/auto_download_dlg_logic.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"
#include "viewer/camera/auto_download_class.h"
#include "viewer/shell/tests/scripted_auto_download_host.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

// The rules behind both dialogs run here without widgets: calls name a control by id, and its
// shown, enabled, checked and text state is read back from the model. The check model works on a
// scripted host, which holds the settings, scene names and file format and collects the message
// boxes. Accepted changes reach that host at once, whereas the setup model keeps its ticks until
// StoreInto. Opening fills the controls from the host, so a test arranges the host first and then
// calls Opened().
class AutoDownloadCheck : public ::testing::Test {
protected:
    void SetUp() override {
        host_.settings.SavePath = "/data/shots";
        host_.settings.SaveStep = 5;
        host_.scenes[1] = "first";
        host_.scenes[2] = "second";
        host_.subfolders[1] = "sub1";
    }
    // Opening is kept out of SetUp so that a test can still change the host before the controls
    // are filled.
    AutoDownloadCheckModel& Opened() {
        model_.Open();
        return model_;
    }
    bool Enabled(int id) { return model_.Control(id).enabled; }
    bool Checked(int id) { return model_.Control(id).checked; }
    // Turns a format code into its position in the list, which is what SelectFormat takes; -1
    // means the list has no such code.
    int Format(int32_t code) {
        for (size_t i = 0; i < kAutoDownloadFormats.size(); ++i)
            if (kAutoDownloadFormats[i].code == code) return static_cast<int>(i);
        return -1;
    }

    // The host is declared before the model because members are built in that order and the model
    // is built on the host; it is also destroyed after it.
    ScriptedCheckHost host_;
    AutoDownloadCheckModel model_{host_};
};

TEST(AutoDownloadSetup, OnlyTheBoxOfCameraOnesClassIsShown) {
    struct Case {
        uint32_t type;
        // Each type has exactly one box: 16 gets PCI, 0x100010B gets Brenta, and 20 and 33 both
        // get Other.
        int shown;
    } cases[] = {{20, kIdSetupOther}, {16, kIdSetupPci}, {0x100010B, kIdSetupBrenta}, {33, kIdSetupOther}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KdxSettings s;
        s.AutoDownloadPciSeries = 1;
        AutoDownloadSetupModel m(c.type, s);
        for (int id : {kIdSetupPci, kIdSetupBrenta, kIdSetupOther}) {
            EXPECT_EQ(m.Control(id).shown, id == c.shown);
            EXPECT_EQ(m.Control(id).enabled, id == c.shown);
        }
        // A hidden box still carries its stored tick, here the PCI word set to 1 above.
        EXPECT_TRUE(m.Control(kIdSetupPci).checked);
        m.SetCheck(c.shown, true);
        m.SetCheck(c.shown == kIdSetupPci ? kIdSetupOther : kIdSetupPci, false);  // hidden: ignored
        // Storing into fresh settings shows what the model itself holds. For type 20 the PCI word
        // comes out as 1 although its box was told to untick, because that box is hidden; Other
        // comes out as 1 because its visible box was ticked.
        KdxSettings out;
        m.StoreInto(out);
        EXPECT_EQ(out.AutoDownloadPciSeries, 1);
        EXPECT_EQ(c.shown == kIdSetupOther ? out.AutoDownloadOther : 1, 1);
    }
}

// After the Setup command the later camera heads follow their own class
// word or the Brenta line's; the others only their own; nothing without the
// download switch.
TEST(AutoDownloadSetup, TimelineRuleAfterTheCommand) {
    // Rows that differ in one value show the rule. With only the Brenta word and the download
    // switch on, types 20, 34 and 10 download but 24 does not. Type 16 ignores the Brenta and
    // Other words, and type 23 stays off with both set because the switch is 0.
    struct Case {
        uint32_t type;
        int32_t pci, brenta, other, enable;
        bool on;
    } cases[] = {
        {20, 0, 0, 1, 1, true},  {20, 0, 1, 0, 1, true},  {34, 0, 1, 0, 1, true},   {24, 0, 1, 0, 1, false},
        {33, 0, 0, 0, 1, false}, {23, 0, 1, 1, 0, false}, {16, 1, 0, 0, 1, true},   {16, 0, 1, 1, 1, false},
        {10, 0, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.pci << c.brenta << c.other << c.enable);
        KdxSettings s{};
        s.AutoDownloadPciSeries = c.pci;
        s.AutoDownloadBrentaSeries = c.brenta;
        s.AutoDownloadOther = c.other;
        s.AutoDownloadEnable = c.enable;
        EXPECT_EQ(AutoDownloadOnAfterSetup(s, c.type), c.on);
    }
}

TEST_F(AutoDownloadCheck, OpeningFillsFromCameraOne) {
    auto& m = Opened();
    EXPECT_EQ(m.CameraEntries(), (std::vector<std::string>{" Camera No. 001", " Camera No. 002"}));
    EXPECT_EQ(m.Control(kIdCaption).text, "first");
    EXPECT_EQ(m.Control(kIdSavePath).text, "/data/shots");
    EXPECT_EQ(m.Control(kIdSubfolderName).text, "sub1");
    // The control shows the images skipped between two saves, one less than the stored step: 5
    // gives "4".
    EXPECT_EQ(m.Control(kIdSkipCount).text, "4");
    EXPECT_EQ(m.SelectedFormatIndex(), Format(2));
    // SelectCamera takes a list position from 0, SelectedCamera returns a camera number from 1,
    // and the caption follows the selection.
    m.SelectCamera(1);
    EXPECT_EQ(m.SelectedCamera(), 2);
    EXPECT_EQ(m.Control(kIdCaption).text, "second");
}

TEST_F(AutoDownloadCheck, QtifThenJpegSwitchesBayerSaveAndInfoSave) {
    host_.settings.TextEmbedding = 1;
    auto& m = Opened();
    EXPECT_TRUE(Checked(kIdInfoSave));
    EXPECT_TRUE(Enabled(kIdEditInfo));
    EXPECT_TRUE(Enabled(kIdOption));  // TIFF

    // QTIF forces Bayer Save on and locks it, and it takes Info Save and its edit button away. The
    // forced values are also written to the settings, not just shown.
    m.SelectFormat(Format(kFormatQtif));
    EXPECT_EQ(host_.fileFormat, kFormatQtif);
    EXPECT_TRUE(Checked(kIdBayerSave));
    EXPECT_FALSE(Enabled(kIdBayerSave));
    EXPECT_FALSE(Checked(kIdInfoSave));
    EXPECT_FALSE(Enabled(kIdInfoSave));
    EXPECT_FALSE(Enabled(kIdEditInfo));
    EXPECT_FALSE(Enabled(kIdOption));
    EXPECT_EQ(host_.settings.RawBayerSave, 1);
    EXPECT_EQ(host_.settings.TextEmbedding, 0);
    // Calling back() on an empty container is undefined, so the test stops here if the Bayer
    // choice was never applied to the host.
    ASSERT_FALSE(host_.bayerApplied.empty());
    EXPECT_EQ(host_.bayerApplied.back(), 1);

    // Leaving QTIF undoes the forced Bayer Save in the control, the settings and the host. Info
    // Save becomes available but stays unticked: its earlier tick is not restored.
    m.SelectFormat(Format(3));
    EXPECT_EQ(host_.settings.RawBayerSave, 0);
    EXPECT_EQ(host_.bayerApplied.back(), 0);
    EXPECT_FALSE(Checked(kIdBayerSave));
    EXPECT_TRUE(Enabled(kIdBayerSave));
    EXPECT_TRUE(Enabled(kIdInfoSave));
    EXPECT_FALSE(Checked(kIdInfoSave));
    EXPECT_TRUE(Enabled(kIdOption));
}

TEST_F(AutoDownloadCheck, BayerSaveWithTiffTurnsInfoSaveOff) {
    host_.settings.TextEmbedding = 1;
    auto& m = Opened();
    m.Click(kIdBayerSave);
    EXPECT_EQ(host_.settings.RawBayerSave, 1);
    EXPECT_EQ(host_.bayerApplied.back(), 1);
    EXPECT_FALSE(Checked(kIdInfoSave));
    EXPECT_FALSE(Enabled(kIdInfoSave));
    EXPECT_FALSE(Enabled(kIdEditInfo));
    EXPECT_EQ(host_.settings.TextEmbedding, 0);
    // Unlike under QTIF, the box stays enabled here, so the user can untick it again. Picking
    // another format also unticks it.
    EXPECT_TRUE(Enabled(kIdBayerSave));
    m.SelectFormat(Format(1));
    EXPECT_FALSE(Checked(kIdBayerSave));
}

// "Edit Info" opens the Information Save dialog only while it is enabled:
// with text embedding on, not for QTIF, RAW or Bayer save, and not
// without a camera window.
TEST_F(AutoDownloadCheck, EditInfoOpensTheInformationSaveOnlyWhileEnabled) {
    host_.settings.TextEmbedding = 1;
    auto& m = Opened();
    m.Click(kIdEditInfo);
    EXPECT_EQ(host_.informationEdits, 1);
    EXPECT_EQ(host_.settings.TextEmbedding, 1) << "the dialog itself stores nothing";

    // A click on a disabled control does nothing, so the count of opened dialogs stays at 1
    // through both formats.
    for (int32_t format : {kFormatQtif, kFormatRaw}) {
        m.SelectFormat(Format(format));
        m.Click(kIdEditInfo);
    }
    EXPECT_EQ(host_.informationEdits, 1);
    m.SelectFormat(Format(kFormatTiff));
    // The formats above turned Info Save off, and returning to TIFF does not tick it. This click
    // does, which enables the edit button again.
    m.Click(kIdInfoSave);
    ASSERT_TRUE(Enabled(kIdEditInfo));
    m.Click(kIdEditInfo);
    EXPECT_EQ(host_.informationEdits, 2);

    host_.window = false;
    // The window was removed directly in the host, so the model has to work out its control states
    // again before the click.
    m.UpdateControls();
    m.Click(kIdEditInfo);
    EXPECT_EQ(host_.informationEdits, 2);
}

TEST_F(AutoDownloadCheck, SubFolderControlsFollowCreateSubfolderAndSameAsFilename) {
    host_.settings.CreateSubfolder = 0;
    host_.settings.SubfolderSameAsFilename = 0;
    auto& m = Opened();
    for (int id : {kIdSubfolderName, kIdSameAsFilename, kIdSubfolderSequence}) EXPECT_FALSE(m.Control(id).shown);
    // This click comes first because the Same As Filename box is hidden until subfolders are
    // switched on. Once both are on, the name and sequence controls remain visible but are
    // disabled.
    m.Click(kIdCreateSubfolder);
    m.Click(kIdSameAsFilename);
    EXPECT_EQ(host_.settings.CreateSubfolder, 1);
    EXPECT_EQ(host_.settings.SubfolderSameAsFilename, 1);
    for (int id : {kIdSubfolderName, kIdSameAsFilename, kIdSubfolderSequence}) EXPECT_TRUE(m.Control(id).shown);
    EXPECT_TRUE(Enabled(kIdSameAsFilename));
    EXPECT_FALSE(Enabled(kIdSubfolderName));
    EXPECT_FALSE(Enabled(kIdSubfolderSequence));

    // "Add caption" off disables the caption edit and keeps the caption.
    host_.settings.CaptionAddOnFilename = 1;
    m.UpdateControls();
    EXPECT_TRUE(Enabled(kIdCaption));
    m.Click(kIdAddCaption);
    EXPECT_FALSE(Enabled(kIdCaption));
    EXPECT_EQ(m.Control(kIdCaption).text, "first");
}

TEST_F(AutoDownloadCheck, TextChecksRefuseTheirCharactersAndStoreAtOnce) {
    auto& m = Opened();
    // A refused text shows an error box and the control goes back to the stored caption. An
    // accepted one is stored under the selected camera's number without waiting for OK.
    m.EditText(kIdCaption, "a/b");
    EXPECT_EQ(host_.boxes.Boxes().back().text,
              "A caption can't contain any of the following characters:\n       \\/:*?\"<>|");
    EXPECT_EQ(host_.boxes.Boxes().back().style & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(m.Control(kIdCaption).text, "first");
    m.EditText(kIdCaption, "take two");
    EXPECT_EQ(host_.scenes[1], "take two");

    // A semicolon is refused in a path just like a bar, with the same message, and the stored
    // folder stays.
    for (const char* bad : {"/data;x", "/data|x"}) {
        m.EditText(kIdSavePath, bad);
        EXPECT_EQ(host_.boxes.Boxes().back().text,
                  "A path name can't contain any of the following characters:\n       *?<>|");
        EXPECT_EQ(m.Control(kIdSavePath).text, "/data/shots");
    }
    m.EditText(kIdSavePath, "/data/new");
    EXPECT_EQ(host_.settings.SavePath, "/data/new");

    m.EditText(kIdSubfolderName, "x:y");
    EXPECT_EQ(m.Control(kIdSubfolderName).text, "sub1");
    m.EditText(kIdSubfolderName, "run 3");
    EXPECT_EQ(host_.subfolders[1], "run 3");
    // Four refusals make four boxes: one for the caption, two for the path and one for the
    // subfolder name. The accepted texts add none.
    EXPECT_EQ(host_.boxes.Boxes().size(), 4u);
}

TEST_F(AutoDownloadCheck, SkipCounts) {
    auto& m = Opened();
    // Counts from 0 to 100 are accepted and stored plus one, so "100" becomes 101. Above that,
    // negative, empty, partly numeric and too large for an integer are all refused, leaving the
    // step at 5.
    struct Case {
        const char* text;
        bool accepted;
        int32_t saveStep;
    } cases[] = {
        {"0", true, 1}, {"100", true, 101}, {"101", false, 5}, {"-3", false, 5},
        {"", false, 5}, {"12a", false, 5}, {"99999999999999999999999", false, 5}, {"2147483647", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An accepted row changes the step, so it is set back to 5 for each row; the refused rows
        // rely on that for both the kept step and the "4" shown.
        host_.settings.SaveStep = 5;
        const size_t shown = host_.boxes.Boxes().size();
        m.SkipCountDone(c.text);
        EXPECT_EQ(host_.settings.SaveStep, c.saveStep);
        if (c.accepted) {
            EXPECT_EQ(host_.boxes.Boxes().size(), shown);
        } else {
            ASSERT_EQ(host_.boxes.Boxes().size(), shown + 1);
            EXPECT_EQ(host_.boxes.Boxes().back().text, "Skip Save error !");
            EXPECT_EQ(m.Control(kIdSkipCount).text, "4");
        }
    }
}

TEST_F(AutoDownloadCheck, OkChecksTheFormatAgainstCameraOne) {
    // Ok returns 1 to accept and 0 to refuse. It goes by the first camera even with the second
    // selected: a later list holding just type 18 is accepted for QTIF while camera 2 is still
    // selected.
    host_.types = {16, 21};
    auto& m = Opened();
    m.SelectCamera(1);
    m.SelectFormat(Format(kFormatRaww));
    EXPECT_EQ(m.Ok(), 0);
    EXPECT_EQ(host_.boxes.Boxes().back().text, "This camera is not supporting RAWW Format.");
    // The refused format stays chosen, since picking it had already stored it and Ok does not roll
    // it back.
    EXPECT_EQ(host_.fileFormat, kFormatRaww);
    m.SelectFormat(Format(kFormatQtif));
    EXPECT_EQ(m.Ok(), 0);
    EXPECT_EQ(host_.boxes.Boxes().back().text, "This camera is not supporting QTIF Format.");
    host_.types = {18};
    EXPECT_EQ(m.Ok(), 1);
    host_.types = {10};
    EXPECT_EQ(m.Ok(), 0);
    EXPECT_EQ(host_.boxes.Boxes().back().text, "This camera is not supporting QTIF Format.");
    // With no camera there is no type to check QTIF against, and a general save error is shown.
    // Format 1 passes even then.
    host_.types.clear();
    EXPECT_EQ(m.Ok(), 0);
    EXPECT_EQ(host_.boxes.Boxes().back().text, "File save error !");
    m.SelectFormat(Format(1));
    EXPECT_EQ(m.Ok(), 1);
}

TEST_F(AutoDownloadCheck, StoredChoicesStayAndNothingButTheButtonsWorksWithoutWindow) {
    host_.settings.FilenameAddSequenceNumber = 0;
    host_.settings.SaveStepOnOff = 0;
    auto& m = Opened();
    m.Click(kIdFileSequence);
    m.Click(kIdSkipSave);
    EXPECT_EQ(host_.settings.FilenameAddSequenceNumber, 1);
    EXPECT_EQ(host_.settings.SaveStepOnOff, 1);
    EXPECT_TRUE(Enabled(kIdSkipCount));

    // A second host and model are used so that the window is absent from the start, before Open
    // works out the control states.
    ScriptedCheckHost bare;
    bare.window = false;
    AutoDownloadCheckModel none(bare);
    none.Open();
    for (auto id : {kIdCameraList, kIdFormatList, kIdSavePath, kIdBrowse, kIdCaption, kIdAddCaption, kIdEditCaption,
                    kIdFileSequence, kIdCreateSubfolder, kIdOption, kIdBayerSave, kIdInfoSave, kIdEditInfo,
                    kIdSkipSave, kIdSkipCount, kIdSameAsFilename, kIdSubfolderName, kIdSubfolderSequence}) {
        EXPECT_FALSE(none.Control(id).enabled) << id;
    }
    for (int id : {kIdSubfolderName, kIdSameAsFilename, kIdSubfolderSequence}) EXPECT_FALSE(none.Control(id).shown);
}

TEST_F(AutoDownloadCheck, BrowseTakesAnExistingFolderOnly) {
    test::TempFolder folder("browse");
    auto& m = Opened();
    // The path is only put together, not created, so the chooser returns a folder that does not
    // exist. It is refused and the old save path is kept.
    host_.chosenFolder = (folder / "missing").string();
    m.Click(kIdBrowse);
    EXPECT_EQ(host_.boxes.Boxes().back().text, "Folder doesn't exist !");
    EXPECT_EQ(host_.settings.SavePath, "/data/shots");
    EXPECT_EQ(host_.chooserFilter, AutoDownloadCheckModel::kBrowseFilter);
    host_.chosenFolder = folder.Path().string();
    m.Click(kIdBrowse);
    EXPECT_EQ(host_.settings.SavePath, folder.Path().string());
    host_.editedName = "renamed";
    m.Click(kIdEditCaption);
    EXPECT_EQ(host_.edited, 1);
    EXPECT_EQ(m.Control(kIdCaption).text, "renamed") << "the edited scene name shows at once";
    m.Click(kIdOption);
    // A single click leaves 2 here, so this is no click count; it equals the format code selected
    // at opening.
    EXPECT_EQ(host_.optionsOpened, 2);
}

}  // namespace
}  // namespace kdx::viewer
