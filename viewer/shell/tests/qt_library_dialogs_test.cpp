// The viewer's forms of the library dialogs, offscreen and modal: the AVI
// 2.0 option window driven by its logic through controls found by id, a
// codec's configuration box opened from it, and the compression options
// dialog of an AVI save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>

#include "platform/ui_services.h"
#include "recording_container/avi_codec_options.h"
#include "recording_container/avi_codec_registry.h"
#include "recording_container/opendml_avi_option_dlg.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_library_dialogs.h"
#include "viewer/shell/qt_platform_ui_services.h"

namespace {

using kdx::viewer::FindControl;
using Dlg = COpenDMLAviOptionDlg;

// Positions in the codec list: each value serves both as the combo box index a script chooses and
// as the codec number passed to and returned by the option window.
constexpr int kMjpeg = 1;
constexpr int kMpeg4 = 4;

// Runs `script` on the next modal dialog once it is shown.
void WhenShown(std::function<void(QWidget*)> script) {
    // A zero timer fires only when an event loop next runs, and here that is the modal dialog's
    // own loop. So the script has to be queued before the call that opens the dialog, since that
    // call blocks until the dialog closes. The script is captured by value because this function
    // has returned by then.
    QTimer::singleShot(0, [script] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        script(dialog);
    });
}

void Click(QWidget* dialog, int id) {
    // A failed ASSERT returns from this helper only, so the calling script carries on with its
    // next step.
    auto* button = FindControl<QPushButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void Choose(QWidget* dialog, int id, int index) {
    auto* combo = FindControl<QComboBox>(dialog, id);
    ASSERT_NE(combo, nullptr) << id;
    combo->setCurrentIndex(index);
    // Setting the index from code does not raise Qt's activated signal, which is kept for a choice
    // by the user, so it is emitted by hand for whatever listens to it.
    emit combo->activated(index);
}

struct Result {
    // The -1 starts match no result the tests expect, so a codec or quality that was never written
    // shows up as a failure.
    int codec = -1;
    double quality = -1;
    uint32_t state = 0;
};

// Opens the option window and blocks until a script queued with WhenShown closes it. The codec
// state crosses the call as four raw bytes, copied in and out with memcpy, so a state of 9 that
// nobody changes reads back as 9.
Result Show(int codec, double quality, uint32_t state) {
    Result r;
    unsigned char in[4], out[4];
    std::memcpy(in, &state, 4);
    zvcShowOpenDMLAviOptionDlg(0, codec, quality, in, &r.codec, &r.quality, out);
    std::memcpy(&r.state, out, 4);
    return r;
}

class QtLibraryDialogsTest : public ::testing::Test {
protected:
    // Must stay declared before installed_, whose initializer copies this pointer: members are
    // built in declaration order. Both are made afresh for each test.
    std::shared_ptr<kdx::viewer::ScriptedMessageBox> boxes_ = std::make_shared<kdx::viewer::ScriptedMessageBox>();
    kdx::ScopedUiServices installed_{std::make_shared<kdx::viewer::QtPlatformUiServices>(boxes_)};
};

}  // namespace

TEST_F(QtLibraryDialogsTest, AviOptionWindowFollowsItsLogic) {
    // Set at the end of the script. An ASSERT that fails in there leaves only the lambda, so the
    // test body needs this flag to know that every step was reached.
    bool ran = false;
    WhenShown([&](QWidget* dialog) {
        auto* codec = FindControl<QComboBox>(dialog, Dlg::IDC_CODEC);
        auto* bar = FindControl<QScrollBar>(dialog, Dlg::IDC_QUALITY);
        auto* value = FindControl<QLineEdit>(dialog, Dlg::IDC_QUALITY_VALUE);
        ASSERT_TRUE(codec && bar && value);
        EXPECT_EQ(codec->count(), zvc::avi::AviCodecCount());
        EXPECT_EQ(codec->currentIndex(), 0);
        // No compression: nothing to set.
        EXPECT_FALSE(bar->isEnabled());
        EXPECT_FALSE(FindControl<QPushButton>(dialog, Dlg::IDC_CONFIGURE)->isEnabled());

        // Another codec starts from its default quality.
        Choose(dialog, Dlg::IDC_CODEC, kMjpeg);
        EXPECT_TRUE(bar->isEnabled());
        // The default quality is read from the bar, not written here as a number, so the test asks
        // only that the text box agrees with it and that it is below 100, which leaves room to
        // move right.
        const int start = bar->value();
        EXPECT_EQ(value->text().toInt(), start);
        EXPECT_LT(start, 100);

        // Dragging to 95, then a page right, stops at 100.
        bar->setSliderPosition(95);
        EXPECT_EQ(bar->value(), 95);
        EXPECT_EQ(value->text(), "95");
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(bar->value(), 100);
        EXPECT_EQ(value->text(), "100");
        // The page step was cut off at the maximum, and one single step back from 100 gives 99.
        // The value accepted by OK therefore differs from both the drag and the limit.
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        EXPECT_EQ(bar->value(), 99);
        ran = true;
        Click(dialog, IDOK);
    });
    const Result r = Show(0, 1.0, 0);
    ASSERT_TRUE(ran);
    EXPECT_EQ(r.codec, kMjpeg);
    // The bar counts in percent and the result is a fraction: 99 comes back as 0.99.
    EXPECT_DOUBLE_EQ(r.quality, 0.99);

    // Cancel gives the inputs back.
    WhenShown([&](QWidget* dialog) {
        // The codec is changed before cancelling, so getting the inputs back shows that the change
        // was dropped. 0.3 and 9 also differ from the starting values in Result.
        Choose(dialog, Dlg::IDC_CODEC, kMpeg4);
        Click(dialog, IDCANCEL);
    });
    const Result cancelled = Show(kMjpeg, 0.3, 9);
    EXPECT_EQ(cancelled.codec, kMjpeg);
    EXPECT_DOUBLE_EQ(cancelled.quality, 0.3);
    EXPECT_EQ(cancelled.state, 9u);
}

