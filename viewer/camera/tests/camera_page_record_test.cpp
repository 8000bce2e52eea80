// The Camera page's recording run and automatic download over the camera
// window of simulated cameras, driven by the Record and Cancel buttons and
// the page's timers fired by hand. A simulated camera records on the
// virtual clock until its memory is full (or the frames after the trigger
// are written) and then goes back to live by itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "viewer/camera/tests/support/camera_page_fixture.h"
#include "viewer/shell/kdx_settings.h"

namespace {

using namespace kdx::viewer;
using kdx::sim::HeadState;
using kdx::viewer::test::CameraPageFixture;

const QColor kRed(255, 0, 0);
// The camera window's parameter that divides a camera's memory.
constexpr int kParamPartitionBlocks = 25;

class CameraPageRecordTest : public CameraPageFixture {
protected:
    // Snapshot display: the cameras are live without a live thread, so the
    // simulated cameras keep the state the recording gives them.
    void OpenForRecording(int count) {
        OpenPage(count);
        host_->settings.RecordedFunc = 0;
        host_->settings.DirectStart = 0;
        host_->settings.SignalOfTriggerWaiting = 0;
        if (count > 1) Choose(0);
        Click(1052);
        ASSERT_EQ(Frame().GetViewMode(), kViewSnapshot);
    }
    void Arm() {
        Click(1168);
        ASSERT_EQ(pageHost_->recordMark, 1);
        ASSERT_TRUE(Fire(1));
        ASSERT_EQ(Record()->text(), QStringLiteral("Trigger In"));
    }
    bool Idle() {
        return pageHost_->recordMark == 0 && !Frame().IsBusy() && !timers_.IsTimerRunning(1) &&
               !timers_.IsTimerRunning(2) && !timers_.IsTimerRunning(3) && Record()->text() == "Record";
    }
    // Trigger In on armed cameras, which then reach the end of their memory:
    // the end is seen on one tick and carried out on the next.
    void TriggerAndEnd(int cameras) {
        Click(1168);
        Fire(2);
        for (int n = 1; n <= cameras; ++n) EndRecording(n);
        Fire(3);
        Fire(3);
    }
    void EnableDownload(int cameras) {
        Frame().ShowMemoryTimeline(1);
        for (int n = 0; n < cameras; ++n) host_->settings.SelectDownload[static_cast<size_t>(n)] = 1;
    }
    // Divides camera n's memory into `count` partitions of one block each
    // through the camera window, then forgets the commands sent so far.
    void DividePartitions(int n, int count) {
        std::vector<int> blocks(static_cast<size_t>(count), 1);
        ASSERT_TRUE(Frame().ApplyCameraParameter(n, kParamPartitionBlocks, count, blocks.data()));
        ASSERT_EQ(host_->GetCamera(n)->GetCameraParamsEx().PartitionBlockCount, count);
        heads_[static_cast<size_t>(n - 1)]->Head().ClearLog();
    }
    // Loop recording with partition auto increment that stops after the
    // last partition, each recording downloaded.
    void LoopWithAutoIncrement(int cameras) {
        Frame().SetLoopRec(1);
        host_->settings.PartitionAutoIncrement = 1;
        host_->settings.StopAutoIncrementAfterLast = 1;
        EnableDownload(cameras);
        for (int n = 1; n <= cameras; ++n) heads_[static_cast<size_t>(n - 1)]->Head().ClearLog();
    }
    // One recording; a loop has armed it already.
    void RecordOnce(int cameras) {
        if (pageHost_->recordMark) {
            ASSERT_TRUE(Fire(1));
            ASSERT_EQ(Record()->text(), QStringLiteral("Trigger In"));
        } else {
            Arm();
        }
        TriggerAndEnd(cameras);
    }
    // The partitions camera n was moved to from partition 1, in order (a
    // selection of the partition it is in already is no move).
    std::vector<uint32_t> PartitionsAsked(int n) {
        std::vector<uint32_t> out;
        uint32_t current = 1;
        for (const kdx::sim::HeadCommand& c : heads_[static_cast<size_t>(n - 1)]->Head().Log()) {
            if (c.code != kSelectPartition || c.b >> 24 == current) continue;
            current = c.b >> 24;
            out.push_back(current);
        }
        return out;
    }
    static constexpr uint16_t kSelectPartition = 125;
};

TEST_F(CameraPageRecordTest, OneCameraArmedTriggeredAndEndedWithTheBoardAroundIt) {
    OpenForRecording(1);
    pageHost_->withBoard = true;

    Arm();
    EXPECT_EQ(HeadState(1), HeadState::RecordReady);
    EXPECT_FALSE(Control<QWidget>(1160)->isEnabled()) << "the page is locked while recording";
    EXPECT_TRUE(Control<QWidget>(1169)->isEnabled());
    EXPECT_TRUE(Fire(2)) << "waiting for the trigger";
    EXPECT_TRUE(timers_.IsTimerRunning(2));

    Click(1168);  // Trigger In
    EXPECT_EQ(HeadState(1), HeadState::Recording);
    EXPECT_EQ(Record()->StateText(), QStringLiteral("Recording"));
    EXPECT_EQ(Record()->StateColor(), kRed);
    EXPECT_TRUE(Record()->isDown());
    EXPECT_TRUE(page_->IsWaitCursor());
    Fire(2);
    EXPECT_FALSE(timers_.IsTimerRunning(2));
    EXPECT_EQ(Cancel()->StateText(), QStringLiteral("Rec Done"));
    Fire(3);
    EXPECT_EQ(pageHost_->recordMark, 1) << "still recording";

    EndRecording(1);
    Fire(3);  // the end is seen
    Fire(3);  // and carried out
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(Record()->isDown());
    EXPECT_TRUE(Control(1009)->isChecked()) << "back to live";
    EXPECT_TRUE(host_->GetCamera(1)->IsLive());
    EXPECT_EQ(pageHost_->board.calls, (std::vector<std::string>{"prepare", "start", "stop"}));
    EXPECT_TRUE(host_->boxes.Boxes().empty());
}

// With piezo control running, the piezo bar is checked before the camera
// is armed, its time-lapse timer starts with the recording and its board is
// reset at the end; the I.I. focus timer hears of each press and of the
// return to live.
TEST_F(CameraPageRecordTest, PiezoAndFocusTimerHooksFollowTheRecording) {
    OpenForRecording(1);
    pageHost_->piezo = true;
    pageHost_->calls.clear();

    Arm();
    EXPECT_EQ(pageHost_->calls, (std::vector<std::string>{"piezo check", "focus 4"}));
    pageHost_->calls.clear();
    Click(1168);  // Trigger In
    EXPECT_EQ(pageHost_->calls, (std::vector<std::string>{"piezo timelapse", "focus 4"}));
    pageHost_->calls.clear();
    Fire(2);
    EndRecording(1);
    Fire(3);
    Fire(3);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(pageHost_->calls, (std::vector<std::string>{"piezo reset", "focus 1"}));
}

TEST_F(CameraPageRecordTest, RefusedPiezoCheckStopsTheStartAndPiezoOffCallsNothing) {
    OpenForRecording(1);
    pageHost_->piezo = true;
    pageHost_->piezoCheck = FALSE;
    pageHost_->calls.clear();
    Click(1168);
    EXPECT_TRUE(Idle()) << "the stop ran";
    EXPECT_EQ(HeadState(1), HeadState::Live);
    EXPECT_EQ(pageHost_->calls.front(), "piezo check");
    EXPECT_NE(std::find(pageHost_->calls.begin(), pageHost_->calls.end(), "piezo reset"), pageHost_->calls.end());

    pageHost_->piezo = false;
    pageHost_->calls.clear();
    Arm();
    Click(1168);
    Fire(2);
    EndRecording(1);
    Fire(3);
    Fire(3);
    ASSERT_TRUE(Idle());
    for (const std::string& call : pageHost_->calls) EXPECT_EQ(call.rfind("piezo", 0), std::string::npos) << call;
}

TEST_F(CameraPageRecordTest, CancelWhileArmedReturnsTheCameraToLive) {
    OpenForRecording(1);
    Arm();
    Click(1169);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(HeadState(1), HeadState::Live);
    EXPECT_TRUE(host_->GetCamera(1)->IsLive());
}

TEST_F(CameraPageRecordTest, CameraLeavingRecordReadyStopsTheRun) {
    OpenForRecording(1);
    Arm();
    LeaveRecordReadyAtTheCamera(1);
    Fire(2);
    EXPECT_TRUE(Idle());
}

TEST_F(CameraPageRecordTest, RecordedFunctionShowsCameraMemoryAfterTheEnd) {
    OpenForRecording(1);
    host_->settings.RecordedFunc = 1;
    Arm();
    TriggerAndEnd(1);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Frame().GetViewMode(), kViewMemory);
    EXPECT_TRUE(Control(1010)->isChecked());
}

