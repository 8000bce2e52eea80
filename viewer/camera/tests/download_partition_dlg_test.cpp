// The Download Partition dialog offscreen over simulated IEEE 1394 cameras
// with memory partitions, read through the real plug-in and recordings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/device_io.h"
#include "platform/device_registry.h"
#include "platform/testing/scripted_ui_services.h"
#include "recording_container/zvc_data_from_camera.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "viewer/camera/download_partition_dlg.h"
#include "viewer/camera/tests/support/camera_dialog_fixture.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_list_view.h"

namespace {

using namespace kdx::viewer;

// The numbering runs from -1 straight to 1, so a range that crosses that gap counts end - start
// frames and any other range one more. For example, -10..21 gives 31 and -1..1 gives 2, while
// -20..-5 gives 16 and 5..5 gives 1.
TEST(PartitionTotalFrames, DisplayNumbersHaveNoZero) {
    struct Case {
        int start, end, total;
    } cases[] = {{-10, 21, 31}, {-20, -5, 16}, {1, 100, 100}, {-1, 1, 2}, {5, 5, 1}};
    for (const Case& c : cases) EXPECT_EQ(PartitionTotalFrames(c.start, c.end), c.total) << c.start << ".." << c.end;
}

TEST(DownloadPartitionLists, OddRowsAreGreyAndRowsSelectWhole) {
    DataListView list;
    list.InsertColumn("Camera No", 60);
    list.InsertColumn("Partition No", 50);
    list.SetRowColours(Qt::white, QColor(235, 235, 235));
    for (int r = 0; r < 3; ++r) list.InsertItem(r, QString("Cam%1").arg(r));
    list.resize(200, 120);
    list.show();
    QImage image = list.viewport()->grab().toImage();
    // Samples two pixels in from the right end of the row at mid-height, clear of the short text
    // at the left, so the pixel is the row's background.
    auto colourAt = [&](int row) {
        const QRect rect = list.visualItemRect(list.topLevelItem(row));
        return image.pixelColor(rect.right() - 2, rect.center().y());
    };
    EXPECT_EQ(colourAt(0), QColor(Qt::white));
    EXPECT_EQ(colourAt(1), QColor(235, 235, 235));
    EXPECT_EQ(colourAt(2), QColor(Qt::white));
    // Several rows can be selected together only in a multiple selection mode. Row 2 is selected
    // before row 0 to show that GetSelectedRows reports ascending rows, not the order of
    // selection.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.topLevelItem(2)->setSelected(true);
    list.topLevelItem(0)->setSelected(true);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 2}));
    // Ctrl+A selects every row.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    // sendEvent delivers the key before it returns, so the selection can be checked on the next
    // line without running an event loop.
    QCoreApplication::sendEvent(&list, &selectAll);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 1, 2}));
}

// Passes the fixture's camera host to the dialog, with camera numbers unchanged and counted from
// 1. It keeps only a reference, so the host must outlive it. A test that wants the rows of every
// camera sets `all` before Show.
class WindowSource : public DownloadPartitionSource {
public:
    explicit WindowSource(test::ScriptedCameraHost& host) : host_(host) {}
    bool ShowsAllCameras() const override { return all; }
    int CameraCount() const override { return host_.GetCameraCount(); }
    CZvcDataFromCamera* GetCamera(int n) override { return host_.GetCamera(n); }
    bool all = false;

private:
    test::ScriptedCameraHost& host_;
};

class DownloadPartitionTest : public test::CameraDialogTest {
protected:
    void SetUp() override {
        // The base must run first: host_ is dereferenced on the next line.
        CameraDialogTest::SetUp();
        source_ = std::make_unique<WindowSource>(*host_);
    }
    void CloseDialog() override { dlg_.reset(); }

