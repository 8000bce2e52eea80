// The camera pop-up menu built from a camera's lists, without widgets.
#include <gtest/gtest.h>

#include "viewer/camera/camera_menu_model.h"
#include "viewer/shell/ui_labels.h"

namespace {

using namespace kdx::viewer;

// Checks how BuildCameraMenu turns a plain CameraMenuSource into items with texts, command ids,
// check marks and greying. Camera() gives each test a fresh source, the test changes the fields it
// is about, and then it builds one submenu or the whole menu. Ids() and Sub() pick out of the
// result what is compared. Camera() also switches the labels to English, so it has to run before a
// menu is built whose texts are compared.
CameraMenuSource Camera() {
    SetUiLabelsEnglish();
    CameraMenuSource s;
    CAMERA_PARAMS& p = s.params;
    p.RecordRateCount = 3;
    p.RecordRateList[0] = 60;
    p.RecordRateList[1] = 125;
    p.RecordRateList[2] = 250;
    p.RecordRate = 125;
    p.ResolutionCount = 1;
    // Two numbers share one value, 64 in the upper 16 bits and 32 in the lower, which gives
    // 0x400020.
    p.ResolutionList[0] = p.Resolution = (64 << 16) | 32;
    p.ShutterSpeedCount = 2;
    p.ShutterSpeedList[0] = 125;
    p.ShutterSpeedList[1] = 500;
    p.ShutterSpeed = 500;
    p.TriggerModeCount = 3;
    p.TriggerModeList[0] = 0;
    p.TriggerModeList[1] = 0x1000000;
    p.TriggerModeList[2] = 0x3000000;
    p.TriggerMode = 0;
    return s;
}

// Searches the top level only and returns the first match. The reference points into the menu
// passed in, so that menu must outlive it. A missing text records a failure and yields a static
// empty item, which lets the caller carry on without a dangling reference.
const MenuItem& Sub(const MenuItems& menu, const std::string& text) {
    for (const MenuItem& item : menu)
        if (item.text == text) return item;
    static const MenuItem none;
    ADD_FAILURE() << "no " << text;
    return none;
}

std::vector<UINT> Ids(const MenuItems& items) {
    std::vector<UINT> ids;
    for (const MenuItem& i : items) ids.push_back(i.id);
    return ids;
}

TEST(CameraMenuModelTest, FrameRateItemsFollowTheVariableEntry) {
    CameraMenuSource s = Camera();
    MenuItems rates = BuildCameraMenu(s, kMenuFrameRate);
    EXPECT_EQ(Ids(rates), (std::vector<UINT>{0xA600, 0xA601, 0xA602}));
    EXPECT_EQ(rates[1].text, " 125 fps");
    EXPECT_TRUE(rates[1].checked);
    // The variable entry goes in front and shifts the rates by one, so 60 fps moves from 0xA600 to
    // 0xA601.
    s.params.HaveVariable = 1;
    rates = BuildCameraMenu(s, kMenuFrameRate);
    EXPECT_EQ(Ids(rates), (std::vector<UINT>{0xA600, 0xA601, 0xA602, 0xA603}));
    EXPECT_EQ(rates[0].text, " Variable");
    EXPECT_EQ(rates[1].text, " 60 fps");
    // With the piezo word only rates above 124 are offered; they keep their index.
    s.piezo = true;
    rates = BuildCameraMenu(s, kMenuFrameRate);
    // 60 fps held 0xA601, so that id is the gap. Variable stays at 0xA600, and 125 just passes the
    // limit.
    EXPECT_EQ(Ids(rates), (std::vector<UINT>{0xA600, 0xA602, 0xA603}));
}

TEST(CameraMenuModelTest, TriggerMenuOffersEachRandomNumber) {
    CameraMenuSource s = Camera();
    s.params.RandomTriggerNumberCount = 2;
    s.params.RandomTriggerNumberList[0] = 10;
    s.params.RandomTriggerNumberList[1] = 20;
    // This is the listed mode 0x3000000 plus 0x14, which is 20, so the second random number is the
    // current one.
    s.params.TriggerMode = 0x3000014;
    const MenuItems items = BuildCameraMenu(s, kMenuTrigger);
    // The two plain modes keep one item each and the random mode becomes one item per number, 2 +
    // 2 = 4.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].text, "Start");
    EXPECT_EQ(items[2].text, "Random 10");
    EXPECT_EQ(items[3].text, "Random 20");
    EXPECT_EQ(items[3].id, 0xA903u);
    EXPECT_FALSE(items[2].checked);
    EXPECT_TRUE(items[3].checked);
}

TEST(CameraMenuModelTest, ShutterMenuNamesTheFirstEntryOneFrame) {
    CameraMenuSource s = Camera();
    MenuItems items = BuildCameraMenu(s, kMenuShutter);
    ASSERT_EQ(items.size(), 2u);
    // The first entry holds 125 but is shown as one frame, while the second shows its own number.
    EXPECT_EQ(items[0].text, " 1/frame sec");
    EXPECT_EQ(items[1].text, " 1/500 sec");
    EXPECT_TRUE(items[1].checked);
    // Auto exposure adds an item in front, so 500 moves from index 1 to index 2 and its id becomes
    // 0xA702. It loses its check mark although ShutterSpeed is still 500.
    s.ex.HaveAutoExposure = 1;
    s.ex.AutoExposure = 1;
    items = BuildCameraMenu(s, kMenuShutter);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, " Auto Exposure");
    EXPECT_TRUE(items[0].checked);
    EXPECT_FALSE(items[2].checked) << "auto exposure is on";
    EXPECT_EQ(items[2].id, 0xA702u);
}

