// The Recording Option dialog over the camera window and scripted cameras:
// the enabled states follow the memory's partitions and the ticks, OK warns
// before recordings could be overwritten or nothing is downloaded, and the
// stored choices reach the settings and the camera window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>

#include "driver_api/driver_proc.h"
#include "viewer/camera/tests/support/popup_fixture.h"
#include "viewer/shell/kit_list_view.h"

namespace kdx::viewer {
namespace {

// Each test opens scripted cameras, writes the starting choices into the host's settings, queues
// the answer to an expected message box and then calls Run, whose callback plays the user inside
// the modal dialog. That order matters, because the dialog and its boxes run to their end within
// the Run call. Afterwards the tests compare the result code, the boxes shown, the settings and
// the camera frame's own copies. The parameterized fixture adds memories divided in different
// ways, for one camera and for several.
class RecordingOptionTest : public test::PopupTest {
protected:
    // `count` cameras, with four memory partitions when `partitioned`.
    void OpenCameras(int count, bool partitioned) {
        ASSERT_NO_FATAL_FAILURE(Open(count, [&] {
            // With `partitioned` false the loop condition fails at once, so the cameras keep their
            // scripted defaults.
            for (int n = 1; n <= count && partitioned; ++n)
                scripted::Camera(n)
                    .Outputs(DP_GET_PARTITION_INFO, {4, 1, 2})
                    .Property(CP_PARTITION, 1)
                    .List(DP_GET_PARTITION_BLOCK_LIST, {10, 20, 30, 40});
        }));
    }
    void Settings(int permitted, int autoDownload, int loop, int increment, int stopAfterLast) {
        host_->settings.AutoDownloadOther = permitted;
        host_->settings.AutoDownloadEnable = autoDownload;
        host_->settings.LoopRec = loop;
        host_->settings.PartitionAutoIncrement = increment;
        host_->settings.StopAutoIncrementAfterLast = stopAfterLast;
    }
    static QCheckBox* Check(QDialog& d, int id) { return FindControl<QCheckBox>(&d, id); }
    static void Click(QDialog& d, int id) { FindControl<QPushButton>(&d, id)->click(); }
    // Runs the dialog with `drive` as the user; the dialog's result.
    template <class Drive>
    int Run(int cameraNo, Drive drive) {
        // The callback is only queued here; it runs when RunRecordingOption below brings up the
        // modal dialog. Showing the dialog first is what gives the isVisible checks in the
        // callbacks a meaning.
        modal_.Then([drive](QDialog& d) {
            d.show();
            drive(d);
            // A QDialog's result stays Rejected until it is accepted, so a callback that leaves
            // without a successful OK gives IDCANCEL.
            return d.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        return dialogs_->RunRecordingOption(cameraNo);
    }
};

TEST_F(RecordingOptionTest, OneCameraDownloadsAndNeedsNoWarning) {
    ASSERT_NO_FATAL_FAILURE(OpenCameras(1, false));
    Settings(1, 0, 0, 0, 0);
    const int result = Run(1, [](QDialog& d) {
        // With a single camera there is nothing to pick, so the list and its button are disabled
        // although the row still reads "Download".
        EXPECT_FALSE(FindControl<DataListView>(&d, 1359)->isEnabled());
        EXPECT_FALSE(FindControl<QPushButton>(&d, 1360)->isEnabled());
        EXPECT_EQ(FindControl<DataListView>(&d, 1359)->GetItemText(0, 1), "Download");
        // Not partitioned: only automatic download makes loop recording
        // possible.
        EXPECT_FALSE(Check(d, 1322)->isEnabled());
        EXPECT_FALSE(Check(d, 1124)->isEnabled());
        EXPECT_FALSE(Check(d, 1306)->isEnabled());
        // Ticking automatic download must enable loop recording and 1306 at once, while the dialog
        // is open; both are ticked next and have to arrive as 1 in the settings.
        Check(d, 1343)->setChecked(true);
        EXPECT_TRUE(Check(d, 1322)->isEnabled());
        EXPECT_TRUE(Check(d, 1306)->isEnabled());
        Check(d, 1306)->setChecked(true);
        Check(d, 1322)->setChecked(true);
        // Buttons are found by control id: 1 is OK and 2 is Cancel, the values of IDOK and
        // IDCANCEL.
        Click(d, 1);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(host_->boxes.Boxes().empty());
    EXPECT_EQ(host_->settings.AutoDownloadEnable, 1);
    EXPECT_EQ(host_->settings.SaveAlert, 1);
    EXPECT_EQ(host_->settings.LoopRec, 1);
    EXPECT_EQ(host_->settings.SelectDownload[0], 1);
    // OK has to update two places, the stored settings and the running camera frame, so both are
    // checked.
    EXPECT_EQ(Frame().GetAutoDownload(), 1);
    EXPECT_EQ(Frame().GetSaveAlert(), 1);
    EXPECT_EQ(Frame().GetLoopRec(), 1);
}

TEST_F(RecordingOptionTest, PartitionWarningsAndAnsweringNoKeepsTheDialog) {
    ASSERT_NO_FATAL_FAILURE(OpenCameras(1, true));
    struct Case {
        int increment;
        int stopAfterLast;
        const char* warning;  // null: none
    };
    const Case cases[] = {
        {0, 0, "if you don't stop recording before next record"},
        {1, 0, "when a memory partition goes around"},
        {1, 1, nullptr},
    };
    for (const Case& c : cases) {
        // The trace number joins both flags: 0, 10 and 11 for the three cases.
        SCOPED_TRACE(c.increment * 10 + c.stopAfterLast);
        // Automatic download not permitted for these cameras.
        Settings(0, 1, 1, c.increment, c.stopAfterLast);
        // One host serves all three cases and its box list keeps growing, so each case compares
        // with the count taken before it.
        const size_t before = host_->boxes.Boxes().size();
        // An answer is queued only where a box is expected, so that none is left over for a later
        // case.
        if (c.warning) host_->boxes.Answer(IDNO);
        const int result = Run(1, [&](QDialog& d) {
            // The box is hidden because download is not permitted, yet loop recording stays
            // enabled: the four partitions are enough for it.
            EXPECT_FALSE(Check(d, 1343)->isVisible());
            EXPECT_TRUE(Check(d, 1322)->isEnabled());
            EXPECT_TRUE(Check(d, 1124)->isEnabled());
            EXPECT_EQ(Check(d, 1341)->isEnabled(), c.increment == 1);
            // 7 is a marker that a tick box would not write. If it survives No and Cancel, nothing
            // was stored; in the case without a warning, OK replaces it with 1.
            host_->settings.LoopRec = 7;  // changed behind the dialog: kept on No
            Click(d, 1);
            if (c.warning) {
                // After No the dialog must still be open with the user's ticks unchanged; Cancel
                // then ends it.
                EXPECT_TRUE(d.isVisible());
                EXPECT_TRUE(Check(d, 1322)->isChecked());
                EXPECT_EQ(Check(d, 1124)->isChecked(), c.increment == 1);
                Click(d, 2);
            }
        });
        const auto& boxes = host_->boxes.Boxes();
        if (c.warning) {
            // Fatal on purpose, since back() below must not be called on an empty list.
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_NE(boxes.back().text.find(c.warning), std::string::npos);
            EXPECT_EQ(boxes.back().caption, "Warning !");
            EXPECT_EQ(boxes.back().style, MB_YESNO | MB_ICONEXCLAMATION);
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(host_->settings.LoopRec, 7);
        } else {
            EXPECT_EQ(boxes.size(), before);
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(host_->settings.LoopRec, 1);
            // The hidden automatic-download box is written as it was.
            EXPECT_EQ(host_->settings.AutoDownloadEnable, 1);
            EXPECT_EQ(host_->settings.StopAutoIncrementAfterLast, 1);
            EXPECT_EQ(Frame().GetStopAutoIncrementAfterLast(), 1);
        }
    }
}

// Cameras that could hold 64 partitions each; camera n's memory divided
// into blocks[n - 1] of them (0: undivided).
struct DividedMemory {
    // Serves as the test name's suffix as well as the printed value, so it may hold only
    // characters that are valid in a test name.
    const char* what;
    // The number of entries is also the number of cameras opened.
    std::vector<int> blocks;
    // The expected outcome, true only where every camera's memory is divided: {4, 2} counts as
    // partitioned, {4, 0} does not.
    bool partitioned;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DividedMemory; without it failures would print the raw bytes.
void PrintTo(const DividedMemory& m, std::ostream* os) { *os << m.what; }

class RecordingOptionPartitionTest : public RecordingOptionTest,
                                     public ::testing::WithParamInterface<DividedMemory> {};

TEST_P(RecordingOptionPartitionTest, PartitionedMeansDividedMemoryNotTheMostItCouldHold) {
    const DividedMemory& c = GetParam();
    const int count = static_cast<int>(c.blocks.size());
    // Every camera reports the same partition info, and only the length of its block list differs.
    // For {4, 0} camera 1 lists four blocks of 100 and camera 2 an empty list.
    ASSERT_NO_FATAL_FAILURE(Open(count, [&] {
        for (int n = 1; n <= count; ++n)
            scripted::Camera(n)
                .Outputs(DP_GET_PARTITION_INFO, {64, 8192, -1})
                .Property(CP_PARTITION, 1)
                .List(DP_GET_PARTITION_BLOCK_LIST,
                      std::vector<int>(static_cast<size_t>(c.blocks[static_cast<size_t>(n - 1)]), 100));
    }));
    ASSERT_EQ(Frame().IsMultiDisplay() != 0, count > 1);
    // Automatic download starts off, so only the partitions can enable the two boxes checked
    // below.
    Settings(1, 0, 0, 0, 0);
    // Camera 1 is passed in every case. With {4, 0} its own memory is divided, yet the boxes must
    // be disabled, so the undivided camera 2 counts too.
    Run(1, [&](QDialog& d) {
        // Without partitions loop recording needs automatic download.
        EXPECT_EQ(Check(d, 1322)->isEnabled(), c.partitioned);
        EXPECT_EQ(Check(d, 1124)->isEnabled(), c.partitioned);
        Click(d, 2);
    });
}

INSTANTIATE_TEST_SUITE_P(Cameras, RecordingOptionPartitionTest,
                         ::testing::Values(DividedMemory{"OneUndivided", {0}, false},
                                           DividedMemory{"OneDividedInTwo", {2}, true},
                                           DividedMemory{"AllWithOneUndivided", {4, 0}, false},
                                           DividedMemory{"AllDividedInFourAndTwo", {4, 2}, true}),
                         [](const ::testing::TestParamInfo<DividedMemory>& info) { return info.param.what; });

TEST_F(RecordingOptionTest, CamerasSelectedForDownload) {
    ASSERT_NO_FATAL_FAILURE(OpenCameras(3, false));
    Settings(1, 1, 0, 0, 0);
    host_->settings.SelectDownload[0] = 1;
    host_->settings.SelectDownload[1] = 0;
    host_->settings.SelectDownload[2] = 1;
    // Queued before Run because the box appears while the callback is still running. One answer is
    // enough, as the second OK must show no box.
    host_->boxes.Answer(IDNO);
    int result = Run(0, [](QDialog& d) {
        auto* list = FindControl<DataListView>(&d, 1359);
        // A failed ASSERT leaves only this lambda; Run then returns IDCANCEL and the test goes on
        // to the checks after it.
        ASSERT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(1, 0), "Camera 002");
        EXPECT_EQ(list->GetItemText(1, 1), "Not");
        // The first header click sorts the cameras descending, the next
        // ascending.
        emit list->header()->sectionClicked(0);
        EXPECT_EQ(list->GetItemText(0, 0), "Camera 003");
        emit list->header()->sectionClicked(0);
        // Ascending order is back, so row n - 1 is camera n again; the row numbers used from here
        // on depend on it.
        EXPECT_EQ(list->GetItemText(0, 0), "Camera 001");
        // Ctrl+A then "Not": nothing to download, and OK warns.
        list->setFocus();
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(list, &selectAll);
        EXPECT_EQ(list->GetSelectedRows().size(), 3u);
        // The button acts on the selected rows, here all three.
        Click(d, 1361);
        for (int row = 0; row < 3; ++row) EXPECT_EQ(list->GetItemText(row, 1), "Not");
        Click(d, 1);
        EXPECT_TRUE(d.isVisible());
        // One camera back, then OK goes through.
        list->clearSelection();
        // Only row 1, Camera 002, is selected now. Had the earlier selection stayed, the next
        // click would set all three back to "Download".
        list->topLevelItem(1)->setSelected(true);
        EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{1});
        Click(d, 1360);
        EXPECT_EQ(list->GetItemText(1, 1), "Download");
        Click(d, 1);
    });
    // OK was clicked twice but only the first click, with no camera chosen, may warn.
    ASSERT_EQ(host_->boxes.Boxes().size(), 1u);
    EXPECT_EQ(host_->boxes.Boxes()[0].text, "No Selected Camera to Download. \n\n Do you want to continue ? ");
    EXPECT_EQ(host_->boxes.Boxes()[0].caption, "Warning!");
    EXPECT_EQ(result, IDOK);
    // The indexes are zero-based, so entry 1 is Camera 002. All three values are the reverse of
    // those set at the start, which shows that each was written.
    EXPECT_EQ(host_->settings.SelectDownload[0], 0);
    EXPECT_EQ(host_->settings.SelectDownload[1], 1);
    EXPECT_EQ(host_->settings.SelectDownload[2], 0);
}

}  // namespace
}  // namespace kdx::viewer