    // Cameras with `partitions` memory partitions each, the given one current.
    void Open(int count, int partitions, std::vector<int> current) {
        // `current` needs one entry per camera, since camera n reads current[n - 1]. A failed
        // ASSERT here leaves only this helper, which is why the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        std::string cameras;
        for (int i = 0; i < count; ++i) {
            cameras += std::string(i ? "," : "") + R"({ "identity": "0x5036", "kind": 34, "firmware": 120,
                "width": 64, "height": 32, "memory_frames": 120 })";
        }
        ASSERT_TRUE(test::BringIeee1394Cameras(dir_.Path() / "hardware.json", cameras, count));
        kdx::DeviceInterfaceList list(kdx::sim::kIeee1394CameraClass);
        for (size_t i = 0; i < list.Count(); ++i) {
            std::string path;
            ASSERT_TRUE(list.Path(i, path));
            auto camera = std::dynamic_pointer_cast<kdx::sim::Ieee1394Camera>(kdx::DeviceRegistry::Instance().Find(path));
            // Written into the simulated head before OpenCameras. The loop further down then
            // checks that the opened camera reports the same partition count.
            camera->Head().SetValue(30, 0, static_cast<uint32_t>(partitions));
        }
        ASSERT_TRUE(host_->OpenCameras(count));
        for (int n = 1; n <= count; ++n) {
            ASSERT_EQ(host_->GetCamera(n)->GetCameraParamsEx().PartitionBlockCount, partitions);
            ASSERT_EQ(host_->GetCamera(n)->SetPartition(current[n - 1]), 1);
        }
        // Two spare entries follow the partitions so that a write past a camera's last partition
        // shows up as a changed zero. The pointers are appended, not replaced, so a second Open in
        // one test must empty flagPointers_ first. They stay valid as long as flags_ is not
        // resized.
        flags_.assign(count, std::vector<int>(partitions + 2, 0));
        for (auto& f : flags_) flagPointers_.push_back(f.data());
    }
    // Needs Open first, because the dialog gets the flag arrays made there. result_ works both
    // ways: it goes in holding the size of the caller's arrays, and after OK the highest chosen
    // partition is read from it.
    void Show(int cameraNo, int arraySize) {
        result_ = arraySize;
        dlg_ = std::make_unique<CKDXDownloadPartitionDlg>();
        dlg_->Setup(*source_, cameraNo, &result_, flagPointers_.data());
        dlg_->Initialise();
    }
    DataListView* List(int id) { return FindControl<DataListView>(dlg_.get(), id); }
    QPushButton* Button(int id) { return FindControl<QPushButton>(dlg_.get(), id); }
    std::vector<QString> Column(int id, int column) {
        std::vector<QString> texts;
        for (int r = 0; r < List(id)->GetItemCount(); ++r) texts.push_back(List(id)->GetItemText(r, column));
        return texts;
    }
    // Finds a row by its exact texts, so the partition needs its padding to three characters, as
    // in "  3". Moving and sorting rows changes their indices, so tests look a row up just before
    // selecting it. Returns -1 when no row matches.
    int RowOf(int id, const QString& camera, const QString& partition) {
        for (int r = 0; r < List(id)->GetItemCount(); ++r) {
            if (List(id)->GetItemText(r, 0) == camera && List(id)->GetItemText(r, 1) == partition) return r;
        }
        return -1;
    }
    // Replaces the selection instead of adding to it. Each row must exist in the list, as
    // topLevelItem gives null for an index such as -1.
    void Select(int id, std::vector<int> rows) {
        List(id)->clearSelection();
        for (int r : rows) List(id)->topLevelItem(r)->setSelected(true);
    }

    // Members are destroyed in reverse order, so the dialog, declared last, goes before the flags,
    // the result and the source it was given.
    std::unique_ptr<WindowSource> source_;
    std::vector<std::vector<int>> flags_;
    std::vector<int*> flagPointers_;
    int result_ = 0;
    std::unique_ptr<CKDXDownloadPartitionDlg> dlg_;
};

// List 1299 holds the partitions to download and 1298 the rest. Buttons 1302 and 1301 move the
// selected rows in and out, 1292 and 1293 move all of them, and 1 is OK. Partition p is flag p -
// 1, so current partition 2 gives {0, 1, 0, 0, 0}.
TEST_F(DownloadPartitionTest, TheCurrentPartitionStartsInTheDownloadList) {
    ASSERT_NO_FATAL_FAILURE(Open(1, 3, {2}));
    Show(1, 3);
    EXPECT_EQ(Column(1299, 1), (std::vector<QString>{"  2"}));
    EXPECT_EQ(Column(1298, 1), (std::vector<QString>{"  1", "  3"}));
    EXPECT_EQ(Column(1298, 0), (std::vector<QString>{"Cam001", "Cam001"}));
    EXPECT_EQ(flags_[0], (std::vector<int>{0, 1, 0, 0, 0}));
    EXPECT_TRUE(Button(1)->isEnabled());

    // Removing the last row disables OK; adding one enables it again.
    Select(1299, {0});
    Button(1301)->click();
    EXPECT_EQ(List(1299)->GetItemCount(), 0);
    EXPECT_FALSE(Button(1)->isEnabled());
    // The caller's flags follow the lists on each move, without waiting for OK.
    EXPECT_EQ(flags_[0], (std::vector<int>{0, 0, 0, 0, 0}));
    Select(1298, {RowOf(1298, "Cam001", "  3")});
    Button(1302)->click();
    EXPECT_TRUE(Button(1)->isEnabled());
    EXPECT_EQ(flags_[0][2], 1);
    Button(1292)->click();
    EXPECT_EQ(List(1298)->GetItemCount(), 0);
    EXPECT_EQ(flags_[0], (std::vector<int>{1, 1, 1, 0, 0})) << "only the camera's partitions";
    Button(1293)->click();
    EXPECT_EQ(List(1299)->GetItemCount(), 0);
    EXPECT_EQ(flags_[0], (std::vector<int>{0, 0, 0, 0, 0}));
    // With the download list empty there is no row left whose frames could be read, so the update
    // button is off.
    EXPECT_FALSE(Button(1304)->isEnabled());
}

