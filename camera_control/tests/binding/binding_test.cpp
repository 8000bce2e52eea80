// Binding a CCameraControl to device driver modules loaded by name: the
// probe, auto-detection, module reference counts, the busy retry, device
// access and the IRIG start-up, against real module files that imitate each
// module's probe behaviour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/module_table.h"
#include "platform/clock.h"
#include "probe_script.h"
#include "simulated/iriglib/iriglib_sim.h"

namespace {

using kdx::zvc::ModuleRowIndex;
using kdx::zvc::ModuleTable;

// Names here must cover each module that a test can load: after probe::Reset an unlisted one would
// report one device and could win a detection it should lose.
const std::vector<std::string> kAllModules = {"Qlox1394", "QloxPci",  "QloxPciD", "QloxPci2",
                                              "QloxEth",  "QloxOpt",  "QloxPciB", "QloxAux",
                                              "QloxPciC", "QloxGEth"};

// Gives the tests the binding's inner state that operations of other areas
// (Init) would set.
class TestCamera : public CCameraControl {
public:
    using CCameraControl::CCameraControl;
    // Sets the state directly, without sending a message, so the call logs hold only what the test
    // itself triggers. The device number given here is the one SendCommand and Exit are expected
    // to pass to the module.
    void PretendInit(int device) {
        m_Init = 1;
        m_DeviceNo = device;
    }
    const IRIGLIB_TIMECODE& CapturedTime() const { return m_IrigCapturedTime; }
    bool HasModule() const { return m_hModule != nullptr; }
};

// A logged call without its module and arguments, so that a whole probe sequence can be compared
// as a short list.
struct Msg {
    int msg;
    int device;
    bool operator==(const Msg&) const = default;
};

std::vector<Msg> Messages(const std::string& module) {
    std::vector<Msg> out;
    for (const probe::Call& c : probe::CallsOf(module)) out.push_back({c.msg, c.device});
    return out;
}

// Turns a sequence into text such as "(m,d)(m,d)", so that a failed comparison prints both
// sequences readably.
std::string Show(const std::vector<Msg>& msgs) {
    std::string s;
    for (const Msg& m : msgs) s += "(" + std::to_string(m.msg) + "," + std::to_string(m.device) + ")";
    return s;
}

// The row index is used unchecked, so pass only interface types that have a row of their own in
// the table.
const kdx::zvc::ModuleEntry& EntryOf(int interfaceType) {
    return ModuleTable()[static_cast<size_t>(ModuleRowIndex(interfaceType))];
}

class BindingTest : public ::testing::Test {
protected:
    // The module table, the clock, the probe script and the IRIG flags are shared by the whole
    // process. Each is put into a known state here, because load counts and IRIG call counts are
    // compared with exact numbers.
    void SetUp() override {
        UseFolder(KDX_PROBE_MODULE_DIR);
        setenv("KDX_MODULE_PATH_ONLY", "1", 1);
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        probe::Reset();
        IrigSimReset();
        // A flag left at 1 by an earlier object would keep the next one from trying the IRIG
        // initialisation, and the tests count that call.
        kdx::zvc::IrigInitialisedFlag() = 0;
        kdx::zvc::IrigBoardFlag() = 0;
    }
    // A module whose second DP_OPEN was refused stays loaded with a load count of 0, so no
    // object's destruction unloads it and it has to be freed here.
    void TearDown() override {
        kdx::zvc::FreeAllModules();
        // The opened flag survives an unload. Left at 1, it would make the next test's probe stop
        // before its second DP_OPEN.
        for (auto& entry : ModuleTable()) entry.opened = 0;
        kdx::Clock::Instance().UseVirtualTime(false);
    }
    // Replaces an earlier value, so a test can switch to another folder halfway through.
    static void UseFolder(const char* folder) { setenv("KDX_MODULE_PATH", folder, 1); }
    // Every module but `keep` reports no device.
    static void OnlyDevicesIn(const std::string& keep) {
        // A name that is not in the list leaves every module without a device, which is how the
        // tests get unbound objects.
        for (const std::string& m : kAllModules) probe::SetDeviceCount(m, m == keep ? 1 : 0);
    }
};

// ---- Auto-detection --------------------------------------------------------

TEST_F(BindingTest, AutoDetectionTriesModulesInOrderAndStoresTheWinnersType) {
    // The array order is the expected detection order, which follows neither kAllModules nor the
    // type numbers: QloxOpt (32) comes second, and QloxPci2 (8) comes before QloxPciD (4).
    struct Case {
        const char* winner;
        int type;
    } order[] = {{"Qlox1394", 1}, {"QloxOpt", 32}, {"QloxPci", 2},  {"QloxPci2", 8},
                 {"QloxPciD", 4}, {"QloxAux", 65}, {"QloxPciB", 64}, {"QloxPciC", 128}};
    // Each round moves the only device one module further. For k = 2, QloxPci wins: Qlox1394 and
    // QloxOpt must have been loaded and given back, and the five modules after it must not have
    // been loaded.
    for (size_t k = 0; k < std::size(order); ++k) {
        SCOPED_TRACE(order[k].winner);
        probe::Reset();
        OnlyDevicesIn(order[k].winner);
        {
            // The inner block ends the camera's life before the winner's unload is counted below.
            TestCamera camera;  // default: auto-detection
            int type = 0;
            EXPECT_EQ(camera.GetInterfaceType(type), 1);
            EXPECT_EQ(type, order[k].type);
            // Earlier modules were probed, reported no device, were not
            // sent DP_CLOSE and were unloaded again.
            for (size_t j = 0; j < k; ++j) {
                EXPECT_EQ(Show(Messages(order[j].winner)), Show({{DP_OPEN, 0}, {DP_GET_DEVICE_COUNT, 0}}))
                    << order[j].winner;
                EXPECT_EQ(probe::Unloads(order[j].winner), 1) << order[j].winner;
            }
            // The winner alone gets a second DP_OPEN, after its device count turned out to be
            // above zero.
            EXPECT_EQ(Show(Messages(order[k].winner)),
                      Show({{DP_OPEN, 0}, {DP_GET_DEVICE_COUNT, 0}, {DP_OPEN, 0}}));
            for (size_t j = k + 1; j < std::size(order); ++j) {
                EXPECT_EQ(probe::Loads(order[j].winner), 0) << order[j].winner;
            }
            EXPECT_EQ(probe::Loads("QloxEth"), 0);
            EXPECT_EQ(probe::Loads("QloxGEth"), 0);
        }
        EXPECT_EQ(probe::Unloads(order[k].winner), 1);
        // The winner's opened flag outlasts its unload, so it is cleared to give the next round
        // the same starting table.
        for (auto& entry : ModuleTable()) entry.opened = 0;
    }
}

TEST_F(BindingTest, EveryUnlistedInterfaceTypeRunsAutoDetection) {
    OnlyDevicesIn("QloxAux");
    // 65 is among the values although it is the type that detection stores for QloxAux: asking for
    // it by number does not select the module directly.
    for (int requested : {0, 65, 3, 999, -1}) {
        TestCamera camera(requested);
        int type = 0;
        EXPECT_EQ(camera.GetInterfaceType(type), 1) << requested;
        EXPECT_EQ(type, 65) << requested;
    }
}

TEST_F(BindingTest, AutoDetectionWithoutAnyDeviceLeavesTheObjectUnbound) {
    OnlyDevicesIn("");
    {
        TestCamera camera;
        int type = 0;
        EXPECT_EQ(camera.GetInterfaceType(type), -5);
        // The failure code is written to the output as well as returned, so the caller's variable
        // does not keep its old value here.
        EXPECT_EQ(type, -5);
        EXPECT_FALSE(camera.HasModule());
        EXPECT_EQ(Messages("Qlox1394"), (std::vector<Msg>{{DP_OPEN, 0}, {DP_GET_DEVICE_COUNT, 0}}));
    }
    for (const std::string& m : kAllModules) {
        // The two network modules bind without being asked for a device, so loading either of them
        // during detection would produce a winner on a machine with no camera.
        const bool probed = m != "QloxEth" && m != "QloxGEth";
        EXPECT_EQ(probe::Loads(m), probed ? 1 : 0) << m;
        EXPECT_EQ(probe::Unloads(m), probe::Loads(m)) << m;
    }
}

TEST_F(BindingTest, AutoDetectionSkipsMissingFilesAndRefusedOpens) {
    // Qlox1394 sees devices but refuses the second DP_OPEN: it stays loaded
    // and detection moves on to the next module with a device.
    OnlyDevicesIn("QloxPciC");
    probe::SetDeviceCount("Qlox1394", 2);
    // The first DP_OPEN succeeds and the device count of 2 is read, then the second DP_OPEN gets
    // -2. That is the one probe failure that leaves the module loaded.
    probe::SetOpenAnswers("Qlox1394", {1, -2});
    TestCamera camera;
    int type = 0;
    EXPECT_EQ(camera.GetInterfaceType(type), 1);
    EXPECT_EQ(type, 128);
    EXPECT_EQ(probe::Unloads("Qlox1394"), 0);
    // The file stays loaded but no object holds a reference to it, and the opened flag stays 0
    // because the second DP_OPEN did not succeed.
    EXPECT_EQ(EntryOf(1).loadCount, 0);
    EXPECT_NE(EntryOf(1).handle, nullptr);
    EXPECT_EQ(EntryOf(1).opened, 0);

    // Only Qlox1394 (without entry point) and QloxEth are in this folder:
    // the missing files are skipped and nothing wins.
    UseFolder(KDX_PROBE_NOENTRY_DIR);
    // Qlox1394 is still loaded from the first folder. It is freed so that the next detection has
    // to look for its file in the new folder.
    kdx::zvc::FreeAllModules();
    TestCamera none;
    EXPECT_EQ(none.GetInterfaceType(type), -5);
}

// ---- Explicit selection ------------------------------------------------------

TEST_F(BindingTest, ExplicitModuleWithoutDeviceIsClosedOnlyWhereTheLoaderDoesSo) {
    // Types 1 and 32 get a DP_CLOSE after a failed probe, while 64, 128 and 2 do not. A refused
    // first DP_OPEN also skips the device count, so the count of -1 in those rows is never asked
    // for.
    struct Case {
        int type;
        const char* module;
        std::vector<int> openAnswers;
        int count;
        std::vector<Msg> expected;
    } cases[] = {
        {1, "Qlox1394", {1}, 0, {{DP_OPEN, 0}, {DP_GET_DEVICE_COUNT, 0}, {DP_CLOSE, 0}}},
        {1, "Qlox1394", {-2}, 0, {{DP_OPEN, 0}, {DP_CLOSE, 0}}},
        {32, "QloxOpt", {-1}, -1, {{DP_OPEN, 0}, {DP_CLOSE, 0}}},
        {32, "QloxOpt", {1}, 0, {{DP_OPEN, 0}, {DP_GET_DEVICE_COUNT, 0}, {DP_CLOSE, 0}}},
        {64, "QloxPciB", {-1}, -1, {{DP_OPEN, 0}}},                      // no board
        {128, "QloxPciC", {1}, 0, {{DP_OPEN, 0}, {DP_GET_DEVICE_COUNT, 0}}},
        {2, "QloxPci", {1}, 0, {{DP_OPEN, 0}, {DP_GET_DEVICE_COUNT, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " type " + std::to_string(c.type));
        probe::Reset();
        probe::SetDeviceCount(c.module, c.count);
        probe::SetOpenAnswers(c.module, c.openAnswers);
        TestCamera camera(c.type);
        int type = 0;
        EXPECT_EQ(camera.GetInterfaceType(type), -5);
        EXPECT_EQ(Show(Messages(c.module)), Show(c.expected));
        EXPECT_EQ(probe::Loads(c.module), 1);
        EXPECT_EQ(probe::Unloads(c.module), 1);
        EXPECT_EQ(EntryOf(c.type).handle, nullptr);
        EXPECT_EQ(EntryOf(c.type).loadCount, 0);
        int count = 0;
        // -15 marks an object without a module. A bound object whose module finds no device
        // answers -5 instead.
        EXPECT_EQ(camera.GetNumberOfDevice(count), -15);
    }
}

// The table row counts the objects that use the module: 2 after both are built, 1 after the first
// goes, and only the step to 0 unloads the file and clears the handle.
TEST_F(BindingTest, TwoObjectsShareOneLoadAndTheLastUnloads) {
    auto first = std::make_unique<TestCamera>(1);
    auto second = std::make_unique<TestCamera>(1);
    EXPECT_EQ(probe::Loads("Qlox1394"), 1);
    EXPECT_EQ(EntryOf(1).loadCount, 2);
    first.reset();
    EXPECT_EQ(EntryOf(1).loadCount, 1);
    EXPECT_EQ(probe::Unloads("Qlox1394"), 0);
    int type = 0;
    EXPECT_EQ(second->GetInterfaceType(type), 1);
    second.reset();
    EXPECT_EQ(EntryOf(1).loadCount, 0);
    EXPECT_EQ(EntryOf(1).handle, nullptr);
    EXPECT_EQ(probe::Unloads("Qlox1394"), 1);
}

// The opened flag belongs to the table row, not to the object or the loaded file. Once it is set,
// a probe ends after the device count, with two messages instead of three, and still binds.
TEST_F(BindingTest, OpenedFlagStopsTheProbesSecondOpenEvenAfterReload) {
    {
        TestCamera first(1);
        EXPECT_EQ(Messages("Qlox1394"),
                  (std::vector<Msg>{{DP_OPEN, 0}, {DP_GET_DEVICE_COUNT, 0}, {DP_OPEN, 0}}));
        // Clears only the call log. The hook counts go on, which is why the reload further down is
        // load number 2.
        probe::ClearCalls();
        TestCamera second(1);
        EXPECT_EQ(Messages("Qlox1394"), (std::vector<Msg>{{DP_OPEN, 0}, {DP_GET_DEVICE_COUNT, 0}}));
    }
    EXPECT_EQ(probe::Unloads("Qlox1394"), 1);
    EXPECT_EQ(EntryOf(1).opened, 1);
    probe::ClearCalls();
    TestCamera again(1);
    EXPECT_EQ(probe::Loads("Qlox1394"), 2);
    EXPECT_EQ(Messages("Qlox1394"), (std::vector<Msg>{{DP_OPEN, 0}, {DP_GET_DEVICE_COUNT, 0}}));
    int type = 0;
    EXPECT_EQ(again.GetInterfaceType(type), 1);
}

TEST_F(BindingTest, RefusedOpenAfterDevicesWereSeenKeepsTheModuleLoaded) {
    // An answer of 0 to the second DP_OPEN counts as a refusal, just as a negative one does.
    probe::SetOpenAnswers("QloxPci2", {1, 0});
    {
        TestCamera camera(8);
        int type = 0;
        EXPECT_EQ(camera.GetInterfaceType(type), -5);
    }
    EXPECT_EQ(probe::Unloads("QloxPci2"), 0);
    EXPECT_NE(EntryOf(8).handle, nullptr);
    EXPECT_EQ(EntryOf(8).loadCount, 0);
}

TEST_F(BindingTest, NetworkModulesBindWithoutAnyMessage) {
    for (int type : {16, 160}) {
        const std::string module = type == 16 ? "QloxEth" : "QloxGEth";
        // With no device scripted, a probe that asked for the count would fail, so a successful
        // binding shows that the question was not put.
        probe::SetDeviceCount(module, 0);
        TestCamera camera(type);
        int bound = 0;
        EXPECT_EQ(camera.GetInterfaceType(bound), 1);
        EXPECT_EQ(bound, type);
        EXPECT_TRUE(Messages(module).empty()) << module;
        // The flag is set by the binding itself, although no DP_OPEN was sent.
        EXPECT_EQ(EntryOf(type).opened, 1);
        // No camera: the device check comes later.
        int count = -1;
        EXPECT_EQ(camera.GetNumberOfDevice(count), -5);
        EXPECT_EQ(count, 0);
    }
}

// The load hook runs before the entry point can be looked up, so even a module that lacks one
// shows a load, which one unload must balance.
TEST_F(BindingTest, ModuleWithoutEntryPointIsGivenBack) {
    UseFolder(KDX_PROBE_NOENTRY_DIR);
    for (int type : {1, 16}) {
        const std::string module = type == 1 ? "Qlox1394" : "QloxEth";
        TestCamera camera(type);
        int bound = 0;
        EXPECT_EQ(camera.GetInterfaceType(bound), -5) << module;
        EXPECT_EQ(probe::Loads(module), 1) << module;
        EXPECT_EQ(probe::Unloads(module), 1) << module;
        EXPECT_EQ(EntryOf(type).loadCount, 0) << module;
        EXPECT_EQ(EntryOf(type).opened, 0) << module;
    }
}

TEST_F(BindingTest, MissingModuleFileLeavesTheObjectUnboundAndTheTableUntouched) {
    UseFolder(KDX_PROBE_NOENTRY_DIR);  // holds no QloxOpt, QloxGEth
    for (int type : {32, 160}) {
        TestCamera camera(type);
        int bound = 0;
        EXPECT_EQ(camera.GetInterfaceType(bound), -5);
        EXPECT_EQ(EntryOf(type).handle, nullptr);
        EXPECT_EQ(EntryOf(type).loadCount, 0);
        int count = 0;
        // The calls differ in how they report a missing module: GetNumberOfDevice answers -15,
        // while SendCommand and Exit answer -1.
        EXPECT_EQ(camera.GetNumberOfDevice(count), -15);
        uint32_t result = 0;
        EXPECT_EQ(camera.SendCommand(DP_GET_PROPERTY, nullptr, nullptr, nullptr, result), -1);
        EXPECT_EQ(camera.Exit(), -1);
    }
}

// ---- The busy retry and device access -----------------------------------------

TEST_F(BindingTest, BusyRetryGivesUpAfterFiveSecondsOfVirtualTime) {
    // With tries 50 ms apart, a window of 4950 ms ends at the try at 4950 and one of 5000 at the
    // try at 5000. With 5100 the try at 5000 is still busy and moves the clock to 5049, past the
    // limit, so the call gives up with -3 and the busy answer -1 shows as 0xFFFFFFFF.
    struct Case {
        uint32_t busyMs;
        int status;
        uint32_t result;
    } cases[] = {
        {0, 1, 7},
        {4950, 1, 7},
        {5000, 1, 7},               // the answer at exactly 5000 ms still counts
        {5100, -3, 0xFFFFFFFFu},    // the last busy answer is kept
    };
    TestCamera camera(1);
    camera.PretendInit(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busyMs);
        probe::SetAnswer("Qlox1394", DP_GET_PROPERTY, 7, CP_PLAY_RATE);
        // Each try takes 50 ms: the busy answer's 49 and the retry's pause.
        probe::SetBusy("Qlox1394", DP_GET_PROPERTY, c.busyMs, 49);
        const uint64_t start = kdx::Clock::Instance().NowMs();
        uint32_t result = 0;
        // The property id travels as the pointer value itself. The probe turns it back into a
        // number to find the scripted answer.
        EXPECT_EQ(camera.SendCommand(DP_GET_PROPERTY, reinterpret_cast<void*>(CP_PLAY_RATE),
                                     nullptr, nullptr, result),
                  c.status);
        EXPECT_EQ(result, c.result);
        // The limit of 5000 ms may be overrun by at most one try of 50 ms.
        EXPECT_LE(kdx::Clock::Instance().NowMs() - start, 5050u);
    }
    const auto calls = probe::CallsOf("Qlox1394");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().device, 1);
    EXPECT_EQ(calls.back().a, CP_PLAY_RATE);
}

TEST_F(BindingTest, BusyRetryPausesBetweenTriesSoAPermanentlyBusyModuleTimesOut) {
    // The module answers busy at once, without any time passing: only the
    // retry's own pause moves the virtual clock on to the time-out.
    TestCamera camera(1);
    camera.PretendInit(1);
    // Busy is scripted as a plain answer here, not through SetBusy, because a busy window would
    // move the clock by itself and hide a missing pause.
    probe::SetAnswer("Qlox1394", DP_GET_PROPERTY, DP_RESULT_BUSY, CP_PLAY_RATE);
    probe::ClearCalls();
    const uint64_t start = kdx::Clock::Instance().NowMs();
    uint32_t result = 0;
    EXPECT_EQ(camera.SendCommand(DP_GET_PROPERTY, reinterpret_cast<void*>(CP_PLAY_RATE), nullptr, nullptr, result),
              ZVC_TIMEOUT);
    const uint64_t elapsed = kdx::Clock::Instance().NowMs() - start;
    // With pauses of 1 ms the tries fall at 0, 1 and so on up to 5000, about 5001 in all, and the
    // limits leave a little room around that.
    EXPECT_GT(elapsed, 5000u);
    EXPECT_LE(elapsed, 5002u);
    // One try a millisecond, not a spin.
    const size_t tries = probe::CallsOf("Qlox1394").size();
    EXPECT_GE(tries, 5000u);
    EXPECT_LE(tries, 5003u);
}

TEST_F(BindingTest, SendCommandPassesArgumentsAndTheDeviceNumberThrough) {
    TestCamera camera(1);
    camera.PretendInit(3);
    probe::ClearCalls();
    probe::SetAnswer("Qlox1394", DP_SET_OWNER_WINDOW, -2);
    // Three separate variables give three different addresses, so swapped arguments would be
    // noticed.
    int a = 0, b = 0, c = 0;
    uint32_t result = 0;
    // An answer of -2 is not busy, so it is handed on after a single call with status 1. The
    // result is unsigned and holds it as 0xFFFFFFFE.
    EXPECT_EQ(camera.SendCommand(static_cast<uint32_t>(DP_SET_OWNER_WINDOW), &a, &b, &c, result), 1);
    EXPECT_EQ(result, static_cast<uint32_t>(-2));
    const auto calls = probe::CallsOf("Qlox1394");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].msg, DP_SET_OWNER_WINDOW);
    EXPECT_EQ(calls[0].device, 3);
    EXPECT_EQ(calls[0].a, reinterpret_cast<intptr_t>(&a));
    EXPECT_EQ(calls[0].b, reinterpret_cast<intptr_t>(&b));
    EXPECT_EQ(calls[0].c, reinterpret_cast<intptr_t>(&c));
}

