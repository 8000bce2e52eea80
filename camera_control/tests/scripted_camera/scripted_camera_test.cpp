// The scripted camera module: what a test scripts is what DriverProc
// answers, through the real module files.
#include "scripted_camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "driver_api/driver_proc.h"
#include "camera_control/camera/module_table.h"
#include "platform/clock.h"
#include "platform/module_loader.h"

namespace {

// The module loaded directly, for driving DriverProc message by message.
class ScriptedModule {
public:
    // The fixture's session_ is built before the test body runs, so the module search is already
    // limited to the scripted folder when this load happens.
    explicit ScriptedModule(const char* name = "Qlox1394.dll") : handle_(LoadLibraryA(name)) {
        proc_ = reinterpret_cast<DRIVERPROC>(GetProcAddress(handle_, "DriverProc"));
    }
    // Runs when the test body's scope ends, so this handle is released before TearDown frees the
    // remaining modules.
    ~ScriptedModule() {
        if (handle_) FreeLibrary(handle_);
    }
    // proc_ stays null unless the lookup of DriverProc succeeds; the call operator, Get and Set
    // all call through it and need it non-null.
    bool Loaded() const { return proc_ != nullptr; }
    int operator()(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) const {
        return proc_(msg, device, a, b, c);
    }
    // The property id travels in a, and for an indexed property the index travels in b. The device
    // comes before the index here: Get(CP_EXTERNAL_IN_MODE, 1, 2) reads index 2 of device 1.
    int Get(int id, int device = 1, intptr_t b = 0) const { return proc_(DP_GET_PROPERTY, device, id, b, 0); }
    // The value takes b, so the index moves to c, unlike in Get: Set(CP_EXTERNAL_IN_MODE, 9, 1, 1)
    // stores 9 under index 1 of device 1.
    int Set(int id, int value, int device = 1, intptr_t c = 0) const {
        return proc_(DP_SET_PROPERTY, device, id, value, c);
    }

private:
    HMODULE handle_;
    DRIVERPROC proc_ = nullptr;
};

// Each test gets a fresh fixture, and so a fresh session with default cameras and an empty log.
// TearDown runs before session_ is destroyed, so the modules are freed while the scripted search
// path and virtual time are still in force.
class ScriptedCameraTest : public ::testing::Test {
protected:
    scripted::Session session_;
    void TearDown() override {
        kdx::zvc::FreeAllModules();
        for (auto& entry : kdx::zvc::ModuleTable()) entry.opened = 0;
    }
};

TEST_F(ScriptedCameraTest, PropertiesAnswerWhatIsScripted) {
    ScriptedModule dp;
    ASSERT_TRUE(dp.Loaded()) << kdx::ModuleLoadError();
    // A Camera holds just a number and the state lives in the library, so this object and later
    // temporaries of Camera(1) act on the same camera.
    scripted::Camera cam(1);
    cam.Property(CP_PLAY_RATE, 30)
        .Unsupported(CP_GAIN_LEVEL)
        .GetAnswer(CP_SHUTTER_SPEED, -1)
        .ReadOnly(CP_MAX_FRAME)
        .IndexedProperty(CP_EXTERNAL_IN_MODE, 1, 5)
        .IndexedProperty(CP_EXTERNAL_IN_MODE, 2, 6);

    EXPECT_EQ(dp.Get(CP_RECORD_RATE), 1000);  // a default
    EXPECT_EQ(dp.Get(CP_PLAY_RATE), 30);
    EXPECT_EQ(dp.Set(CP_PLAY_RATE, 60), 1);
    EXPECT_EQ(dp.Get(CP_PLAY_RATE), 60);
    EXPECT_EQ(cam.PropertyValue(CP_PLAY_RATE), 60);
    EXPECT_EQ(dp.Get(CP_GAIN_LEVEL), -2);
    EXPECT_EQ(dp.Set(CP_GAIN_LEVEL, 2), -2);
    EXPECT_EQ(dp.Get(CP_SHUTTER_SPEED), -1);
    EXPECT_EQ(dp.Get(CP_II_GAIN), -2);  // never stored
    // The refused set must leave the stored value alone, which the next read proves with the
    // default of 100.
    EXPECT_EQ(dp.Set(CP_MAX_FRAME, 5), -2);
    EXPECT_EQ(dp.Get(CP_MAX_FRAME), 100);
    EXPECT_EQ(dp.Get(CP_EXTERNAL_IN_MODE, 1, 2), 6);
    EXPECT_EQ(dp.Set(CP_EXTERNAL_IN_MODE, 9, 1, /*index*/ 1), 1);
    EXPECT_EQ(dp.Get(CP_EXTERNAL_IN_MODE, 1, 1), 9);
    // The set went to index 1, so index 2 must still hold the 6 scripted above.
    EXPECT_EQ(dp.Get(CP_EXTERNAL_IN_MODE, 1, 2), 6);

    // Scripting the value 30 does not pass through DriverProc, so the log holds just the one set
    // of 60.
    const auto sets = scripted::CallsOf(DP_SET_PROPERTY, CP_PLAY_RATE);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].module, "Qlox1394");
    EXPECT_EQ(sets[0].device, 1);
    EXPECT_EQ(sets[0].b, 60);
}

