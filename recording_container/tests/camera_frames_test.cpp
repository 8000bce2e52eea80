// Frames of the camera container over the scripted camera module: the
// image-data operations, AfterRecord by kind, the on-memory download with
// its progress dialog, and the camera's frame numbering.
#include <gtest/gtest.h>

#include <cstring>

#include "recording_container/tests/support/scripted_container.h"
#include "camera_control/camera/iriglib.h"
#include "simulated/iriglib/iriglib_sim.h"

namespace {

using zvctest::ScriptedContainer;

// Device frame number at the start of a scripted frame.
int32_t DeviceFrameOf(const BYTE* bits) {
    // The number sits in the picture's first four bytes. It is copied out rather than read through
    // a cast pointer, since a byte buffer need not be aligned for an int32_t.
    int32_t n;
    std::memcpy(&n, bits, 4);
    return n;
}

class CameraFramesTest : public zvctest::ScriptedContainerTest {};

// Time code reading is switched on in both parameter sets, so a loaded flag that stays 0 shows
// that displaying a frame never fetched its code, not that the feature was off.
TEST_F(CameraFramesTest, DisplayImageDataRules) {
    ScriptedContainer& r = Open();
    r.Camera().ParamsEx().HaveIRIG = 1;
    r.Camera().ParamsEx().EnableIRIG = 1;
    r.Camera().Params().HaveIRIG = 1;
    r.Camera().Params().EnableIRIG = 1;

    // Frame 0 shows without reading its time code.
    ASSERT_EQ(r.SetDisplayImageData(0), 1);
    EXPECT_EQ(r.GetIrigLoadedFlags()[0], 0);
    EXPECT_EQ(DeviceFrameOf(r.GetImageBuff()), r.Camera().InnerToDeviceFrame(0));
    EXPECT_EQ(r.GetInnerCurrentFrame(), 0);

    // Beyond the end: 0 and nothing posted.
    const size_t before = Errors().size();
    // A frame number past the end is turned down quietly: the caller sees only the 0, and the
    // owner window gets no message.
    EXPECT_EQ(r.SetDisplayImageData(100), 0);
    EXPECT_EQ(Errors().size(), before);

    // Live: -8.
    r.SetLive(1);
    // Frame 5 is within the recording, so only the live state can be what refuses it. Unlike the
    // range case this one posts, and exactly once.
    EXPECT_EQ(r.SetDisplayImageData(5), 0);
    ASSERT_EQ(Errors().size(), before + 1);
    EXPECT_EQ(Errors().back(), -8);
}

TEST_F(CameraFramesTest, SaveImageDataRefusesWhilePlayingAndBurnsTheCross) {
    ScriptedContainer& r = Open();
    r.SetPlayMode(ZVC_PLAY_FORWARD);
    // The refusal depends on the play mode alone: the same frame 3 is accepted below once the mode
    // is paused.
    EXPECT_EQ(r.SetSaveImageData(3), 0);
    r.SetPlayMode(ZVC_PLAY_PAUSED);
    r.crossCursorBurnIn_ = 1;
    r.crossCursorX_ = 10;
    r.crossCursorY_ = 40;  // below the 32 rows: only the column is drawn
    ASSERT_EQ(r.SetSaveImageData(3), 1);
    EXPECT_EQ(r.CurrentFrameNumber(), 3);
    const BYTE* bits = r.GetImageBuff();
    const int frame = r.Camera().InnerToDeviceFrame(3);
    for (int y = 1; y < 32; ++y) {
        const BYTE original = scripted::FrameByte(frame, 0, static_cast<size_t>(y) * 64 + 10);
        // The cross inverts towards the far end of the grey range, so it stays visible on any
        // background: a byte of 100 becomes 255, a byte of 200 becomes 0. Rows are 64 bytes, so
        // column 10 of row 2 is byte 138.
        EXPECT_EQ(bits[y * 64 + 10], original < 128 ? 255 : 0) << y;
        // The column to the right keeps its camera value, so the line does not spill over to that
        // side.
        EXPECT_EQ(bits[y * 64 + 11], scripted::FrameByte(frame, 0, static_cast<size_t>(y) * 64 + 11));
    }
}

// The cross is requested at a point inside the picture, so its absence comes from the raw Bayer
// save and not from its position. Drawn, it would change column 5 and the whole of row 5, bytes
// 320 to 383.
TEST_F(CameraFramesTest, BayerSaveOfAColourCameraGivesRawDataWithoutTheCross) {
    scripted::Camera(1).Property(CP_COLOR, 1).BytesPerPixel(3);
    ScriptedContainer& r = Open();
    r.SetBayerSave(1);
    r.crossCursorBurnIn_ = 1;
    r.crossCursorX_ = 5;
    r.crossCursorY_ = 5;
    ASSERT_EQ(r.SetSaveImageData(2), 1);
    const BYTE* bits = r.GetImageBuff();
    const int frame = r.Camera().InnerToDeviceFrame(2);
    EXPECT_EQ(bits[4], 1);  // raw Bayer transfer
    // The check starts at byte 5 because the bytes before it hold the frame number and the
    // transfer mark. Raw data has one byte per pixel, hence 64 * 32 bytes although the camera
    // delivers three bytes per pixel otherwise.
    for (size_t i = 5; i < 64 * 32; ++i) ASSERT_EQ(bits[i], scripted::FrameByte(frame, 1, i)) << i;
    EXPECT_TRUE(r.GetCameraInfoHeader().isRawBayer);
}

TEST_F(CameraFramesTest, AfterRecordSetsIrigModeByKindAndFailsWithoutFrames) {
    // Kind 20: the time codes go to a side file, no trigger time.
    scripted::Camera(1).Property(CP_DEVICE_TYPE, 20).Property(CP_TRIGGER_MODE, TRIGGER_END);
    ScriptedContainer& r = Open();
    r.Camera().ParamsEx().HaveIRIG = 1;
    r.Camera().ParamsEx().EnableIRIG = 1;
    ASSERT_EQ(r.AfterRecord(), 1);
    CAMERAINFOHEADER h = r.GetCameraInfoHeader();
    EXPECT_EQ(h.irigMode, 3);
    EXPECT_EQ(h.irigHour, 0);
    // With the trigger at the end, the trigger frame is the last of the 100 frames numbered 0 to
    // 99, and the key frame goes with it.
    EXPECT_EQ(r.GetInnerTriggerFrame(), 99);
    EXPECT_EQ(r.GetInnerKeyFrame(), 99);
    EXPECT_EQ(r.IsData(), 1);
    // A Start of -1 means that no time codes have been downloaded yet.
    EXPECT_EQ(r.GetTrvaIrigDownloadedFrame().Start, -1);

    // No frames in camera memory.
    scripted::Camera(1).Property(CP_MAX_FRAME, 0);
    // The frame count is changed after the container was opened, so AfterRecord has to ask the
    // camera again to notice that nothing was recorded.
    EXPECT_EQ(r.AfterRecord(), 0);
}

TEST_F(CameraFramesTest, AfterRecordOnKindTenPutsTheTriggerTimeIntoTheHeader) {
    scripted::Camera(1).Property(CP_DEVICE_TYPE, 10);
    ScriptedContainer& r = Open();
    // The IRIG board captured the trigger's time.
    IrigSimReset();
    // The board must be present before the library is initialised, and the captured time is set
    // before the camera is asked for it.
    IrigSimSetBoardPresent(1);
    ASSERT_EQ(IRIGlibInit(), 0);
    IRIGLIB_TIMECODE captured{};
    captured.dayOfYear = 200;
    captured.hour = 12;
    captured.minute = 34;
    captured.second = 56;
    captured.microseconds = 789;
    IrigSimSetCapturedTime(&captured);
    kdx::zvc::IrigBoardFlag() = 1;
    IRIGLIB_TIMECODE read{};
    // Reading the time directly first separates a broken board setup from a fault in AfterRecord.
    ASSERT_EQ(r.Camera().GetCapturedIRIGTime(read), 1);
    CAMERA_PARAMS& p = r.Camera().Params();
    CAMERA_PARAMS_EX& x = r.Camera().ParamsEx();
    p.HaveIRIG = p.EnableIRIG = x.HaveIRIG = x.EnableIRIG = 1;
    // The previous recording's time code of the old trigger frame is not
    // what the header gets.
    r.IrigFlags().at(0) = 1;

    ASSERT_EQ(r.AfterRecord(), 1);
    // The flag and the simulated board are shared by the whole process, so they are put back
    // before the checks. The header must already hold its own copy of the time by then.
    kdx::zvc::IrigBoardFlag() = 0;
    IRIGlibExit();
    IrigSimReset();
    const CAMERAINFOHEADER h = r.GetCameraInfoHeader();
    EXPECT_EQ(h.irigMode, 1);
    EXPECT_EQ(h.irigDayOfYear, 200);
    EXPECT_EQ(h.irigHour, 12);
    EXPECT_EQ(h.irigMinute, 34);
    EXPECT_EQ(h.irigSecond, 56);
    EXPECT_EQ(h.irigMicrosecond, 789);
    // AfterRecord drops the loaded mark left by the earlier recording, so a stale time code is not
    // taken for one of the new frames.
    EXPECT_EQ(r.GetIrigLoadedFlags()[0], 0);
}

TEST_F(CameraFramesTest, DownloadStoppedAfterFrameThreeKeepsFramesZeroToThree) {
    ScriptedContainer& r = Open();
    ui_->PressStopAt(2);
    // A stopped download still counts as a success, unlike a cancelled one.
    EXPECT_EQ(r.Download(0, 9, 1), 1);
    for (int f = 0; f <= 3; ++f) {
        GlobalMemoryBlock* b = r.GetOnMemoryBlock(CZvcData::kOnMemoryImage, f);
        ASSERT_TRUE(b && b->InUse()) << f;
        EXPECT_EQ(DeviceFrameOf(b->Pointer()), r.Camera().InnerToDeviceFrame(f));
    }
    GlobalMemoryBlock* next = r.GetOnMemoryBlock(CZvcData::kOnMemoryImage, 4);
    // Frame 4 may have no block at all or one that is not in use; both mean that it was not
    // stored.
    EXPECT_TRUE(!next || !next->InUse());
    EXPECT_EQ(r.GetInnerAreaStartFrame(), 0);
    // The area ends at frame 2 although frame 3 is stored as well: after a stop it can lie one
    // frame behind the last stored block.
    EXPECT_EQ(r.GetInnerAreaEndFrame(), 2);

    // The stored frame is shown without asking the camera.
    scripted::ClearCalls();
    ASSERT_EQ(r.SetDisplayImageData(1), 1);
    EXPECT_TRUE(scripted::CallsOf(DP_TRANSFER_FRAME).empty());
    EXPECT_EQ(DeviceFrameOf(r.GetImageBuff()), r.Camera().InnerToDeviceFrame(1));

    // A complete run covers the whole range; one outside the model fails.
    ui_->PressStopAt(-1);
    EXPECT_EQ(r.Download(0, 9, 1), 1);
    EXPECT_EQ(r.GetInnerAreaEndFrame(), 9);
    // The model holds frames 0 to 99, so an end of 100 is one too far.
    EXPECT_EQ(r.Download(0, 100, 0), 0);
    EXPECT_EQ(Errors().back(), -13);
}

TEST_F(CameraFramesTest, DownloadCancelledKeepsWhatWasStoredAndFails) {
    ScriptedContainer& r = Open();
    ui_->PressCancelAt(0);
    // Cancel returns 0, yet the area has still been moved to what was stored, here frame 0 alone.
    EXPECT_EQ(r.Download(0, 9, 1), 0);
    EXPECT_EQ(r.GetInnerAreaStartFrame(), 0);
    EXPECT_EQ(r.GetInnerAreaEndFrame(), 0);
    ui_->PressCancelAt(-1);
}

// Device numbers start at 1 on the trigger frame and wrap after 100 frames. With the trigger at
// 50, frame 60 gives 60 - 50 + 1 = 11, and frame 10 gives 10 - 50 + 100 + 1 = 61.
TEST_F(CameraFramesTest, InnerToDeviceFrameWrapsAroundTheTrigger) {
    ScriptedContainer& r = Open();
    FRAME_PARAMS f{};
    f.End = 99;
    f.AreaEnd = 99;
    f.Trigger = 50;
    r.SetInnerFrame(f);
    EXPECT_EQ(r.InnerToDeviceFrame(60), 11);
    EXPECT_EQ(r.InnerToDeviceFrame(10), 61);
    f.Trigger = 99;
    r.SetInnerFrame(f);
    // The frame just before the trigger gets the highest number, 98 - 99 + 100 + 1 = 100, and the
    // trigger frame itself gets 1. Both sides of the wrap are checked here.
    EXPECT_EQ(r.InnerToDeviceFrame(98), 100);
    EXPECT_EQ(r.InnerToDeviceFrame(99), 1);
    f.Trigger = 0;
    r.SetInnerFrame(f);
    EXPECT_EQ(r.InnerToDeviceFrame(7), 8);
}

// Both coordinates miss the picture, one below zero and one past the 32 rows. Without a range
// check, column -1 would land on the last pixel of the row above.
TEST_F(CameraFramesTest, CrossOutsideThePictureDrawsNothing) {
    ScriptedContainer& r = Open();
    r.crossCursorBurnIn_ = 1;
    r.crossCursorX_ = -1;
    r.crossCursorY_ = 1000;
    ASSERT_EQ(r.SetSaveImageData(4), 1);
    const int frame = r.Camera().InnerToDeviceFrame(4);
    const BYTE* bits = r.GetImageBuff();
    for (size_t i = 5; i < 64 * 32; ++i) ASSERT_EQ(bits[i], scripted::FrameByte(frame, 0, i)) << i;
}

}  // namespace