TEST_F(CameraPageRecordTest, TwoCamerasArmedTriggeredAndEndedTogether) {
    OpenForRecording(2);
    ASSERT_TRUE(Frame().IsMultiDisplay());
    Arm();
    EXPECT_EQ(HeadState(1), HeadState::RecordReady);
    EXPECT_EQ(HeadState(2), HeadState::RecordReady);
    EXPECT_EQ(page_->Logic()->Slots().armedCount, 2);

    Click(1168);
    EXPECT_EQ(HeadState(1), HeadState::Recording);
    EXPECT_EQ(HeadState(2), HeadState::Recording);
    EXPECT_EQ(page_->Logic()->Slots().startedCount, 2);
    Fire(2);
    EXPECT_FALSE(timers_.IsTimerRunning(2));

    EndRecording(1);
    Fire(3);
    EXPECT_EQ(page_->Logic()->Slots().endedCount, 1);
    EXPECT_EQ(pageHost_->recordMark, 1) << "camera 2 still records";
    EndRecording(2);
    Fire(3);
    Fire(3);
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(host_->GetCamera(1)->IsLive());
    EXPECT_TRUE(host_->GetCamera(2)->IsLive());
}

TEST_F(CameraPageRecordTest, DifferentTriggerModesArmNothing) {
    OpenForRecording(2);
    ASSERT_EQ(host_->GetCamera(2)->SetTriggerMode(0x2000000), 1);
    ASSERT_NE(host_->GetCamera(1)->GetTriggerMode(), host_->GetCamera(2)->GetTriggerMode());
    Click(1168);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Trigger mode error!\nCan't start recording."}));
    EXPECT_TRUE(Idle());
    EXPECT_EQ(HeadState(1), HeadState::Live);
    EXPECT_EQ(HeadState(2), HeadState::Live);
}