TEST_F(ScriptedCameraTest, BusyWindowsRunOnVirtualTime) {
    ScriptedModule dp;
    // Each busy answer itself moves virtual time on by the step. A 200 ms window in 50 ms steps
    // therefore answers -1 at 0, 50, 100 and 150 ms, which is four times, and then gives the
    // value. Without that step the polling loop below would not end.
    scripted::Camera(1).PropertyBusy(CP_RECORD_RATE, 200, 50).MessageBusy(DP_GET_GAMMA_LIST, 100, 100);
    const uint64_t start = kdx::Clock::Instance().NowMs();
    int answers = 0;
    while (dp.Get(CP_RECORD_RATE) == -1) ++answers;
    EXPECT_EQ(answers, 4);
    EXPECT_EQ(kdx::Clock::Instance().NowMs() - start, 200u);
    EXPECT_EQ(dp.Get(CP_SHUTTER_SPEED), 1000) << "only the scripted property is busy";
    int list[4] = {};
    // The window and the step are both 100 ms, so one busy answer uses up the whole window and the
    // next call returns the two default gammas.
    EXPECT_EQ(dp(DP_GET_GAMMA_LIST, 1, reinterpret_cast<intptr_t>(list), 4), -1);
    EXPECT_EQ(dp(DP_GET_GAMMA_LIST, 1, reinterpret_cast<intptr_t>(list), 4), 2);
}

TEST_F(ScriptedCameraTest, ListsFillTheCallersBufferUpToItsCapacity) {
    ScriptedModule dp;
    // The -7 filler shows which entries the module wrote. With room for 4 of the 6 default rates,
    // the answer is the 4 written, not the full length.
    std::vector<int> rates(10, -7);
    EXPECT_EQ(dp(DP_GET_RECORD_RATE_LIST, 1, reinterpret_cast<intptr_t>(rates.data()), 4), 4);
    EXPECT_EQ(rates, (std::vector<int>{60, 125, 250, 500, -7, -7, -7, -7, -7, -7}));

    scripted::Camera(1).List(DP_GET_PARTITION_BLOCK_LIST, {10, 20, 30}).List(DP_GET_GAIN_LEVEL_LIST, {});
    std::vector<int> blocks(4, -7);
    // This message has no capacity argument that counts: b is 0 and all three entries are still
    // written, so the caller's buffer must be large enough for the scripted list.
    EXPECT_EQ(dp(DP_GET_PARTITION_BLOCK_LIST, 1, reinterpret_cast<intptr_t>(blocks.data()), 0), 3);
    EXPECT_EQ(blocks, (std::vector<int>{10, 20, 30, -7}));
    // An empty scripted list is supported and answers 0, while a list that was not scripted
    // answers -2 on the next line.
    EXPECT_EQ(dp(DP_GET_GAIN_LEVEL_LIST, 1, reinterpret_cast<intptr_t>(blocks.data()), 4), 0);
    EXPECT_EQ(dp(DP_GET_VARIABLE_RATE_LIST, 1, reinterpret_cast<intptr_t>(blocks.data()), 4), -2);

    // Answer replaces the count the list would have returned, so a caller can be shown a return
    // value that disagrees with the list.
    scripted::Camera(1).Answer(DP_GET_SHUTTER_SPEED_LIST, 1);
    EXPECT_EQ(dp(DP_GET_SHUTTER_SPEED_LIST, 1, reinterpret_cast<intptr_t>(rates.data()), 10), 1);
}