TEST_F(DownloadPartitionTest, OkGivesTheHighestChosenPartitionOverAllCameras) {
    ASSERT_NO_FATAL_FAILURE(Open(2, 3, {1, 2}));
    // Has to be set before Show, which fills the lists. The camera number given to Show is still
    // 1, yet rows of both cameras appear.
    source_->all = true;
    Show(1, 3);
    // Camera 1 partition 1 and camera 2 partition 2 are current; add camera
    // 1's partition 3.
    EXPECT_EQ(Column(1299, 0), (std::vector<QString>{"Cam001", "Cam002"}));
    EXPECT_EQ(Column(1299, 1), (std::vector<QString>{"  1", "  2"}));
    // Sorted by camera, then by partition: the last sort holds.
    EXPECT_EQ(Column(1298, 1), (std::vector<QString>{"  1", "  2", "  3", "  3"}));
    // Both cameras have a row for partition 3 here, so the camera text is needed to pick the right
    // one.
    Select(1298, {RowOf(1298, "Cam001", "  3")});
    Button(1302)->click();
    EXPECT_EQ(flags_[0], (std::vector<int>{1, 0, 1, 0, 0}));
    EXPECT_EQ(flags_[1], (std::vector<int>{0, 1, 0, 0, 0}));
    Button(1)->click();
    // Camera 1 has partitions 1 and 3 chosen and camera 2 has partition 2, so the maximum over
    // both is 3.
    EXPECT_EQ(result_, 3);

    // A row's camera number indexes the caller's arrays: only 1..n name one.
    DownloadPartitionLogic logic;
    int size = 3;
    logic.Setup(*source_, 1, &size, flagPointers_.data());
    // With two cameras open, 000 lies below the range and 003 and 999 above it, while the last two
    // texts have no number directly after the prefix. Each gives null instead of an index.
    for (const char* text : {"Cam000", "Cam003", "Cam999", "Cam", "Camx01"}) EXPECT_EQ(logic.CameraOfText(text), nullptr) << text;
    ASSERT_NE(logic.CameraOfText("Cam002"), nullptr);
    EXPECT_EQ(logic.CameraOfText("Cam002")->number, 2);
}

// A partition count of 0 still yields one row, numbered 1. Open makes 0 + 2 flags, so the row uses
// the first and the second must stay zero.
TEST_F(DownloadPartitionTest, UndividedMemoryIsListedAsItsOnlyPartition) {
    ASSERT_NO_FATAL_FAILURE(Open(1, 0, {1}));
    Show(1, 1);
    EXPECT_EQ(Column(1299, 1), (std::vector<QString>{"  1"}));
    EXPECT_EQ(List(1298)->GetItemCount(), 0);
    EXPECT_EQ(flags_[0], (std::vector<int>{1, 0}));
    EXPECT_TRUE(Button(1)->isEnabled());
}

// The camera has four partitions but the caller's size is 2, so only partitions 1 and 2 get rows.
// Moving all rows then sets two flags and leaves the other four untouched.
TEST_F(DownloadPartitionTest, PartitionsBeyondTheCallersArraysAreNotListed) {
    ASSERT_NO_FATAL_FAILURE(Open(1, 4, {1}));
    Show(1, 2);
    EXPECT_EQ(List(1298)->GetItemCount() + List(1299)->GetItemCount(), 2);
    Button(1292)->click();
    EXPECT_EQ(flags_[0], (std::vector<int>{1, 1, 0, 0, 0, 0}));
}

