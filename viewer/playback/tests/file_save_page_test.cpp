// The Data Save page offscreen, driven by control id over scripted cameras:
// typed entries are checked key by key, the Option button runs the format's
// dialog and keeps what it holds, and the Save button's caption follows the
// save engine with the page's timers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "viewer/playback/file_save_page.h"
#include "viewer/playback/save_option_dlgs.h"
#include "viewer/playback/tests/page_host.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_state_button.h"
#include "viewer/shell/prop_sheet.h"

namespace {

using namespace kdx::viewer;
using namespace kdx::viewer::file_save;
using kdx::viewer::test::PageHost;

template <class W>
W* Control(QWidget& page, int id) {
    W* w = page.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Sends one key press per character, so the page can refuse a character before the next one
// arrives.
void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    // Moves the cursor to the end without selecting, so the typed text is appended: "/x" typed
    // after "/data" gives "/data/x".
    edit->end(false);
    for (QChar ch : text) {
        // The key code can be 0 because QLineEdit inserts the text carried by the event.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
}

class FileSavePageWidgetTest : public zvctest::ScriptedContainerTest {
protected:
    void SetUp() override {
        zvctest::ScriptedContainerTest::SetUp();
        zvctest::ScriptedContainer& c = Open();
        // The camera and settings are in the host before Bind, so the page finds them when it gets
        // its services.
        host_.cameras = {&c};
        host_.settings.CaptionAddOnFilename = 1;
        host_.settings.SavePath = "/data";
        page_.resize(800, 600);
        page_.show();
    }
    void Bind() {
        CKDXPropFileSave::Services s;
        s.page = &host_;
        s.options = &options_;
        // Replaces the blocking dialog loop: the dialog is shown, answer_ works its controls, and
        // control returns at once. The result is 1 however the dialog was closed, including by
        // reject().
        s.runModal = [this](QDialog& dialog) {
            dialog.show();
            if (answer_) answer_(dialog);
            return 1;
        };
        page_.SetServices(std::move(s));
    }

    PageHost host_;
    KdxSaveDefaults options_;
    std::function<void(QDialog&)> answer_;
    // Declared last and so destroyed first, while the host and options it was given pointers to
    // still exist.
    CKDXPropFileSave page_;
};

TEST_F(FileSavePageWidgetTest, UnboundPageHasEveryControlOff) {
    EXPECT_EQ(page_.objectName(), "108");
    auto* list = Control<DataComboBox>(page_, kCameraList);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), " No Camera");
    // The host already has a camera here, but without Bind the page can't see it and stays
    // disabled.
    for (int id : {kCameraList, kSave, kSavePath, kFormatList, kOption, kBrowse})
        EXPECT_FALSE(Control<QWidget>(page_, id)->isEnabled()) << id;
    EXPECT_EQ(Control<DataComboBox>(page_, kFormatList)->count(), 8);
    // The item data holds the format's number, which differs from its position: position 3 carries
    // 12.
    EXPECT_EQ(Control<DataComboBox>(page_, kFormatList)->GetItemData(3), 12);
    page_.OnSave();  // nothing bound: nothing happens
}

TEST_F(FileSavePageWidgetTest, ControlsCarryTheirToolTips) {
    const std::pair<int, const char*> tips[] = {{kCameraList, "Select cameras"},
                                                {kSavePath, "File save location input box"},
                                                {kBrowse, "Show folder browser"},
                                                {kSceneName, "Caption input box"},
                                                {kEditCaptions, "Show Caption editor"},
                                                {kShowInfo, "Show information on picture On/Off"},
                                                {kOption, "Show format option dialog"},
                                                {kSave, "Save image files"}};
    // The tips are present although this test never calls Bind.
    for (auto [id, tip] : tips) EXPECT_EQ(Control<QWidget>(page_, id)->toolTip().toStdString(), tip) << id;
    EXPECT_TRUE(Control<QWidget>(page_, kFormatList)->toolTip().isEmpty());
}

