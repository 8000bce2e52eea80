// The rows, time texts, two-stage rate and LUT text of the image view's
// information panes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "viewer/playback/info_text.h"
#include "viewer/shell/ui_labels.h"

namespace {

using namespace kdx::viewer;

// The camera parameters are filled with plain values that each test changes one at a time.
// GoogleTest builds a new fixture for each test, so these changes do not carry over.
class InfoTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected rows are English literals, so the label language is fixed first.
        SetUiLabelsEnglish();
        std::strcpy(cp.DeviceName, "KX-4");
        cp.RecordRate = 1000;
        // The shutter differs from the record rate and the list has more than one entry, so the
        // row reads "1/2000 sec". Equal values or a single entry would give "1/frame sec".
        cp.ShutterSpeed = 2000;
        cp.ShutterSpeedCount = 5;
        // Width is in the upper 16 bits and height in the lower 16, which is read back as "512 x
        // 256".
        cp.Resolution = (512 << 16) | 256;
        cp.MaxFrame = 2048;
    }
    // Row number -> text, for the rows written.
    std::vector<std::string> Rows(int mode, bool irig, int shutterInfoMode = 1, int* twoStage = nullptr) {
        // Twelve empty slots: a row that was not written compares as an empty string, and at()
        // throws if a row number falls outside 0 to 11.
        std::vector<std::string> out(12);
        for (const InfoRow& r : InfoPaneRows(mode, cp, cpx, irig, shutterInfoMode, twoStage))
            out.at(static_cast<size_t>(r.row)) = r.text;
        return out;
    }
    // Value-initialised to zero, so optional capabilities such as partitions and auto exposure are
    // off until a test sets them.
    CAMERA_PARAMS cp{};
    CAMERA_PARAMS_EX cpx{};
};

TEST_F(InfoTextTest, LiveRowsFollowEachOtherAndLeaveTheLutRowFree) {
    const std::vector<std::string> rows = Rows(0, false);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 7),
              (std::vector<std::string>{"Live Info.", "1000 fps", "1/2000 sec", "512 x 256", "Start", "2048 frames",
                                        ""}));
    // The LUT text takes the first row after the information, so both functions must agree on how
    // many rows are used. If they differ, the LUT text covers a row or leaves a gap.
    EXPECT_EQ(LayoutOfInfoMode(0, false, false, 0).lutRow, 6);
    // With IRIG the IRIG row is row 6 and the LUT text moves to row 7.
    EXPECT_EQ(Rows(0, true)[6], "IRIG Supported");
    EXPECT_EQ(LayoutOfInfoMode(0, false, true, 0).lutRow, 7);
    // Headings are underlined and red.
    const std::vector<InfoRow> written = InfoPaneRows(0, cp, cpx, false, 1, nullptr);
    EXPECT_TRUE(written[0].underline);
    EXPECT_EQ(written[0].colour, kHeadingColour);
}

TEST_F(InfoTextTest, MemoryAndFileRowsLeaveRowOneToTheTimePane) {
    // Memory mode shows the partition in row 3, with 2 padded to "P-002". File mode shows the
    // device name in that row instead, and the IRIG flag changes only the first heading.
    cpx.HavePartition = 1;
    cpx.PartitionBlockCount = 3;
    cpx.Partition = 2;
    EXPECT_EQ(Rows(1, false), (std::vector<std::string>{"Current Time", "", "Memory Info.", "P-002", "1000 fps",
                                                        "1/2000 sec", "512 x 256", "Start", "2048 frames", "", "",
                                                        ""}));
    EXPECT_EQ(Rows(2, true), (std::vector<std::string>{"IRIG Time", "", "File Info.", "KX-4", "1000 fps",
                                                       "1/2000 sec", "512 x 256", "Start", "2048 frames", "", "",
                                                       ""}));
    // In each case the LUT row equals the number of information rows, and the LUT row count is one
    // more: 8 rows of information put the LUT text in row 8 of 9.
    struct Case {
        int mode;
        bool partition;
        int infoRows, infoColumns, lutRows, lutRow;
    } cases[] = {{0, false, 6, 18, 7, 6}, {0, true, 7, 18, 8, 7}, {1, false, 8, 22, 9, 8},
                 {1, true, 9, 22, 10, 9}, {2, true, 9, 30, 10, 9}};
    for (const Case& c : cases) {
        const InfoPaneLayout l = LayoutOfInfoMode(c.mode, c.partition, false, 0);
        EXPECT_EQ((std::vector<int>{l.infoRows, l.infoColumns, l.lutRows, l.lutRow}),
                  (std::vector<int>{c.infoRows, c.infoColumns, c.lutRows, c.lutRow}))
            << c.mode << " " << c.partition;
    }
    // A text such as "+00:00:00.000000" fills 16 columns. Random trigger gets four more for the
    // event number in brackets, as in "+00:00:00.001000(4)".
    EXPECT_EQ(LayoutOfInfoMode(1, false, false, kTriggerRandom).timeColumns, 20);
    EXPECT_EQ(LayoutOfInfoMode(2, false, false, 0).timeColumns, 16);
    EXPECT_FALSE(LayoutOfInfoMode(3, false, false, 0).valid);
}

