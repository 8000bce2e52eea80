// The automatic-download dialogs headless, driven by control id.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "viewer/camera/auto_download_class.h"
#include "viewer/shell/auto_download_dlg.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/tests/scripted_auto_download_host.h"

namespace kdx::viewer {
namespace {

// Real dialog widgets are found by control id and clicked or edited as a user would, then the
// widgets and the settings behind them are checked. The setup dialog hands its ticks over when
// StoreInto is called, while the check dialog writes to the scripted host as soon as a control
// changes. Picks and finished edits are emitted by hand, because Qt sends neither activated nor
// editingFinished when code sets an index or a text. Button 1 accepts a dialog and button 2
// rejects it.
TEST(AutoDownloadSetupDialog, TypeTwentyShowsOtherAndOkStoresIt) {
    KdxSettings settings;
    settings.AutoDownloadOther = 0;
    CKDXAutoDownloadSetupDlg dlg(20, settings);
    auto* other = FindControl<QCheckBox>(&dlg, kIdSetupOther);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->isHidden());
    EXPECT_TRUE(FindControl<QCheckBox>(&dlg, kIdSetupPci)->isHidden());
    EXPECT_TRUE(FindControl<QCheckBox>(&dlg, kIdSetupBrenta)->isHidden());
    other->click();
    FindControl<QPushButton>(&dlg, 1)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    dlg.StoreInto(settings);
    EXPECT_EQ(settings.AutoDownloadOther, 1);
    // The class rule that shows the download timeline agrees: a type-20
    // camera with "Other" ticked downloads automatically.
    settings.AutoDownloadEnable = 1;
    EXPECT_TRUE(AutoDownloadOn(settings, 20));
}

class AutoDownloadCheckDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The stored step is one more than the skip count shown, so 1 stands for a count of 0.
        // Text embedding on makes Info Save start ticked.
        host_.settings.SaveStep = 1;
        host_.settings.TextEmbedding = 1;
        host_.settings.CreateSubfolder = 0;
    }
    template <class T>
    T* Get(CKDXAutoDownloadCheckDlg& dlg, int id) {
        // A fatal assertion cannot be used in a function that returns a value, so a missing
        // control is reported with its id before the caller uses the pointer.
        T* control = FindControl<T>(&dlg, id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    ScriptedCheckHost host_;
};

TEST_F(AutoDownloadCheckDialog, FormatChoicesDriveBayerAndInfoSave) {
    CKDXAutoDownloadCheckDlg dlg(host_);
    auto* formats = Get<QComboBox>(dlg, kIdFormatList);
    auto* bayer = Get<QCheckBox>(dlg, kIdBayerSave);
    auto* info = Get<QCheckBox>(dlg, kIdInfoSave);
    EXPECT_EQ(formats->currentText(), " TIFF");
    EXPECT_TRUE(info->isChecked());
    EXPECT_TRUE(Get<QLineEdit>(dlg, kIdSubfolderName)->isHidden());

    // The list position is not the format code: position 7 stores kFormatQtif and position 2
    // further down stores 3.
    formats->setCurrentIndex(7);
    emit formats->activated(7);
    EXPECT_EQ(host_.fileFormat, kFormatQtif);
    EXPECT_TRUE(bayer->isChecked());
    EXPECT_FALSE(bayer->isEnabled());
    EXPECT_FALSE(info->isChecked());
    EXPECT_FALSE(Get<QPushButton>(dlg, kIdOption)->isEnabled());

    // Leaving QTIF unticks Bayer Save and unlocks it. Info Save can be ticked again.
    formats->setCurrentIndex(2);
    emit formats->activated(2);
    EXPECT_EQ(host_.fileFormat, 3);
    EXPECT_FALSE(bayer->isChecked());
    EXPECT_TRUE(bayer->isEnabled());
    EXPECT_TRUE(info->isEnabled());

    // TIFF with Bayer save: Info Save goes off and stays disabled.
    formats->setCurrentIndex(1);
    emit formats->activated(1);
    bayer->click();
    EXPECT_TRUE(bayer->isChecked());
    EXPECT_FALSE(info->isEnabled());
    EXPECT_EQ(host_.settings.TextEmbedding, 0);
}

TEST_F(AutoDownloadCheckDialog, SkipCountAndStopKeepWhatWasStored) {
    CKDXAutoDownloadCheckDlg dlg(host_);
    auto* skipOn = Get<QCheckBox>(dlg, kIdSkipSave);
    auto* count = Get<QLineEdit>(dlg, kIdSkipCount);
    EXPECT_FALSE(count->isEnabled());
    skipOn->click();
    EXPECT_TRUE(count->isEnabled());
    // A negative count is refused and the edit falls back to the stored step less one, 1 - 1 = 0.
    // The accepted 7 below is stored as 8.
    count->setText("-3");
    emit count->editingFinished();
    EXPECT_EQ(host_.boxes.Boxes().back().text, "Skip Save error !");
    EXPECT_EQ(count->text(), "0");
    count->setText("7");
    emit count->editingFinished();
    EXPECT_EQ(host_.settings.SaveStep, 8);

    // Rejecting the dialog takes nothing back, since the switch and the count were stored when
    // they were edited.
    Get<QPushButton>(dlg, 2)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(host_.settings.SaveStepOnOff, 1);
    EXPECT_EQ(host_.settings.SaveStep, 8);
}

TEST_F(AutoDownloadCheckDialog, RawwRefusedForCameraOneStaysOpen) {
    host_.types = {16, 21};
    CKDXAutoDownloadCheckDlg dlg(host_);
    auto* cameras = Get<QComboBox>(dlg, kIdCameraList);
    // The list position counts from 0 and the camera number from 1, so entry 1 selects camera 2.
    // OK still judges the format by the first camera, type 16 here.
    emit cameras->activated(1);
    EXPECT_EQ(dlg.Model().SelectedCamera(), 2);
    auto* formats = Get<QComboBox>(dlg, kIdFormatList);
    emit formats->activated(5);
    Get<QPushButton>(dlg, 1)->click();
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(host_.boxes.Boxes().back().text, "This camera is not supporting RAWW Format.");
    EXPECT_EQ(host_.fileFormat, kFormatRaww);
}

TEST_F(AutoDownloadCheckDialog, WithoutCameraWindowOnlyOkAndStopWork) {
    // The host must lose its window before the dialog is built, as the control states are checked
    // straight after construction.
    host_.window = false;
    CKDXAutoDownloadCheckDlg dlg(host_);
    for (int id : {kIdCameraList, kIdFormatList, kIdSavePath, kIdBrowse, kIdCaption, kIdAddCaption,
                   kIdEditCaption, kIdFileSequence, kIdCreateSubfolder, kIdOption, kIdBayerSave, kIdInfoSave,
                   kIdEditInfo, kIdSkipSave, kIdSkipCount}) {
        auto* w = FindControl<QWidget>(&dlg, id);
        ASSERT_NE(w, nullptr) << id;
        EXPECT_FALSE(w->isEnabled()) << id;
    }
    EXPECT_TRUE(FindControl<QWidget>(&dlg, kIdSameAsFilename)->isHidden());
    EXPECT_TRUE(Get<QPushButton>(dlg, 1)->isEnabled());
    EXPECT_TRUE(Get<QPushButton>(dlg, 2)->isEnabled());
}

}  // namespace
}  // namespace kdx::viewer
