// QloxPci's start-up, unload, camera commands and properties, driven
// through DriverProc over simulated boards behind QXVD.
#include <cstring>

#include "modules/pci_early/tests/early_fixture.h"
#include "platform/clock.h"
#include "tests/support/exit_with_module_loaded.h"

namespace early_test {
namespace {

using QloxPciModule = EarlyBoards;

// Follows a single monochrome board from load to identification. The order of the log matters: the
// test expects command 170 first and 128 second, and does not place the commands after them.
TEST_F(QloxPciModule, StartUpResetsTheBoardSendsTheGainAndIdentifiesTheCamera) {
    Start({Mono()});
    EXPECT_EQ(Dp(DP_GET_DEVICE_COUNT, 0), 1);
    // Closing a device that was never opened still answers 1. The answer depends on the board
    // being there, as the same call answers 0 when there is none.
    EXPECT_EQ(Dp(DP_CLOSE, 1), 1);
    EXPECT_EQ(Dp(DP_OPEN, 1), 1);

    const auto log = Camera().Log();
    // An ASSERT, because the lines below index the log and a shorter one would be read past its
    // end.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0][0], 170);
    EXPECT_EQ(log[0][2], 0);
    EXPECT_EQ(log[0][4], 1);
    EXPECT_EQ(log[1][0], 128);
    EXPECT_EQ(Param(log[1]), 0x11223300u);
    // Without stored settings only the gain reaches the camera: no rate,
    // resolution or shutter command.
    for (int code : Codes()) {
        EXPECT_NE(code, 166);
        EXPECT_NE(code, 165);
    }
    // The board reset wrote its sequence through the mapped window.
    const auto writes = Board().Writes();
    // Looks for an offset and value pair anywhere among the writes, so neither the order nor the
    // number of repeats is checked.
    auto wrote = [&](uint32_t offset, uint32_t value) {
        return std::find(writes.begin(), writes.end(), std::make_pair(offset, value)) != writes.end();
    };
    EXPECT_TRUE(wrote(0x9C, 12));
    EXPECT_TRUE(wrote(0x94, 12));
    EXPECT_TRUE(wrote(0xB0, 0x0D));

    EXPECT_EQ(Get(CP_RECORD_RATE), 250);
    // Width sits in the upper 16 bits and height in the lower 16, so 512x480 is 0x020001E0. The
    // shift binds tighter than the OR, so no brackets are needed.
    EXPECT_EQ(Get(CP_RESOLUTION), 512 << 16 | 480);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 250);  // shutter code 3
    // The property is a level counted from 0, one below the gain the camera holds: level 0 here is
    // gain 1 in the camera.
    EXPECT_EQ(Get(CP_GAIN_LEVEL), 0);
    EXPECT_EQ(Get(CP_DEVICE_VERSION), 40);
    EXPECT_EQ(Get(CP_MAX_FRAME), 250);
    EXPECT_EQ(Get(CP_DEVICE_TYPE), 0xFF000A);
    char name[64] = {};
    EXPECT_EQ(Dp(DP_GET_DEVICE_NAME, 1, reinterpret_cast<intptr_t>(name)), 1);
    EXPECT_STREQ(name, "QUILLOX-PCI 10K");
}

// With an empty board list the load still has to succeed, and the calls below must answer without
// a device behind them.
TEST_F(QloxPciModule, WithoutADriverTheModuleLoadsAndHasNoCamera) {
    Start({});
    EXPECT_EQ(Dp(DP_GET_DEVICE_COUNT, 0), 0);
    // Answers 0, not DP_RESULT_UNSUPPORTED as the property and frame calls do.
    EXPECT_EQ(Dp(DP_CLOSE, 1), 0);
    EXPECT_EQ(Get(CP_RECORD_RATE), DP_RESULT_UNSUPPORTED);
    std::vector<uint8_t> frame(512 * 480);
    EXPECT_EQ(Dp(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), DP_RESULT_UNSUPPORTED);
}

TEST_F(QloxPciModule, DeviceNumbersThatNameNoBoardNeverReachARecord) {
    Start({Mono()});
    std::vector<uint8_t> frame(512 * 480 * 3);
    // Devices count from 1, so with one board just 1 is valid. The list holds numbers on both
    // sides of it, and a failure prints the number that caused it.
    for (int device : {-1, 0, 2, 5, 6, 32, 33, 1000}) {
        EXPECT_EQ(Get(CP_RECORD_RATE, device), DP_RESULT_UNSUPPORTED) << device;
        EXPECT_EQ(Set(CP_RECORD_RATE, 500, device), DP_RESULT_UNSUPPORTED) << device;
        EXPECT_EQ(Dp(DP_TRANSFER_FRAME, device, 0, 0, reinterpret_cast<intptr_t>(frame.data())),
                  DP_RESULT_UNSUPPORTED);
    }
    // Opening device 0 answers 1, although the property and frame calls above refuse device 0.
    // Device 2 is refused by both.
    EXPECT_EQ(Dp(DP_OPEN, 0), 1);
    EXPECT_EQ(Dp(DP_OPEN, 2), DP_RESULT_UNSUPPORTED);
}

TEST_F(QloxPciModule, UnloadLeavesTheCameraAtThirtyFramesAndShutterCodeZero) {
    Start({Mono()});
    Dp(DP_OPEN, 1);
    // At 1000 fps the camera's picture shrinks to 256x240, so the width of 512 checked below shows
    // that unloading puts back the size as well as the rate and shutter.
    EXPECT_EQ(Set(CP_RECORD_RATE, 1000), 1);
    Unload();
    EXPECT_EQ(Camera().FrameRate(), 30u);
    EXPECT_EQ(Camera().ShutterCode(), 0u);
    EXPECT_EQ(Camera().Width(), 512u);
}

TEST_F(QloxPciModule, ARateChangeLimitsTheSizeAndTheShutterFollowsTheRate) {
    Start({Mono()});
    Dp(DP_OPEN, 1);
    // Drops the start-up commands, so that log[0] is the first command caused by the rate change.
    Camera().ClearLog();
    EXPECT_EQ(Set(CP_RECORD_RATE, 1000), 1);
    const auto log = Camera().Log();
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ(log[0][0], 166);
    EXPECT_EQ(Param(log[0]), 1000u);
    EXPECT_EQ(log[1][0], 174);
    EXPECT_EQ(Param(log[1]), 2u);
    EXPECT_EQ(log[2][0], 174);
    // The size packed as width and height: 0x0100 is 256 and 0x00F0 is 240, the picture that 1000
    // fps allows.
    EXPECT_EQ(Param(log[2]), 0x010000F0u);
    EXPECT_EQ(log[3][0], 136);
    EXPECT_EQ(log[4][0], 174);
    EXPECT_EQ(Param(log[4]), 2u);
    // The shutter command comes last, after the rate and the size, so it is looked up from the end
    // of the log and not by a fixed index.
    EXPECT_EQ(log.back()[0], 165);
    EXPECT_EQ(Param(log.back()), 5u);
    EXPECT_EQ(Get(CP_RESOLUTION), 256 << 16 | 240);
    EXPECT_EQ(Camera().Width(), 256u);

    EXPECT_EQ(Set(CP_RECORD_RATE, 3000), 1);
    EXPECT_EQ(Get(CP_RESOLUTION), 128 << 16 | 120);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 3000);
    EXPECT_EQ(Get(CP_RESTRICTION_TIME_1), 1200);
    EXPECT_EQ(Get(CP_RESTRICTION_TIME_2), 1200);
    // The second restriction time counts down in seconds of the module's clock: 200000 ms are 200
    // s, and 1200 - 200 leaves the 1000 expected below.
    kdx::Clock::Instance().AdvanceMs(200000);
    EXPECT_EQ(Get(CP_RESTRICTION_TIME_2), 1000);

