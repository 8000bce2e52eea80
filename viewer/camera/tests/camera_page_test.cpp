// The Camera page offscreen over the camera window of simulated cameras:
// the camera list, enabling by display mode, camera choice, scene names,
// the page's activation, and the apply path reaching one or all cameras.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "viewer/camera/tests/support/camera_page_fixture.h"
#include "viewer/camera/tests/support/scripted_apply_services.h"

namespace {

using namespace kdx::viewer;
using kdx::viewer::test::CameraPageFixture;

// Gives these tests a suite name of their own; the window, page, scripted host and dialogs come
// from the fixture.
class CameraPageTest : public CameraPageFixture {};

// Flattens each entry to "text=data", so that one vector comparison checks the order, the label
// with its leading space and the camera number stored behind it, as in " Camera No. 002=2".
std::vector<std::string> Items(QComboBox* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->itemText(i).toStdString() + "=" + std::to_string(list->itemData(i).toLongLong()));
    return out;
}

// Without the all-cameras entry, position 0 holds camera 1, so here the list index and the camera
// number differ by one; the number has to come from the item data.
TEST_F(CameraPageTest, OneCameraListHasNoAllCamerasEntry) {
    OpenPage(1);
    auto* list = Control<QComboBox>(1000);
    EXPECT_EQ(Items(list), (std::vector<std::string>{" Camera No. 001=1"}));
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(list->isEnabled());
}

TEST_F(CameraPageTest, TwoCamerasListAllCamerasFirstAndChoosingSwitchesTheDisplay) {
    OpenPage(2);
    auto* list = Control<QComboBox>(1000);
    EXPECT_EQ(Items(list), (std::vector<std::string>{" All Cameras=0", " Camera No. 001=1", " Camera No. 002=2"}));

    // With the all-cameras entry in front, position and camera number agree: 0 is all cameras and
    // 2 is camera 2.
    Choose(0);
    EXPECT_TRUE(Frame().IsMultiDisplay());
    EXPECT_FALSE(Control<QLineEdit>(1154)->isEnabled()) << "no scene name in all-camera display";

    // Going back to one camera has to undo both effects of the all-cameras choice, the multiple
    // display and the locked scene name, as well as select the camera.
    Choose(2);
    EXPECT_FALSE(Frame().IsMultiDisplay());
    EXPECT_EQ(Frame().GetCameraNo(), 2);
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_TRUE(Control<QLineEdit>(1154)->isEnabled());
}

TEST_F(CameraPageTest, MemoryDisplayLocksParametersAndRecordButKeepsTheDisplayButtons) {
    OpenPage(1);
    Click(1010);
    EXPECT_EQ(Frame().GetViewMode(), kViewMemory);
    // The parameter lists, the detailed setup, the update from the device and the record button
    // are locked while recorded images are shown.
    for (int id : {1160, 1161, 1162, 1165, 1163, 1164, 1167, 1166, 1168})
        EXPECT_FALSE(Control<QWidget>(id)->isEnabled()) << id;
    // The display buttons must stay usable, because button 1009 below is the way back to live.
    for (int id : {1052, 1009, 1010, 1153, 1323, 1097}) EXPECT_TRUE(Control<QWidget>(id)->isEnabled()) << id;
    EXPECT_TRUE(Control(1010)->isChecked());
    EXPECT_EQ(host_->barMode, 1) << "camera memory on the control bar";

    Click(1009);
    EXPECT_EQ(Frame().GetViewMode(), kViewLive);
    for (int id : {1160, 1165, 1168}) EXPECT_TRUE(Control<QWidget>(id)->isEnabled()) << id;
    // Stop stays disabled even in live display, as no recording has been started.
    EXPECT_FALSE(Control<QWidget>(1169)->isEnabled());
    EXPECT_TRUE(Control(1009)->isChecked());
    EXPECT_FALSE(Control(1010)->isChecked());
}