TEST_F(ScriptedCameraTest, PointerOutputsAndNamesAreWritten) {
    ScriptedModule dp;
    scripted::Camera(1)
        .Outputs(DP_GET_PARTITION_INFO, {4, 2, 9})
        .Outputs(DP_GET_VARIABLE_MAX_WIDTH, {640})
        .Answer(DP_GET_VARIABLE_MAX_WIDTH, 3)
        .DeviceName("Name that is far longer than the sixty-four characters of the device name field")
        .HeadName(2, "Head B");
    int x = 0, y = 0, z = 0;
    EXPECT_EQ(dp(DP_GET_PARTITION_INFO, 1, reinterpret_cast<intptr_t>(&x), reinterpret_cast<intptr_t>(&y),
                 reinterpret_cast<intptr_t>(&z)),
              1);
    EXPECT_EQ(std::vector<int>({x, y, z}), std::vector<int>({4, 2, 9}));
    int width = 0;
    // Here a and b are plain inputs, so the one scripted output goes through c, and the scripted
    // answer 3 replaces the usual 1.
    EXPECT_EQ(dp(DP_GET_VARIABLE_MAX_WIDTH, 1, 1000, 2, reinterpret_cast<intptr_t>(&width)), 3);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(dp(DP_GET_TWO_STAGE_TRIGGER_INFO, 1, reinterpret_cast<intptr_t>(&x), 0, 0), -2);

    char name[80];
    // The filler makes writes past the field visible: the long name is cut to 63 characters plus
    // the terminator, so byte 64 must still be 'x'.
    std::memset(name, 'x', sizeof(name));
    EXPECT_EQ(dp(DP_GET_DEVICE_NAME, 1, reinterpret_cast<intptr_t>(name)), 1);
    EXPECT_EQ(std::strlen(name), 63u);
    EXPECT_EQ(name[64], 'x');
    EXPECT_EQ(dp(DP_GET_HEAD_NAME, 1, 2, reinterpret_cast<intptr_t>(name)), 1);
    EXPECT_STREQ(name, "Head B");
    EXPECT_EQ(dp(DP_GET_HEAD_NAME, 1, 3, reinterpret_cast<intptr_t>(name)), -2);

    // Argument 1 means the buffer that b points to. The block is 60 bytes, or 15 words of 4, and
    // the 61st byte below guards its end.
    scripted::Camera(1).Fill(DP_GET_LUT_PARAM, 1, std::vector<uint8_t>(60, 0xAB));
    std::vector<uint8_t> block(61, 0);
    EXPECT_EQ(dp(DP_GET_LUT_PARAM, 1, 2, reinterpret_cast<intptr_t>(block.data())), 1);
    EXPECT_EQ(block[59], 0xAB);
    EXPECT_EQ(block[60], 0);
}

