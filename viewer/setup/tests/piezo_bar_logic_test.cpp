// The piezo bar's rules over a recording viewer stand-in and the simulated
// D/A board library, loaded by name as the bar loads the real one: the
// wave's lengths and codes, the checks before arming, the re-arming after a
// capture, time-lapse captures, the stored parameters and the slots.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/registry.h"
#include "simulated/da_board/h781_sim_controls.h"
#include "tests/support/temp_folder.h"
#include "viewer/setup/piezo_bar_logic.h"
#include "viewer/shell/board_probes.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

// Runs the piezo bar's logic without a window, camera or real D/A board. PiezoHost stands in for
// the viewer: it answers the bar from maps and flags that a test sets, and records what the bar
// asks for. SimBoard loads the same library name as the bar and drives the simulated board behind
// it. The fixture points registry and module path at test folders, then tests open a bar, type
// values, call CheckSettings to arm the board, and fire the status timer by hand to let the bar
// notice triggers and ends of output.
class PiezoHost : public PiezoBarHost {
public:
    struct Write {
        bool all;
        int camera, id, value;
        // Lets a test compare a whole recorded write at once, for example {false, 1, 34, 256} for
        // the frame count sent when the board is armed.
        bool operator==(const Write&) const = default;
    };

    // Both cameras exist from the start, although only camera 1 is shown until a test sets multi.
    // 4096 frames leave room for the usual run of 2 x 64 x 2 = 256 captures.
    PiezoHost() {
        for (int n : {1, 2}) {
            CAMERA_PARAMS p{};
            p.RecordRate = 1000;
            p.MaxFrame = 4096;
            cameras[n] = p;
            exs[n] = CAMERA_PARAMS_EX{};
        }
        settings.PiezoBoardPresent = 1;
        settings.AvailableAnalogBoards = kGraphSourceContecBoard;
    }

    bool HasCameraFrame() const override { return frame; }
    bool MultiDisplay() const override { return multi; }
    int FrameCameraNo() const override { return shown; }
    std::vector<int> FrameCameras() const override { return multi ? std::vector<int>{1, 2} : std::vector<int>{shown}; }
    bool ReadCameraParams(int camera, CAMERA_PARAMS& params) override {
        // The lookup goes through count because operator[] would add an empty entry for an unknown
        // camera and the read would then succeed.
        if (!cameras.count(camera)) return false;
        params = cameras[camera];
        return true;
    }
    bool ReadCameraParamsEx(int camera, CAMERA_PARAMS_EX& ex) override {
        if (!exs.count(camera)) return false;
        ex = exs[camera];
        return true;
    }
    bool SetTriggerMode(int camera, int32_t mode) override {
        if (refuseTrigger) return false;
        cameras[camera].TriggerMode = mode;
        return true;
    }
    bool SetRandomTriggerNumber(int camera, int32_t frames) override {
        cameras[camera].RandomTriggerNumber = frames;
        return true;
    }
    bool SetRecordRate(int camera, int32_t rate) override {
        cameras[camera].RecordRate = rate;
        return true;
    }
    // A camera without an entry reads as partition 0, since operator[] adds a zero.
    int32_t GetPartition(int camera) override { return partition[camera]; }
    void StopRecording(int camera) override { stopped.push_back(camera); }
    void TriggerIn(int camera) override { triggered.push_back(camera); }
    void RefreshCameraView(int camera) override { refreshed.push_back(camera); }
    bool Apply(bool all, int camera, int id, int value) override {
        // The write is recorded before the refusal is applied, so a refused attempt still shows up
        // in writes.
        writes.push_back({all, camera, id, value});
        return !refuseApply;
    }
    int OpenContecBoardAuto(int camera) override {
        contecCamera = camera;
        return contecAnswer;
    }
    bool RunStageOptions(int32_t& model, int32_t& maxStroke, int32_t& voltage) override {
        // The arguments are both input and output: the values offered to the dialog are kept
        // first, then overwritten with the answer. The 15 V answered here is deliberately higher
        // than the 10 V the bar ends up with in StageModelLimitsTheVoltage.
        optionsOpenedWith = {model, maxStroke, voltage};
        model = 1;
        maxStroke = 50;
        voltage = 15;
        return true;
    }
    KdxSettings Settings() const override { return settings; }
    MessageBoxService& Boxes() override { return boxes; }
    TimerService& Timers() override { return timers; }

