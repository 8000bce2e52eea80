// The Information Save dialog offscreen over real recordings: the preview is
// the target's frame rendered with its embedded text, each control changes
// the target at once, OK stores the choice in the settings and every
// recording, Cancel puts the target back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>

#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "viewer/playback/information_save_dlg.h"
#include "viewer/shell/kit_combo.h"

namespace {

using namespace kdx::viewer;

// Stands in for the application: the dialog reads and stores settings through it and asks it for
// the recordings. A null target means there is no frame to preview. The store counter tells a
// Cancel, which must leave it at 0, from an OK, which must raise it to 1.
class Host : public InformationSaveHost {
public:
    KdxSettings settings;
    CZvcData* target = nullptr;
    std::vector<CZvcData*> all;
    int stores = 0;
    KdxSettings GetSettings() override { return settings; }
    void SetSettings(const KdxSettings& s) override {
        settings = s;
        ++stores;
    }
    CZvcData* PreviewTarget() override { return target; }
    std::vector<CZvcData*> AllRecordings() override { return all; }
};

template <class W>
W* Control(QWidget& dialog, int id) {
    // Controls are found by their decimal id as object name; a missing one is reported with that
    // id.
    W* w = dialog.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

class InformationSaveTest : public ::testing::Test {
protected:
    // Only the settings are filled here. The recordings keep their own embedding values, so a test
    // that needs both to agree sets them itself.
    void SetUp() override {
        host_.settings.TextEmbeddingMode = kInfoTop;
        host_.settings.TextEmbeddingPosition = 0;
        host_.settings.TextEmbeddingCol = 3;
        host_.settings.TextEmbeddingItems = 0x1 | 0x4000;
        for (auto* r : {&a_, &b_}) {
            ASSERT_EQ(r->Init(owner_.Hwnd()), 1);
            ASSERT_TRUE(r->SetFrames(3, 64, 48, 8));
            // Fixed glyphs make the size of the text band independent of the fonts installed on
            // the machine.
            r->UseGlyphs(std::make_shared<zvctest::FixedGlyphs>());
        }
    }
    // The recordings are closed explicitly while the owner window they were initialised with still
    // exists.
    void TearDown() override {
        a_.Exit();
        b_.Exit();
    }
    // The height in a bitmap header may be negative for rows stored top first, so its absolute
    // value is taken. Without a preview the result is an invalid size, which matches no real
    // frame.
    static QSize PreviewSize(InformationSaveLogic& logic) {
        const BITMAPINFO* info = logic.PreviewInfo();
        return info ? QSize(info->bmiHeader.biWidth, std::abs(static_cast<int>(info->bmiHeader.biHeight))) : QSize();
    }

    zvctest::OwnerWindow owner_;
    zvctest::SaveRecording a_, b_;
    Host host_;
};

TEST_F(InformationSaveTest, ControlsPreviewOnTheTargetAndCancelPutsItBack) {
    host_.target = &a_;
    host_.all = {&a_, nullptr, &b_};
    // The recordings hold what the settings hold (as OK left them).
    for (auto* r : {&a_, &b_}) r->SetTextEmbeddingParams(kInfoTop, 0, 3, 0x1 | 0x4000);
    // The dialog works directly on the target: a control changes the recording at once, and the
    // preview is drawn from it. Cancel must therefore undo these changes actively, since
    // discarding the dialog's own values would not be enough.
    CKDXInformationSaveDlg dlg(host_);
    dlg.resize(800, 500);
    dlg.show();
    EXPECT_EQ(Control<QCheckBox>(dlg, 1383)->isChecked(), true);
    EXPECT_EQ(Control<QCheckBox>(dlg, 1124)->isChecked(), false);
    auto* columns = Control<DataComboBox>(dlg, CKDXInformationSaveDlg::kColumns);
    // The list starts at 1 column, so index 2 stands for the 3 columns in the settings.
    EXPECT_EQ(columns->count(), 25);
    EXPECT_EQ(columns->GetCurSel(), 2);
    // The preview is the 64 x 48 frame with its text band.
    const QSize top = PreviewSize(dlg.Logic());
    EXPECT_NE(top, QSize(64, 48));
    EXPECT_EQ(top, QSize(a_.GetTextEmbeddingBmpInfo()->bmiHeader.biWidth,
                         a_.GetTextEmbeddingBmpInfo()->bmiHeader.biHeight));
    EXPECT_GT(top.height(), 48);  // a band above the frame

    // LEFT: a band beside the image, columns locked but kept.
    Control<DataComboBox>(dlg, CKDXInformationSaveDlg::kDisplayPosition)->SetCurSel(1);
    EXPECT_FALSE(columns->isEnabled());
    EXPECT_EQ(a_.GetTextEmbeddingMode(), kInfoLeft);
    EXPECT_GT(PreviewSize(dlg.Logic()).width(), 64);
    EXPECT_EQ(PreviewSize(dlg.Logic()).height(), 48);
    Control<DataComboBox>(dlg, CKDXInformationSaveDlg::kDisplayPosition)->SetCurSel(3);
    EXPECT_TRUE(columns->isEnabled());
    EXPECT_EQ(dlg.Logic().Columns(), 3);

    // The click adds bit 0x4 to the items and leaves the two bits from the settings in place.
    Control<QCheckBox>(dlg, 1124)->click();
    EXPECT_EQ(a_.GetTextEmbeddingItems(), 0x1u | 0x4000u | 0x4u);
    Control<DataComboBox>(dlg, CKDXInformationSaveDlg::kDataDisplayed)->SetCurSel(1);
    EXPECT_EQ(dlg.Logic().Position(), 1);

    // Nothing is stored, and the mode, items and columns return to the values from before the
    // dialog. The second recording is in the list but is not the target, so it must not have
    // changed at any point.
    Control<QPushButton>(dlg, IDCANCEL)->click();
    EXPECT_EQ(host_.stores, 0);
    EXPECT_EQ(a_.GetTextEmbeddingMode(), kInfoTop);
    EXPECT_EQ(a_.GetTextEmbeddingItems(), 0x1u | 0x4000u);
    EXPECT_EQ(a_.GetTextEmbeddingCol(), 3);
    EXPECT_EQ(b_.GetTextEmbeddingMode(), kInfoTop);  // never touched
    EXPECT_EQ(a_.GetTextEmbeddingBuffer(), nullptr);  // freed with the dialog's preview
}

TEST_F(InformationSaveTest, WithoutTargetOkStoresAndAppliesToEveryRecording) {
    // The list has a null entry in the middle, which OK must pass over and still reach the
    // recording after it.
    host_.all = {&a_, nullptr, &b_};
    LOGFONTA chosen = host_.settings.lfTextEmbeddingFont;
    std::strcpy(chosen.lfFaceName, "Courier");
    // The third argument takes the place of the font dialog: it fills in the font and returns true
    // for accepted, so no real dialog opens.
    CKDXInformationSaveDlg dlg(host_, nullptr, [&](LOGFONTA& font) {
        font = chosen;
        return true;
    });
    dlg.show();
    // A mid-grey square of 512 x 512 stands in for the frame.
    const BITMAPINFO* info = dlg.Logic().PreviewInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->bmiHeader.biWidth, 512);
    EXPECT_EQ(info->bmiHeader.biHeight, 512);
    // An 8-bit image with a full grey ramp: palette entry 77 is grey 77, so pixel value 128 shows
    // as mid-grey. The pixel tested is row 300, column 7.
    EXPECT_EQ(info->bmiHeader.biClrUsed, 256u);
    EXPECT_EQ(info->bmiColors[77].rgbGreen, 77);
    EXPECT_EQ(dlg.Logic().PreviewBits()[512 * 300 + 7], 128);

    // Index 2 is the right-hand position, and index 4 of the column list means 5 columns. With no
    // target these choices live only in the dialog until OK.
    Control<DataComboBox>(dlg, CKDXInformationSaveDlg::kDisplayPosition)->SetCurSel(2);
    Control<DataComboBox>(dlg, CKDXInformationSaveDlg::kColumns)->SetCurSel(4);
    Control<QCheckBox>(dlg, 1396)->click();
    Control<QPushButton>(dlg, CKDXInformationSaveDlg::kFont)->click();
    Control<QPushButton>(dlg, IDOK)->click();
    EXPECT_EQ(host_.stores, 1);
    EXPECT_EQ(host_.settings.TextEmbeddingMode, kInfoRight);
    EXPECT_EQ(host_.settings.TextEmbeddingCol, 5);
    EXPECT_EQ(host_.settings.TextEmbeddingItems, 0x1 | 0x4000 | 0x400000);
    EXPECT_STREQ(host_.settings.lfTextEmbeddingFont.lfFaceName, "Courier");
    // The recordings were not given the settings beforehand, so matching values show that OK wrote
    // them to both. The casts give the list one common pointer type.
    for (CZvcData* r : {static_cast<CZvcData*>(&a_), static_cast<CZvcData*>(&b_)}) {
        EXPECT_EQ(r->GetTextEmbeddingMode(), kInfoRight);
        EXPECT_EQ(r->GetTextEmbeddingCol(), 5);
        EXPECT_EQ(r->GetTextEmbeddingItems(), 0x1u | 0x4000u | 0x400000u);
        EXPECT_STREQ(r->GetTextEmbeddingFont().lfFaceName, "Courier");
    }
}

TEST_F(InformationSaveTest, FullSizePreviewScrollsOnlyWhenLargerThanThePane) {
    CKDXInformationSaveDlg dlg(host_);  // the 512 x 512 blank preview
    dlg.show();
    CKDXInformationPreviewWnd* pane = dlg.Preview();
    // Full size must be switched on before the pane is measured, because the fitted mode scales
    // the image and needs no scroll bars.
    Control<QPushButton>(dlg, CKDXInformationSaveDlg::kFullSize)->click();
    pane->resize(300, 200);
    pane->SetImage(dlg.Logic().PreviewInfo(), dlg.Logic().PreviewBits());
    EXPECT_EQ(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    const QSize client = pane->viewport()->size();
    // The range is the part of the image that does not fit: a view 180 pixels high would give 512
    // - 180 = 332, and a page step of 180 / 20 = 9.
    EXPECT_EQ(pane->verticalScrollBar()->maximum(), 512 - client.height());
    EXPECT_EQ(pane->verticalScrollBar()->pageStep(), client.height() / 20);
    EXPECT_EQ(pane->horizontalScrollBar()->singleStep(), 1);

    // Now the image fits both ways, so the bars go and it is centred: (700 - 512) / 2 = 94 and
    // (600 - 512) / 2 = 44.
    pane->resize(700, 600);
    pane->SetImage(dlg.Logic().PreviewInfo(), dlg.Logic().PreviewBits());
    EXPECT_EQ(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const PreviewRect r = FullPreviewRect(700, 600, 512, 512);
    EXPECT_EQ(r.x, 94);
    EXPECT_EQ(r.y, 44);

    Control<QPushButton>(dlg, CKDXInformationSaveDlg::kFit)->click();
    pane->resize(300, 200);
    EXPECT_EQ(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Width is the tighter limit, so the scale is 300 / 512 and the height becomes 256 * 300 / 512
    // = 150. The 50 rows left over are split evenly, which puts the top at 25.
    const PreviewRect fit = FitPreviewRect(300, 200, 512, 256);
    EXPECT_EQ(fit.width, 300);
    EXPECT_EQ(fit.height, 150);
    EXPECT_EQ(fit.y, 25);
}

}  // namespace