    Camera().ClearLog();
    // 400 is not one of the camera's rates. The refusal has to come before the first command,
    // which the empty log proves.
    EXPECT_EQ(Set(CP_RECORD_RATE, 400), DP_RESULT_UNSUPPORTED);
    EXPECT_TRUE(Camera().Log().empty());
}

TEST_F(QloxPciModule, SettingsOutsideTheirSetsAreRefusedAndSendNothing) {
    Start({Mono()});
    Dp(DP_OPEN, 1);
    Camera().ClearLog();
    struct Case {
        int id, value, extra, result;
    };
    // The expected answer differs by property: a gain, gamma or resolution value outside its set
    // gives -1, while the trigger, colour, external output and unknown property cases give
    // DP_RESULT_UNSUPPORTED. The gain rows sit just outside both ends, since level 8 would be gain
    // 9 and level -1 gain 0.
    const Case cases[] = {
        {CP_GAIN_LEVEL, 8, 0, -1},          // gain 9
        {CP_GAIN_LEVEL, -1, 0, -1},         // gain 0
        {CP_GAMMA_CORRECTION, 35, 0, -1},   // not a gamma
        {CP_RESOLUTION, 640 << 16 | 480, 0, -1},
        {CP_TRIGGER_MODE, 0x5000000, 0, DP_RESULT_UNSUPPORTED},
        {CP_COLOR_TEMPERATURE, 0, 0, DP_RESULT_UNSUPPORTED},  // monochrome camera
        {CP_EXTERNAL_OUT_MODE, 7, 0, DP_RESULT_UNSUPPORTED},
        {CP_EXTERNAL_OUT_MODE, 2, 1, DP_RESULT_UNSUPPORTED},
        {99, 1, 0, DP_RESULT_UNSUPPORTED},
    };
    // The id and value are printed on failure to tell which row went wrong. The log is checked
    // once after the loop, so a command sent by one of the rows fails the test without naming the
    // row.
    for (const auto& c : cases) EXPECT_EQ(Set(c.id, c.value, 1, c.extra), c.result) << c.id << " " << c.value;
    EXPECT_TRUE(Camera().Log().empty());
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Get(99), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Dp(99, 1), DP_RESULT_UNSUPPORTED);
}