TEST_F(InfoTextTest, RateShutterAndTriggerRows) {
    cp.ExternalSyncMode = 3;
    EXPECT_EQ(Rows(0, false)[1], "1000 fps (E-Sync)");
    // Under external sync a rate of 1 is shown as a missing signal, not as 1 fps. The rate and the
    // sync mode are then put back for the shutter checks.
    cp.RecordRate = 1;
    EXPECT_EQ(Rows(0, false)[1], "No Sync (E-Sync)");
    cp.RecordRate = 1000;
    cp.ExternalSyncMode = 0;

    // Shutter: one frame, microseconds, auto exposure.
    cp.ShutterSpeed = 1000;
    EXPECT_EQ(Rows(0, false)[2], "1/frame sec");
    cp.ShutterSpeed = 2000;
    cp.ShutterSpeedCount = 1;
    EXPECT_EQ(Rows(0, false)[2], "1/frame sec") << "a single-entry shutter list";
    EXPECT_EQ(Rows(2, false)[5], "1/2000 sec") << "a file needs no list";
    // The microsecond text needs shutter mode 2. Live mode also needs the camera's capability
    // flag, while a file shows 37 usec without it. Auto exposure, set last, replaces both texts.
    cpx.ShutterSpeedType2 = 37;
    EXPECT_EQ(Rows(0, false, 2)[2], "1/frame sec") << "no microsecond capability";
    EXPECT_EQ(Rows(2, false, 2)[5], "37 usec");
    cpx.HaveShutterSpeedType2 = 1;
    EXPECT_EQ(Rows(0, false, 2)[2], "37 usec");
    cpx.HaveAutoExposure = 1;
    cpx.AutoExposure = 1;
    EXPECT_EQ(Rows(0, false, 2)[2], "Auto Exposure");

    // The top byte selects the trigger kind and the low bits its parameter. Manual shows 2048 -
    // 100 = 1948 frames, Random-M shows 50 - 10 = 40 and then 50, and two-stage 3 gives the
    // divisor 2 to the power 3, so 1/8.
    struct Case {
        int mode;
        const char* text;
    } cases[] = {{0x1000000, "Center"},       {0x2000000, "End"},          {0x3000000, "Random 50"},
                 {0x4000000, "Manual 1948"},  {0x5000000, "Random-R 50"},  {0x6000000, "Random-C 50"},
                 {0x7000000, "Random-M 40 50"}, {0x8000000, "TwoStage 1/1"}, {0x8000003, "TwoStage 1/8"},
                 {0x9000000, "Unknown"}};
    cp.RandomTriggerNumber = 50;
    cp.ManualTriggerPosition = 100;
    cp.RandomManualPosition = 10;
    for (const Case& c : cases) {
        cp.TriggerMode = c.mode;
        EXPECT_EQ(Rows(0, false)[4], c.text) << std::hex << c.mode;
    }
}