    // The texts come in the order the boxes were shown, so back() is the latest message.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
        return texts;
    }

    bool frame = true, multi = false, refuseTrigger = false, refuseApply = false;
    int shown = 1;
    std::map<int, CAMERA_PARAMS> cameras;
    std::map<int, CAMERA_PARAMS_EX> exs;
    std::map<int, int32_t> partition;
    std::vector<int> stopped, triggered, refreshed;
    std::vector<Write> writes;
    int contecCamera = 0, contecAnswer = 1;
    std::array<int32_t, 3> optionsOpenedWith{};
    KdxSettings settings{};
    ScriptedMessageBox boxes;
    // Timers elapse only when a test calls Fire, which makes every status poll an explicit step.
    ManualTimers timers;
};

// The simulated board's test controls, reached through the loader.
struct SimBoard {
    // When the library can't be loaded the function pointers stay null, so module has to be
    // checked before any of them is called.
    SimBoard() {
        module = LoadLibraryA("H781_2K.dll");
        if (!module) return;
        reset = reinterpret_cast<H781SimResetFn>(GetProcAddress(module, "H781SimReset"));
        setFifo = reinterpret_cast<H781SimSetFifoFn>(GetProcAddress(module, "H781SimSetFifo"));
        fail = reinterpret_cast<H781SimFailFn>(GetProcAddress(module, "H781SimFail"));
        trigger = reinterpret_cast<H781SimTriggerFn>(GetProcAddress(module, "H781SimTrigger"));
        endOutput = reinterpret_cast<H781SimEndOutputFn>(GetProcAddress(module, "H781SimEndOutput"));
        wave = reinterpret_cast<H781SimWaveFn>(GetProcAddress(module, "H781SimWave"));
        calls = reinterpret_cast<H781SimCallsFn>(GetProcAddress(module, "H781SimCalls"));
        start = reinterpret_cast<H781SimStartFn>(GetProcAddress(module, "H781SimStart"));
    }
    ~SimBoard() {
        if (module) FreeLibrary(module);
    }
    // Asks twice: the call with a null buffer returns the number of codes, the second call fills a
    // vector of that size.
    std::vector<uint16_t> Wave() const {
        std::vector<uint16_t> codes(wave(nullptr, 0));
        wave(codes.data(), static_cast<uint32_t>(codes.size()));
        return codes;
    }
    HMODULE module = nullptr;
    H781SimResetFn reset = nullptr;
    H781SimSetFifoFn setFifo = nullptr;
    H781SimFailFn fail = nullptr;
    H781SimTriggerFn trigger = nullptr;
    H781SimEndOutputFn endOutput = nullptr;
    H781SimWaveFn wave = nullptr;
    H781SimCallsFn calls = nullptr;
    H781SimStartFn start = nullptr;
};

class PiezoBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KDX_REGISTRY_DIR", registry_.Path().c_str(), 1);
        const char* path = std::getenv("KDX_MODULE_PATH");
        // Copied before the variable is overwritten below, as the pointer from getenv may not
        // survive setenv. A null result becomes an empty string because std::string can't be built
        // from null.
        modulePath_ = path ? path : "";
        ::setenv("KDX_MODULE_PATH", KDX_DA_BOARD_DIR, 1);
        ::setenv("KDX_MODULE_PATH_ONLY", "1", 1);
        Clock::Instance().UseVirtualTime(true);
        // Loaded only after the module path is set, since the library is looked up by name.
        board_ = std::make_unique<SimBoard>();
        // A fatal failure here keeps the test body from running, and the reset pointer below from
        // being called while null.
        ASSERT_NE(board_->module, nullptr);
        board_->reset();
    }
    void TearDown() override {
        // The bar is destroyed first, while the host it refers to, the board library and the
        // module path are all still in place.
        bar_.reset();
        board_.reset();
        Clock::Instance().UseVirtualTime(false);
        ::setenv("KDX_MODULE_PATH", modulePath_.c_str(), 1);
        ::unsetenv("KDX_MODULE_PATH_ONLY");
        ::setenv("KDX_REGISTRY_DIR", (registry_ / "gone").c_str(), 1);
    }

    // A bar switched on, in the live state.
    PiezoBarLogic& OpenBar() {
        bar_ = std::make_unique<PiezoBarLogic>(host_);
        bar_->Initialize();
        bar_->SetState(1);
        bar_->OnOnOff();
        // EXPECT rather than ASSERT, because the fatal macros return without a value and can't be
        // used in a function that returns a reference.
        EXPECT_TRUE(bar_->BoardOpen());
        return *bar_;
    }

    // Slice, repeat and stroke typed into the live bar.
    void Type(int32_t slice, int32_t repeat, int32_t stroke = 10) {
        bar_->EditFocusLost(kIdPiezoSlice, slice);
        bar_->EditFocusLost(kIdPiezoRepeat, repeat);
        bar_->EditFocusLost(kIdPiezoStroke, stroke);
    }

    test::TempFolder registry_;
    std::string modulePath_;
    // Declared before bar_, which holds on to it: members are destroyed in reverse order, so the
    // host outlives the bar.
    PiezoHost host_;
    std::unique_ptr<SimBoard> board_;
    std::unique_ptr<PiezoBarLogic> bar_;
};