TEST_F(QloxPciModule, SettingsReachTheCameraAndReadBack) {
    Start({Mono()});
    Dp(DP_OPEN, 1);
    EXPECT_EQ(Set(CP_GAIN_LEVEL, 3), 1);
    EXPECT_EQ(Camera().Gain(), 4u);
    EXPECT_EQ(Get(CP_GAIN_LEVEL), 3);
    EXPECT_EQ(Set(CP_GAMMA_CORRECTION, 2), 1);  // gamma 0.8
    EXPECT_EQ(Get(CP_GAMMA_CORRECTION), 2);
    Camera().ClearLog();
    // One property value carries the mode in its high byte and a frame count in its low bits. It
    // reaches the camera as two commands: 171 with mode 6, then 172 with the count 100.
    EXPECT_EQ(Set(CP_TRIGGER_MODE, 0x4000000 | 100), 1);
    const auto log = Camera().Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0][0], 171);
    EXPECT_EQ(log[0][4], 6);
    EXPECT_EQ(log[1][0], 172);
    EXPECT_EQ(Param(log[1]), 100u);
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x4000000 | 100);
    EXPECT_EQ(Set(CP_EXTERNAL_OUT_MODE, 3, 1, 0), 1);
    EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 1, 0), 3);
    EXPECT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 2), 1);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 2);

    int32_t list[16] = {};
    EXPECT_EQ(Dp(DP_GET_RECORD_RATE_LIST, 1, reinterpret_cast<intptr_t>(list)), 10);
    // Fills the same array again, so the entries checked next are shutter speeds and not the rates
    // of the call before.
    EXPECT_EQ(Dp(DP_GET_SHUTTER_SPEED_LIST, 1, reinterpret_cast<intptr_t>(list)), 10);
    EXPECT_EQ(list[0], 250);
    EXPECT_EQ(list[9], 60000);
    EXPECT_EQ(Dp(DP_GET_RESOLUTION_LIST, 1, reinterpret_cast<intptr_t>(list)), 7);
    EXPECT_EQ(Set(CP_GEOMETRIC_CONVERT, 1), 1);  // turned: halves swapped
    EXPECT_EQ(Dp(DP_GET_RESOLUTION_LIST, 1, reinterpret_cast<intptr_t>(list)), 7);
    // Turning the picture swaps width and height, so 512x480 is listed as 480x512, and the current
    // resolution read below is turned the same way.
    EXPECT_EQ(list[0], 480 << 16 | 512);
    EXPECT_EQ(Get(CP_RESOLUTION), 480 << 16 | 512);
    EXPECT_EQ(Dp(DP_GET_TRIGGER_MODE_LIST, 1, reinterpret_cast<intptr_t>(list)), 7);
    EXPECT_EQ(list[6], 0x4000000);
}