TEST_F(CameraPageRecordTest, DirectStartInEndModeRecordsAtOnceAndTheNextPressTriggers) {
    OpenForRecording(1);
    host_->settings.DirectStart = 1;
    ASSERT_EQ(host_->GetCamera(1)->SetTriggerMode(0x2000000), 1);
    Click(1168);
    EXPECT_EQ(pageHost_->recordMark, 1);
    EXPECT_EQ(HeadState(1), HeadState::EndlessRecording) << "recording until the trigger";
    EXPECT_EQ(Record()->StateText(), QStringLiteral("Endless Rec"));
    EXPECT_EQ(Record()->StateColor(), QColor(0, 155, 0));
    EXPECT_EQ(Cancel()->StateText(), QStringLiteral("Rec Done"));
    EXPECT_TRUE(timers_.IsTimerRunning(3));
    EXPECT_FALSE(timers_.IsTimerRunning(1));

    Click(1168);  // the trigger: the end trigger's frame is the last
    EXPECT_EQ(pageHost_->recordMark, 1);
    EXPECT_EQ(HeadState(1), HeadState::Live);
    EndRecording(1);
    Fire(3);
    Fire(3);
    EXPECT_TRUE(Idle());
}

TEST_F(CameraPageRecordTest, DownloadSavesTheFramesAroundTheNewTrigger) {
    OpenForRecording(1);
    EnableDownload(1);
    Arm();
    Click(1168);
    Fire(2);
    EndRecording(1);
    Fire(3);
    // The play area marked 10 before to 20 after the old trigger 500.
    host_->area = {490, 520, 500};
    Fire(3);
    ASSERT_EQ(saver_.requests.size(), 1u);
    const CAMERA_PARAMS p = host_->GetCamera(1)->GetCameraParams();
    ASSERT_GT(p.MaxFrame, 0);
    EXPECT_EQ(saver_.requests[0].cameraNo, 1);
    EXPECT_EQ(saver_.requests[0].camera, host_->GetCamera(1));
    EXPECT_EQ(saver_.requests[0].first, std::clamp(p.TriggerFrame - 10, 0, p.MaxFrame - 1));
    EXPECT_EQ(saver_.requests[0].last, std::clamp(p.TriggerFrame + 20, saver_.requests[0].first, p.MaxFrame - 1));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"File save completed.   "}));
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(timers_.IsTimerRunning(4));
}