TEST_F(BindingTest, GetNumberOfDeviceAsksOnceWithoutRetry) {
    TestCamera camera(1);
    // The output starts at -7, so a case that ends with -7 shows that nothing was written. With no
    // device, 0 is written before -5 is returned.
    struct Case {
        std::vector<int> open;
        int count;
        int status;
        int out;
    } cases[] = {
        {{1}, 3, 1, 3},
        {{1}, 0, -5, 0},
        {{-1}, 3, -1, -7},   // busy DP_OPEN is not retried; count untouched
        {{-2}, 3, -1, -7},
    };
    for (const Case& c : cases) {
        probe::SetOpenAnswers("Qlox1394", c.open);
        probe::SetDeviceCount("Qlox1394", c.count);
        probe::ClearCalls();
        int count = -7;
        EXPECT_EQ(camera.GetNumberOfDevice(count), c.status);
        EXPECT_EQ(count, c.out);
        // A refused DP_OPEN ends the call after one message; otherwise the device count follows as
        // the second.
        EXPECT_EQ(probe::CallsOf("Qlox1394").size(), c.status == -1 ? 1u : 2u);
    }
}

TEST_F(BindingTest, ExitClosesOnlyAnInitialisedDeviceOnce) {
    TestCamera camera(1);
    // Drops the probe messages sent by the constructor, so an empty log means that Exit sent
    // nothing.
    probe::ClearCalls();
    EXPECT_EQ(camera.Exit(), 1);
    EXPECT_TRUE(probe::Calls().empty());

    camera.PretendInit(2);
    // The window outlasts the first DP_CLOSE, so a retry would leave a second entry in the log.
    probe::SetBusy("Qlox1394", DP_CLOSE, 1000);  // no retry, answer ignored
    EXPECT_EQ(camera.IsInit(), 1);
    EXPECT_EQ(camera.Exit(), 1);
    EXPECT_EQ(camera.IsInit(), 0);
    EXPECT_EQ(Messages("Qlox1394"), (std::vector<Msg>{{DP_CLOSE, 2}}));
    EXPECT_EQ(camera.Exit(), 1);
    EXPECT_EQ(probe::Calls().size(), 1u);
}