TEST(CameraMenuModelTest, SensitivityCommandsCarryTheGainValue) {
    CameraMenuSource s = Camera();
    s.params.HaveGainLevel = 1;
    s.params.GainLevel = 2;
    s.gains = {0, 2, 4};
    const MenuItems items = BuildCameraMenu(s, kMenuSensitivity);
    // The gain is added to 0xAA00 in place of the index, so gain 4 at index 2 gives 0xAA04.
    EXPECT_EQ(Ids(items), (std::vector<UINT>{0xAA00, 0xAA02, 0xAA04}));
    EXPECT_EQ(items[0].text, " default");
    EXPECT_EQ(items[1].text, " x 2 (+6db)");
    EXPECT_TRUE(items[1].checked);
}

TEST(CameraMenuModelTest, WholeMenuOfALiveCameraEndsWithMore) {
    CameraMenuSource s = Camera();
    const MenuItems menu = BuildCameraMenu(s, kMenuWhole);
    ASSERT_EQ(menu.size(), 15u);
    EXPECT_EQ(menu.back().text, "More...");
    EXPECT_EQ(menu.back().id, 0xAE00u);
    EXPECT_TRUE(Sub(menu, "Frame Rate").enabled);
    // Unsupported lists grey their item and show one checked entry.
    const MenuItem& gain = Sub(menu, "Sensitivity");
    EXPECT_FALSE(gain.enabled);
    // The size is asserted first because the next lines index into the submenu.
    ASSERT_EQ(gain.sub.size(), 1u);
    EXPECT_EQ(gain.sub[0].text, " default");
    EXPECT_TRUE(gain.sub[0].checked);
    const MenuItem& partition = Sub(menu, "Partition");
    EXPECT_FALSE(partition.enabled);
    EXPECT_EQ(partition.sub[0].text, " Disable");
}

TEST(CameraMenuModelTest, WholeMenuOfACameraNotLiveGreysTheSettings) {
    CameraMenuSource s = Camera();
    s.live = false;
    s.ex.HavePartition = 1;
    s.ex.PartitionInfo[0] = 64;  // the most it could hold
    s.ex.PartitionBlockCount = 2;
    // The current partition counts from 1, so 2 checks the item at index 1. The submenu's length
    // follows the block count of 2, not the 64 above.
    s.ex.Partition = 2;
    const MenuItems menu = BuildCameraMenu(s, kMenuWhole);
    ASSERT_EQ(menu.size(), 14u) << "no More...";
    for (const char* text : {"Frame Rate", "Shutter", "Resolution", "Trigger", "Sensitivity", "Gamma"})
        EXPECT_FALSE(Sub(menu, text).enabled) << text;
    const MenuItem& partition = Sub(menu, "Partition");
    EXPECT_TRUE(partition.enabled) << "greyed only while busy";
    ASSERT_EQ(partition.sub.size(), 2u);
    EXPECT_EQ(partition.sub[1].text, "Partition 002");
    EXPECT_TRUE(partition.sub[1].checked);
    EXPECT_TRUE(Sub(menu, "Zoom Scale").enabled);
    s.busy = true;
    // The menu is a snapshot of its source, so it has to be built again after busy changes. The
    // temporary menu lives until the end of this statement, which keeps the reference from Sub()
    // valid.
    EXPECT_FALSE(Sub(BuildCameraMenu(s, kMenuWhole), "Partition").enabled);
}

TEST(CameraMenuModelTest, ZoomAndLutItems) {
    CameraMenuSource s = Camera();
    s.zoomRate = 1.5;
    s.lutGamma = 0.7;
    s.lutContrast = -20;
    const MenuItems zoom = BuildCameraMenu(s, kMenuZoom);
    ASSERT_EQ(zoom.size(), 10u);
    EXPECT_EQ(zoom[4].text, "150%");
    EXPECT_TRUE(zoom[4].checked);
    const MenuItems gamma = BuildCameraMenu(s, kMenuLutGamma);
    ASSERT_EQ(gamma.size(), 7u);
    EXPECT_EQ(gamma[6].text, "0.4");
    // 0.7 at index 3 and 0.4 at index 6 fit steps of 0.1 downwards.
    EXPECT_TRUE(gamma[3].checked);
    const MenuItems contrast = BuildCameraMenu(s, kMenuLutContrast);
    EXPECT_EQ(contrast[1].text, "-20");
    EXPECT_TRUE(contrast[1].checked);
    // Three places after -20 comes +10, in steps of 10, and positive values carry their sign.
    EXPECT_EQ(contrast[4].text, "+10");
}

}  // namespace