TEST_F(InfoTextTest, TwoStageRateFollowsTheFullRateWindow) {
    cp.TriggerMode = 0x8000001;
    // Starts at -1 so that a row number that was never written would show. The rate row itself
    // stays empty because its text depends on the frame being shown; the caller fills it in with
    // TwoStageRateText.
    int twoStageRow = -1;
    EXPECT_EQ(Rows(1, false, 1, &twoStageRow)[3], "");
    EXPECT_EQ(twoStageRow, 3);
    // Both numbers are offsets from the base frame passed in, here 1000. The full rate runs from
    // 1100 up to but not including 1200, and frames outside it get the reduced 1/2.
    cp.TwoStageTriggerInfo[0] = 100;
    cp.TwoStageTriggerInfo[1] = 200;
    struct Case {
        int frame;
        const char* text;
    } cases[] = {{1099, "1000 fps (1/2)"}, {1100, "1000 fps (1/1)"}, {1199, "1000 fps (1/1)"},
                 {1200, "1000 fps (1/2)"}};
    for (const Case& c : cases) EXPECT_EQ(TwoStageRateText(cp, 1000, c.frame), c.text) << c.frame;
    // An end of -1 leaves the window open, so frame 5000 is still at full rate while 1099 is still
    // before the start.
    cp.TwoStageTriggerInfo[1] = -1;
    EXPECT_EQ(TwoStageRateText(cp, 1000, 1099), "1000 fps (1/2)");
    EXPECT_EQ(TwoStageRateText(cp, 1000, 5000), "1000 fps (1/1)");
    cp.ExternalSyncMode = 4;
    EXPECT_EQ(TwoStageRateText(cp, 1000, 5000), "1000 fps (E-Sync) (1/1)");
    // Without a sync signal there is no rate to divide, so the stage suffix is dropped too.
    cp.RecordRate = 1;
    EXPECT_EQ(TwoStageRateText(cp, 1000, 5000), "No Sync (E-Sync)");
}

TEST(InfoText, TimeTexts) {
    // The sign is always written, with zero counted as positive. 3725.25 seconds is 1 hour, 2
    // minutes and 5.25 seconds.
    EXPECT_EQ(FrameTimeText(-1.5, false, 0, 1, 0, 0), "-00:00:01.500000");
    EXPECT_EQ(FrameTimeText(3725.25, false, 0, 1, 0, 0), "+01:02:05.250000");
    EXPECT_EQ(FrameTimeText(0.0, false, 0, 1, 0, 0), "+00:00:00.000000");
    // Random trigger: the event number of the frame, (250 - 100) / 50 + 1.
    EXPECT_EQ(FrameTimeText(0.001, true, 250, 1, 100, 50), "+00:00:00.001000(4)");
    // A zero frame count per event gives no event number (no division).
    EXPECT_EQ(FrameTimeText(0.001, true, 250, 1, 100, 0), "+00:00:00.001000");
    // The day of the year is padded to three digits and the microseconds to six, so 12 becomes
    // "000012".
    IRIGLIB_TIMECODE tc{};
    tc.dayOfYear = 45;
    tc.hour = 7;
    tc.minute = 8;
    tc.second = 9;
    tc.microseconds = 12;
    EXPECT_EQ(IrigTimeText(tc), "045/07:08:09.000012");
}

TEST(InfoText, LutTexts) {
    // Zero offsets with a factor of 1.0 change nothing and give no text; one differing value is
    // enough to show all three. The sign counts towards the three places, so -5 reads "-05".
    EXPECT_EQ(LutValueText(0, 0, 1.0), "");
    EXPECT_EQ(LutValueText(20, -5, 1.2), "LUT:020,-05,1.2");
    EXPECT_EQ(LutValueText(0, 0, 0.5), "LUT:000,000,0.5");
    // Colours are in Windows COLORREF order with red in the lowest byte, so planes 0, 1 and 2 are
    // red, green and blue.
    EXPECT_EQ(LutPlaneColour(0), 0x0000FFu);
    EXPECT_EQ(LutPlaneColour(1), 0x00FF00u);
    EXPECT_EQ(LutPlaneColour(2), 0xFF0000u);
    EXPECT_EQ(LutPlaneColour(4), 0xFFFFFFu);
}

}  // namespace