TEST_F(BindingTest, DeviceIdentityIsReadAndCached) {
    TestCamera camera(1);
    camera.PretendInit(1);
    probe::SetAnswer("Qlox1394", DP_GET_PROPERTY, 21, CP_DEVICE_TYPE);
    // A negative answer other than busy still gives status 1, but the version is stored as -1, not
    // as the -2 the module sent.
    probe::SetAnswer("Qlox1394", DP_GET_PROPERTY, -2, CP_DEVICE_VERSION);

    char name[256];
    std::memset(name, 'x', sizeof(name));
    EXPECT_EQ(camera.GetDeviceName(name), 1);
    EXPECT_STREQ(name, "Probe Qlox1394");
    EXPECT_EQ(name[64], 'x') << "only the 64-character field is copied";

    int type = 0, version = 0;
    EXPECT_EQ(camera.GetDeviceType(type), 1);
    EXPECT_EQ(type, 21);
    EXPECT_EQ(camera.GetDeviceVersion(version), 1);
    EXPECT_EQ(version, -1);

    // The record shows what the three getters above have stored in the object.
    CAMERA_PARAMS params{};
    ASSERT_EQ(camera.GetCameraParams(params), 1);
    EXPECT_EQ(params.DeviceType, 21);
    EXPECT_EQ(params.DeviceVersion, -1);
    EXPECT_STREQ(params.DeviceName, "Probe Qlox1394");

    // 6000 ms is longer than the 5000 ms limit, so the read times out and the caller's value of 5
    // must survive.
    probe::SetBusy("Qlox1394", DP_GET_PROPERTY, 6000);
    type = 5;
    EXPECT_EQ(camera.GetDeviceType(type), -3);
    EXPECT_EQ(type, 5);
}

