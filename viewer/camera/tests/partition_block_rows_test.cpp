// The partition rows offscreen: controls found by their shared ids, the
// change messages read from the hosting page's window id.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollBar>

#include "platform/window_messages.h"
#include "viewer/camera/partition_block_rows.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_updown.h"

namespace {

using namespace kdx::viewer;

// Hosts the rows on a bound window whose messages go to a recording sink. Tests act on the child
// controls and then compare the texts, the block counts and the messages sent.
class PartitionBlockRowsTest : public ::testing::Test {
protected:
    PartitionBlockRowsTest() : rows_(page_.Hwnd()) { rows_.resize(340, 200); }

    template <class T>
    std::vector<T*> All(int id) {
        // The controls carry their ids as object names, and the rows share the same ids, so the
        // position in the list tells the row. SetBlocks rebuilds the rows, so fetch the pointers
        // again after each Fill.
        auto list = rows_.findChildren<T*>(QString::number(id));
        // Children are found in creation order: row order.
        return std::vector<T*>(list.begin(), list.end());
    }
    ApplyEdit* Edit(int row) { return All<ApplyEdit>(CKDXPartitionBlockDlg::kEditId).at(row); }
    UpDownControl* Spin(int row) { return All<UpDownControl>(CKDXPartitionBlockDlg::kSpinId).at(row); }
    // Sets the text and then sends Return, which applies it. The event is handled before the call
    // returns, so the outcome can be checked at once.
    void Type(int row, int value) {
        Edit(row)->setText(QString::number(value));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(Edit(row), &enter);
    }
    // Counts since the start of the test, so a check on one step has to compare the values before
    // and after it.
    size_t Changes() const {
        size_t n = 0;
        for (const MSG& m : sink_->Sent()) n += m.message == WM_KDX_PARTITION_CHANGED ? 1 : 0;
        return n;
    }
    void Fill(std::vector<int> blocks, int total) {
        // The total is set first, so the rows are built against the new limit.
        rows_.Logic().totalBlocks = total;
        rows_.SetBlocks(blocks.data(), static_cast<int>(blocks.size()));
    }
    std::vector<int> Blocks() {
        // The buffer has room for the most rows there can be, and GetBlocks returns how many it
        // filled.
        std::vector<int> out(PartitionBlockRowsLogic::kMaxRows, -1);
        out.resize(rows_.GetBlocks(out.data()));
        return out;
    }