// The AVI 2.0 option window at its own size: the codec list is a closed
// drop-down box as high as its text, the quality scroll bar is as high as
// the style draws one, and no control lies over another. The template's
// quality value box shares one dialog unit (2 pixels) of border with the
// scroll bar below it; nothing overlaps more.
TEST_F(QtLibraryDialogsTest, AviOptionWindowLaysItsControlsApart) {
    bool ran = false;
    WhenShown([&](QWidget* dialog) {
        auto* codec = FindControl<QComboBox>(dialog, Dlg::IDC_CODEC);
        auto* bar = FindControl<QScrollBar>(dialog, Dlg::IDC_QUALITY);
        ASSERT_TRUE(codec && bar);
        EXPECT_EQ(dialog->windowTitle(), "AVI Option (AVI 2.0)");
        EXPECT_EQ(codec->height(), codec->sizeHint().height());
        EXPECT_GE(bar->height(), bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar));
        std::vector<QWidget*> shown;
        // Direct children only: widgets nested inside a control would lie over their own parent
        // and be counted as overlaps.
        for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible()) shown.push_back(w);
        // OK, CANCEL, Configure, About, two labels, list, bar, value box.
        ASSERT_EQ(shown.size(), 9u);
        // Labels are told apart by their text, other controls by object name; this serves the
        // failure messages only.
        const auto name = [](const QWidget* w) {
            const auto* label = qobject_cast<const QLabel*>(w);
            return (label ? label->text() : w->objectName()).toStdString();
        };
        for (const QWidget* w : shown) {
            // The dialog's rect and the geometry of its direct children share one coordinate
            // system, so they compare without mapping.
            EXPECT_TRUE(dialog->rect().contains(w->geometry())) << name(w);
            if (const auto* label = qobject_cast<const QLabel*>(w)) {
                // A label narrower than its size hint would cut its text.
                EXPECT_GE(label->width(), label->sizeHint().width()) << name(w);
            }
        }
        // Starting j after i visits each pair once and never compares a control with itself: 36
        // pairs for 9 controls.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const QRect both = shown[i]->geometry().intersected(shown[j]->geometry());
                // Only the height of the shared area counts, however wide it is: boxes covering
                // rows 10 to 19 and 18 to 27 share 2 rows and pass, 3 rows would fail.
                EXPECT_TRUE(both.isEmpty() || both.height() <= 2) << name(shown[i]) << " and " << name(shown[j]);
            }
        ran = true;
        Click(dialog, IDOK);
    });
    Show(kMjpeg, 0.5, 0);
    ASSERT_TRUE(ran);
}

TEST_F(QtLibraryDialogsTest, ConfigureBoxSetsTheCodecState) {
    WhenShown([&](QWidget* dialog) {
        auto* configure = FindControl<QPushButton>(dialog, Dlg::IDC_CONFIGURE);
        ASSERT_NE(configure, nullptr);
        ASSERT_TRUE(configure->isEnabled());
        // Queued before the click below, because that click blocks in the box's own event loop. By
        // the time this script runs, the box is the active modal widget in place of the option
        // window.
        WhenShown([&](QWidget* box) {
            auto* interval = FindControl<QSpinBox>(box, kdx::viewer::kCodecIntervalId);
            ASSERT_NE(interval, nullptr);
            interval->setValue(25);
            Click(box, IDOK);
        });
        // Returns only once the inner script has closed the box, so the OK that follows applies to
        // the option window with the new state already set.
        configure->click();
        Click(dialog, IDOK);
    });
    // State 12 goes in and the interval of 25 comes out, so the result cannot be the input passed
    // through.
    const Result r = Show(kMpeg4, 0.5, 12);
    EXPECT_EQ(r.codec, kMpeg4);
    EXPECT_EQ(r.state, 25u);
}

