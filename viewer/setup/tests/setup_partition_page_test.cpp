// The Partition page in the sheet over a scripted camera, driven by control
// id: the memory divided by count and by Equalize, the rows' edits, and the
// layout written to the camera only on OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/camera/partition_block_rows.h"
#include "viewer/setup/partition_layout.h"
#include "viewer/setup/prop_setup_partition.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_num_edit.h"
#include "viewer/shell/kit_updown.h"

namespace {

using namespace kdx::viewer;
using Page = CKDXPropCameraSetupPartition;

// Each test scripts its camera first, then works on the page inside the callback given to
// RunSheet, whose return value says how the sheet is closed. The page's layout is checked inside
// that callback, while the sheet is open. What reached the camera is checked after RunSheet,
// because the layout is written only on OK.
class PartitionPageTest : public kdx::viewer::test::SetupSheetTest {
protected:
    // A J8 camera: `info` = maximum partitions, total blocks, frames per
    // block; its block list and current partition.
    void OpenPartitioned(std::vector<int> info, std::vector<int> list, int current, bool increment = false) {
        OpenCameras(1, [&] {
            // A named camera: a reference to the temporary would dangle.
            scripted::Camera cam(1);
            cam.Property(CP_DEVICE_TYPE, 21).Outputs(DP_GET_PARTITION_INFO, info).Answer(DP_GET_PARTITION_INFO, 1)
                .List(DP_GET_PARTITION_BLOCK_LIST, list).Property(CP_PARTITION, current);
            // Without this property the hardware increment box stays hidden, as the first test
            // expects; with it at 1 the box is shown and checked.
            if (increment) cam.Property(CP_PARTITION_INCREMENT_MODE, 1);
        });
    }
    static Page* PageOf(CKDXMoreSetupDlg& d) { return static_cast<Page*>(d.FindPage(SetupPage::kPartition)); }
    static void Type(Page* p, const char* text) {
        // Return is what applies the typed text. sendEvent delivers the key before it returns, so
        // the layout already holds the new count when Type ends.
        auto* edit = Control<CKDXNumEdit>(p, Page::kCount);
        edit->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    }
    static std::vector<int> Blocks(const PartitionLayout& l) {
        // Only the first `count` entries are partitions in use, so the rest of the array stays out
        // of the comparison.
        return std::vector<int>(l.blocks.begin(), l.blocks.begin() + l.count);
    }
    // Closes the sheet with its OK button, which applies every page.
    static int PressOk(CKDXMoreSetupDlg& d) {
        Click(&d, kdx::viewer::IDOK);
        return kdx::viewer::IDOK;
    }
    static std::string Used(Page* p) { return Control<QLabel>(p, Page::kUsedBlocks)->text().toStdString(); }
    static std::vector<int32_t> SentLists() {
        std::vector<int32_t> out;
        // Each matching call overwrites the one before, so the result is the last list sent, or an
        // empty one if none was sent.
        for (const scripted::Call& c : scripted::CallsOf(DP_SET_PARTITION_BLOCK_LIST)) out = c.payload;
        return out;
    }
};

// Two ways to divide 100 blocks by 3, which gives 33 with 1 left over. A typed count hands the
// leftover to the first partition, 34 + 33 + 33 = 100. Equalize keeps the partitions alike and
// leaves it unused, 3 * 33 = 99.
TEST_F(PartitionPageTest, CountSpreadsTheRemainderAndEqualizeDropsIt) {
    OpenPartitioned({64, 100, 64}, {100}, 1);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Page* p = PageOf(d);
        EXPECT_EQ(Used(p), "Used blocks : 100/100");
        EXPECT_EQ(Control<QLabel>(p, Page::kFramesPerBlock)->text(), "( 64 frame/block )");
        EXPECT_FALSE(Control<QWidget>(p, Page::kHardwareIncrement)->isVisibleTo(p));
        EXPECT_FALSE(Control<QWidget>(p, Page::kAutoIncrement)->isEnabled());
        Type(p, "3");
        EXPECT_EQ(Blocks(p->Layout()), (std::vector<int>{34, 33, 33}));
        EXPECT_EQ(Used(p), "Used blocks : 100/100");
        EXPECT_EQ(p->BlockView()->RowCount(), 3);
        EXPECT_TRUE(p->IsModified());
        Click(p, Page::kEqualize);
        EXPECT_EQ(Blocks(p->Layout()), (std::vector<int>{33, 33, 33}));
        EXPECT_EQ(Used(p), "Used blocks : 99/100");
        EXPECT_TRUE(scripted::CallsOf(DP_SET_PARTITION_BLOCK_LIST).empty()) << "nothing written before OK";
        return PressOk(d);
    });
    EXPECT_EQ(SentLists(), (std::vector<int32_t>{33, 33, 33}));
    // The block list goes first, then the current partition.
    const std::vector<scripted::Call> calls = scripted::Calls();
    // calls.size() stands for "not found" and also lets the loop keep only the first match of each
    // kind.
    size_t list = calls.size(), partition = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].msg == DP_SET_PARTITION_BLOCK_LIST && list == calls.size()) list = i;
        if (calls[i].msg == DP_SET_PROPERTY && calls[i].a == CP_PARTITION && partition == calls.size()) partition = i;
    }
    // A missing list fails here, since its index would be calls.size() and nothing is larger. A
    // missing partition write would pass, which is why its value is checked on the next line.
    EXPECT_LT(list, partition);
    EXPECT_EQ(Values(CP_PARTITION), std::vector<int>{1});
}