TEST_F(CameraPageRecordTest, DownloadResultsAreReported) {
    struct Case {
        const char* what;
        std::vector<int> answers;
        bool areaFits;
        const char* message;
        size_t saves;
    };
    const Case cases[] = {
        {"error", {0}, true, "File save error !", 1},
        {"stopped", {3}, true, "File save was stoped.", 1},
        {"no free name", {DownloadSaver::kNameError}, true, "File save error !", 1},
        {"area after the recording", {}, false, "File save was canceled.", 0},
    };
    OpenForRecording(1);
    EnableDownload(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_->boxes = ScriptedMessageBox();
        saver_.requests.clear();
        saver_.answers = c.answers;
        host_->area = c.areaFits ? std::array<int, 3>{0, 10, 0} : std::array<int, 3>{100000, 100010, 0};
        Arm();
        TriggerAndEnd(1);
        EXPECT_EQ(saver_.requests.size(), c.saves);
        ASSERT_FALSE(host_->boxes.Boxes().empty());
        EXPECT_EQ(host_->boxes.Boxes().back().text, c.message);
        EXPECT_TRUE(Idle());
        EXPECT_FALSE(timers_.IsTimerRunning(4));
    }
}

// The simulated cameras could hold 64 partitions; their memory is divided
// into four through the camera window, as the Partition page does, and they
// take no partition beyond those.
TEST_F(CameraPageRecordTest, LoopRecordingMovesToTheNextPartitionUntilTheLast) {
    OpenForRecording(1);
    CZvcDataFromCamera* camera = host_->GetCamera(1);
    ASSERT_GT(camera->GetCameraParamsEx().PartitionInfo[0], 4) << "the most partitions it can hold";
    DividePartitions(1, 4);
    ASSERT_EQ(camera->GetPartition(), 1);
    LoopWithAutoIncrement(1);

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        RecordOnce(1);
        EXPECT_EQ(saver_.requests.size(), static_cast<size_t>(round)) << "each recording is saved";
        EXPECT_EQ(pageHost_->recordMark, 1) << "recording again";
        EXPECT_TRUE(timers_.IsTimerRunning(1));
        EXPECT_TRUE(Frame().IsBusy());
        EXPECT_EQ(camera->GetPartition(), round + 1);
    }
    EXPECT_TRUE(host_->boxes.Boxes().empty()) << "no completion message while looping";

    // The recording in the last partition ends the loop; live goes on in
    // the first partition.
    RecordOnce(1);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(saver_.requests.size(), 4u);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"File save completed.   "}));
    EXPECT_EQ(camera->GetPartition(), 1);
    EXPECT_EQ(PartitionsAsked(1), (std::vector<uint32_t>{2, 3, 4, 1}));
}

// Undivided memory is one partition however many the camera could hold:
// the loop records again in it and never asks for another.
TEST_F(CameraPageRecordTest, LoopRecordingOnUndividedMemoryStaysInTheOnlyPartition) {
    OpenForRecording(1);
    CZvcDataFromCamera* camera = host_->GetCamera(1);
    const CAMERA_PARAMS_EX ex = camera->GetCameraParamsEx();
    ASSERT_TRUE(ex.HavePartition);
    ASSERT_GT(ex.PartitionInfo[0], 1) << "the most partitions it can hold";
    ASSERT_LE(ex.PartitionBlockCount, 1);
    LoopWithAutoIncrement(1);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        RecordOnce(1);
        EXPECT_EQ(saver_.requests.size(), static_cast<size_t>(round));
        EXPECT_EQ(pageHost_->recordMark, 1) << "the download keeps the loop going";
        EXPECT_EQ(camera->GetPartition(), 1);
    }
    EXPECT_TRUE(PartitionsAsked(1).empty());
    EXPECT_TRUE(host_->boxes.Boxes().empty());
}