TEST_F(QtLibraryDialogsTest, WithoutTheMediaLayerTheCodecControlsAreDisabled) {
    // The variable belongs to the whole process: it is set before the window is built and removed
    // right after it closes, so that later tests do not run with it.
    setenv("KDX_NO_MEDIA_LAYER", "1", 1);
    WhenShown([&](QWidget* dialog) {
        // Looked up as plain QWidget because the ids belong to different kinds of control.
        for (int id : {Dlg::IDC_CODEC, Dlg::IDC_QUALITY, Dlg::IDC_CONFIGURE, Dlg::IDC_ABOUT}) {
            auto* control = FindControl<QWidget>(dialog, id);
            ASSERT_NE(control, nullptr) << id;
            EXPECT_FALSE(control->isEnabled()) << id;
        }
        Click(dialog, IDOK);
    });
    const Result r = Show(kMjpeg, 0.3, 9);
    unsetenv("KDX_NO_MEDIA_LAYER");
    EXPECT_EQ(r.codec, kMjpeg);
    EXPECT_DOUBLE_EQ(r.quality, 0.3);
}

TEST_F(QtLibraryDialogsTest, CompressOptionsDialogEditsOnlyOnOk) {
    AVICOMPRESSOPTIONS options{};
    // With this handler the quality box starts disabled; choosing another codec enables it.
    options.fccHandler = zvc::avi::kAviHandlerDib;
    options.dwFlags = AVICOMPRESSF_VALID;
    const AVICOMPRESSOPTIONS before = options;

    WhenShown([&](QWidget* dialog) {
        auto* quality = FindControl<QSpinBox>(dialog, kdx::viewer::kAviOptionsQualityId);
        ASSERT_NE(quality, nullptr);
        EXPECT_FALSE(quality->isEnabled());
        Choose(dialog, kdx::viewer::kAviOptionsCodecId, kMjpeg);
        EXPECT_TRUE(quality->isEnabled());
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(zvc::avi::RunAviCompressOptionsDialog(0, options), 0);
    // Compares the whole structure, so a change to any field made before Cancel would be noticed.
    EXPECT_EQ(std::memcmp(&options, &before, sizeof options), 0);

    WhenShown([&](QWidget* dialog) {
        Choose(dialog, kdx::viewer::kAviOptionsCodecId, kMjpeg);
        FindControl<QSpinBox>(dialog, kdx::viewer::kAviOptionsQualityId)->setValue(60);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(zvc::avi::RunAviCompressOptionsDialog(0, options), 1);
    EXPECT_EQ(options.fccHandler, MakeFourCC('M', 'J', 'P', 'G'));
    // The box takes percent and the structure holds hundredths of a percent: 60 becomes 6000.
    EXPECT_EQ(options.dwQuality, 6000u);
    EXPECT_NE(options.dwFlags & AVICOMPRESSF_VALID, 0u);
}

namespace {

// A logic that records what its edit and check box tell it.
class EditAndCheckLogic : public kdx::DialogLogic {
public:
    void OnInitDialog(kdx::DialogControls& c) override { c.SetCheck(20, true); }
    // Records "id:notification:value". The value is the edit's text for id 10 and the state of
    // check box 20 for any other id.
    void OnCommand(int id, int notification, kdx::DialogControls& c) override {
        events.push_back(std::to_string(id) + ":" + std::to_string(notification) + ":" +
                         (id == 10 ? c.GetControlText(10) : std::to_string(c.GetCheck(20))));
    }
    void OnHScroll(int, int, int, kdx::DialogControls&) override {}
    void OnOK(kdx::DialogControls&) override {}
    void OnCancel(kdx::DialogControls&) override {}
    std::vector<std::string> events;
};

TEST_F(QtLibraryDialogsTest, EditsAndCheckBoxesReportToTheLogic) {
    using C = kdx::DialogControlSetup;
    kdx::ModalDialogSetup setup;
    setup.caption = "edits";
    setup.size = SIZE{120, 60};
    setup.controls = {{1, C::DefaultButton, "OK", RECT{60, 40, 110, 52}},
                      {10, C::Edit, "", RECT{4, 4, 60, 14}},
                      {20, C::CheckBox, "SYNC", RECT{4, 20, 60, 30}}};
    EditAndCheckLogic logic;
    WhenShown([](QWidget* dialog) {
        auto* box = FindControl<QCheckBox>(dialog, 20);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        auto* edit = FindControl<QLineEdit>(dialog, 10);
        ASSERT_NE(edit, nullptr);
        edit->setText("42");
        // setText does not raise textEdited, which Qt keeps for typing, so it is emitted here.
        // This one edit is expected to reach the logic as two notifications, EN_CHANGE and then
        // EN_UPDATE.
        emit edit->textEdited("42");
        box->click();
        Click(dialog, IDOK);
    });
    EXPECT_EQ(kdx::viewer::RunTemplateDialog(nullptr, setup, logic), IDOK);
    // The box was checked in OnInitDialog, so one click reports 0. The exact list also shows that
    // pressing OK adds no command event.
    EXPECT_EQ(logic.events, (std::vector<std::string>{"10:" + std::to_string(EN_CHANGE) + ":42",
                                                      "10:" + std::to_string(EN_UPDATE) + ":42",
                                                      "20:" + std::to_string(BN_CLICKED) + ":0"}));
}

}  // namespace