// A typed count is limited to 1 up to the camera's maximum of 8, and the current partition, 5 at
// the start, is pulled down only when it no longer exists: 3 partitions make it 3, while 8 leave
// it at 5.
TEST_F(PartitionPageTest, CountsAreClampedAndTheCurrentPartitionFollows) {
    struct Case {
        const char* typed;
        int count, current;
    };
    // Maximum 8 partitions, current partition 5 of 6.
    for (const Case& c : {Case{"0", 1, 1}, Case{"3", 3, 3}, Case{"99", 8, 5}, Case{"6", 6, 5}}) {
        SCOPED_TRACE(c.typed);
        // The framework has already run SetUp once for the test, so each case takes that state
        // down and builds a fresh one. Otherwise the calls and cameras of the previous case would
        // still be there.
        TearDown();
        SetUp();
        OpenPartitioned({8, 60, 10}, {10, 10, 10, 10, 10, 10}, 5);
        RunSheet(1, [&](CKDXMoreSetupDlg& d) {
            Page* p = PageOf(d);
            Type(p, c.typed);
            EXPECT_EQ(p->Layout().count, c.count);
            EXPECT_EQ(p->Layout().current, c.current);
            EXPECT_EQ(Control<CKDXNumEdit>(p, Page::kCount)->text().toInt(), c.count);
            // Six partitions are what the camera reported, so typing 6 must leave the page
            // unmodified even though the edit was applied.
            EXPECT_EQ(p->IsModified(), c.count != 6) << "the present count changes nothing";
            return kdx::viewer::IDCANCEL;
        });
        EXPECT_TRUE(scripted::CallsOf(DP_SET_PARTITION_BLOCK_LIST).empty()) << "Cancel writes nothing";
    }
}

// A third info value of -1 puts the page in this mode. The count then divides the memory evenly
// without Equalize: 1000 by 3 gives 333 each and the leftover 1 is dropped, where the block mode
// would give it to the first partition.
TEST_F(PartitionPageTest, NoBlocksModeDividesTheMemoryItselfAndHidesTheBlockFigures) {
    OpenPartitioned({64, 1000, -1}, {1000}, 1);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Page* p = PageOf(d);
        for (int id : {Page::kUsedBlocks, Page::kFramesPerBlock, Page::kEqualize})
            EXPECT_FALSE(Control<QWidget>(p, id)->isVisibleTo(p)) << id;
        // The spin steps the number box, whose change applies.
        Control<UpDownControl>(p, Page::kSpin)->stepBy(2);
        // The count was 1 and the spin went up by 2, so three partitions are expected without any
        // Return key.
        EXPECT_EQ(Blocks(p->Layout()), (std::vector<int>{333, 333, 333}));
        return PressOk(d);
    });
    EXPECT_EQ(SentLists(), (std::vector<int32_t>{333, 333, 333}));
}

