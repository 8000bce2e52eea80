// The Auto Exposure dialog offscreen over simulated IEEE 1394 cameras read
// through the real plug-in, with the camera window's apply path scripted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include "viewer/camera/ae_dialog.h"
#include "viewer/camera/tests/support/camera_dialog_fixture.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_updown.h"

namespace {

using namespace kdx::viewer;

// Records what the dialog hands to the camera window: camera 0 stands for
// "all cameras".
class RecordingApplyPath : public AeApplyPath {
public:
    bool IsMultiDisplay() const override { return multi; }
    BOOL ApplyCameraParameter(int camera, int id, int value) override {
        // The call is only noted, never passed to a camera, so the simulated cameras keep their
        // settings however often a test presses OK.
        calls.emplace_back(camera, id, value);
        return TRUE;
    }
    BOOL ApplyCameraParameterAll(int id, int value) override {
        calls.emplace_back(0, id, value);
        return TRUE;
    }
    void EnterAreaTool() override { ++areaTools; }

    bool multi = false;
    int areaTools = 0;
    std::vector<std::tuple<int, int, int>> calls;
};

constexpr int kImageWidth = 512;
constexpr int kImageHeight = 256;

class AeDialogTest : public test::CameraDialogTest {
protected:
    void CloseDialog() override { dlg_.reset(); }

    // One camera entry as JSON text. Callers join several with commas, and the count they give
    // Open has to match.
    static std::string Camera(int kind) {
        return R"({ "identity": "0x5036", "kind": )" + std::to_string(kind) +
               R"(, "firmware": 108, "width": 512, "height": 256, "memory_frames": 4 })";
    }
    // The hardware description has to be in place before the host opens its cameras. The dialog
    // looks its camera up through the lambda, by number, rather than holding one. The ASSERTs end
    // only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Open(const std::string& cameras, int count) {
        ASSERT_TRUE(test::BringIeee1394Cameras(dir_.Path() / "hardware.json", cameras, count));
        ASSERT_TRUE(host_->OpenCameras(count));
        CKDXAutoExposureDlg::Services services;
        services.getCamera = [this](int n) { return host_->GetCamera(n); };
        services.applyPath = &path_;
        dlg_ = std::make_unique<CKDXAutoExposureDlg>(services);
    }

    ApplyEdit* Edit(int id) { return FindControl<ApplyEdit>(dlg_.get(), id); }
    int Int(int id) { return Edit(id)->GetInt(); }
    void Step(int spinId, int steps) { FindControl<UpDownControl>(dlg_.get(), spinId)->stepBy(steps); }

    // Declared before dlg_ and so destroyed after it, because the dialog was given a pointer to
    // this object.
    RecordingApplyPath path_;
    std::unique_ptr<CKDXAutoExposureDlg> dlg_;
};

TEST_F(AeDialogTest, ReadsTheCameraAndOkWithoutAChangeAppliesNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(Camera(33), 1));
    // Gives the camera a known shutter limit before the dialog reads it, so that the selected row
    // can be checked by its text, 1/2050, further down.
    ASSERT_EQ(host_->GetCamera(1)->LockCamera()->ExtraCommand(97, 2050), ZVC_SUCCESS);
    ASSERT_EQ(dlg_->OnInitDialog(), 1);
    EXPECT_TRUE(dlg_->Logic().Initialised());
    int w = 0, h = 0;
    dlg_->GetImageSize(w, h);
    EXPECT_EQ(w, kImageWidth);
    EXPECT_EQ(h, kImageHeight);
    // The area fits the image and sits at or after the sensor position.
    int ox = 0, oy = 0;
    dlg_->GetImageOffset(ox, oy);
    EXPECT_LE(Int(1460), kImageWidth);
    EXPECT_LE(Int(1461), kImageHeight);
    EXPECT_GE(Int(1462), ox);
    EXPECT_GE(Int(1463), oy);
    auto* list = FindControl<QListWidget>(dlg_.get(), 1473);
    ASSERT_GT(list->count(), 0);
    EXPECT_TRUE(list->item(0)->text().startsWith("1/"));
    ASSERT_GE(list->currentRow(), 0) << "the camera's shutter limit is selected";
    EXPECT_EQ(list->currentItem()->text(), "1/2050");

    // Control 1 is OK. With nothing edited it sends no call at all, yet it still ends the session,
    // so the logic is no longer initialised and the next showing has to run OnInitDialog.
    FindControl<QPushButton>(dlg_.get(), 1)->click();
    EXPECT_TRUE(path_.calls.empty());
    EXPECT_FALSE(dlg_->Logic().Initialised());
}

TEST_F(AeDialogTest, ACameraWithoutAutoExposureFailsTheInitialisation) {
    ASSERT_NO_FATAL_FAILURE(Open(Camera(21), 1));
    EXPECT_EQ(dlg_->OnInitDialog(), 0);
    EXPECT_FALSE(dlg_->Logic().Initialised());
}