TEST_F(ScriptedCameraTest, FramesCarryTheirNumberAndFillExactlyTheImage) {
    ScriptedModule dp;
    // The two sides share one int, 16 bits each, so 8 and 4 give an image of 32 pixels. The
    // transfer carries no size, so this property decides how many bytes are written.
    scripted::Camera(1).Property(CP_RESOLUTION, (8 << 16) | 4);
    const size_t pixels = 8 * 4;
    std::vector<uint8_t> image(pixels + 8, 0xEE);
    EXPECT_EQ(dp(DP_TRANSFER_FRAME, 1, 37, 0, reinterpret_cast<intptr_t>(image.data())), 1);
    for (size_t i = 0; i < pixels; ++i) ASSERT_EQ(image[i], scripted::FrameByte(37, 0, i)) << i;
    EXPECT_EQ(image[0], 37);
    EXPECT_EQ(image[pixels], 0xEE) << "wrote past the image";

    scripted::Camera(1).BytesPerPixel(3);
    std::vector<uint8_t> colour(pixels * 3 + 1, 0xEE);
    EXPECT_EQ(dp(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(colour.data())), 1);
    EXPECT_EQ(colour[pixels * 3 - 1], scripted::FrameByte(0, 0, pixels * 3 - 1));
    EXPECT_EQ(colour[pixels * 3], 0xEE);

    std::vector<uint16_t> words(pixels + 1, 0xEEEE);
    // The default memory is 100 frames, so 70000 is refused while 99 is accepted.
    EXPECT_EQ(dp(DP_TRANSFER_16BIT_FRAME, 1, 70000, 1, reinterpret_cast<intptr_t>(words.data())), -2)
        << "beyond the camera memory";
    EXPECT_EQ(dp(DP_TRANSFER_16BIT_FRAME, 1, 99, 1, reinterpret_cast<intptr_t>(words.data())), 1);
    EXPECT_EQ(words[0], 99);
    EXPECT_EQ(words[2], 1);
    // Words 0 to 2 are a plain header, but from word 3 on the pattern is shifted: (10 + 99) << 6
    // is 6976.
    EXPECT_EQ(words[10], (10 + 99) << 6);
    EXPECT_EQ(words[pixels], 0xEEEE);

    std::vector<uint8_t> trva(800, 0);
    // Asking for a block of 2 writes two 400-byte records, so the second one starts at byte 400
    // and carries frame 6.
    EXPECT_EQ(dp(DP_TRANSFER_TRVA, 1, 5, 2, reinterpret_cast<intptr_t>(trva.data())), 1);
    EXPECT_EQ(trva[0], 5);
    EXPECT_EQ(trva[400], 6);
    scripted::Camera(1).FrameData([](int msg, int frame, int count) {
        return std::vector<uint8_t>(12, static_cast<uint8_t>(msg * 10 + frame));
    });
    EXPECT_EQ(dp(DP_TRANSFER_IRIG, 1, 3, 0, reinterpret_cast<intptr_t>(trva.data())), 1);
    EXPECT_EQ(trva[11], DP_TRANSFER_IRIG * 10 + 3);
    // The custom record is 12 bytes long. Byte 12 is still the zero left by the earlier transfer,
    // so nothing was written beyond the record.
    EXPECT_EQ(trva[12], 0);
}