TEST_F(PiezoBarTest, OpenLoadsStoredValuesAndPreparesTheCameras) {
    {
        // The key lives in its own block so that it is closed before the bar reads the stored
        // values.
        RegKey key = RegKey::Create(HKEY_CURRENT_USER, PiezoBarLogic::kRegistryKey);
        key.SetDword("Slice", 32);
        key.SetString("Repeat", "not a number");  // unreadable: the default
    }
    host_.multi = true;
    host_.cameras[2].RecordRate = 3000;
    PiezoBarLogic& bar = OpenBar();
    // 16384 bytes hold 8192 samples of 16 bits; two are held back, which leaves 8190.
    EXPECT_EQ(bar.FifoSize(), 16384 / 2 - 2);
    EXPECT_EQ(bar.Display().status, "DA Open Success");
    EXPECT_EQ(bar.Display().trigger, "FIFO SIZE= 8190");
    EXPECT_EQ(bar.RunParams()[kPiezoSlice], 32);
    EXPECT_EQ(bar.RunParams()[kPiezoRepeat], 2);
    EXPECT_EQ(bar.Display().slice, 32);
    // Every camera of the display goes to random trigger with 2 x 32 x 2
    // captures, its rate clamped to 2000 fps; then random reset and live.
    for (int camera : {1, 2}) {
        EXPECT_EQ(host_.cameras[camera].TriggerMode, 3 << 24);
        EXPECT_EQ(host_.cameras[camera].RandomTriggerNumber, 128);
    }
    EXPECT_EQ(host_.cameras[2].RecordRate, 2000);
    // One refresh for the shown camera is enough, even though both cameras were set up.
    EXPECT_EQ(host_.refreshed, std::vector<int>{1});
    ASSERT_EQ(host_.writes.size(), 2u);
    // The first field is true: these writes address all cameras, unlike the frame count written
    // when arming, which goes to camera 1 alone.
    EXPECT_EQ(host_.writes[0], (PiezoHost::Write{true, 1, 23, 1}));
    EXPECT_EQ(host_.writes[1], (PiezoHost::Write{true, 1, 11, 2}));
    // The slots of both cameras hold the run parameters.
    EXPECT_EQ(bar.Slot(2, 1)[kPiezoSlice], 32);

    // Off writes the values back, in full.
    bar.EditFocusLost(kIdPiezoRepeat, 3);
    // The same button handler switches off a board that is open.
    bar.OnOnOff();
    EXPECT_FALSE(bar.BoardOpen());
    EXPECT_EQ(bar.Display().status, "DA Close Success");
    RegKey key = RegKey::Open(HKEY_CURRENT_USER, PiezoBarLogic::kRegistryKey);
    // The unreadable text stored at the beginning has been replaced by a number.
    EXPECT_EQ(key.GetDword("Repeat"), 3u);
    EXPECT_EQ(key.GetDword("Slice"), 32u);
    EXPECT_EQ(key.GetDword("PiezoDevice"), 0u);
}

TEST_F(PiezoBarTest, MissingOrRefusingLibrary) {
    bar_ = std::make_unique<PiezoBarLogic>(host_);
    // A nonzero code makes the named board function fail with that code until it is set back to 0.
    board_->fail("DA781_Open_DASys", 7);
    bar_->OnOnOff();
    EXPECT_FALSE(bar_->BoardOpen());
    EXPECT_EQ(bar_->Display().status, "DA Open Error");
    board_->fail("DA781_Open_DASys", 0);

    ::setenv("KDX_MODULE_PATH", registry_.Path().c_str(), 1);  // no library there
    // The failed open left the bar closed, so this second press tries to open again instead of
    // closing.
    bar_->OnOnOff();
    EXPECT_EQ(bar_->Display().status, "DLL Open Error");
    // Both failures show the same box; only the status line tells a refusing board from a library
    // that can't be loaded.
    EXPECT_EQ(host_.Messages(), (std::vector<std::string>{"Can't Open DLL for DA Board", "Can't Open DLL for DA Board"}));
}