TEST_F(BindingTest, RecordsHoldTheStartValuesAndNeedABinding) {
    TestCamera camera(1);
    CAMERA_PARAMS params{};
    CAMERA_PARAMS_EX ex{};
    FRAME_PARAMS frames{};
    // The non-zero fill proves that the zeros checked below were written by GetFrameParams.
    std::memset(&frames, 0x55, sizeof(frames));
    ASSERT_EQ(camera.GetCameraParams(params), 1);
    ASSERT_EQ(camera.GetCameraParamsEx(ex), 1);
    ASSERT_EQ(camera.GetFrameParams(frames), 1);
    EXPECT_EQ(params.SessionNumber, 1);
    EXPECT_EQ(params.RandomTriggerNumber, 1);
    EXPECT_EQ(params.ManualTriggerPosition, 1);
    EXPECT_EQ(params.RandomManualPosition, 1);
    EXPECT_EQ(params.ColorTemperature, 0);
    EXPECT_EQ(params.EnableTRVA, 0);
    EXPECT_EQ(params.ParamsTail, 1);
    for (int i = 2; i <= 4; ++i) {
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(params.ColorBalance[i][ch], 255);
    }
    // Reads nine numbers in a row from Start on, so it depends on these fields staying neighbours
    // of type int.
    const int* f = &frames.Start;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(f[i], 0) << i;
    EXPECT_EQ(camera.IsInit(), 0);

    // The first camera stays bound, but the second object probes the module again, now gets a
    // count of 0 and remains unbound.
    OnlyDevicesIn("");
    TestCamera unbound(1);
    EXPECT_EQ(unbound.GetCameraParams(params), -1);
    EXPECT_EQ(unbound.GetCameraParamsEx(ex), -1);
    EXPECT_EQ(unbound.GetFrameParams(frames), -1);
    char name[64];
    int value = 0;
    EXPECT_EQ(unbound.GetDeviceName(name), -1);
    EXPECT_EQ(unbound.GetDeviceType(value), -1);
    EXPECT_EQ(unbound.GetDeviceVersion(value), -1);
}