// Two cameras divided into four and two partitions: the loop of both stops
// once a camera reaches the smaller count.
TEST_F(CameraPageRecordTest, AllCameraLoopStopsAtTheSmallestPartitionCount) {
    OpenForRecording(2);
    DividePartitions(1, 4);
    DividePartitions(2, 2);
    LoopWithAutoIncrement(2);

    RecordOnce(2);
    EXPECT_EQ(pageHost_->recordMark, 1) << "recording again";
    EXPECT_EQ(host_->GetCamera(1)->GetPartition(), 2);
    EXPECT_EQ(host_->GetCamera(2)->GetPartition(), 2);

    RecordOnce(2);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(saver_.requests.size(), 4u);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"File save completed.   "}));
    // Back to the first partition for live: both are at the smaller count.
    EXPECT_EQ(PartitionsAsked(1), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(PartitionsAsked(2), (std::vector<uint32_t>{2, 1}));
}

// After a recording shown from camera memory, going back to snapshot
// display moves on to the next partition the memory is divided into; in
// all-camera display every camera goes back to the first once one of them
// has reached the smallest partition count.
TEST_F(CameraPageRecordTest, LeavingCameraMemoryAfterARecordingStepsThroughTheDividedPartitions) {
    OpenForRecording(2);
    DividePartitions(1, 4);
    DividePartitions(2, 2);
    host_->settings.RecordedFunc = 1;
    host_->settings.PartitionAutoIncrement = 1;
    const auto recordAndLeaveMemory = [&] {
        Arm();
        TriggerAndEnd(2);
        ASSERT_TRUE(Idle());
        ASSERT_EQ(Frame().GetViewMode(), kViewMemory);
        Click(1052);
        ASSERT_EQ(Frame().GetViewMode(), kViewSnapshot);
    };
    recordAndLeaveMemory();
    recordAndLeaveMemory();
    EXPECT_EQ(PartitionsAsked(1), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(PartitionsAsked(2), (std::vector<uint32_t>{2, 1}));
}

TEST_F(CameraPageRecordTest, LeavingCameraMemoryOfUndividedMemoryStaysInItsOnlyPartition) {
    OpenForRecording(1);
    ASSERT_GT(host_->GetCamera(1)->GetCameraParamsEx().PartitionInfo[0], 1) << "the most it can hold";
    host_->settings.RecordedFunc = 1;
    host_->settings.PartitionAutoIncrement = 1;
    heads_[0]->Head().ClearLog();
    Arm();
    TriggerAndEnd(1);
    ASSERT_EQ(Frame().GetViewMode(), kViewMemory);
    Click(1052);
    ASSERT_EQ(Frame().GetViewMode(), kViewSnapshot);
    EXPECT_TRUE(PartitionsAsked(1).empty());
    EXPECT_EQ(host_->GetCamera(1)->GetPartition(), 1);
}

TEST_F(CameraPageRecordTest, FailedDownloadEndsTheLoop) {
    OpenForRecording(1);
    Frame().SetLoopRec(1);
    EnableDownload(1);
    saver_.answers = {2};
    Arm();
    TriggerAndEnd(1);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"File save was canceled."}));
}

TEST_F(CameraPageRecordTest, AllCameraDownloadSavesTheChosenCamerasInOrder) {
    OpenForRecording(2);
    EnableDownload(2);
    Arm();
    TriggerAndEnd(2);
    ASSERT_EQ(saver_.requests.size(), 2u);
    EXPECT_EQ(saver_.requests[0].cameraNo, 1);
    EXPECT_EQ(saver_.requests[1].cameraNo, 2);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"File save completed.   "}));

    // No camera chosen for download: nothing is saved and it is an error.
    host_->settings.SelectDownload.fill(0);
    host_->boxes = ScriptedMessageBox();
    Arm();
    TriggerAndEnd(2);
    EXPECT_EQ(saver_.requests.size(), 2u);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"File save error !"}));
    EXPECT_TRUE(Idle());
}

TEST_F(CameraPageRecordTest, SaveAlertAsksFirstAndCancelStartsNothing) {
    OpenForRecording(1);
    EnableDownload(1);
    Frame().SetSaveAlert(1);
    dialogs_.checkAnswer = kdx::viewer::IDCANCEL;
    Click(1168);
    EXPECT_EQ(dialogs_.checks, 1);
    EXPECT_EQ(pageHost_->recordMark, 0);
    EXPECT_FALSE(timers_.IsTimerRunning(1));
}

}  // namespace