// The wave at 1000 fps, slice 64, repeat 2, stroke 10 um: two samples per
// frame, a half-wave of 128 rising from 0 to 409 and falling back.
TEST_F(PiezoBarTest, ArmsTheBoardWithTheTriangularWave) {
    PiezoBarLogic& bar = OpenBar();
    Type(64, 2);
    ASSERT_TRUE(bar.CheckSettings()) << bar.Display().status;
    // Slice 64 at two samples per frame gives 128 samples up and 128 down, a wave of 256. Two
    // repeats make 512 samples, and 2 x 64 x 2 = 256 frames, which last 256 ms at 1000 fps.
    EXPECT_EQ(bar.HalfWaveLength(), 128);
    EXPECT_EQ(bar.WaveLength(), 256);
    EXPECT_EQ(bar.Captures(), 256);
    EXPECT_EQ(bar.TotalSamples(), 512);
    EXPECT_EQ(bar.Display().timePerCapture, 256);
    EXPECT_EQ(host_.writes.back(), (PiezoHost::Write{false, 1, 34, 256}));

    const std::vector<uint16_t> wave = board_->Wave();
    ASSERT_EQ(wave.size(), 256u);
    EXPECT_EQ(wave.front(), 0);
    // 10 um of the 100 um full stroke is a tenth of the 12-bit range: 4095 x 10 / 100 = 409.5, cut
    // to 409.
    EXPECT_EQ(wave[127], 409);
    // The falling half starts by repeating the peak, so sample k mirrors sample 255 - k.
    EXPECT_EQ(wave[128], 409);
    EXPECT_EQ(wave.back(), 0);
    // The rise spans 127 steps between its 128 samples, and the integer division gives 206 here.
    EXPECT_EQ(wave[64], 64 * 409 / 127);
    for (size_t k = 0; k < 128; ++k) EXPECT_EQ(wave[k], wave[255 - k]);
    uint32_t length = 0, repeat = 0;
    int open = 0;
    board_->start(&length, &repeat, &open);
    EXPECT_EQ(length, 256u);
    // The buffer holds a single up-and-down wave; the repeats are left to the board, which
    // receives the count with the start.
    EXPECT_EQ(repeat, 2u);

    EXPECT_TRUE(bar.Sampling());
    EXPECT_EQ(bar.Display().status, "WAITING TRIGGER");
    EXPECT_EQ(bar.Display().trigger, "Trigger = 0, Data Drop = 0");
    EXPECT_EQ(host_.timers.Interval(kPiezoStatusTimer), 50u);
    EXPECT_EQ(bar.RunParams()[kPiezoTimePerCapture], 256);
    EXPECT_FALSE(bar.Enabled(kIdPiezoOnOff));
    EXPECT_FALSE(bar.Enabled(kIdPiezoSlice));

    EXPECT_TRUE(bar.ResetDaBoard());
    EXPECT_FALSE(bar.Sampling());
    EXPECT_FALSE(host_.timers.IsTimerRunning(kPiezoStatusTimer));
    EXPECT_EQ(bar.Display().status, "STOP");
    EXPECT_TRUE(bar.Enabled(kIdPiezoOnOff));
}

