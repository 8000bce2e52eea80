// The save option dialogs offscreen, driven by control id: JPEG and PNG
// take every change at once, TIFF and RAWW only on OK; values outside the
// choices check no button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "viewer/playback/save_option_dlgs.h"
#include "viewer/shell/kit_combo.h"

namespace {

using namespace kdx::viewer;

// The dialogs name each child widget with its id in decimal, so id 1 is looked up as the child
// named "1" of type W. EXPECT only records a miss and goes on, so a caller must ask for an id and
// a widget type the dialog really has.
template <class W>
W* Control(QWidget& dialog, int id) {
    W* w = dialog.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// QDialog answers Escape by rejecting, and sendEvent delivers the key at once, so the result is
// settled when this returns.
void PressEscape(QDialog& dialog) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
}

void PressOk(QDialog& dialog) { Control<QPushButton>(dialog, 1)->click(); }

TEST(SaveOptionDialogs, JpegQualityFollowsTheSliderAndSurvivesEscape) {
    CKDXJpegOptionDlg dlg;
    // The public fields are both input and output: a test sets them before show and reads them
    // back afterwards.
    dlg.quality = 75;
    dlg.show();
    auto* slider = Control<QSlider>(dlg, CKDXJpegOptionDlg::kQualitySlider);
    EXPECT_EQ(slider->value(), 75);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(Control<QLabel>(dlg, CKDXJpegOptionDlg::kQualityText)->text(), "75");
    // One page step moves 75 to 80; the field and the label follow it with no OK pressed.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dlg.quality, 80);
    EXPECT_EQ(Control<QLabel>(dlg, CKDXJpegOptionDlg::kQualityText)->text(), "80");
    // Rejecting does not bring back the 75, since the slider had already stored 80.
    PressEscape(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.quality, 80);
}

TEST(SaveOptionDialogs, PngTakesPriorityAndDepthAtOnce) {
    CKDXPngOptionDlg dlg;
    EXPECT_EQ(dlg.priority, 0);
    EXPECT_EQ(dlg.depth, 8);
    dlg.priority = 2;
    dlg.depth = 12;  // not 8: "16Bit" is checked
    dlg.show();
    auto* list = Control<DataComboBox>(dlg, CKDXPngOptionDlg::kPriority);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_TRUE(Control<QRadioButton>(dlg, CKDXPngOptionDlg::kDepth16)->isChecked());
    list->setCurrentIndex(1);
    EXPECT_EQ(dlg.priority, 1);
    Control<QRadioButton>(dlg, CKDXPngOptionDlg::kDepth8)->click();
    EXPECT_EQ(dlg.depth, 8);
    EXPECT_FALSE(Control<QRadioButton>(dlg, CKDXPngOptionDlg::kDepth16)->isChecked());
    PressEscape(dlg);
    EXPECT_EQ(dlg.priority, 1);
    EXPECT_EQ(dlg.depth, 8);
}

TEST(SaveOptionDialogs, TiffStoresOnlyOnOk) {
    struct Case {
        int compression, depth;
        bool checked8, checked16;
        int storedDepth;  // after OK, nothing clicked
    };
    // Depth 12 matches neither button, so neither is checked, and OK then stores 8: an unmatched
    // depth is not kept.
    for (const Case c : {Case{0, 8, true, false, 8}, Case{1, 16, false, true, 16}, Case{0, 12, false, false, 8}}) {
        SCOPED_TRACE(c.depth);
        CKDXTiffOptionDlg dlg;
        dlg.compression = c.compression;
        dlg.depth = c.depth;
        dlg.show();
        EXPECT_EQ(Control<QCheckBox>(dlg, CKDXTiffOptionDlg::kPackBits)->isChecked(), c.compression != 0);
        EXPECT_EQ(Control<QRadioButton>(dlg, CKDXTiffOptionDlg::kDepth8)->isChecked(), c.checked8);
        EXPECT_EQ(Control<QRadioButton>(dlg, CKDXTiffOptionDlg::kDepth16)->isChecked(), c.checked16);
        PressOk(dlg);
        EXPECT_EQ(dlg.compression, c.compression);
        EXPECT_EQ(dlg.depth, c.storedDepth);
    }
    CKDXTiffOptionDlg dlg;
    dlg.compression = 0;
    dlg.depth = 8;
    dlg.show();
    // These clicks change the controls alone; after Escape the fields still hold 0 and 8.
    Control<QCheckBox>(dlg, CKDXTiffOptionDlg::kPackBits)->click();
    Control<QRadioButton>(dlg, CKDXTiffOptionDlg::kDepth16)->click();
    PressEscape(dlg);
    EXPECT_EQ(dlg.compression, 0);
    EXPECT_EQ(dlg.depth, 8);
    // Showing the same dialog again does not refill the controls from the fields. The clicks made
    // before Escape are still there, so OK now stores 1 and 16.
    dlg.show();
    PressOk(dlg);
    EXPECT_EQ(dlg.compression, 1);
    EXPECT_EQ(dlg.depth, 16);
}

TEST(SaveOptionDialogs, RawwStoresOnlyOnOk) {
    struct Case {
        int side;
        bool higher, lower;
        int stored;
    };
    // Side 5 checks neither button and OK stores 1, the same value as for Lower; 0 is stored when
    // Higher is checked.
    for (const Case c : {Case{0, true, false, 0}, Case{1, false, true, 1}, Case{5, false, false, 1}}) {
        SCOPED_TRACE(c.side);
        CKDXRawwOptionDlg dlg;
        EXPECT_EQ(dlg.side, 0);
        dlg.side = c.side;
        dlg.show();
        EXPECT_EQ(Control<QRadioButton>(dlg, CKDXRawwOptionDlg::kHigher)->isChecked(), c.higher);
        EXPECT_EQ(Control<QRadioButton>(dlg, CKDXRawwOptionDlg::kLower)->isChecked(), c.lower);
        PressOk(dlg);
        EXPECT_EQ(dlg.side, c.stored);
    }
    CKDXRawwOptionDlg dlg;
    // With side left at its initial 0, Higher starts out checked, so the click on Lower has to
    // clear it.
    dlg.show();
    Control<QRadioButton>(dlg, CKDXRawwOptionDlg::kLower)->click();
    EXPECT_FALSE(Control<QRadioButton>(dlg, CKDXRawwOptionDlg::kHigher)->isChecked());
    PressEscape(dlg);
    EXPECT_EQ(dlg.side, 0);
}

}  // namespace