TEST_F(ScriptedCameraTest, CameraModeFollowsLiveRecordAndPlayback) {
    ScriptedModule dp;
    scripted::Camera cam(1);
    cam.RecordFrames(100).EndlessRecordReady(true);  // 100 frames at 1000 fps: 100 ms
    // The rows form one sequence, each starting from the state the row before left. CM_SET_RECORD
    // appears twice with different effects: first it starts the endless stage, then it acts as the
    // trigger. From the trigger the clock moves 99 ms and then 1 ms, which lands exactly on the
    // 100 ms end of the recording.
    struct Step {
        int set;      // -1: only read
        int advanceMs;
        int mode;
    } steps[] = {
        {-1, 0, CM_LIVE},
        {CM_SET_RECORD_READY, 0, CM_RECORD_READY},
        {CM_SET_RECORD, 0, CM_ENDLESS_RECORDING},
        {-1, 1000, CM_ENDLESS_RECORDING},        // endless until the trigger
        {CM_SET_RECORD, 0, CM_RECORDING},         // trigger
        {-1, 99, CM_RECORDING},
        {-1, 1, CM_NOT_LIVE},                     // recording done
        {CM_PLAY_TYPE_2, 0, CM_NOT_LIVE},
        {CM_SET_LIVE_ON, 0, CM_LIVE},
        {CM_SET_LIVE_OFF, 0, CM_NOT_LIVE},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set);
        if (s.set >= 0) {
            EXPECT_EQ(dp.Set(CP_CAMERA_MODE, s.set), 1);
        }
        // Time moves after the command and before the read, so a row's mode is the one seen once
        // its advance has passed.
        kdx::Clock::Instance().AdvanceMs(static_cast<uint64_t>(s.advanceMs));
        EXPECT_EQ(dp.Get(CP_CAMERA_MODE), s.mode);
    }

    // Playback moves the current frame in device numbers 1..MaxFrame.
    scripted::Camera(1).Property(CP_MAX_FRAME, 3);
    EXPECT_EQ(dp.Set(CP_CAMERA_MODE, CM_PLAY_TYPE_4), 1);
    EXPECT_TRUE(cam.Playing());
    EXPECT_EQ(cam.PlayType(), CM_PLAY_TYPE_4);
    EXPECT_EQ(dp.Set(CP_CAMERA_MODE, CM_PAUSE), 1);
    EXPECT_FALSE(cam.Playing());
    // The current frame starts at its default of 1 with a maximum of 3, so stepping back wraps to
    // 3 and stepping forward wraps to 1 again, then reaches 2.
    const int moves[][2] = {{CM_STEP_BACK, 3}, {CM_STEP_FORWARD, 1}, {CM_STEP_FORWARD, 2}, {CM_GO_TRIGGER, 1}};
    for (const auto& m : moves) {
        EXPECT_EQ(dp.Set(CP_CAMERA_MODE, m[0]), 1);
        EXPECT_EQ(dp.Get(CP_CURRENT_FRAME), m[1]) << m[0];
    }
    EXPECT_EQ(dp.Set(CP_CURRENT_FRAME, 2), 1);
    EXPECT_EQ(dp.Get(CP_CURRENT_FRAME), 2);

    // Without the endless stage the record command records at once.
    cam.EndlessRecordReady(false).RecordFrames(0);
    dp.Set(CP_CAMERA_MODE, CM_SET_RECORD_READY);
    dp.Set(CP_CAMERA_MODE, CM_SET_RECORD);
    // A frame count of 0 sets no end, so ten seconds later the camera is still recording until
    // FinishRecording is called.
    kdx::Clock::Instance().AdvanceMs(10000);
    EXPECT_EQ(dp.Get(CP_CAMERA_MODE), CM_RECORDING);
    cam.FinishRecording();
    EXPECT_EQ(dp.Get(CP_CAMERA_MODE), CM_NOT_LIVE);
}

TEST_F(ScriptedCameraTest, CamerasAreApartAndUnknownDevicesAreRefused) {
    // Replaces the single-camera set the session made.
    scripted::Reset(2);
    ScriptedModule dp;
    scripted::Camera(2).Property(CP_RECORD_RATE, 250);
    EXPECT_EQ(dp.Get(CP_RECORD_RATE, 1), 1000);
    EXPECT_EQ(dp.Get(CP_RECORD_RATE, 0), 1000) << "device 0 is the first camera";
    EXPECT_EQ(dp.Get(CP_RECORD_RATE, 2), 250);
    // An unknown device answers -1, which differs from the -2 of an unsupported property.
    EXPECT_EQ(dp.Get(CP_RECORD_RATE, 3), -1);
    EXPECT_EQ(dp(DP_GET_DEVICE_COUNT, 0), 2);

    EXPECT_EQ(dp(DP_OPEN, 2), 1);
    EXPECT_TRUE(scripted::Camera(2).IsOpen());
    EXPECT_FALSE(scripted::Camera(1).IsOpen());
    EXPECT_EQ(dp(DP_CLOSE, 2), 1);
    EXPECT_FALSE(scripted::Camera(2).IsOpen());

    scripted::SetDeviceCount(0);
    // The last answer repeats, so the third open gives -2 as well.
    scripted::SetOpenAnswers({1, -2});
    EXPECT_EQ(dp(DP_GET_DEVICE_COUNT, 0), 0);
    EXPECT_EQ(dp(DP_OPEN, 0), 1);
    EXPECT_EQ(dp(DP_OPEN, 0), -2);
    EXPECT_EQ(dp(DP_OPEN, 0), -2);
    EXPECT_EQ(dp.Get(CP_RECORD_RATE, 1), -1) << "a module without cameras refuses";
}