// The checks before arming: each refuses, names the value to use and puts
// it into the edit.
TEST_F(PiezoBarTest, ChecksRefuseAndCorrect) {
    // The first six fields are the input. The last three are what the edits hold after the
    // refusal, usually the typed values with the offending one corrected.
    struct Case {
        int32_t rate, slice, repeat, stroke, frames, fifoBytes;
        std::string message;
        int32_t slice2, repeat2, stroke2;
    };
    const Case cases[] = {
        {2000, 59, 1, 10, 4096, 16384, "PIEZO Can't be followed this number of slice. \nPlease set the Slice 60 or more",
         60, 1, 10},
        {125, 3, 1, 10, 4096, 16384, "PIEZO Can't be followed this number of slice. \nPlease set the Slice 4 or more", 4,
         1, 10},
        {100, 64, 1, 10, 4096, 16384, "Please set Frame Rate between 125fps and 2000fps", 64, 1, 10},
        {1000, 64, 1, 0, 4096, 16384, "Please set the PIEZO Stroke 1 or more", 64, 1, 1},
        {1000, 64, 1, 150, 4096, 16384,
         "The maximum stroke value of this PIEZO is 100[um].\nPlease set the PIEZO Stroke 100 or less", 64, 1, 100},
        {1000, 64, 0, 10, 4096, 16384, "Please set the Repeat 1 or more", 64, 1, 10},
        // 1000 samples of wave against a FIFO of 998.
        {1000, 250, 1, 10, 4096, 2000, "Please set the Slice 249 or less", 249, 1, 10},
        // 2 x 64 x 8 captures against 1000 frames: repeat 1000 / 256.
        {1000, 64, 8, 10, 1000, 16384, "Please set the Repeat 1", 64, 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Set before the bar opens, because the bar takes the FIFO size when it opens the board.
        board_->setFifo(static_cast<uint32_t>(c.fifoBytes));
        host_.cameras[1].RecordRate = c.rate;
        host_.cameras[1].MaxFrame = c.frames;
        // Drops the boxes of earlier cases, so the message checked below belongs to this one.
        host_.boxes = ScriptedMessageBox{};
        PiezoBarLogic& bar = OpenBar();
        host_.cameras[1].RecordRate = c.rate;  // as the camera keeps it
        Type(c.slice, c.repeat, c.stroke);
        EXPECT_FALSE(bar.CheckSettings());
        EXPECT_FALSE(bar.Sampling());
        ASSERT_FALSE(host_.Messages().empty());
        EXPECT_EQ(host_.Messages().back(), c.message);
        EXPECT_EQ(bar.Display().slice, c.slice2);
        EXPECT_EQ(bar.Display().repeat, c.repeat2);
        EXPECT_EQ(bar.Display().stroke, c.stroke2);
        // Without this, OpenBar would construct the next bar while the old one still exists, and
        // both would work on the same host and board.
        bar_.reset();
    }
    // At 125 fps slice 4 (64 samples) is accepted.
    host_.cameras[1].RecordRate = 125;
    host_.cameras[1].MaxFrame = 4096;
    board_->setFifo(16384);
    OpenBar();
    host_.cameras[1].RecordRate = 125;
    Type(4, 1);
    EXPECT_TRUE(bar_->CheckSettings()) << bar_->Display().status;
}

TEST_F(PiezoBarTest, BoardFailuresStopTheStart) {
    const std::pair<const char*, std::string> cases[] = {
        {"DA781_Set_SampMode", "Error DA_Set_SampMode :5"}, {"DA781_Set_Trigger", "Error DA_Set_Trigger :5"},
        {"DA781_Set_Clock", "Error DA_Set_Clock :5"},       {"DA781_Clear_Flags", "Error DA_Clear_Flags :5"},
        {"DA781_Write_DLLBuf", "Error DA Write DLLBuf :5"}, {"DA781_Start_Samp", "Error DA Start Samp :5"},
    };
    // One bar serves all the cases: a failed start has to leave the board open and not sampling,
    // or the next attempt could not be made.
    PiezoBarLogic& bar = OpenBar();
    Type(64, 2);
    for (const auto& [function, status] : cases) {
        board_->fail(function, 5);
        EXPECT_FALSE(bar.CheckSettings());
        EXPECT_EQ(bar.Display().status, status);
        EXPECT_TRUE(bar.BoardOpen());
        EXPECT_FALSE(bar.Sampling());
        board_->fail(function, 0);
    }
    host_.refuseApply = true;
    EXPECT_FALSE(bar.CheckSettings());
    EXPECT_EQ(bar.Display().status, "Error Random Trigger");
    host_.refuseApply = false;
    host_.contecAnswer = 0;
    // With the check on, the start also depends on OpenContecBoardAuto, whose answer of 0 refuses
    // it.
    bar.OnAdAutoCheck(true);
    EXPECT_FALSE(bar.CheckSettings());
    EXPECT_EQ(host_.Messages().back(), "Analog Board Error");
    host_.contecAnswer = 1;
    EXPECT_TRUE(bar.CheckSettings());
    EXPECT_EQ(host_.contecCamera, 1);
    EXPECT_EQ(bar.RunParams()[kPiezoAdAutoSetup], 1);
}

// A capture: the trigger starts the output, the end re-arms the board with
// the same wave and counts the restart.
TEST_F(PiezoBarTest, ReArmsAfterEveryCapture) {
    PiezoBarLogic& bar = OpenBar();
    Type(64, 2);
    ASSERT_TRUE(bar.CheckSettings());
    // Counted after the first arming, so that the difference below measures re-arming alone.
    const int starts = board_->calls("DA781_Start_Samp");
    host_.timers.Fire(kPiezoStatusTimer);
    EXPECT_EQ(bar.Display().status, "WAITING TRIGGER");

    board_->trigger();
    host_.timers.Fire(kPiezoStatusTimer);
    EXPECT_EQ(bar.Display().status, "RECORDING");
    EXPECT_EQ(bar.TriggerCount(), 1);
    EXPECT_EQ(bar.Display().trigger, "Trigger = 1, Data Drop = 0");
    host_.timers.Fire(kPiezoStatusTimer);
    EXPECT_EQ(bar.TriggerCount(), 1);  // counted once per run

    board_->endOutput();
    host_.timers.Fire(kPiezoStatusTimer);
    EXPECT_EQ(bar.Display().status, "WAITING TRIGGER");
    EXPECT_EQ(bar.RestartCount(), 1);
    EXPECT_EQ(board_->calls("DA781_Start_Samp"), starts + 1);
    // Still 256 codes: the re-arming writes the wave afresh and doesn't append to the previous
    // one.
    EXPECT_EQ(board_->Wave().size(), 256u);
    EXPECT_EQ(bar.SelectedSlot()[kPiezoTriggerCount], 1);
    EXPECT_EQ(bar.SelectedSlot()[kPiezoDropCount], 0);

    // Set only now, after one restart has succeeded, so the fault hits the second one. Its status
    // says Restart, which sets it apart from a failure of the first start.
    board_->fail("DA781_Start_Samp", 9);
    board_->trigger();
    host_.timers.Fire(kPiezoStatusTimer);
    board_->endOutput();
    host_.timers.Fire(kPiezoStatusTimer);
    EXPECT_EQ(bar.Display().status, "Error DA Restart Samp :9");
}

// Time-lapse: 1000 ms per capture needs an interval of 2 s; with 2 s and
// 2 captures, the bar triggers the cameras itself and stops them after the
// second.
TEST_F(PiezoBarTest, TimelapseCaptures) {
    PiezoBarLogic& bar = OpenBar();
    Type(125, 4);  // 2 samples per frame: 2000 samples, 1000 ms
    bar.OnTimelapseCheck(true);
    bar.EditFocusLost(kIdPiezoInterval, 1);
    bar.EditFocusLost(kIdPiezoTimelapseRepeat, 2);
    // The wave is 125 x 2 x 2 = 500 samples, and four repeats last 1000 ms at 2000 samples a
    // second. An interval of 1 s equals the capture time and is refused; the edit then gets 2,
    // which the later checks accept.
    EXPECT_FALSE(bar.CheckSettings());
    EXPECT_EQ(host_.Messages().back(), "Error Timelaps Interval\nPlease Set 2[s] or more");
    EXPECT_EQ(bar.Display().timelapseInterval, 2);

    bar.EditFocusLost(kIdPiezoTimelapseRepeat, 5);  // 4096 / 1000 frames allow 4
    EXPECT_FALSE(bar.CheckSettings());
    EXPECT_EQ(host_.Messages().back(), "Error Timelaps Repeat\n Please Set the Timelaps Repeat 4 or less");
    bar.EditFocusLost(kIdPiezoTimelapseRepeat, 2);

    ASSERT_TRUE(bar.CheckSettings()) << bar.Display().status;
    bar.StartTimelapseTimer();  // the camera page, when the recording starts
    EXPECT_EQ(host_.timers.Interval(kPiezoTimelapseTimer), 2000u);
    board_->trigger();
    board_->endOutput();
    // Trigger and end both happened since the last poll, so this single poll has to count the
    // capture and re-arm the board.
    host_.timers.Fire(kPiezoStatusTimer);
    EXPECT_EQ(bar.TimelapseRemaining(), 1);
    EXPECT_EQ(bar.Display().status, "WAITING TRIGGER");

    host_.timers.Fire(kPiezoTimelapseTimer);
    EXPECT_EQ(host_.triggered, std::vector<int>{1});
    EXPECT_EQ(bar.TriggerCount(), 2);
    board_->trigger();
    board_->endOutput();
    host_.timers.Fire(kPiezoStatusTimer);
    EXPECT_FALSE(host_.timers.IsTimerRunning(kPiezoTimelapseTimer));
    // After the last capture the bar stops the camera and its own timer. The total stays at 2, so
    // the trigger counted by the timer isn't counted again by the status poll.
    EXPECT_EQ(host_.stopped, std::vector<int>{1});
    EXPECT_EQ(bar.Display().status, "STOP");
    EXPECT_EQ(bar.Display().trigger, "Trigger = 2, Data Drop = 0");
}

TEST_F(PiezoBarTest, StatesSlotsAndRecordings) {
    host_.exs[1].HavePartition = 1;
    host_.partition[1] = 3;
    PiezoBarLogic& bar = OpenBar();
    Type(64, 2);
    ASSERT_TRUE(bar.CheckSettings());
    // Arming files the run parameters under the camera's current partition, here 3.
    EXPECT_EQ(bar.Slot(1, 3)[kPiezoSlice], 64);
    EXPECT_EQ(bar.Slot(1, 1)[kPiezoSlice], 64);  // from the open, before the typing: the default
    ASSERT_TRUE(bar.ResetDaBoard());

    // The selected slot shows read-only.
    bar.SelectSettings(3);
    EXPECT_EQ(bar.State(), 2);
    EXPECT_TRUE(bar.Display().readOnly);
    EXPECT_EQ(bar.Display().slice, 64);
    bar.SelectSettings(99);  // beyond the table: the selection stays
    EXPECT_EQ(bar.SelectedSlot()[kPiezoSlice], 64);

    bar.SetState(0);
    EXPECT_EQ(bar.Display().slice, 0);
    EXPECT_EQ(bar.Display().trigger, "Trigger = 0, Data Drop = 0");
    EXPECT_FALSE(bar.Enabled(kIdPiezoSlice));

    // A recording's parameters: shown read-only; state 3 keeps them.
    PiezoParams params{32, 20, 128, 2, 1, 5, 1, 0, 0, 7, 1};
    // The first entry is the slice; the last two, 7 and 1, are the trigger and drop counts that
    // the trigger line shows.
    bar.SetParams(params);
    EXPECT_TRUE(bar.ShowingRecording());
    EXPECT_EQ(bar.Display().trigger, "Trigger = 7, Data Drop = 1");
    EXPECT_TRUE(bar.Enabled(kIdPiezoSlice));
    bar.SetState(3);
    // State 0 cleared the slice to 0 above, whereas state 3 leaves the recording's 32 in place.
    EXPECT_EQ(bar.Display().slice, 32);
    // A slice of 0 leaves the piezo fields disabled, even though the other entries are still
    // filled.
    params[kPiezoSlice] = 0;
    bar.SetParams(params);
    EXPECT_FALSE(bar.Enabled(kIdPiezoTimePerCapture));
}

TEST_F(PiezoBarTest, StageModelLimitsTheVoltage) {
    PiezoBarLogic& bar = OpenBar();
    bar.OnOption();
    EXPECT_EQ(host_.optionsOpenedWith, (std::array<int32_t, 3>{0, 100, 10}));
    EXPECT_EQ(bar.StageModel(), 1);
    EXPECT_EQ(bar.MaxStroke(), 50);
    // The dialog answered 15 V, but for stage model 1 the bar holds the voltage to 10.
    EXPECT_EQ(bar.VoltageAtMaxStroke(), 10);
    // 10 um of a 50 um stage: a fifth of full scale.
    Type(64, 2, 10);
    ASSERT_TRUE(bar.CheckSettings());
    // 4095 x 10 / 50 = 819, double the share that the same 10 um takes of a 100 um stage.
    EXPECT_EQ(board_->Wave()[127], 819);
}

// The probe must give the board back after a successful open, which the single close call shows. A
// refused open is reported as 0.
TEST_F(PiezoBarTest, ProbeClosesTheBoardItOpened) {
    EXPECT_EQ(ProbeDaBoard(), 1);
    EXPECT_EQ(board_->calls("DA781_Close_DASys"), 1);
    board_->fail("DA781_Open_DASys", 1);
    EXPECT_EQ(ProbeDaBoard(), 0);
}

}  // namespace
}  // namespace kdx::viewer