TEST_F(AeDialogTest, OkAppliesTheNineSettingsInOrderToOneCameraOrAll) {
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        // The dialog and both cameras are opened in the first pass and reused in the second. As
        // the recording path changes no camera, the second OnInitDialog reads the same settings as
        // the first.
        if (!dlg_) {
            ASSERT_NO_FATAL_FAILURE(Open(Camera(33) + "," + Camera(34), 2));
        }
        // Assigning in place empties the recorded calls while the address the dialog was given
        // stays valid.
        path_ = RecordingApplyPath{};
        path_.multi = multi;
        dlg_->SetCameraNo(2);
        ASSERT_EQ(dlg_->OnInitDialog(), 1);
        FindControl<QCheckBox>(dlg_.get(), 1294)->toggle();
        auto* list = FindControl<QListWidget>(dlg_.get(), 1473);
        list->setCurrentRow(list->count() - 1);
        // Copied before the click, so the switch that is sent can be compared with the one the
        // camera had.
        const AeSettings read = dlg_->Logic().Originals();
        FindControl<QPushButton>(dlg_.get(), 1)->click();

        const int camera = multi ? 0 : 2;
        const AeSettings& s = dlg_->Logic().Settings();
        EXPECT_EQ(s.on, read.on ? 0 : 1);
        const int limit = dlg_->Logic().ShutterList().back();
        // The order matters here: width, height, x, y, value, range, 71 and the limit come first,
        // and the on switch, 64, goes last. The vectors are compared whole, so an extra, missing
        // or swapped call fails the test.
        std::vector<std::tuple<int, int, int>> want = {
            {camera, 65, s.width}, {camera, 66, s.height}, {camera, 67, s.x},     {camera, 68, s.y},
            {camera, 69, s.value}, {camera, 70, s.range},  {camera, 71, 0},       {camera, 72, limit},
            {camera, 64, s.on},
        };
        EXPECT_EQ(path_.calls, want);
    }
}