// ---- IRIG start-up ---------------------------------------------------------------

TEST_F(BindingTest, IrigLibraryIsOpenedOnceAndTheCaptureIsTakenPerObject) {
    IrigSimSetBoardPresent(1);
    IRIGLIB_TIMECODE tc{};
    tc.dayOfYear = 123;
    tc.hour = 4;
    tc.minute = 5;
    tc.second = 6;
    tc.microseconds = 789;
    IrigSimSetCapturedTime(&tc);

    OnlyDevicesIn("");  // unbound objects capture too
    TestCamera first(1);
    TestCamera second(1);
    // The initialisation is done once for the process, whereas each object resets the capture and
    // reads it: two objects give one init, two resets and two reads.
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_INIT), 1);
    EXPECT_EQ(kdx::zvc::IrigBoardFlag(), 1);
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_RESET_CAPTURE), 2);
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_GET_CAPTURED_TIME), 2);
    EXPECT_EQ(std::memcmp(&second.CapturedTime(), &tc, sizeof(tc)), 0);
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_EXIT), 0);
}

TEST_F(BindingTest, WithoutAnIrigBoardOnlyTheInitIsTried) {
    TestCamera first(1);
    TestCamera second(1);
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_INIT), 1);
    // The flag records that the initialisation was tried, not that it worked, so the second object
    // does not repeat it. The board flag holds the outcome and decides whether a capture is taken.
    EXPECT_EQ(kdx::zvc::IrigInitialisedFlag(), 1);
    EXPECT_EQ(kdx::zvc::IrigBoardFlag(), 0);
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_RESET_CAPTURE), 0);
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_GET_CAPTURED_TIME), 0);
}

}  // namespace