TEST_F(QloxPciModule, TheRateListFollowsTheCamerasRateClass) {
    FirstCameraIdentity id = Mono();
    // The class has to be set before Start, which brings the camera up with it. Class 16 cuts the
    // list from ten rates to six, ending at 1000, and turns the 10K of the name into 1K.
    id.rateClass = 16;
    Start({id});
    int32_t list[16] = {};
    EXPECT_EQ(Dp(DP_GET_RECORD_RATE_LIST, 1, reinterpret_cast<intptr_t>(list)), 6);
    EXPECT_EQ(list[5], 1000);
    char name[64] = {};
    Dp(DP_GET_DEVICE_NAME, 1, reinterpret_cast<intptr_t>(name));
    EXPECT_STREQ(name, "QUILLOX-PCI 1K");
}

TEST_F(QloxPciModule, ColourBalanceUserGainsAndTheirLimit) {
    Start({Colour()});
    Dp(DP_OPEN, 1);
    // Packed as mode, red, a middle gain and blue, one byte each from the top. Gains count in
    // sixteenths, so 20 is 1.25 and the 32 given to blue below is 2.0.
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0 << 24 | 20 << 16 | 18 << 8 | 19);
    const int user = 2 << 24 | 20 << 16 | 18 << 8 | 32;
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, user), 1);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), user);
    // Gains above 63 sixteenths act but do not become the user's.
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 2 << 24 | 64 << 16 | 16 << 8 | 16), 1);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), user);
    // A mode without gains is refused.
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 3 << 24), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), user);
    char name[64] = {};
    Dp(DP_GET_DEVICE_NAME, 1, reinterpret_cast<intptr_t>(name));
    EXPECT_STREQ(name, "QUILLOX-PCI 10KC");
}

TEST_F(QloxPciModule, ACentreTriggeredRecordingRunsThroughTheCameraModes) {
    Start({Mono()});
    Dp(DP_OPEN, 1);
    // The first value, 10, is the trigger frame's base in the camera's memory; the frame request
    // at the end is worked out from it.
    Camera().SetCaptureArea(10, 5, 100);
    EXPECT_EQ(Set(CP_TRIGGER_MODE, 0x1000000), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 2), 1);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 2);
    // Mode 4 does not read back as 4 at once. It shows 8 while waiting for the trigger, 4 while
    // the frames after the trigger are recorded, and 1 when the recording is over.
    EXPECT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 8);
    // A full minute passes without a change of mode, which shows that the trigger, not elapsed
    // time, ends the waiting.
    kdx::Clock::Instance().AdvanceMs(60000);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 8) << "a ring until the trigger";
    Camera().Trigger();
    EXPECT_EQ(Get(CP_CAMERA_MODE), 4);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 4);  // still recording the frames after the trigger
    kdx::Clock::Instance().AdvanceMs(60000);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 1);  // finished: the area is known

    // Frame 1 is the trigger frame: t + 1 in the centre mode.
    std::vector<uint8_t> frame(512 * 480);
    Camera().ClearLog();
    EXPECT_EQ(Dp(DP_TRANSFER_FRAME, 1, 1, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    const auto log = Camera().Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0][0], 184);
    // Frame 1 of the recording becomes camera frame 10 + 1 = 11, and the pixels below are compared
    // with that frame.
    EXPECT_EQ(Param(log[0]), 11u);
    EXPECT_EQ(frame[0], kdx::sim::FirstPciCamera::Sample(11, 0, 0));
    // Pixels are one byte each in rows of 512, so index 3 * 512 + 7 = 1543 is column 7 of row 3.
    EXPECT_EQ(frame[3 * 512 + 7], kdx::sim::FirstPciCamera::Sample(11, 7, 3));
}