TEST_F(FileSavePageWidgetTest, TypedEntriesAreCheckedKeyByKey) {
    Bind();
    auto* scene = Control<QLineEdit>(page_, kSceneName);
    // Enabled because SetUp turned CaptionAddOnFilename on; otherwise the typing below would prove
    // nothing.
    ASSERT_TRUE(scene->isEnabled());
    Type(scene, "ab");
    char text[300] = {};
    container_->GetSceneName(text);
    EXPECT_STREQ(text, "ab");
    Type(scene, "|");
    // The refused key leaves the earlier "ab" in place and gives one message.
    EXPECT_EQ(scene->text(), "ab");
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(scene->maxLength(), 64);

    auto* path = Control<QLineEdit>(page_, kSavePath);
    Type(path, "/x");
    EXPECT_EQ(host_.settings.SavePath, "/data/x");
    // The refused key must change neither the visible text nor the stored path.
    Type(path, ";");
    EXPECT_EQ(path->text(), "/data/x");
    EXPECT_EQ(host_.settings.SavePath, "/data/x");
}

TEST_F(FileSavePageWidgetTest, OptionButtonRunsTheFormatDialogAndKeepsItsValues) {
    Bind();
    auto* formats = Control<DataComboBox>(page_, kFormatList);
    // Changing the index is enough to run the page's format handler through the combo's signal, as
    // a user's choice would.
    formats->setCurrentIndex(1);  // TIFF
    EXPECT_EQ(host_.format, kFormatTiff);
    auto* option = Control<QPushButton>(page_, kOption);
    ASSERT_TRUE(option->isEnabled());
    // Has to be set before the click, since the dialog opens and closes within click().
    answer_ = [](QDialog& dialog) {
        Control<QRadioButton>(dialog, CKDXTiffOptionDlg::kDepth16)->click();
        Control<QPushButton>(dialog, 1)->click();
    };
    option->click();
    EXPECT_EQ(options_.TiffDepth, 16);

    formats->setCurrentIndex(2);  // JPEG: the slider's value stays even on Escape
    answer_ = [](QDialog& dialog) {
        // Only the slider is moved and no button is pressed, so the value 40 has to be kept
        // without a confirmation.
        Control<QSlider>(dialog, CKDXJpegOptionDlg::kQualitySlider)->setValue(40);
        dialog.reject();
    };
    option->click();
    EXPECT_EQ(options_.JpegQuality, 40);

    formats->setCurrentIndex(0);  // BMP has no options
    EXPECT_FALSE(option->isEnabled());
}

TEST_F(FileSavePageWidgetTest, SaveCaptionFollowsTheEngineWithTheTimers) {
    Bind();
    auto* save = Control<StateTextButton>(page_, kSave);
    // Each busy state runs its own timer. Entering Downloading has to stop the Setup timer, and
    // Idle has to stop the Downloading one, or an old timer would keep running in the new state.
    page_.SetSaveButtonState(SaveButtonState::Setup);
    EXPECT_EQ(save->StateText(), "Setup");
    EXPECT_EQ(save->StateColor(), QColor(0x7F, 0x7F, 0x7F));
    EXPECT_TRUE(page_.TimerActive(CKDXPropFileSave::kTimerSetup));
    page_.SetSaveButtonState(SaveButtonState::Downloading);
    EXPECT_EQ(save->StateText(), "Downloading");
    EXPECT_EQ(save->StateColor(), QColor(0, 0, 0xC8));
    EXPECT_FALSE(page_.TimerActive(CKDXPropFileSave::kTimerSetup));
    EXPECT_TRUE(page_.TimerActive(CKDXPropFileSave::kTimerDownloading));
    page_.SetSaveButtonState(SaveButtonState::Idle);
    EXPECT_EQ(save->StateText(), "Save");
    EXPECT_FALSE(page_.TimerActive(CKDXPropFileSave::kTimerDownloading));

    // The control sheet hosts this page in slot 1.
    CKDXPropSheet sheet(QStringLiteral("Control"), nullptr);
    auto* page = new CKDXPropFileSave;
    sheet.AddPage(page, QStringLiteral("Data Save"));
    // GetPage counts from 0, so the first page added is page 0.
    EXPECT_EQ(sheet.GetPage(0), page);
}

}  // namespace
