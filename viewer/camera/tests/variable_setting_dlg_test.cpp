// The variable-setting dialogs over the camera window and simulated
// variable-resolution cameras (real module, real camera tables): a setting
// made from a record rate, from a resolution and from a dragged area is
// stored into the cameras' channels, selected and erased.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "camera_control/camera/camera_control.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/tests/support/popup_fixture.h"
#include "viewer/camera/variable_setting_logic.h"
#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/kit_updown.h"

namespace kdx::viewer {
namespace {

class VariableSettingTest : public test::PopupTest {
protected:
    // `count` variable-resolution cameras with a 1024 x 1024 sensor.
    void OpenVariable(int count) {
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        std::string cameras;
        for (int n = 0; n < count; ++n)
            cameras += std::string(n ? "," : "") +
                       R"({ "identity": "0x5036", "kind": 33, "firmware": 108, "width": 1024, "height": 1024,
                            "memory_frames": 4 })";
        ASSERT_TRUE(test::BringIeee1394Cameras(dir_.Path() / "hardware.json", cameras, count));
        ASSERT_NO_FATAL_FAILURE(OpenWindow(count));
        CameraPopupDialogServices s;
        s.frame = [this] { return host_ ? host_->frame : nullptr; };
        s.host = host_.get();
        s.modal = &modal_;
        dialogs_ = MakeQtCameraPopupDialogs(s);
    }
    CZvcDataFromCamera::LockedCamera Control(int n) { return host_->GetCamera(n)->LockCamera(); }
    VariableSettingLogic::Channel Stored(int n, int channel) {
        VariableSettingLogic::Channel c;
        Control(n)->GetVariableSetting(channel, &c.rate, &c.width, &c.height, &c.x, &c.y);
        return c;
    }
    static void Spin(QDialog& d, int id, bool up) { FindControl<UpDownControl>(&d, id)->stepBy(up ? 1 : -1); }
    static void Click(QDialog& d, int id) { FindControl<QPushButton>(&d, id)->click(); }
    static void SelectChannelRow(QDialog& d, int row) {
        auto* list = FindControl<DataListView>(&d, 1383);
        list->clearSelection();
        list->topLevelItem(row)->setSelected(true);
    }
    static std::vector<int> Area(QDialog& d) {
        std::vector<int> out;
        for (int id : {1361, 1362, 1367, 1368}) out.push_back(Text(&d, id).toInt());
        return out;
    }
    // Runs the next dialog with `drive`; the dialog's result.
    template <class Drive>
    void Then(Drive drive) {
        modal_.Then([drive](QDialog& d) {
            d.show();
            drive(d);
            return d.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    }
};

TEST_F(VariableSettingTest, FromARecordRateIntoAChannel) {
    ASSERT_NO_FATAL_FAILURE(OpenVariable(1));
    int maxW = 0, maxH = 0, rate = 0;
    Then([&](QDialog& d) {
        auto* rates = FindControl<QListWidget>(&d, 1357);
        ASSERT_GT(rates->count(), 3);
        // Nothing chosen: no size can be edited or stored.
        EXPECT_FALSE(FindControl<QPushButton>(&d, 1364)->isEnabled());
        EXPECT_FALSE(FindControl<QPushButton>(&d, 1379)->isEnabled());
        rates->setCurrentRow(3);
        rate = rates->currentItem()->text().toInt();
        emit rates->itemDoubleClicked(rates->currentItem());
        Control(1)->GetVariableMaxResolution(rate, &maxW, &maxH);
        EXPECT_EQ(Text(&d, 1358).toInt(), rate);
        EXPECT_EQ(Area(d), (std::vector<int>{maxW, maxH, 0, 0}));
        EXPECT_TRUE(FindControl<QPushButton>(&d, 1364)->isEnabled());
        // The width cannot pass what the camera allows at this rate.
        Spin(d, 1384, true);
        EXPECT_EQ(Text(&d, 1361).toInt(), maxW);
        Spin(d, 1384, false);
        EXPECT_EQ(Text(&d, 1361).toInt(), maxW - 128);
        // Channel 3 is empty: stored without a question.
        SelectChannelRow(d, 2);
        Click(d, 1364);
        EXPECT_TRUE(host_->boxes.Boxes().empty());
        auto* channels = FindControl<DataListView>(&d, 1383);
        EXPECT_EQ(channels->GetItemText(2, 1).toInt(), rate);
        EXPECT_EQ(channels->GetItemText(2, 2).toInt(), maxW - 128);
        // Storing again asks; Cancel keeps the channel.
        Spin(d, 1385, false);
        host_->boxes.Answer(IDCANCEL);
        SelectChannelRow(d, 2);
        Click(d, 1364);
        ASSERT_EQ(host_->boxes.Boxes().size(), 1u);
        EXPECT_EQ(host_->boxes.Boxes()[0].text, "Do you want to overwrite?");
        Click(d, 1);
    });
    EXPECT_EQ(dialogs_->RunVariableRate(1), IDOK);
    const auto stored = Stored(1, 3);
    EXPECT_EQ(stored.rate, rate);
    EXPECT_EQ(stored.width, maxW - 128);
    EXPECT_EQ(stored.height, maxH);
    // The rate carries over: the drag's limits come from the camera.
    int outHeight = 0;
    EXPECT_EQ(dialogs_->GetVariableMaxWidth(16, &outHeight), std::min(1024, [&] {
                  int w = 0;
                  Control(1)->GetVariableMaxWidth(rate, 16, &w);
                  return w;
              }()));
    EXPECT_GE(outHeight, 16);
    int outWidth = 0, expected = 0;
    Control(1)->GetVariableMaxHeight(rate, 128, &expected);
    EXPECT_EQ(dialogs_->GetVariableMaxHeight(128, &outWidth), std::clamp(expected, 16, 1024));
    EXPECT_GE(outWidth, 128);
}

TEST_F(VariableSettingTest, FromADraggedArea) {
    ASSERT_NO_FATAL_FAILURE(OpenVariable(1));
    Then([&](QDialog& d) {
        EXPECT_TRUE(dialogs_->GetActiveVariableArea(nullptr));
        Click(d, 1379);
    });
    Then([&](QDialog& d) {
        // The rectangle's area on the sensor grid.
        EXPECT_EQ(Area(d), (std::vector<int>{256, 16, 64, 48}));
        Click(d, 1);
    });
    // Without a rate the whole sensor may be dragged.
    int outHeight = 0;
    EXPECT_EQ(dialogs_->GetVariableMaxWidth(16, &outHeight), 1024);
    EXPECT_EQ(outHeight, 1024);
    EXPECT_EQ(dialogs_->RunVariableResolution(1), IDCANCEL);
    EXPECT_EQ(Frame().GetToolMode(), 12);
    EXPECT_FALSE(dialogs_->GetActiveVariableArea(nullptr));
    EXPECT_EQ(dialogs_->RunVariableResolutionFromArea(RECT{100, 50, 300, 60}), IDOK);
}

TEST_F(VariableSettingTest, AreaRulesOfTheSpinsAndCentring) {
    ASSERT_NO_FATAL_FAILURE(OpenVariable(1));
    Then([&](QDialog& d) {
        // Left unchecked until a spin moves the area.
        EXPECT_EQ(Area(d), (std::vector<int>{128, 16, 960, 1000}));
        Spin(d, 1386, true);
        EXPECT_EQ(Area(d), (std::vector<int>{128, 16, 896, 1000}));
        Spin(d, 1387, true);
        EXPECT_EQ(Text(&d, 1368).toInt(), 1008);
        Spin(d, 1385, false);  // 16 is the least height
        EXPECT_EQ(Text(&d, 1362).toInt(), 16);
        Click(d, 1);
    });
    EXPECT_EQ(dialogs_->RunVariableResolutionFromArea(RECT{1020, 1010, 1000, 1000}), IDOK);

    Then([&](QDialog& d) {
        FindControl<QCheckBox>(&d, 1294)->setChecked(true);
        EXPECT_EQ(Area(d), (std::vector<int>{384, 112, 320, 456}));
        EXPECT_TRUE(dialogs_->IsVariableOpticalCentred(12));
        // Centred areas follow their size; X and Y spins do nothing.
        Spin(d, 1384, true);
        EXPECT_EQ(Area(d), (std::vector<int>{512, 112, 256, 456}));
        Spin(d, 1386, true);
        EXPECT_EQ(Text(&d, 1367).toInt(), 256);
        // 1024 x 1024 offers only the rates the camera reaches at that size.
        for (int i = 0; i < 8; ++i) Spin(d, 1384, true);
        for (int i = 0; i < 60; ++i) Spin(d, 1385, true);
        EXPECT_EQ(Area(d), (std::vector<int>{1024, 1024, 0, 0}));
        int maxRate = 0;
        Control(1)->GetVariableMaxFrameRate(1024, 1024, &maxRate);
        auto* rates = FindControl<QListWidget>(&d, 1357);
        ASSERT_GT(rates->count(), 0);
        for (int i = 0; i < rates->count(); ++i) EXPECT_LE(rates->item(i)->text().toInt(), maxRate);
        Click(d, 1);
    });
    EXPECT_EQ(dialogs_->RunVariableResolutionFromArea(RECT{0, 0, 384, 100}), IDOK);
}

TEST_F(VariableSettingTest, AllCamerasStoreSelectAndErase) {
    ASSERT_NO_FATAL_FAILURE(OpenVariable(2));
    ASSERT_EQ(Frame().ShowAllCameras(), 1);
    int rate = 0;
    // All cameras (0); the area is dragged on the image.
    Then([&](QDialog& d) { Click(d, 1379); });
    EXPECT_EQ(dialogs_->RunVariableResolution(0), IDCANCEL);
    Then([&](QDialog& d) {
        auto* rates = FindControl<QListWidget>(&d, 1357);
        rates->setCurrentRow(0);
        rate = rates->currentItem()->text().toInt();
        SelectChannelRow(d, 2);
        Click(d, 1364);
        host_->boxes.Answer(IDOK);
        SelectChannelRow(d, 2);
        Click(d, 1365);
        Click(d, 1);
    });
    EXPECT_EQ(dialogs_->RunVariableResolutionFromArea(RECT{0, 0, 256, 64}), IDOK);
    ASSERT_EQ(host_->boxes.Boxes().size(), 1u);
    EXPECT_EQ(host_->boxes.Boxes()[0].text, "Channel No.3 Erase (All Camera).");
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Stored(n, 3).width, 0);
    }

    // Stored into every camera, then selected: the dialog ends.
    Then([&](QDialog& d) {
        SelectChannelRow(d, 4);
        Click(d, 1364);
        SelectChannelRow(d, 4);
        Click(d, 1363);
    });
    dialogs_->RunVariableResolution(0);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const auto c = Stored(n, 5);
        EXPECT_EQ(c.rate, rate);
        EXPECT_EQ(c.width, 256);
        EXPECT_EQ(c.height, 64);
    }
}

}  // namespace
}  // namespace kdx::viewer