TEST_F(ScriptedCameraTest, InputBuffersAreKeptInTheLog) {
    ScriptedModule dp;
    // Both messages would answer -2 if left unscripted, so each is given an answer of 1 first.
    scripted::Camera(1).Answer(DP_SET_PARTITION_BLOCK_LIST, 1).Answer(DP_SET_LINK_CONFIG, 1);
    const int blocks[3] = {5, 6, 7};
    EXPECT_EQ(dp(DP_SET_PARTITION_BLOCK_LIST, 1, 3, reinterpret_cast<intptr_t>(blocks)), 1);
    const uint32_t link[3] = {(8u << 16) | 2u, 0x7F000002u, 0x7F000003u};
    EXPECT_EQ(dp(DP_SET_LINK_CONFIG, 1, 2, 3000, reinterpret_cast<intptr_t>(link)), 1);
    EXPECT_EQ(dp(DP_SET_AE_AREA, 1, 1, 2), -2) << "an unscripted message is unsupported";

    const auto part = scripted::CallsOf(DP_SET_PARTITION_BLOCK_LIST);
    ASSERT_EQ(part.size(), 1u);
    // The log keeps copies taken during the call, so the payload does not depend on the caller's
    // array staying alive.
    EXPECT_EQ(part[0].payload, (std::vector<int32_t>{5, 6, 7}));
    const auto net = scripted::CallsOf(DP_SET_LINK_CONFIG);
    ASSERT_EQ(net.size(), 1u);
    ASSERT_EQ(net[0].payload.size(), 3u);
    EXPECT_EQ(static_cast<uint32_t>(net[0].payload[2]), 0x7F000003u);
}

TEST_F(ScriptedCameraTest, BindsThroughTheCameraObjectUnderEveryModuleName) {
    scripted::Camera(1).Property(CP_PLAY_RATE, 42);
    struct Case {
        int type;
        const char* module;
    } cases[] = {{1, "Qlox1394"}, {32, "QloxOpt"}, {16, "QloxEth"}, {160, "QloxGEth"}, {128, "QloxPciC"}};
    // ClearCalls empties the log but leaves the scripted 42 in place. The load counts are not
    // reset between cases either; 1 is expected each time because each module name occurs once in
    // the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        scripted::ClearCalls();
        {
            // The inner scope destroys the camera before the unload count is checked.
            CCameraControl camera(c.type);
            int type = 0;
            ASSERT_EQ(camera.GetInterfaceType(type), 1);
            EXPECT_EQ(type, c.type);
            uint32_t result = 0;
            // The property id itself is passed in the pointer argument, not an address. The return
            // value reports success, and the property's value comes back in result.
            EXPECT_EQ(camera.SendCommand(DP_GET_PROPERTY, reinterpret_cast<void*>(CP_PLAY_RATE), nullptr,
                                         nullptr, result),
                      1);
            EXPECT_EQ(result, 42u);
            EXPECT_EQ(scripted::Loads(c.module), 1);
        }
        EXPECT_EQ(scripted::Unloads(c.module), 1);
        // A call logged under another name would mean the camera had bound a different module from
        // the one its type selects.
        for (const scripted::Call& call : scripted::Calls()) EXPECT_EQ(call.module, c.module);
    }
}

}  // namespace
