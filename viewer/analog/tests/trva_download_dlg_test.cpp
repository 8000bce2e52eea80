// The TRVA Download dialog offscreen, driven by control id, over camera
// recordings bound to the scripted camera module: the display range turned
// back into inner frames, the source boxes by camera model, and what each
// camera downloads for one camera and for all.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <vector>

#include "recording_container/tests/support/scripted_container.h"
#include "viewer/analog/graph_panels/frame_range_bar.h"
#include "viewer/analog/trva_download_dlg.h"
#include "viewer/analog/trva_download_dlg_logic.h"
#include "viewer/shell/control_id.h"

namespace kdx::viewer {
namespace {

using Dlg = CKDXTrvaDownloadDlg;
using zvctest::ScriptedContainer;

FRAME_PARAMS Frames(int start, int end, int areaStart, int areaEnd, int current, int trigger, int key) {
    FRAME_PARAMS f{};
    f.Start = start;
    f.End = end;
    f.Total = end - start + 1;
    f.AreaStart = areaStart;
    f.AreaEnd = areaEnd;
    f.AreaTotal = areaEnd - areaStart + 1;
    f.Current = current;
    f.Trigger = trigger;
    f.Key = key;
    return f;
}

TEST(TrvaDownloadFrames, DisplayRangesConvertWithoutAFrameZero) {
    struct Case {
        FRAME_PARAMS display, inner;
    };
    const Case cases[] = {
        // Crossing the trigger: -5 .. 5 from -10 is inner 5 .. 14.
        {Frames(-10, 20, -5, 5, 1, 1, -3), Frames(0, 29, 5, 14, 10, 10, 7)},
        // All before the trigger.
        {Frames(-30, -1, -20, -10, -15, 1, 1), Frames(0, 29, 10, 20, 15, 30, 30)},
        // All after: no frame to skip.
        {Frames(5, 40, 5, 40, 10, 1, 1), Frames(0, 35, 0, 35, 5, -4, -4)},
    };
    for (const Case& c : cases) {
        const FRAME_PARAMS f = Dlg::DisplayToInnerFrames(c.display);
        SCOPED_TRACE(c.display.Start);
        EXPECT_EQ(f.Start, c.inner.Start);
        EXPECT_EQ(f.End, c.inner.End);
        EXPECT_EQ(f.Total, c.inner.Total);
        EXPECT_EQ(f.AreaStart, c.inner.AreaStart);
        EXPECT_EQ(f.AreaEnd, c.inner.AreaEnd);
        EXPECT_EQ(f.AreaTotal, c.inner.AreaTotal);
        EXPECT_EQ(f.Current, c.inner.Current);
        EXPECT_EQ(f.Trigger, c.inner.Trigger);
        EXPECT_EQ(f.Key, c.inner.Key);
    }
    // The camera with the fewest frames, counts compared unsigned.
    EXPECT_EQ(FewestFramesCamera({}), 0);
    EXPECT_EQ(FewestFramesCamera({100, 50, 50, 70}), 2);
    EXPECT_EQ(FewestFramesCamera({-1, 30}), 2);
}

class TrvaDownloadDlgTest : public zvctest::ScriptedContainerTest {
protected:
    void TearDown() override {
        more_.clear();
        zvctest::ScriptedContainerTest::TearDown();
    }

    // Camera n of `kind` with TRVA on or off and its recorded frames.
    ScriptedContainer& AddCamera(int n, int kind, bool trva, const FRAME_PARAMS& inner) {
        scripted::Camera(n).Property(CP_DEVICE_TYPE, kind).Property(CP_MAX_FRAME, inner.End + 1);
        ScriptedContainer* c = nullptr;
        if (n == 1) {
            c = &Open();
        } else {
            more_.push_back(std::make_unique<ScriptedContainer>());
            c = more_.back().get();
            EXPECT_EQ(c->Init(owner_.Hwnd(), 0), 1);
            EXPECT_EQ(c->InitCamera(n), 1);
        }
        CAMERA_PARAMS& p = c->Camera().Params();
        CAMERA_PARAMS_EX& x = c->Camera().ParamsEx();
        p.HaveTRVA = p.HaveIRIG = p.EnableTRVA = p.EnableIRIG = trva ? 1 : 0;
        x.HaveTRVA = x.HaveIRIG = x.EnableTRVA = x.EnableIRIG = trva ? 1 : 0;
        c->SetMovieRecordRate(1000);
        c->SetInnerFrame(inner);
        cameras_.push_back(c);
        return *c;
    }

    TrvaDownloadCameras Cameras() {
        return {[this] { return static_cast<int>(cameras_.size()); },
                [this](int n) -> CZvcDataFromCamera* {
                    return n >= 1 && n <= static_cast<int>(cameras_.size()) ? cameras_[n - 1] : nullptr;
                }};
    }

    static QLineEdit& Edit(Dlg& dialog, int id) { return *FindControl<QLineEdit>(&dialog, id); }
    static void Type(Dlg& dialog, int id, int value) {
        QLineEdit& edit = Edit(dialog, id);
        edit.setText(QString::number(value));
        emit edit.editingFinished();
    }