    // Declaration order matters: the window is bound to the sink, and the rows are constructed
    // with the window's handle.
    std::shared_ptr<kdx::RecordingMessageSink> sink_ = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding page_{sink_};
    CKDXPartitionBlockDlg rows_;
};

TEST_F(PartitionBlockRowsTest, TypedAndSteppedValuesKeepTheSumWithinTheTotal) {
    rows_.Logic().selectedPartition = 2;
    rows_.Logic().framesPerBlock = 10;
    Fill({40, 40, 20}, 100);
    ASSERT_EQ(All<QRadioButton>(CKDXPartitionBlockDlg::kRadioId).size(), 3u);
    ASSERT_EQ(All<QWidget>(CKDXPartitionBlockDlg::kBarId).size(), 3u);
    EXPECT_EQ(All<QRadioButton>(CKDXPartitionBlockDlg::kRadioId)[2]->text(), "003");
    EXPECT_TRUE(All<QRadioButton>(CKDXPartitionBlockDlg::kRadioId)[1]->isChecked());
    EXPECT_EQ(Edit(0)->text(), "40");

    // The steps build on each other. A row may take what the others leave, but at least 1: with 40
    // and 20 elsewhere, 50 becomes 100 - 60 = 40. A message is sent even though that equals the
    // old value, because the typed 50 was corrected. The last step leaves a sum of 99, one block
    // free.
    struct Step {
        int row, typed, want;
        bool told;
    } steps[] = {
        {0, 50, 40, true},   // only 40 fit
        {0, 40, 40, false},  // unchanged: nothing to tell
        {0, 0, 1, true},
        {2, 70, 59, true},   // 1 + 40 + 59 = 100
        {1, 39, 39, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        const size_t before = Changes();
        Type(s.row, s.typed);
        EXPECT_EQ(Edit(s.row)->text(), QString::number(s.want));
        EXPECT_EQ(Spin(s.row)->GetPos32(), s.want);
        EXPECT_EQ(Changes() - before, s.told ? 1u : 0u);
    }
    EXPECT_EQ(Blocks(), (std::vector<int>{1, 39, 59}));

    // Spin steps: one up fills the last free block, one more cannot.
    Spin(2)->stepBy(1);
    EXPECT_EQ(Edit(2)->text(), "60");
    Spin(2)->stepBy(1);
    EXPECT_EQ(Edit(2)->text(), "60");
    // Row 0 is already at the minimum of 1, so stepping down changes nothing.
    Spin(0)->stepBy(-1);
    EXPECT_EQ(Edit(0)->text(), "1");
    EXPECT_EQ(Blocks(), (std::vector<int>{1, 39, 60}));
    EXPECT_EQ(rows_.Logic().Sum(), 100);
}

TEST_F(PartitionBlockRowsTest, CountsOutsideTheRowsBuildNothing) {
    std::vector<int> many(PartitionBlockRowsLogic::kMaxRows + 1, 1);
    for (int count : {0, -1, PartitionBlockRowsLogic::kMaxRows + 1}) {
        SCOPED_TRACE(count);
        // Valid rows are built first, so the refused count must also remove what was there. The
        // total of 200 covers the 129 ones in `many`, which leaves the count as the only ground
        // for refusal.
        Fill({5, 5}, 10);
        rows_.Logic().totalBlocks = 200;
        rows_.SetBlocks(many.data(), count);
        EXPECT_FALSE(rows_.Logic().Built());
        EXPECT_EQ(rows_.RowCount(), 0);
        EXPECT_TRUE(All<QRadioButton>(CKDXPartitionBlockDlg::kRadioId).empty());
        EXPECT_TRUE(Blocks().empty());
    }
    // The most there can be.
    rows_.SetBlocks(many.data(), PartitionBlockRowsLogic::kMaxRows);
    EXPECT_EQ(All<ApplyEdit>(CKDXPartitionBlockDlg::kEditId).size(), 128u);
    EXPECT_EQ(Blocks(), std::vector<int>(128, 1));
    // The last row can grow from 1 to 3, since 128 + 2 stays within 200.
    Type(127, 3);
    EXPECT_EQ(Blocks().back(), 3);
}

TEST_F(PartitionBlockRowsTest, RowsBeyondTheClientAreaScroll) {
    rows_.show();
    Fill(std::vector<int>(20, 1), 100);
    EXPECT_EQ(rows_.viewport()->height(), 200);
    // Each row takes 23 pixels and the whole another 10: 470 in all, less the 200 visible, leaves
    // 270 to scroll.
    EXPECT_EQ(rows_.verticalScrollBar()->maximum(), 20 * 23 + 10 - 200);
    EXPECT_EQ(rows_.Logic().ScrollOverflow(200), 270);
    EXPECT_EQ(rows_.verticalScrollBar()->singleStep(), 3);
    EXPECT_EQ(rows_.verticalScrollBar()->pageStep(), 20);
    Fill({50, 50}, 100);
    EXPECT_EQ(rows_.verticalScrollBar()->maximum(), 0);
    // Two rows need only 56 pixels, so the overflow is 56 - 200 = -144, while the scroll bar stops
    // at 0.
    EXPECT_LT(rows_.Logic().ScrollOverflow(200), 0);
}

TEST_F(PartitionBlockRowsTest, ReadOnlyRowsStillSelect) {
    // Set before Fill, so the rows are built with it. Only the edit and spin controls are
    // disabled.
    rows_.Logic().readOnly = 1;
    rows_.Logic().selectedPartition = 9;  // beyond the rows: the last
    Fill({30, 30, 40}, 100);
    auto radios = All<QRadioButton>(CKDXPartitionBlockDlg::kRadioId);
    EXPECT_TRUE(radios[2]->isChecked());
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(Edit(r)->isEnabled());
        EXPECT_FALSE(Spin(r)->isEnabled());
        EXPECT_TRUE(radios[r]->isEnabled());
    }
    radios[0]->click();
    EXPECT_TRUE(radios[0]->isChecked());
    EXPECT_EQ(rows_.Logic().selectedPartition, 1);
    // The click sends the one message; the selection made while building sends none.
    EXPECT_EQ(Changes(), 1u);
}

TEST_F(PartitionBlockRowsTest, BarsShowTheShareOfTheMemory) {
    const QColor fill(0, 180, 220);
    Fill({25, 75}, 100);
    auto bars = All<QWidget>(CKDXPartitionBlockDlg::kBarId);
    QImage first = bars[0]->grab().toImage();
    const int w = first.width();
    // Bars fill from the right. A share of 25 of 100 colours the last quarter, so the right end is
    // filled and the middle is not; 75 reaches past the middle but not to the left end. Sampling 3
    // pixels in keeps off the edges.
    EXPECT_EQ(first.pixelColor(w - 3, first.height() - 3), fill);
    EXPECT_NE(first.pixelColor(w / 2, first.height() - 3), fill);
    QImage second = bars[1]->grab().toImage();
    EXPECT_EQ(second.pixelColor(w / 2, second.height() - 3), fill);
    EXPECT_NE(second.pixelColor(3, second.height() - 3), fill);

    // No blocks in all: empty bars, nothing divided.
    Fill({0, 0}, 0);
    // Looked up again because the second Fill replaced the rows that `bars` points to.
    QImage empty = All<QWidget>(CKDXPartitionBlockDlg::kBarId)[0]->grab().toImage();
    EXPECT_NE(empty.pixelColor(empty.width() - 3, empty.height() - 3), fill);
}

}  // namespace