TEST_F(DownloadPartitionTest, UpdateFramesReadsTheOpenRanges) {
    for (int open : {1, 2}) {
        SCOPED_TRACE(open);
        auto ui = std::make_shared<kdx::testing::ScriptedUiServices>();
        // Takes the place of the UI services for this round only, so the progress window is
        // recorded in `ui` instead of being displayed.
        kdx::ScopedUiServices installed(ui);
        ASSERT_NO_FATAL_FAILURE(Open(1, 3, {2}));
        Show(1, 3);
        if (open == 2) {
            // Partition 2 is already in the download list, so row 0 here is partition 1, and
            // moving it makes two open rows.
            Select(1298, {0});
            Button(1302)->click();
        }
        ASSERT_EQ(Column(1299, 2), std::vector<QString>(open, "Details NA"));
        EXPECT_EQ(dlg_->OpenCount(), open);
        ASSERT_TRUE(Button(1304)->isEnabled());
        Button(1304)->click();
        EXPECT_EQ(dlg_->OpenCount(), 0);
        EXPECT_FALSE(Button(1304)->isEnabled());
        // The recording's progress window, Stop only, over open - 1 steps
        // (one open row: range 0, which the recording shows no window for).
        EXPECT_EQ(ui->WindowsCreated(), open - 1);
        if (open == 2) {
            const auto log = ui->Log();
            for (const char* line : {"title=Frame Updating", "range 0 1"}) {
                EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
                    return l.find(line) != std::string::npos;
                })) << line;
            }
        }
        EXPECT_FALSE(ui->IsWindowShown());
        for (int r = 0; r < open; ++r) {
            const int start = List(1299)->GetItemText(r, 2).toInt();
            const int end = List(1299)->GetItemText(r, 3).toInt();
            // toInt gives 0 for text that is no number, so this check keeps an unread row from
            // passing as a range.
            EXPECT_NE(List(1299)->GetItemText(r, 2), "Details NA");
            EXPECT_EQ(List(1299)->GetItemText(r, 4).toInt(), PartitionTotalFrames(start, end));
            EXPECT_GT(PartitionTotalFrames(start, end), 0);
        }
        // Rows of the partition list stay open.
        EXPECT_EQ(Column(1298, 2).back(), "Details NA");
        // Each round needs a clean start. The dialog goes first because it uses the cameras and
        // the flag arrays. The pointers are emptied because Open appends, and entry 0 would
        // otherwise still be this round's. Clearing the registry leaves the next Open only its own
        // cameras.
        dlg_.reset();
        host_->CloseCameras();
        flagPointers_.clear();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(DownloadPartitionTest, StopEndsUpdateFramesAfterTheCurrentRow) {
    auto ui = std::make_shared<kdx::testing::ScriptedUiServices>();
    kdx::ScopedUiServices installed(ui);
    ASSERT_NO_FATAL_FAILURE(Open(1, 3, {2}));
    Show(1, 3);
    Button(1292)->click();
    ASSERT_EQ(dlg_->OpenCount(), 3);
    // Three rows are open and Stop arrives at step 1: the row being read is still completed, and
    // the other two keep "Details NA".
    ui->PressStopAt(1);
    bool cancelShown = true;
    // click() returns only when the update has ended, so the progress window is inspected from the
    // model's change signal, which fires while rows are being filled in. cancelShown starts true,
    // so it can turn false only if this ran with the window up and control 2 hidden.
    QObject::connect(List(1299)->model(), &QAbstractItemModel::dataChanged, [&] {
        if (ui->IsWindowShown()) cancelShown = ui->IsControlVisible(2);
    });
    Button(1304)->click();
    EXPECT_FALSE(cancelShown) << "Stop is the only button";
    EXPECT_EQ(dlg_->OpenCount(), 2);
    EXPECT_TRUE(Button(1304)->isEnabled());
    EXPECT_FALSE(ui->IsWindowShown());
    EXPECT_EQ(Column(1299, 2)[0] == "Details NA", false);
    EXPECT_EQ(Column(1299, 2)[1], "Details NA");
}

// Partition 1 is current on both cameras, which leaves partition 2 of each in list 1298. Filling
// the list has already sorted column 0 upwards, so the first header click turns it downwards.
TEST_F(DownloadPartitionTest, ColumnsSortBothWays) {
    ASSERT_NO_FATAL_FAILURE(Open(2, 2, {1, 1}));
    source_->all = true;
    Show(1, 2);
    DataListView* list = List(1298);
    ASSERT_EQ(Column(1298, 0), (std::vector<QString>{"Cam001", "Cam002"}));
    emit list->header()->sectionClicked(0);
    EXPECT_EQ(Column(1298, 0), (std::vector<QString>{"Cam002", "Cam001"})) << "column 0 was sorted up once";
}

}  // namespace