TEST_F(QloxPciModule, OnLaterSystemsEachBoardIsADeviceOfItsOwn) {
    // Must be set before Start, because the module is already running when Start returns.
    setenv("KDX_WINDOWS_VERSION", "nt5", 1);
    FirstCameraIdentity second = Mono();
    second.rateClass = 5;
    Start({Mono(), second});
    EXPECT_EQ(Dp(DP_GET_DEVICE_COUNT, 0), 2);
    int32_t list[16] = {};
    EXPECT_EQ(Dp(DP_GET_RECORD_RATE_LIST, 2, reinterpret_cast<intptr_t>(list)), 5);
    EXPECT_EQ(Set(CP_GAIN_LEVEL, 5, 2), 1);
    // Devices count from 1 but Camera() counts from 0, so device 2 is Camera(1). The first camera
    // keeping gain 1 shows that the setting did not spill over to it.
    EXPECT_EQ(Camera(1).Gain(), 6u);
    EXPECT_EQ(Camera(0).Gain(), 1u);
}

TEST_F(QloxPciModule, OnNt4TheSingleNtDeviceServesTheBoards) {
    setenv("KDX_WINDOWS_VERSION", "nt4", 1);
    Start({Mono(), Colour()});
    EXPECT_EQ(Dp(DP_GET_DEVICE_COUNT, 0), 2);
    EXPECT_EQ(Get(CP_COLOR, 2), 1);
    // Level 2 on device 2 must arrive as gain 3 at the second camera, so the shared NT device
    // still has to tell the boards apart.
    EXPECT_EQ(Set(CP_GAIN_LEVEL, 2, 2), 1);
    EXPECT_EQ(Camera(1).Gain(), 3u);
}

TEST_F(QloxPciModule, ATransferWhoseDoneBitNeverComesEndsAfterItsTimeOut) {
    Start({Mono()});
    Board().SetStalled(true);
    // Forgets the writes made during start-up, so the zeros looked for at the end come from this
    // one setting.
    Board().ClearWrites();
    const uint64_t before = kdx::Clock::Instance().NowMs();
    EXPECT_EQ(Set(CP_GAIN_LEVEL, 2), 1);  // the module never reports a transfer failure
    const uint64_t spent = kdx::Clock::Instance().NowMs() - before;
    EXPECT_GE(spent, 600u);   // command and reply each waited 300 ms
    // The upper bound leaves room for the two waits of 300 ms but not for repeating both, which
    // would take 1200 ms.
    EXPECT_LT(spent, 1000u);
    const auto writes = Board().Writes();
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::make_pair(0x58u, 0u)), writes.end());
    EXPECT_NE(std::find(writes.begin(), writes.end(), std::make_pair(0x68u, 0u)), writes.end());
}

// A process may end with the module still loaded; its unload hook then
// runs when the statics are already gone, saves the camera's settings and
// leaves it at rest over the module's own buffers and driver handles.
TEST_F(QloxPciModule, ProcessEndsCleanlyWithTheModuleLoaded) {
    kdx::test::ExpectCleanExitWithModuleLoaded([this] {
        Start({Mono()});
        // proc_ is tested first because Dp calls through it. The result tells the helper whether
        // the module was really loaded and open before the process ends.
        return proc_ && Dp(DP_GET_DEVICE_COUNT, 0) == 1 && Dp(DP_OPEN, 1) == 1;
    });
}

}  // namespace
}  // namespace early_test