TEST_F(CameraPageTest, AutoDownloadGroupStaysHiddenWhileItsMarksFollowTheFrame) {
    OpenPage(1);
    Frame().SetLoopRec(1);
    Frame().SetSaveAlert(1);
    // The flags were set on the frame directly, so the page is told to read them again before its
    // marks are checked.
    page_->Logic()->UpdateFromCamera();
    // isHidden() tells that the control itself was hidden; isVisible() would also be false merely
    // because a parent is not shown.
    for (int id : {1118, 1171, 1172, 1173}) EXPECT_TRUE(Control<QWidget>(id)->isHidden()) << id;
    // The automatic download flag was left alone, so its box stays clear while the other two are
    // marked; each box follows its own flag.
    EXPECT_FALSE(Control(1171)->isChecked());
    EXPECT_TRUE(Control(1172)->isChecked());
    EXPECT_TRUE(Control(1173)->isChecked());
}

// Every control with a tip shows its own text, the hidden automatic-download
// boxes included; the controls without one show none.
TEST_F(CameraPageTest, ControlsCarryTheirToolTips) {
    OpenPage(1);
    // An empty string is an expectation too: a tip given to one of those controls fails the test.
    const std::pair<int, const char*> tips[] = {
        {1000, "Select cameras"},
        {1160, "Selectable Frame rate list"},
        {1161, "Selectable Shutter speed list"},
        {1162, "Selectable Resolution list"},
        {1165, "Selectable Trigger mode list"},
        {1163, "Selectable Sensitivity( Gain ) list"},
        {1164, "Selectable Gamma correction list"},
        {1167, "Show more detailed setup dialog"},
        {1062, "Show \"Camera Setup File\" dialog"},
        {1166, "Update all camera parameters from device"},
        {1052, "Click to Snap shot"},
        {1009, "Live image display mode"},
        {1010, "Memory image display mode"},
        {1097, "Show information on picture On/Off"},
        {1171, "Auto download function On/Off"},
        {1172, "Auto restart recording On/Off"},
        {1168, "Record start / Trigger in"},
        {1169, "Stop recording"},
        {1153, ""},
        {1173, ""},
        {1323, ""},
        {1066, ""},
    };
    for (const auto& [id, tip] : tips) EXPECT_EQ(Control<QWidget>(id)->toolTip().toStdString(), tip) << id;
}

TEST_F(CameraPageTest, AutoDownloadBoxesStoreTheSettingAndTheFrameFlagByCameraClass) {
    OpenPage(1);
    host_->settings.AutoDownloadOther = 0;
    Control(1171)->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called by hand once the mark is set.
    // It stores the setting even where the frame flag is held back.
    page_->Logic()->OnAutoDownloadBox(1171);
    EXPECT_EQ(host_->settings.AutoDownloadEnable, 1);
    EXPECT_EQ(Frame().GetAutoDownload(), 0) << "the class of these cameras does not permit it";

    host_->settings.AutoDownloadOther = 1;
    // The box is still checked; only the permission changed. Running the handler again is what
    // carries the mark through to the frame.
    page_->Logic()->OnAutoDownloadBox(1171);
    EXPECT_EQ(Frame().GetAutoDownload(), 1);
}

TEST_F(CameraPageTest, SceneNameGoesToTheChosenCameraCutAt64) {
    OpenPage(2);
    std::array<char, 256> first{}, name{};
    // Camera 1's name is taken before the page writes anything, to compare against at the end.
    host_->GetCamera(1)->GetSceneName(first.data());
    Choose(2);
    // Of the 70 characters 64 must arrive. The 256 byte buffers have room for all 70, so a name
    // left uncut would show as a mismatch and not as an overrun.
    Control<QLineEdit>(1154)->setText(QString(70, 'x'));
    Pump();
    host_->GetCamera(2)->GetSceneName(name.data());
    EXPECT_EQ(std::string(name.data()), std::string(64, 'x'));
    host_->GetCamera(1)->GetSceneName(name.data());
    EXPECT_STREQ(name.data(), first.data()) << "the other camera keeps its name";
}