TEST_F(AeDialogTest, TheShutterListHoldsEveryRowTheModuleAnswersAndNoMore) {
    // The module lists the shutters not below the record rate: at 50 frames
    // a second every one of its 166 rows, at 2000 a shorter list.
    ASSERT_NO_FATAL_FAILURE(Open(Camera(33), 1));
    const auto cameras = test::SimulatedIeee1394Cameras();
    ASSERT_EQ(cameras.size(), 1u);
    constexpr uint16_t kRecordRateCode = 22;
    struct Case {
        uint32_t rate;
        bool whole;
    } cases[] = {{50, true}, {2000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // The rate is changed in the simulated head behind the dialog's back; the OnInitDialog
        // that follows has to fetch the list anew, or the second case would still see 166 rows.
        cameras[0]->Head().SetValue(kRecordRateCode, c.rate, 0);
        ASSERT_EQ(dlg_->OnInitDialog(), 1);
        const std::vector<int>& list = dlg_->Logic().ShutterList();
        ASSERT_FALSE(list.empty());
        if (c.whole) {
            EXPECT_EQ(list.size(), 166u);
            // The first row is 60 and not 50, as the module's rows need not include the record
            // rate itself; the check below therefore asks for at least the rate.
            EXPECT_EQ(list.front(), 60);
        } else {
            EXPECT_LT(list.size(), 166u);
        }
        EXPECT_GE(list.front(), static_cast<int>(c.rate));
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        EXPECT_EQ(FindControl<QListWidget>(dlg_.get(), 1473)->count(), static_cast<int>(list.size()));
    }
}

TEST_F(AeDialogTest, SpinButtonsKeepTheirRules) {
    ASSERT_NO_FATAL_FAILURE(Open(Camera(33), 1));
    ASSERT_EQ(dlg_->OnInitDialog(), 1);
    int ox = 0, oy = 0;
    dlg_->GetImageOffset(ox, oy);
    struct Case {
        int edit, spin, start, steps, want;
    } cases[] = {
        {1460, 1465, kImageWidth, 1, kImageWidth},  // width at the image width stays
        {1460, 1465, 128, -1, 128},                 // and at 128 stays
        {1460, 1465, 256, 1, 384},
        {1461, 1466, kImageHeight, 1, kImageHeight},
        {1461, 1466, 16, -1, 16},
        {1467, 1471, 255, 1, 255},  // value at 255 up
        {1467, 1471, 10, -1, 9},
        {1468, 1472, 0, -1, 0},  // range at 0 down
        {1468, 1472, 254, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        // Each case starts with the area at the sensor position, so its result does not depend on
        // where an earlier case left the area.
        Edit(1462)->SetInt(ox);
        Edit(1463)->SetInt(oy);
        Edit(c.edit)->SetInt(c.start);
        Step(c.spin, c.steps);
        EXPECT_EQ(Int(c.edit), c.want);
    }
    // The position stops where the area would leave the image, and at the
    // sensor position.
    Edit(1460)->SetInt(kImageWidth - 128);
    // The area is 384 wide and starts 64 in. One step of 64 brings it to 128, and 128 + 384 = 512
    // just reaches the edge; the next step would pass it and is refused. Of the three steps back,
    // two return to the sensor position and the third changes nothing.
    Edit(1462)->SetInt(ox + 64);
    Step(1469, 1);
    EXPECT_EQ(Int(1462), ox + 128) << "the area may reach the image's edge";
    Step(1469, 1);
    EXPECT_EQ(Int(1462), ox + 128);
    for (int i = 0; i < 3; ++i) Step(1469, -1);
    EXPECT_EQ(Int(1462), ox);
    Edit(1461)->SetInt(kImageHeight - 16);
    // Here 16 + 240 = 256 already touches the lower edge, so the very first step down the image is
    // refused.
    Edit(1463)->SetInt(oy + 16);
    Step(1470, 1);
    EXPECT_EQ(Int(1463), oy + 16);
    for (int i = 0; i < 3; ++i) Step(1470, -1);
    EXPECT_EQ(Int(1463), oy);
}

TEST_F(AeDialogTest, DraggedRectanglesBecomeTheArea) {
    ASSERT_NO_FATAL_FAILURE(Open(Camera(33), 1));
    ASSERT_EQ(dlg_->OnInitDialog(), 1);
    int ox = 0, oy = 0;
    dlg_->GetImageOffset(ox, oy);
    // Starts go down to a 64 x 8 grid and sizes go up to multiples of 128 x 16: the first
    // rectangle starts at (70, 13), which becomes (64, 8), and its 100 x 10 becomes 128 x 16.
    // Negative starts become 0. The width stops at 1024, so the 512-pixel image is not the limit
    // at this stage.
    struct Case {
        RECT rect;
        int width, height, x, y;
    } cases[] = {
        {{70, 13, 170, 23}, 128, 16, 64, 8},
        {{170, 23, 70, 13}, 128, 16, 64, 8},  // dragged up and left
        {{0, 0, 1500, 40}, 1024, 48, 0, 0},
        {{-5, -3, 200, 17}, 256, 32, 0, 0},
    };
    for (const Case& c : cases) {
        dlg_->SetAreaFromRect(c.rect);
        const AeSettings& s = dlg_->Logic().Settings();
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        EXPECT_EQ(s.x, c.x + ox);
        EXPECT_EQ(s.y, c.y + oy);
    }
}

TEST_F(AeDialogTest, TheDragButtonClosesAndTheDraggedAreaSurvivesTheNextShowing) {
    ASSERT_NO_FATAL_FAILURE(Open(Camera(33), 1));
    ASSERT_EQ(dlg_->OnInitDialog(), 1);
    dlg_->show();
    auto* list = FindControl<QListWidget>(dlg_.get(), 1473);
    ASSERT_GT(list->count(), 1);
    // Picks a shutter row before the drag button closes the dialog, to show that choices not yet
    // applied are kept in the settings along with the area.
    list->setCurrentRow(1);
    FindControl<QPushButton>(dlg_.get(), 1464)->click();
    EXPECT_EQ(path_.areaTools, 1);
    EXPECT_FALSE(dlg_->isVisible());
    const int limit = dlg_->Logic().ShutterList()[1];
    EXPECT_EQ(dlg_->Logic().Settings().limit, limit);

    // The window's area tool hands the rectangle back and shows the dialog.
    dlg_->SetAreaFromRect(RECT{70, 13, 170, 23});
    // With a dragged area waiting, this call must show the kept settings instead of reading the
    // camera, which was never sent them.
    ASSERT_EQ(dlg_->OnInitDialog(), 1);
    int ox = 0, oy = 0;
    dlg_->GetImageOffset(ox, oy);
    EXPECT_EQ(Int(1460), 128);
    EXPECT_EQ(Int(1461), 16);
    EXPECT_EQ(Int(1462), ox + 64);
    EXPECT_EQ(Int(1463), oy + 8);
    EXPECT_EQ(list->currentRow(), 1);
    FindControl<QPushButton>(dlg_.get(), 1)->click();
    // No camera number was set in this test, and the calls go to camera 1. Positions 0, 2 and 7
    // are the width, x and limit in the order OK sends them.
    ASSERT_EQ(path_.calls.size(), 9u);
    EXPECT_EQ(path_.calls[0], std::make_tuple(1, 65, 128));
    EXPECT_EQ(path_.calls[2], std::make_tuple(1, 67, ox + 64));
    EXPECT_EQ(path_.calls[7], std::make_tuple(1, 72, limit));
    EXPECT_FALSE(dlg_->Logic().MouseSet());

    // Cancel drops a dragged area: the next showing reads the camera again.
    dlg_->SetAreaFromRect(RECT{0, 0, 600, 100});
    FindControl<QPushButton>(dlg_.get(), 2)->click();
    EXPECT_FALSE(dlg_->Logic().MouseSet());
    ASSERT_EQ(dlg_->OnInitDialog(), 1);
    EXPECT_LE(Int(1460), kImageWidth);
}

}  // namespace