    std::vector<std::unique_ptr<ScriptedContainer>> more_;
    std::vector<ScriptedContainer*> cameras_;
};

TEST_F(TrvaDownloadDlgTest, OneCameraDownloadsTheChosenRange) {
    ScriptedContainer& camera = AddCamera(1, 20, true, Frames(0, 99, 0, 99, 0, 20, 20));
    Dlg dialog(nullptr, Cameras());
    dialog.cameraNumber = 1;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.objectName(), "243");
    auto* combo = FindControl<QComboBox>(&dialog, Dlg::IDC_CAMERA);
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), " Camera No. 001");
    EXPECT_EQ(Edit(dialog, CKDXFrameRangeBar::IDC_START_EDIT).text(), "-20");
    EXPECT_EQ(Edit(dialog, CKDXFrameRangeBar::IDC_END_EDIT).text(), "80");
    // A four-input model: every source shown checked, Multi chosen.
    for (int id : {Dlg::IDC_ANALOG_A, Dlg::IDC_ANALOG_B, Dlg::IDC_ANALOG_C, Dlg::IDC_ANALOG_D, Dlg::IDC_DIGITAL}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(FindControl<QCheckBox>(&dialog, id)->isEnabled());
        EXPECT_TRUE(FindControl<QCheckBox>(&dialog, id)->isChecked());
    }
    EXPECT_TRUE(FindControl<QRadioButton>(&dialog, Dlg::IDC_MULTI)->isChecked());
    EXPECT_FALSE(FindControl<QRadioButton>(&dialog, Dlg::IDC_SEPARATE)->isChecked());

    Type(dialog, CKDXFrameRangeBar::IDC_START_EDIT, -5);
    Type(dialog, CKDXFrameRangeBar::IDC_END_EDIT, 5);
    FindControl<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const FRAME_PARAMS got = camera.GetTrvaIrigDownloadedFrame();
    EXPECT_EQ(got.Start, 15);
    EXPECT_EQ(got.End, 24);
}

TEST_F(TrvaDownloadDlgTest, TwoInputModelsAndCamerasWithoutTrva) {
    scripted::Reset(2);
    AddCamera(1, 11, true, Frames(0, 49, 0, 49, 0, 10, 10));
    ScriptedContainer& plain = AddCamera(2, 20, false, Frames(0, 49, 0, 49, 0, 10, 10));
    Dlg dialog(nullptr, Cameras());
    dialog.cameraNumber = 1;
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.FourAnalogChannels());
    for (int id : {Dlg::IDC_ANALOG_C, Dlg::IDC_ANALOG_D}) {
        EXPECT_FALSE(FindControl<QCheckBox>(&dialog, id)->isEnabled());
        EXPECT_FALSE(FindControl<QCheckBox>(&dialog, id)->isChecked());
    }
    EXPECT_TRUE(FindControl<QCheckBox>(&dialog, Dlg::IDC_ANALOG_A)->isChecked());
    EXPECT_TRUE(FindControl<QPushButton>(&dialog, 1)->isEnabled());

    // Camera 2 has no TRVA: range and OK off, nothing is downloaded.
    auto* combo = FindControl<QComboBox>(&dialog, Dlg::IDC_CAMERA);
    combo->setCurrentIndex(combo->findData(2));
    EXPECT_EQ(dialog.BoundCamera(), &plain);
    EXPECT_FALSE(FindControl<QPushButton>(&dialog, 1)->isEnabled());
    EXPECT_FALSE(Edit(dialog, CKDXFrameRangeBar::IDC_START_EDIT).isEnabled());
    EXPECT_FALSE(FindControl<QCheckBox>(&dialog, Dlg::IDC_ANALOG_A)->isChecked());
    // Not even the default button downloads (each download shows its
    // progress window).
    const int windows = ui_->WindowsCreated();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ui_->WindowsCreated(), windows);
}

TEST_F(TrvaDownloadDlgTest, AllCamerasClipTheTypedRangeToTheirOwnRecording) {
    scripted::Reset(2);
    ScriptedContainer& first = AddCamera(1, 20, true, Frames(0, 99, 0, 99, 0, 20, 20));
    ScriptedContainer& second = AddCamera(2, 20, true, Frames(0, 49, 0, 49, 0, 10, 10));
    Dlg dialog(nullptr, Cameras());
    dialog.cameraNumber = 0;
    dialog.OnInitDialog();
    // The range bar shows the camera with the fewest frames.
    EXPECT_EQ(dialog.BoundCamera(), &second);
    auto* combo = FindControl<QComboBox>(&dialog, Dlg::IDC_CAMERA);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentData().toInt(), 0);
    EXPECT_EQ(Edit(dialog, CKDXFrameRangeBar::IDC_START_EDIT).text(), "-10");
    EXPECT_EQ(Edit(dialog, CKDXFrameRangeBar::IDC_END_EDIT).text(), "40");

    // Edits beyond the bound camera's range are corrected to it by the bar;
    // typed inside it, each camera clips the range to its own frames.
    Type(dialog, CKDXFrameRangeBar::IDC_START_EDIT, -8);
    Type(dialog, CKDXFrameRangeBar::IDC_END_EDIT, 30);
    FindControl<QPushButton>(&dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(first.GetTrvaIrigDownloadedFrame().Start, 12);  // -8 from trigger 20
    EXPECT_EQ(first.GetTrvaIrigDownloadedFrame().End, 49);    // 30 is inner 20 + 29
    EXPECT_EQ(second.GetTrvaIrigDownloadedFrame().Start, 2);
    EXPECT_EQ(second.GetTrvaIrigDownloadedFrame().End, 39);

    // The clipping itself: a range wider than a camera's recording.
    EXPECT_EQ(ClippedInnerRange(Frames(0, 49, 0, 49, 0, 10, 10), 0, -100, 100), std::make_pair(0, 49));
    EXPECT_EQ(ClippedInnerRange(Frames(0, 99, 0, 99, 0, 20, 20), 0, -15, 45), std::make_pair(5, 64));
}

}  // namespace
}  // namespace kdx::viewer