TEST_F(CameraPageTest, CaptionEditorRenamesEveryCamera) {
    OpenPage(2);
    host_->GetCamera(1)->SetSceneName("first");
    host_->GetCamera(2)->SetSceneName("second");
    // The scripted editor's answer has to be in place before the click, which opens the editor and
    // applies its names by position: the second one goes to camera 2.
    dialogs_.editedNames = {"north", "south"};
    Click(1110);
    EXPECT_EQ(dialogs_.shownNames, (std::vector<std::string>{"first", "second"}));
    std::array<char, 256> name{};
    host_->GetCamera(2)->GetSceneName(name.data());
    EXPECT_STREQ(name.data(), "south");
}

TEST_F(CameraPageTest, LeavingInLiveSwitchesToSnapshotAndReturningRestoresLive) {
    OpenPage(1);
    Click(1009);
    ASSERT_EQ(Frame().GetViewMode(), kViewLive);
    // Leaving and returning belong together: live display is given up for a snapshot here and
    // taken up again by OnSetActive().
    page_->OnKillActive();
    EXPECT_EQ(Frame().GetViewMode(), kViewSnapshot);
    EXPECT_FALSE(host_->iiBarShown);
    page_->OnSetActive();
    EXPECT_EQ(Frame().GetViewMode(), kViewLive);
    EXPECT_TRUE(Control(1009)->isChecked());

    // A refresh of the active page keeps the display the window has.
    Click(1010);
    // No OnKillActive() came before this call, so there is no live display to bring back and the
    // memory display must survive.
    page_->OnSetActive();
    EXPECT_EQ(Frame().GetViewMode(), kViewMemory);
    EXPECT_TRUE(Control(1010)->isChecked());
}

TEST_F(CameraPageTest, DetailedSetupGoesToTheShownCameraOrToAllCameras) {
    OpenPage(2);
    // Stands in for the real sheet and records how often one was run and for which camera.
    test::ScriptedSetupFactory sheets;
    CameraApplyServices services;
    services.detailedSetup = &sheets;
    services.page = page_.get();
    Frame().SetApplyServices(services);

    Choose(2);
    Click(1167);
    EXPECT_EQ(sheets.record.runs, 1);
    EXPECT_EQ(sheets.record.cameraNo, 2);

    // Camera number 0 in the record means all cameras. The run count rising from 1 to 2 shows that
    // this click opened a sheet of its own.
    Choose(0);
    Click(1167);
    EXPECT_EQ(sheets.record.runs, 2);
    EXPECT_EQ(sheets.record.cameraNo, 0);
}

TEST_F(CameraPageTest, TriggerPopupOpensBesideTheTriggerModeButton) {
    OpenPage(1);
    // The cursor lies far off any usual screen on purpose: the page must hand it on unchanged
    // along with the button's rectangle, without clamping it.
    ASSERT_EQ(page_->Logic()->ShowRandomTriggerDlg(POINT{100000, -500}), 1);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    const RECT button = page_->ControlScreenRect(1165);
    EXPECT_EQ(dialogs_.popups[0].which, test::ScriptedPageDialogs::kRandomTrigger);
    EXPECT_EQ(dialogs_.popups[0].button.right, button.right);
    EXPECT_EQ(dialogs_.popups[0].button.top, button.top);
    EXPECT_EQ(dialogs_.popups[0].cursor.x, 100000);
    EXPECT_EQ(dialogs_.popups[0].cursor.y, -500);
}

// Built without the fixture, as no camera window may exist. The page is declared last and so is
// destroyed before the host and timers it was bound to.
TEST(CameraPageUnboundTest, NoCameraWindowLeavesEveryControlDisabled) {
    test::ScriptedCameraHost cameras("/tmp");
    test::ScriptedPageHost host(cameras);
    ManualTimers timers;
    CKDXPropCamera page;
    page.Bind(host, &timers);
    auto* list = FindControl<QComboBox>(&page, 1000);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->itemText(0), QStringLiteral(" No Camera"));
    EXPECT_FALSE(list->isEnabled());
    for (int id : {1160, 1052, 1168, 1169, 1154}) EXPECT_FALSE(FindControl<QWidget>(&page, id)->isEnabled()) << id;
    // click() does nothing on a disabled button, so the host's record mark must stay at 0.
    FindControl<QAbstractButton>(&page, 1168)->click();
    EXPECT_EQ(host.recordMark, 0);
}

}  // namespace