TEST_F(PartitionPageTest, RowEditsAndTheChosenPartitionAreWrittenOnOk) {
    OpenPartitioned({16, 100, 8}, {50, 50}, 1, true);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Page* p = PageOf(d);
        auto* increment = Control<QCheckBox>(p, Page::kHardwareIncrement);
        EXPECT_TRUE(increment->isVisibleTo(p));
        EXPECT_TRUE(increment->isChecked());
        // Clears the calls made while the sheet opened, so the values read below come from the
        // click alone.
        scripted::ClearCalls();
        increment->click();
        EXPECT_EQ(Values(CP_PARTITION_INCREMENT_MODE), std::vector<int>{0}) << "applied at once";
        // The first row down to 20 blocks, the second partition chosen.
        const QList<ApplyEdit*> edits = p->BlockView()->findChildren<ApplyEdit*>();
        const QList<QRadioButton*> radios = p->BlockView()->findChildren<QRadioButton*>();
        EXPECT_EQ(edits.size(), 2);
        EXPECT_EQ(radios.size(), 2);
        // The callback returns an int, so the ASSERT macros, which return nothing, cannot be used
        // in it. This condition keeps the indexing in bounds when the expectations above have
        // failed.
        if (edits.size() == 2 && radios.size() == 2) {
            edits[0]->setText("20");
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(edits[0], &enter);
            radios[1]->click();
        }
        // The edited row does not pass its freed blocks on: 20 + 50 = 70, and 30 blocks stay
        // unused.
        EXPECT_EQ(Used(p), "Used blocks : 70/100");
        return PressOk(d);
    });
    EXPECT_EQ(SentLists(), (std::vector<int32_t>{20, 50}));
    // Partitions are numbered from 1, so the second radio button, index 1, is written as 2.
    EXPECT_EQ(Values(CP_PARTITION), std::vector<int>{2});
}

TEST_F(PartitionPageTest, ACameraListLongerThanTheRowsIsCutToThem) {
    // 200 partitions reported with a maximum above the 128 the page holds.
    OpenPartitioned({300, 200, 4}, std::vector<int>(200, 1), 1);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Page* p = PageOf(d);
        EXPECT_EQ(p->Layout().count, 128);
        EXPECT_EQ(p->Layout().maxPartitions, 128);
        EXPECT_EQ(p->BlockView()->RowCount(), 128);
        int low = 0, high = 0;
        // The spin's upper end must follow the cut maximum of 128, not the 300 reported, or
        // stepping could ask for rows that do not exist.
        Control<UpDownControl>(p, Page::kSpin)->GetRange32(&low, &high);
        EXPECT_EQ(high, 128);
        Type(p, "200");
        EXPECT_EQ(p->Layout().count, 128);
        return kdx::viewer::IDCANCEL;
    });
}

// Works on the layout alone, without a sheet or camera. With a count of 0 there is nothing to
// divide by, so Equalize must report false and leave the used blocks at 0.
TEST(PartitionLayout, EqualizeWithoutPartitionsDividesNothing) {
    CAMERA_PARAMS_EX ex{};
    ex.PartitionInfo[0] = 4;
    ex.PartitionInfo[1] = 100;
    ex.PartitionInfo[2] = 8;
    ex.PartitionBlockCount = 0;
    PartitionLayout layout;
    layout.Load(ex);
    EXPECT_FALSE(layout.Equalize());
    EXPECT_EQ(layout.usedBlocks, 0);
    // A negative count from the driver must load as 0, because the count serves as a length and a
    // divisor. The same layout object is loaded again, so a second Load has to replace the first.
    ex.PartitionBlockCount = -7;
    layout.Load(ex);
    EXPECT_EQ(layout.count, 0);
}

}  // namespace
